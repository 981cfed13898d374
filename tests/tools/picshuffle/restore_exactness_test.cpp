// The default restore of a picture that arrived whole: byte for byte as it
// was sent, on a few hundred pictures whose rows look alike in every way
// (photographs at several places and scales, the sample picture, drawn
// patterns); and with noise or JPEG alone, exactly the lines as they came:
// nothing aligned, no start moved, no line rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "bench/radio_channel/channel_effects.h"
#include "bench/radio_channel/photographs.h"
#include "common/picture_layout.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/picshuffle/restore.h"

namespace tools {
namespace {

namespace picture = common::picture;
namespace channel = tools::radio_channel;

// The static local is filled on the first call and lives until the program ends, so both tests
// share one loaded set. Callers get a const reference; the test that appends to the list works on
// its own copy.
const std::vector<RgbImage>& photographs() {
    static const std::vector<RgbImage> pictures =
        channel::pictures_at_places_and_scales_in(channel::k_photograph_directory);
    return pictures;
}

// Drawn pictures whose rows look alike in ways a photograph's do not.
std::vector<RgbImage> drawn_patterns() {
    const std::size_t w = picture::k_width;
    const std::size_t h = picture::k_height;
    std::vector<RgbImage> patterns;
    // Calls colour_of for each pixel from left to right, row after row, then stores the finished
    // picture. That order matters to the noise patterns below, whose colour function draws from a
    // random engine at every call.
    auto draw = [&](auto colour_of) {
        RgbImage image(w, h);
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                image.set(x, y, colour_of(x, y));
            }
        }
        patterns.push_back(std::move(image));
    };
    // The clamp comes before the narrowing cast, because a level such as 256 would otherwise wrap
    // round to 0.
    auto grey = [](int level) {
        const auto v = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
        return Rgb{v, v, v};
    };
    draw([&](std::size_t, std::size_t) { return grey(128); });
    draw([&](std::size_t, std::size_t) { return Rgb{200, 40, 90}; });
    // A ramp across: column 0 gives 0, column 160 gives 40800 / 319 = 127 and column 319 gives
    // 255. Every row is the same as its neighbours.
    draw([&](std::size_t x, std::size_t) { return grey(static_cast<int>(x * 255 / 319)); });
    draw([&](std::size_t, std::size_t y) { return grey(static_cast<int>(y)); });
    draw([&](std::size_t x, std::size_t y) { return Rgb{static_cast<std::uint8_t>(x * 255 / 319),
                                                        static_cast<std::uint8_t>(y), 128}; });
    // A diagonal ramp: the level depends on x + y alone, so each row is the one above moved one
    // pixel to the left.
    draw([&](std::size_t x, std::size_t y) { return grey(static_cast<int>((x + y) * 255 / 575)); });
    for (const std::size_t period : {1, 2, 3, 5}) {
        // With period 3, columns 0 to 2 are black, 3 to 5 white, and so on. All rows are equal
        // here, while in the next pattern each row is flat and only its level tells it from
        // others.
        draw([&](std::size_t x, std::size_t) { return grey(x / period % 2 == 0 ? 0 : 255); });
        draw([&](std::size_t, std::size_t y) { return grey(y / period % 2 == 0 ? 0 : 255); });
    }
    for (const std::size_t cell : {1, 2, 8, 32}) {
        // With cell 8, pixel (8, 0) has the sum 1 and is light, and pixel (8, 8) has the sum 2 and
        // is dark. Rows inside one cell are identical; the next cell's rows are the same with the
        // two levels exchanged.
        draw([&](std::size_t x, std::size_t y) { return grey((x / cell + y / cell) % 2 == 0 ? 20 : 230); });
        draw([&](std::size_t x, std::size_t y) {
            return (x / cell + y / cell) % 2 == 0 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
        });
    }
    // Stripes leaning one or half a pixel a row, and rings.
    draw([&](std::size_t x, std::size_t y) { return grey((x + y) / 4 % 2 == 0 ? 30 : 220); });
    // Going two rows down changes the sum as much as going one pixel right, so pixel (x, y + 2)
    // equals pixel (x + 1, y), and the rows between lie half a pixel off.
    draw([&](std::size_t x, std::size_t y) { return grey((2 * x + y) / 12 % 2 == 0 ? 30 : 220); });
    draw([&](std::size_t x, std::size_t y) {
        // The sine swings the level between 28 and 228, so the clamp in grey never flattens a
        // ring. One ring follows the next after 2 * pi * 3, about 19 pixels.
        const double r = std::hypot(static_cast<double>(x) - 160, static_cast<double>(y) - 128);
        return grey(static_cast<int>(128 + 100 * std::sin(r / 3)));
    });
    // Line art: thin dark lines on white.
    {
        RgbImage art(w, h);
        std::fill(art.rgb.begin(), art.rgb.end(), std::uint8_t{255});
        // The fixed seed draws the same forty lines on every run, so a failing picture can be
        // reproduced.
        std::mt19937 engine(3);
        for (int line = 0; line < 40; ++line) {
            // The remainders keep both end points inside the picture, and every point between them
            // then lies inside too, so the set below stays in range.
            const double x0 = engine() % w, y0 = engine() % h, x1 = engine() % w, y1 = engine() % h;
            // The longest possible line spans 319 columns, and 319 / 400 is below one pixel a
            // step, so the lines have no gaps.
            for (int step = 0; step <= 400; ++step) {
                const double t = step / 400.0;
                art.set(static_cast<std::size_t>(x0 + t * (x1 - x0)), static_cast<std::size_t>(y0 + t * (y1 - y0)),
                        Rgb{0, 0, 0});
            }
        }
        patterns.push_back(std::move(art));
    }
    // Text: rows of blocky 3 x 5 digits, as a caption or a callsign is drawn.
    {
        static constexpr const char* k_digits[] = {"111101101101111", "010110010010111", "111001111100111",
                                                   "111001111001111", "101101111001001", "111100111001111",
                                                   "111100111101111", "111001001001001", "111101111101111",
                                                   "111101111001111"};
        RgbImage text(w, h);
        std::fill(text.rgb.begin(), text.rgb.end(), std::uint8_t{240});
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t scale = 2;
                // A character takes 4 x 7 cells of 2 x 2 pixels, its fourth column and last two
                // rows left blank as spacing. Pixel (10, 14) has cx = 5 % 4 = 1, cy = 7 % 7 = 0
                // and digit 1 + 1 = 2, whose cell 0 * 3 + 1 is '1': dark.
                const std::size_t cx = x / scale % 4;
                const std::size_t cy = y / scale % 7;
                const std::size_t digit = (x / scale / 4 + y / scale / 7) % 10;
                if (cx < 3 && cy < 5 && k_digits[digit][cy * 3 + cx] == '1') {
                    text.set(x, y, Rgb{10, 10, 10});
                }
            }
        }
        patterns.push_back(std::move(text));
    }
    // Noise: every pixel its own, loud or faint over flat grey.
    for (const int amplitude : {128, 3}) {
        std::mt19937 engine(static_cast<std::uint32_t>(amplitude));
        std::uniform_int_distribution<int> noise(-amplitude, amplitude);
        draw([&](std::size_t, std::size_t) {
            // The braces make the three draws run in the order red, green, blue. With amplitude
            // 128 a sum can reach 256, which the clamp brings back to 255; with amplitude 3 the
            // levels stay between 125 and 131.
            return Rgb{static_cast<std::uint8_t>(std::clamp(128 + noise(engine), 0, 255)),
                       static_cast<std::uint8_t>(std::clamp(128 + noise(engine), 0, 255)),
                       static_cast<std::uint8_t>(std::clamp(128 + noise(engine), 0, 255))};
        });
    }
    return patterns;
}

