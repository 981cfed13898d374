#include "picmend/lzw_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace picmend {
namespace {

struct Code {
    int value;
    int width;
};

// Packs codes as a GIF encoder writes them: each code least significant bit
// first, straight after the previous one.
std::vector<std::uint8_t> pack(const std::vector<Code>& codes) {
    std::vector<std::uint8_t> bytes;
    int bit = 0;
    for (const Code& code : codes) {
        for (int i = 0; i < code.width; ++i, ++bit) {
            if (bit % 8 == 0) {
                bytes.push_back(0);
            }
            if ((code.value >> i) & 1) {
                bytes.back() = static_cast<std::uint8_t>(bytes.back() | (1 << (bit % 8)));
            }
        }
    }
    return bytes;
}

// The width of code j after a clear code with minimum code size 8: the
// table grows by one entry a code from the second code on, and the codes
// are 9 bits until entry 511 is made, 10 until 1023, 11 until 2047.
int width_m8(int j) { return j <= 254 ? 9 : j <= 766 ? 10 : j <= 1790 ? 11 : 12; }

// Clear code, `values` (the j-th at width_m8(j)), end code; minimum code size 8.
std::vector<Code> stream_m8(const std::vector<int>& values) {
    std::vector<Code> codes{{256, 9}};
    for (std::size_t j = 0; j < values.size(); ++j) {
        codes.push_back({values[j], width_m8(static_cast<int>(j))});
    }
    codes.push_back({257, width_m8(static_cast<int>(values.size()))});
    return codes;
}

// Image data as it stands behind the image descriptor: the first sub-block
// length, then the data bytes with a length byte in front of every further
// sub-block. `sizes` gives the sub-block lengths; the last one repeats.
struct ImageData {
    std::uint8_t first_length = 0;
    std::vector<std::uint8_t> rest;
};

ImageData in_sub_blocks(const std::vector<std::uint8_t>& data, const std::vector<int>& sizes) {
    ImageData image;
    std::size_t at = 0;
    for (std::size_t block = 0; at < data.size(); ++block) {
        const std::size_t size = std::min<std::size_t>(
            static_cast<std::size_t>(sizes[std::min(block, sizes.size() - 1)]), data.size() - at);
        if (block == 0) {
            image.first_length = static_cast<std::uint8_t>(size);
        } else {
            image.rest.push_back(static_cast<std::uint8_t>(size));
        }
        image.rest.insert(image.rest.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    image.rest.push_back(0);  // block terminator
    return image;
}

struct Pixel {
    int x;
    int y;
    int colour;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

void PrintTo(const Pixel& p, std::ostream* out) { *out << "(" << p.x << "," << p.y << ")=" << p.colour; }

// Records what the decoder draws, and presses a key at one poll; or, made
// without a keyboard, is never to be polled.
class Recorder : public PixelSink, public KeySource {
public:
    enum class Keyboard { present, absent };
    explicit Recorder(int key_at_poll = 0, Keyboard keyboard = Keyboard::present)
        : m_key_at_poll(key_at_poll), m_keyboard(keyboard) {
        m_screen.fill(-1);
    }
    void set_pixel(int x, int y, std::uint8_t colour) override {
        ASSERT_TRUE(x >= 0 && x < 320 && y >= 0 && y < 200) << x << "," << y;
        pixels.push_back({x, y, colour});
        m_screen[static_cast<std::size_t>(y * 320 + x)] = colour;
    }
    bool poll_key() override { return ++polls == m_key_at_poll; }
    bool has_keyboard() const override { return m_keyboard == Keyboard::present; }
    int at(int x, int y) const { return m_screen[static_cast<std::size_t>(y * 320 + x)]; }

    std::vector<Pixel> pixels;
    int polls = 0;

private:
    int m_key_at_poll;
    Keyboard m_keyboard;
    std::array<int, 320 * 200> m_screen{};
};

LzwSetup setup(int minimum_code_size, int colour_bits, int left = 0, int top = 0, int width = 320) {
    LzwSetup s;
    s.minimum_code_size = minimum_code_size;
    s.colour_table_bits = colour_bits;
    s.image_left = left;
    s.image_top = top;
    s.image_right = left + width - 1;
    return s;
}

LzwEnd decode(LzwSetup s, const ImageData& image, Recorder& recorder) {
    s.first_block_length = image.first_length;
    MemoryByteSource source(image.rest);
    LzwDecoder decoder(s);
    return decoder.decode(source, recorder, recorder);
}

LzwEnd decode(const LzwSetup& s, const std::vector<Code>& codes, Recorder& recorder) {
    return decode(s, in_sub_blocks(pack(codes), {255}), recorder);
}

std::vector<int> colours(const std::vector<Pixel>& pixels) {
    std::vector<int> result;
    for (const Pixel& p : pixels) {
        result.push_back(p.colour);
    }
    return result;
}

std::vector<int> count_up(int n) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) {
        values.push_back(i % 256);
    }
    return values;
}

TEST(LzwConstantTables, HoldThePowersOfTwoTheDecoderIndexes) {
    EXPECT_EQ(k_bit_test_table, (std::array<std::int16_t, 9>{0, 1, 2, 4, 8, 16, 32, 64, 128}));
    EXPECT_EQ(k_code_limit_table,
              (std::array<std::int16_t, 12>{4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192}));
    EXPECT_EQ(k_mask_table, (std::array<std::int16_t, 9>{0, 1, 3, 7, 15, 31, 63, 127, 255}));
    EXPECT_EQ(k_bit_weight_table, (std::array<std::int16_t, 15>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512,
                                                                1024, 2048, 4096, 8192, 16384}));
}

TEST(LzwDecoder, DecodesTheCodesOfHandWrittenStreams) {
    struct Case {
        const char* what;
        LzwSetup setup;
        std::vector<Code> codes;
        std::vector<int> expected;
        LzwEnd end;
    };
    const Case cases[] = {
        {"minimum code size 8: clear 256, end 257, first free code 258, 9-bit codes",
         setup(8, 8), {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}, {65, 66, 65, 66}, LzwEnd::end_code},
        {"minimum code size 2, two colours: clear 4, end 5, first free code 6, 3-bit codes",
         setup(2, 1), {{4, 3}, {1, 3}, {0, 3}, {6, 3}, {5, 3}}, {1, 0, 1, 0}, LzwEnd::end_code},
        {"minimum code size 1: 2-bit codes, 3 bits once entry 4 is made",
         setup(1, 1), {{2, 2}, {1, 2}, {0, 2}, {3, 3}}, {1, 0}, LzwEnd::end_code},
        {"minimum code size 11: 12-bit codes from the start",
         setup(11, 8), {{2048, 12}, {7, 12}, {9, 12}, {2049, 12}}, {7, 9}, LzwEnd::end_code},
        {"a code equal to the next free code: the previous string and its first pixel",
         setup(8, 8), {{256, 9}, {65, 9}, {66, 9}, {259, 9}, {257, 9}}, {65, 66, 66, 66}, LzwEnd::end_code},
        {"a code above the next free code is decoded the same way",
         setup(8, 8), {{256, 9}, {65, 9}, {66, 9}, {400, 9}, {257, 9}}, {65, 66, 66, 66}, LzwEnd::end_code},
        {"a string of strings: 260 is 258 (65 66) followed by 65",
         setup(8, 8), {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {260, 9}, {257, 9}},
         {65, 66, 65, 66, 65, 66, 65}, LzwEnd::end_code},
        {"a clear code takes the next free code back: 258 is then undefined again",
         setup(8, 8), {{256, 9}, {65, 9}, {66, 9}, {256, 9}, {67, 9}, {258, 9}, {257, 9}},
         {65, 66, 67, 67, 67}, LzwEnd::end_code},
        {"the code after a clear code is one pixel, code AND pixel mask, even the end code",
         setup(8, 8), {{256, 9}, {257, 9}, {70, 9}}, {1}, LzwEnd::end_code},
        // The pixel mask, not the clear code, tells pixels from table codes.
        {"minimum code size 4 with 256 colours: 20 is a pixel, not the string 3 4 of entry 20",
         setup(4, 8), {{16, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {20, 5}, {17, 5}}, {1, 2, 3, 4, 20},
         LzwEnd::end_code},
        {"two colours: codes beyond the pixel mask 1 are table codes; 4 bits once entry 7 is made",
         setup(2, 1), {{4, 3}, {1, 3}, {0, 3}, {1, 3}, {7, 4}, {5, 4}}, {1, 0, 1, 0, 1}, LzwEnd::end_code},
        {"a prefix chain that loops stops the drawing there",
         setup(8, 8), {{256, 9}, {259, 9}, {259, 9}, {259, 9}, {259, 9}, {70, 9}, {257, 9}},
         {3, 0, 0, 3, 0, 0, 0}, LzwEnd::string_too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        EXPECT_EQ(decode(c.setup, c.codes, recorder), c.end);
        EXPECT_EQ(colours(recorder.pixels), c.expected);
    }
}

TEST(LzwDecoder, MinimumCodeSizesOutsideOneToElevenDrawNothing) {
    for (int minimum_code_size : {0, 12, 13, 255}) {
        SCOPED_TRACE(minimum_code_size);
        Recorder recorder;
        EXPECT_EQ(decode(setup(minimum_code_size, 8), {{256, 9}, {65, 9}, {257, 9}}, recorder),
                  LzwEnd::bad_code_size);
        EXPECT_TRUE(recorder.pixels.empty());
        EXPECT_EQ(recorder.polls, 0);
    }
}

TEST(LzwDecoder, CodesWidenAt512And1024And2048AndStayTwelveBitsOnceTheTableIsFull) {
    // Codes 0 to 4499 after one clear code: the table fills at the 3839th
    // and takes no more entries, and decoding goes on.
    std::vector<int> values;
    for (int j = 0; j < 4500; ++j) {
        values.push_back((j * 7) % 256);
    }
    // Entry 4095 was made by code 3838: code 3837's pixel, then code 3838's.
    values[4200] = 4095;
    Recorder recorder;
    ASSERT_EQ(decode(setup(8, 8), stream_m8(values), recorder), LzwEnd::end_code);

    std::vector<int> expected;
    for (int j = 0; j < 4500; ++j) {
        if (j == 4200) {
            expected.push_back((3837 * 7) % 256);
            expected.push_back((3838 * 7) % 256);
        } else {
            expected.push_back(values[static_cast<std::size_t>(j)]);
        }
    }
    EXPECT_EQ(colours(recorder.pixels), expected);
}

TEST(LzwDecoder, SubBlockLengthBytesAreSkippedWhereverTheyFall) {
    // 600 codes: about 700 bytes, with codes running across block ends.
    std::vector<int> values;
    for (int j = 0; j < 600; ++j) {
        values.push_back((j * 13 + 5) % 256);
    }
    const std::vector<std::uint8_t> data = pack(stream_m8(values));
    const std::vector<std::vector<int>> layouts = {{255}, {1}, {2}, {3, 255, 7}, {254}, {100, 1, 200}};
    for (const auto& sizes : layouts) {
        SCOPED_TRACE(testing::PrintToString(sizes));
        Recorder recorder;
        EXPECT_EQ(decode(setup(8, 8), in_sub_blocks(data, sizes), recorder), LzwEnd::end_code);
        EXPECT_EQ(colours(recorder.pixels), values);
    }
}

TEST(LzwDecoder, A255ByteSubBlockIsFollowedByALengthByte) {
    // The 256th byte after the length byte 255 is the next length byte and
    // must not be taken as data.
    const std::vector<int> values = count_up(300);
    std::vector<std::uint8_t> data = pack(stream_m8(values));
    ImageData image = in_sub_blocks(data, {255});
    ASSERT_EQ(image.first_length, 255);
    ASSERT_EQ(image.rest[255], data.size() - 255);
    Recorder recorder;
    EXPECT_EQ(decode(setup(8, 8), image, recorder), LzwEnd::end_code);
    EXPECT_EQ(colours(recorder.pixels), values);
}

TEST(LzwDecoder, StringsUpToTheStackSizeAreDrawnALongerOneStopsTheDrawing) {
    // After 5, each code is the next free code: strings of 2, 3, 4, ...
    // pixels; the 1024th such code is a string of 1025 pixels.
    auto growing = [](int strings) {
        std::vector<int> values{5};
        for (int k = 1; k <= strings; ++k) {
            values.push_back(257 + k);
        }
        return values;
    };
    Recorder fits;
    EXPECT_EQ(decode(setup(8, 8), stream_m8(growing(1024)), fits), LzwEnd::end_code);
    EXPECT_EQ(fits.polls, 1026);
    EXPECT_EQ(fits.pixels.size(), 64000u);

    std::vector<int> too_long = growing(1025);
    too_long.push_back(9);
    Recorder stops;
    EXPECT_EQ(decode(setup(8, 8), stream_m8(too_long), stops), LzwEnd::string_too_long);
    EXPECT_EQ(stops.polls, 1025);  // no code after the long one was decoded
}

TEST(LzwDecoder, KeyPressStopsTheDrawingAfterTheCurrentCode) {
    struct Case {
        int key_at_poll;
        std::vector<int> expected;
        LzwEnd end;
        int polls;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4}, LzwEnd::end_code, 5},
        {1, {1}, LzwEnd::key_pressed, 1},
        {3, {1, 2, 3}, LzwEnd::key_pressed, 3},
        // A key waiting when the end code is read is taken out too.
        {5, {1, 2, 3, 4}, LzwEnd::end_code, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key_at_poll);
        Recorder recorder(c.key_at_poll);
        EXPECT_EQ(decode(setup(8, 8), stream_m8({1, 2, 3, 4}), recorder), c.end);
        EXPECT_EQ(colours(recorder.pixels), c.expected);
        EXPECT_EQ(recorder.polls, c.polls);
    }
}

// Without a keyboard the pixels are handed over a row at a time, not a code
// at a time: the same points in the same order, however the drawing ends.
TEST(LzwDecoder, WithoutAKeyboardTheSamePointsAreDrawnAndNothingIsPolled) {
    struct Case {
        const char* what;
        LzwSetup setup;
        ImageData image;
        LzwEnd end;
    };
    ImageData cut_short = in_sub_blocks(pack({{256, 9}, {7, 9}, {8, 9}, {258, 9}}), {255});
    cut_short.rest.pop_back();  // no block terminator: the file just ends
    const Case cases[] = {
        {"strings across rows that start at column 10", setup(8, 8, 10, 20, 3),
         in_sub_blocks(pack(stream_m8(count_up(7))), {255}), LzwEnd::end_code},
        {"strings of several pixels across rows", setup(8, 8, 0, 0, 5),
         in_sub_blocks(pack({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {260, 9}, {259, 9}, {257, 9}}), {255}),
         LzwEnd::end_code},
        {"points off the screen's left and top edges skipped", setup(8, 8, -2, -1, 4),
         in_sub_blocks(pack(stream_m8(count_up(12))), {255}), LzwEnd::end_code},
        {"an image wider than the screen", setup(8, 8, 0, 0, 400),
         in_sub_blocks(pack(stream_m8(count_up(402))), {255}), LzwEnd::end_code},
        {"a prefix chain that loops, in the middle of a row", setup(8, 8, 100, 10, 320),
         in_sub_blocks(pack({{256, 9}, {259, 9}, {259, 9}, {259, 9}, {259, 9}, {70, 9}, {257, 9}}), {255}),
         LzwEnd::string_too_long},
        {"a file that ends in the middle of a row", setup(8, 8, 0, 197, 320), cut_short,
         LzwEnd::data_exhausted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder polled;
        Recorder unpolled(0, Recorder::Keyboard::absent);
        EXPECT_EQ(decode(c.setup, c.image, polled), c.end);
        EXPECT_EQ(decode(c.setup, c.image, unpolled), c.end);
        EXPECT_FALSE(polled.pixels.empty());
        EXPECT_EQ(unpolled.pixels, polled.pixels);
        EXPECT_EQ(unpolled.polls, 0);
    }
}

// The decoder as the table alone gives it: every string walked along its
// prefixes onto a 1025-entry stack, from its last pixel to its first. Takes
// the codes themselves and returns the pixels in drawing order and why the
// decoding ended.
struct Walked {
    std::vector<int> pixels;
    LzwEnd end = LzwEnd::end_code;
};

Walked walk_the_table(const LzwSetup& s, const std::vector<Code>& codes) {
    const int clear_code = 1 << s.minimum_code_size;
    const int pixel_mask = (1 << s.colour_table_bits) - 1;
    std::vector<int> prefix(4097, 0);
    std::vector<int> suffix(4097, 0);
    int next_free = clear_code + 2;
    int old_code = 0;
    int first_pixel = 0;
    Walked walked;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i].value;
        if (code == clear_code) {
            next_free = clear_code + 2;
            old_code = codes[++i].value;
            first_pixel = old_code & pixel_mask;
            walked.pixels.push_back(first_pixel);
            // Drawn, and still the end code.
            if (old_code == clear_code + 1) {
                return walked;
            }
            continue;
        }
        if (code == clear_code + 1) {
            return walked;
        }
        std::vector<int> reversed;
        int working = code;
        if (code >= next_free) {
            working = old_code;
            reversed.push_back(first_pixel);
        }
        for (; working > pixel_mask; working = prefix[static_cast<std::size_t>(working)]) {
            if (reversed.size() == 1025) {
                walked.end = LzwEnd::string_too_long;
                return walked;
            }
            reversed.push_back(suffix[static_cast<std::size_t>(working)]);
        }
        if (reversed.size() == 1025) {
            walked.end = LzwEnd::string_too_long;
            return walked;
        }
        first_pixel = working & pixel_mask;
        reversed.push_back(first_pixel);
        walked.pixels.insert(walked.pixels.end(), reversed.rbegin(), reversed.rend());
        if (next_free < 4097) {
            prefix[static_cast<std::size_t>(next_free)] = old_code;
            suffix[static_cast<std::size_t>(next_free)] = first_pixel;
            ++next_free;
        }
        old_code = code;
    }
    walked.end = LzwEnd::data_exhausted;
    return walked;
}

