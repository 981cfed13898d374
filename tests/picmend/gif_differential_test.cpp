// GIFs written by another encoder (giflib), decoded by giflib and by the
// splash reader: the screens must agree.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "picmend/lzw_decoder.h"
#include "picmend/splash_reader.h"
#include "platform/video/vga_screen.h"
#include "tests/support/scoped_temp_dir.h"

namespace picmend {
namespace {

namespace fs = std::filesystem;

// One test picture as both sides need it. The counts in colours and pixels must match colour_bits,
// width and height, since write_with_giflib indexes by them without checking.
struct GifPicture {
    int left = 0, top = 0, width = 0, height = 0;
    int colour_bits = 8;
    int background = 0;
    std::vector<GifColorType> colours;  // 2^colour_bits entries
    std::vector<std::uint8_t> pixels;   // width * height
};

// Encodes the picture with giflib, one image and one global colour table, row by row. It returns
// nothing because the ASSERT macros need a void function, and a failed one leaves only this
// helper.
void write_with_giflib(const fs::path& path, const GifPicture& picture) {
    int error = 0;
    // The false lets giflib overwrite an existing file, which the differential test needs because
    // all its cases write to the same name.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    // giflib makes a map only for a power of two of colours, so a table of 2^colour_bits entries
    // is required here.
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(picture.colours.size()), picture.colours.data());
    ASSERT_NE(map, nullptr);
    // The logical screen stays 320 by 200 even for pictures that are larger or reach past its
    // edge. giflib copies the map, so this function still owns its own and frees it below.
    EXPECT_EQ(EGifPutScreenDesc(gif, 320, 200, picture.colour_bits, picture.background, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, picture.left, picture.top, picture.width, picture.height, false, nullptr),
              GIF_OK);
    // EGifPutLine takes a pointer to non-const pixels and may mask them in place, so each row goes
    // through this buffer and the const picture stays as it was.
    std::vector<GifPixelType> row(static_cast<std::size_t>(picture.width));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            row[static_cast<std::size_t>(x)] = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
        }
        EXPECT_EQ(EGifPutLine(gif, row.data(), picture.width), GIF_OK);
    }
    GifFreeMapObject(map);
    // Closing writes the trailer and releases gif; before that the file is not complete enough to
    // decode.
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

// The screen giflib's decoding gives: the background everywhere, the image's
// raster at its place, clipped; the palette from its global colour table.
platform::VgaScreen decode_with_giflib(const fs::path& path) {
    platform::VgaScreen screen;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << GifErrorString(error);
        return screen;
    }
    // Slurping reads the whole file into SavedImages, so it must come before the image count and
    // raster are looked at.
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 1);
    screen.fill_rectangle(0, 0, 319, 199, static_cast<std::uint8_t>(gif->SBackGroundColor));
    const SavedImage& image = gif->SavedImages[0];
    const GifImageDesc& desc = image.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
        for (int x = 0; x < desc.Width; ++x) {
            // There is no bounds check here: for the 400 pixel wide picture x reaches 399, and the
            // clipping is left to set_pixel.
            screen.set_pixel(desc.Left + x, desc.Top + y, image.RasterBits[y * desc.Width + x]);
        }
    }
    // Starts as zeros, so with a two-colour file entries 2 to 255 stay 0 and take part in the
    // palette comparison too.
    std::array<std::int32_t, 256> table{};
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        table[static_cast<std::size_t>(i)] = pack_palette_entry(c.Red, c.Green, c.Blue);
    }
    screen.load_palette(palette_registers(table));
    // This frees the raster and the colour table, so it comes after everything has been copied to
    // the screen.
    DGifCloseFile(gif, &error);
    return screen;
}

// Lets the splash reader draw into a VgaScreen in memory that can be compared with giflib's. The
// graphics mode call reports success and no key is ever pressed, so nothing here cuts the drawing
// short.
class ScreenTarget : public SplashTarget {
public:
    bool set_graphics_mode() override { return true; }
    void fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour) override {
        screen.fill_rectangle(x1, y1, x2, y2, colour);
    }
    void load_palette(const platform::Palette& registers) override { screen.load_palette(registers); }
    void set_pixel(int x, int y, std::uint8_t colour) override { screen.set_pixel(x, y, colour); }
    bool poll_key() override { return false; }
    platform::VgaScreen screen;
};

// The conversion from char to uint8_t keeps the bit pattern, so bytes from 0x80 up arrive
// unchanged even where char is signed.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    const std::string text = test_support::read_file(path);
    return {text.begin(), text.end()};
}

// Noise seldom repeats and gives the encoder short strings, while gradient and stripes repeat
// often and give longer ones.
enum class Content { noise, gradient, stripes };

// The same arguments give the same picture on each run: one generator fills the colour table first
// and then any noise, so changing the order of the draws changes the pictures.
GifPicture make_picture(int left, int top, int width, int height, int colour_bits, Content content,
                        unsigned seed) {
    // The background is colour 1, an index that exists even in a table of two colours.
    GifPicture picture{left, top, width, height, colour_bits, 1, {}, {}};
    std::mt19937 random(seed);
    const int colours = 1 << colour_bits;
    for (int i = 0; i < colours; ++i) {
        picture.colours.push_back({static_cast<GifByteType>(random()), static_cast<GifByteType>(random()),
                                   static_cast<GifByteType>(random())});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int value = 0;
            switch (content) {
            case Content::noise: value = static_cast<int>(random()); break;
            // At most (319 + 199) / 3 = 172 on a full screen, so with 256 colours the mask below
            // changes nothing.
            case Content::gradient: value = (x + y) / 3; break;
            // Blocks 7 wide and 5 high: the pixel at 8, 6 gives 1 ^ 1 = 0.
            case Content::stripes: value = (x / 7) ^ (y / 5); break;
            }
            // Keeps the low colour_bits bits, so even a negative noise value becomes a valid
            // index: with 4 colours, 5 & 3 = 1.
            picture.pixels.push_back(static_cast<std::uint8_t>(value & (colours - 1)));
        }
    }
    return picture;
}