TEST(RestoreExactness, APictureReceivedByteForByteRestoresByteForByte) {
    std::vector<RgbImage> pictures = photographs();
    for (RgbImage& pattern : drawn_patterns()) {
        pictures.push_back(std::move(pattern));
    }
    // The drawn patterns number 29, so this fails unless at least 171 photographs were loaded;
    // without it a nearly empty photograph set would go unnoticed.
    ASSERT_GE(pictures.size(), 200U);
    std::vector<std::vector<std::uint8_t>> plains;
    for (const RgbImage& image : pictures) {
        plains.push_back(picture_of_image(image));
    }
    // These bytes are taken from the file as they are, without the conversion from an image that
    // the other pictures go through.
    plains.push_back(read_input_file(host_path(PICMEND_SAMPLE_PICTURE), k_max_input_bytes,
                                     "the sample picture", "reading the sample picture"));
    for (std::size_t i = 0; i < plains.size(); ++i) {
        // The seeds 100 to 104 take turns, so picture 7 is shuffled with the key from seed 102.
        // One key for all pictures would test a single line order.
        const common::ShuffleKey key = key_recognition::decoy_keys(1, static_cast<std::uint32_t>(100 + i % 5))[0];
        const RestoredPicture restored =
            restore_received_picture(common::shuffle_picture(plains[i], key), key, Alignment::undo_receiver_timing);
        // The comparison stands inside EXPECT_TRUE so that a failure prints the picture's number
        // and the alignment note, not two whole byte vectors.
        EXPECT_TRUE(restored.picture == plains[i]) << "picture " << i << ": " << restored.aligned;
        EXPECT_EQ(restored.aligned, "") << "picture " << i;
    }
}

TEST(RestoreExactness, NoiseOrJpegAloneRestoresAsTheLinesCame) {
    // One engine runs on through the loop, so each picture gets different noise, and what it gets
    // depends on the pictures before it.
    std::mt19937 engine(5);
    const common::ShuffleKey key = key_recognition::decoy_keys(1, 11)[0];
    for (std::size_t i = 0; i < photographs().size(); i += 9) {
        const std::vector<std::uint8_t> sent = common::shuffle_picture(picture_of_image(photographs()[i]), key);
        // The noise goes onto the shuffled picture, as that is what travels; the restore then
        // meets it spread over lines in the key's order.
        const std::vector<std::uint8_t> noisy = channel::received_picture(
            sent, [&engine](const RgbImage& image) { return channel::with_noise(image, 8, engine); });
        // Noise and JPEG change the bytes, so the original cannot be the measure. The received
        // bytes put through restore_picture with the same key are: any line moved or rebuilt
        // beyond that makes the two differ.
        const auto as_they_came = [&key](const std::vector<std::uint8_t>& received) {
            const RestoredPicture restored = restore_received_picture(received, key, Alignment::undo_receiver_timing);
            return restored.aligned.empty() && restored.picture == restore_picture(received, key);
        };
        EXPECT_TRUE(as_they_came(noisy)) << "noise, picture " << i;
        for (const auto chroma : {channel::Chroma::subsampled_420, channel::Chroma::full_444}) {
            const std::vector<std::uint8_t> jpeg = channel::received_picture(
                sent, [chroma](const RgbImage& image) { return channel::through_jpeg(image, 75, chroma); });
            EXPECT_TRUE(as_they_came(jpeg)) << "JPEG, picture " << i;
        }
    }
}

}  // namespace
}  // namespace tools