// The points on the screen that pixels drawn in order from the image's top
// left reach, each row wrapping at the image's right edge.
std::vector<Pixel> placed(const LzwSetup& s, const std::vector<int>& pixels) {
    std::vector<Pixel> points;
    long long x = s.image_left;
    long long y = s.image_top;
    for (int colour : pixels) {
        if (x >= 0 && x < 320 && y >= 0 && y < 200) {
            points.push_back({static_cast<int>(x), static_cast<int>(y), colour});
        }
        if (++x > s.image_right) {
            x = s.image_left;
            ++y;
        }
    }
    return points;
}

// A stream of `count` codes (then the end code) of every kind the decoder
// meets: pixels, table codes old and new, the next free code, codes beyond
// it, codes between the pixel mask and the clear code, clear codes followed
// by any code. Each code has the width the decoder reads it at.
std::vector<Code> mixed_stream(const LzwSetup& s, int count, double clear_chance, double beyond_chance,
                               std::mt19937& random) {
    const int clear_code = 1 << s.minimum_code_size;
    const int first_free = clear_code + 2;
    const int pixel_mask = (1 << s.colour_table_bits) - 1;
    std::uniform_real_distribution<double> chance(0, 1);
    const auto in = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int size = s.minimum_code_size + 1;
    int next_free = first_free;
    const auto pixel = [&](int bits) { return in(0, std::min(pixel_mask, (1 << bits) - 1)); };
    std::vector<Code> codes{{clear_code, size}, {pixel(size) % clear_code, size}};
    for (int i = 0; i < count; ++i) {
        const double roll = chance(random);
        const int widest = (1 << size) - 1;
        int code;
        if (roll < clear_chance) {
            codes.push_back({clear_code, size});
            size = s.minimum_code_size + 1;
            next_free = first_free;
            // Mostly a pixel after the clear code, now and then any code at all.
            // (Not the end code, which would end the stream there.)
            int after_clear = chance(random) < 0.8 ? pixel(size) : in(0, (1 << size) - 1);
            codes.push_back({after_clear == clear_code + 1 ? 0 : after_clear, size});
            continue;
        } else if (roll < 0.04 && next_free <= widest) {
            code = next_free;
        } else if (roll < 0.04 + beyond_chance && next_free < widest) {
            code = in(next_free + 1, widest);
        } else if (roll < 0.06 + beyond_chance && pixel_mask + 1 < clear_code) {
            code = in(pixel_mask + 1, clear_code - 1);
        } else if (roll < 0.35 || next_free == first_free) {
            code = pixel(size);
        } else {
            // Table codes, the newer ones more often: longer strings. (A
            // full table ends at entry 4096, which no code can name.)
            const int newest = std::min(next_free - 1, widest);
            code = chance(random) < 0.9 ? in(first_free, newest) : in(std::max(first_free, newest - 20), newest);
        }
        if (code == clear_code || code == clear_code + 1) {
            code = 0;
        }
        codes.push_back({code, size});
        if (next_free < 4097) {
            ++next_free;
        }
        if (next_free >= (1 << size) && size < 12) {
            ++size;
        }
    }
    codes.push_back({clear_code + 1, size});
    return codes;
}