TEST(GifDifferential, GiflibsEncodingDecodesToTheSameScreenAsGiflibsDecoding) {
    struct Case {
        const char* what;
        GifPicture picture;
    };
    const Case cases[] = {
        {"full screen noise, 256 colours: the table fills again and again",
         make_picture(0, 0, 320, 200, 8, Content::noise, 1)},
        {"full screen gradient, 256 colours: long strings", make_picture(0, 0, 320, 200, 8, Content::gradient, 2)},
        {"full screen noise, 2 colours: minimum code size 2", make_picture(0, 0, 320, 200, 1, Content::noise, 3)},
        {"small, placed at 10, 20, 16 colours", make_picture(10, 20, 17, 9, 4, Content::stripes, 4)},
        {"wider than the screen: wraps at its own right edge", make_picture(0, 100, 400, 50, 8, Content::noise, 5)},
        {"taller than the screen: drawn down to its bottom", make_picture(200, 0, 64, 300, 2, Content::stripes, 6)},
        {"128 colours, noise, off centre", make_picture(50, 60, 123, 77, 7, Content::noise, 7)},
        {"one pixel in the last corner", make_picture(319, 199, 1, 1, 1, Content::noise, 8)},
    };
    test_support::ScopedTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.path() / "PICTURE.GIF";
        write_with_giflib(path, c.picture);
        const platform::VgaScreen expected = decode_with_giflib(path);
        ScreenTarget target;
        // An empty optional means the picture was accepted; after a refusal the screens would not
        // be worth comparing.
        ASSERT_EQ(show_splash_picture(read_bytes(path), target), std::nullopt);
        EXPECT_EQ(target.screen.pixels(), expected.pixels());
        EXPECT_EQ(target.screen.palette(), expected.palette());
    }
}

// Serves as both pixel sink and key source for one decode call, and counts how often each screen
// position is drawn besides keeping the result.
class CountingSink : public PixelSink, public KeySource {
public:
    void set_pixel(int x, int y, std::uint8_t colour) override {
        // Needs a position on the screen, as the index is not checked: pixel 5, 2 is counted at 2
        // * 320 + 5 = 645.
        ++times[static_cast<std::size_t>(y * 320 + x)];
        screen.set_pixel(x, y, colour);
    }
    bool poll_key() override { return false; }
    std::array<int, 320 * 200> times{};
    platform::VgaScreen screen;
};

// Sum of the differences of the three components. With 6-bit VGA registers it runs from 0 to 3 *
// 63 = 189, the distance from black to white.
double colour_distance(const platform::PaletteRegister& a, const platform::PaletteRegister& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// Takes the picture file from the build directory rather than a generated one, so the picture has
// to be built before this test runs.
TEST(SplashPicture, TheBuiltPictureIsAcceptedAndDecodesToAFullScreen) {
    const fs::path path = fs::path(PICMEND_BIN_DIR) / "mixolane.DAT";
    ASSERT_TRUE(fs::exists(path)) << path;
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6).substr(0, 4), "GIF8");

    MemoryByteSource source(bytes);
    SplashHeader header;
    // Reading the header moves source up to the image data, and the decoder below goes on from
    // there with the same source.
    ASSERT_EQ(read_splash_header(source, header), std::nullopt);
    EXPECT_EQ(header.colour_table_bits, 8);
    EXPECT_EQ(header.minimum_code_size, 8);
    EXPECT_EQ(header.image_left, 0);
    EXPECT_EQ(header.image_top, 0);
    EXPECT_EQ(header.image_width, 320);

    CountingSink sink;
    LzwDecoder decoder(header.decoder_setup());
    EXPECT_EQ(decoder.decode(source, sink, sink), LzwEnd::end_code);
    for (std::size_t i = 0; i < sink.times.size(); ++i) {
        // A count of 0 would be a hole in the picture and 2 a pixel drawn over; the index is
        // turned back into column and row for the message.
        ASSERT_EQ(sink.times[i], 1) << "pixel " << i % 320 << "," << i / 320;
    }
    // The end code comes right before the block terminator and the trailer.
    EXPECT_GE(bytes.size() - source.position(), 2u);

    const platform::VgaScreen expected = decode_with_giflib(path);
    EXPECT_EQ(sink.screen.pixels(), expected.pixels());

    const platform::Palette palette = palette_registers(header.palette_table);
    EXPECT_EQ(palette[0], (platform::PaletteRegister{0, 0, 0}));
    EXPECT_EQ(palette[15], (platform::PaletteRegister{63, 63, 63}));
    // The frames, their outlines and the bars stand out from each other and
    // from every colour of the picture where they are drawn.
    const int progress_colours[] = {63, 93, 223};
    for (int a : progress_colours) {
        for (int b : progress_colours) {
            if (a != b) {
                EXPECT_GE(colour_distance(palette[a], palette[b]), 40) << a << " " << b;
            }
        }
        for (int y = 43; y <= 60; ++y) {
            for (int x = 3; x <= 257; ++x) {
                const auto under = palette[expected.pixel(x, y)];
                // Looks up the colour giflib puts at this point. ASSERT stops at the first clash,
                // as the area holds 18 * 255 = 4590 points for each progress colour.
                ASSERT_GE(colour_distance(palette[a], under), 20) << a << " over " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace picmend