// Strings copied from what was decoded before must be what walking the
// table gives, whatever codes come: the same points on the screen, and the
// same end, with and without a keyboard.
TEST(LzwDecoder, DrawsWhatWalkingTheTableGivesForStreamsOfEveryKindOfCode) {
    struct Case {
        const char* what;
        LzwSetup setup;
        int codes;
        double clear_chance;
        double beyond_chance;  // of a code beyond the next free code
    };
    const Case cases[] = {
        {"256 colours, minimum code size 8", setup(8, 8), 6000, 0.01, 0.003},
        {"16 colours, minimum code size 8: codes between the pixel mask and the clear code", setup(8, 4), 6000, 0.01, 0.003},
        {"256 colours, minimum code size 2: codes above the clear code are pixels", setup(2, 8), 3000, 0.01, 0.003},
        {"4 colours, minimum code size 2, a narrow image off the screen's corner", setup(2, 2, -3, -2, 7), 3000, 0.02, 0.01},
        {"8 colours, minimum code size 3, wider than the screen", setup(3, 3, 100, 50, 400), 3000, 0.01, 0.003},
        // More than twice the pixels the decoder keeps before starting its
        // run again, so that it starts again while a row is on the screen,
        // and then writes over where that row stood.
        {"a long stream, rarely cleared, through a full table", setup(8, 8, 0, -100, 320), 45000, 0.0005, 0},
        {"a long stream of 4 colours, rarely cleared", setup(2, 2, 0, -100, 320), 50000, 0.0002, 0},
    };
    std::mt19937 random(20240611);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            const std::vector<Code> codes = mixed_stream(c.setup, c.codes, c.clear_chance, c.beyond_chance, random);
            const Walked walked = walk_the_table(c.setup, codes);
            const std::vector<Pixel> expected = placed(c.setup, walked.pixels);
            const ImageData image = in_sub_blocks(pack(codes), {255});
            Recorder polled;
            Recorder unpolled(0, Recorder::Keyboard::absent);
            EXPECT_EQ(decode(c.setup, image, polled), walked.end);
            EXPECT_EQ(decode(c.setup, image, unpolled), walked.end);
            EXPECT_TRUE(polled.pixels == expected);
            EXPECT_TRUE(unpolled.pixels == expected);
        }
    }
}

TEST(LzwPixelOutput, RowsRunFromTheImageLeftToItsOwnRightEdge) {
    struct Case {
        const char* what;
        int left, top, width, count;
        std::vector<Pixel> expected;
    };
    const Case cases[] = {
        {"left 10, top 20: each row starts again at column 10", 10, 20, 3, 7,
         {{10, 20, 0}, {11, 20, 1}, {12, 20, 2}, {10, 21, 3}, {11, 21, 4}, {12, 21, 5}, {10, 22, 6}}},
        {"points left of and above the screen are skipped; the position goes on", -2, -1, 4, 12,
         {{0, 0, 6}, {1, 0, 7}, {0, 1, 10}, {1, 1, 11}}},
        {"a row that begins right of the screen draws nothing", 330, 0, 2, 4, {}},
        {"no bottom edge: rows go on below the image, and off the screen", 0, 199, 2, 6,
         {{0, 199, 0}, {1, 199, 1}}},
        {"width 0: every pixel starts a new row at the left position", 5, 0, 0, 3,
         {{5, 0, 0}, {5, 1, 1}, {5, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        EXPECT_EQ(decode(setup(8, 8, c.left, c.top, c.width), stream_m8(count_up(c.count)), recorder),
                  LzwEnd::end_code);
        EXPECT_EQ(recorder.pixels, c.expected);
    }
}

TEST(LzwPixelOutput, AnImageWiderThanTheScreenWrapsAtItsOwnRightEdge) {
    Recorder recorder;
    EXPECT_EQ(decode(setup(8, 8, 0, 0, 400), stream_m8(count_up(402)), recorder), LzwEnd::end_code);
    ASSERT_EQ(recorder.pixels.size(), 322u);
    EXPECT_EQ(recorder.pixels[319], (Pixel{319, 0, 319 % 256}));
    EXPECT_EQ(recorder.pixels[320], (Pixel{0, 1, 400 % 256}));
    EXPECT_EQ(recorder.pixels[321], (Pixel{1, 1, 401 % 256}));
}

TEST(LzwDecoder, AFileEndingBeforeItsEndCodeDrawsItsZerosToTheBottomOfTheScreen) {
    // Every code past the end of the file is 0, a pixel of value 0, without
    // end: the decoder draws where those pixels would go and returns.
    struct Case {
        const char* what;
        int left, top, width;
        std::vector<Code> codes;
        std::vector<Pixel> drawn;    // what the real data drew first
        Pixel first_zero, last_zero;
        int untouched_x, untouched_y;
        std::size_t pixel_count;
    };
    const Case cases[] = {
        {"the rest of the row and every row below", 0, 197, 320, {{256, 9}, {7, 9}, {8, 9}},
         {{0, 197, 7}, {1, 197, 8}}, {2, 197, 0}, {319, 199, 0}, 0, 196, 3 * 320},
        {"a narrow image keeps its columns, clipped at the screen's edge", 300, 190, 30, {{256, 9}, {7, 9}},
         {{300, 190, 7}}, {301, 190, 0}, {319, 199, 0}, 299, 195, 10 * 20},
        {"an image far above the screen comes down into it", 10, -5000, 5, {{256, 9}, {7, 9}}, {},
         {10, 0, 0}, {14, 199, 0}, 15, 0, 200 * 5},
        {"width 0: one column down", 50, 190, 0, {{256, 9}, {7, 9}}, {{50, 190, 7}}, {50, 191, 0},
         {50, 199, 0}, 51, 191, 10},
        {"no data at all: the image area from its top", 0, 0, 320, {}, {}, {0, 0, 0}, {319, 199, 0}, 0, 0,
         64000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        const ImageData image = in_sub_blocks(pack(c.codes), {255});
        ImageData cut{image.first_length, image.rest};
        cut.rest.pop_back();  // no block terminator: the file just ends
        EXPECT_EQ(decode(setup(8, 8, c.left, c.top, c.width), cut, recorder), LzwEnd::data_exhausted);
        ASSERT_GE(recorder.pixels.size(), c.drawn.size() + 1);
        EXPECT_EQ(std::vector<Pixel>(recorder.pixels.begin(), recorder.pixels.begin() + c.drawn.size()), c.drawn);
        EXPECT_EQ(recorder.pixels[c.drawn.size()], c.first_zero);
        EXPECT_EQ(recorder.pixels.back(), c.last_zero);
        EXPECT_EQ(recorder.pixels.size(), c.pixel_count);
        if (c.untouched_x != c.first_zero.x || c.untouched_y != c.first_zero.y) {
            EXPECT_EQ(recorder.at(c.untouched_x, c.untouched_y), -1);
        }
    }
}

}  // namespace
}  // namespace picmend
