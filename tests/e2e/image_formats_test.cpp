// What the tools take as an input and what they refuse, told by the file's
// content, as a user meets it: BMP images as Windows SSTV programs save
// them, images saved at twice the picture's size, TGA files that are not the
// picture, and the image formats the tools do not read. The image files
// come from PIL and ImageMagick.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/support/external_images.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"

namespace {

namespace fs = std::filesystem;
using test_support::count_of;
using test_support::read_file;
using test_support::write_file;

// A 320 x 256 image whose every pixel differs from its neighbours: red x
// mod 256, green from y and x, blue from a pattern.
std::string photo_png() {
    std::string rows;
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            rows += static_cast<char>(x & 0xFF);
            rows += static_cast<char>((y * 3 + x / 7) & 0xFF);
            rows += static_cast<char>((x * y + 11) & 0xFF);
        }
    }
    return tools_fixtures::make_png({320, 256, 8, 2, rows, ""});
}

class ImageFormats : public testing::Test {
protected:
    ImageFormats() {
        const auto key = tools_fixtures::random_key(21);
        write_file(path("K.KEY"), tools_fixtures::key_file_text(key.flags, key.permutation));
        write_file(path("photo.png"), photo_png());
    }
    test_support::ProcessResult run(std::string_view program, std::vector<std::string> arguments) const {
        return test_support::run_process(test_support::program_path(program),
                                         test_support::tool_options(m_directory.path(), std::move(arguments)));
    }
    // Runs a tool that must succeed; returns its standard error.
    std::string run_well(std::string_view program, std::vector<std::string> arguments) const {
        const auto result = run(program, std::move(arguments));
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        return result.standard_error;
    }
    fs::path path(std::string_view name) const { return m_directory.path() / std::string(name); }
    std::string file(std::string_view name) const { return read_file(path(name)); }
    std::string samples(std::string_view png) const { return tools_fixtures::inspect_png(file(png)).samples; }

    test_support::ScopedTempDir m_directory;
};

// A TGA file whose header does not describe the picture is refused by
// picshuffle, shuffling or restoring, naming what it is; picconv refuses the
// one with alpha as well, and reads the one with an image id (which --fit
// then takes too).
TEST_F(ImageFormats, TgaFilesThatAreNotThePictureAreRefused) {
    tools_fixtures::run_pil(m_directory.path(), "image = Image.open('photo.png')\n"
                                                "image.convert('RGBA').save('alpha.tga')\n"
                                                "image.save('named.tga', id_section=b'SSTV RX')\n");
    const std::string picture_is = "; a picture is a TGA file of 320 x 256 pixels, 24 bits a pixel, true colour, "
                                   "uncompressed, with no image id or colour map\n";
    struct Case {
        std::string_view program;
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {"picshuffle", {"K.KEY", "alpha.tga", "out.png"},
         "picshuffle: Unsupported TGA file (reading the input picture): a TGA file of 320 x 256 pixels, 32 bits a "
         "pixel, true colour" + picture_is},
        {"picshuffle", {"--restore", "K.KEY", "alpha.tga", "out.png"},
         "picshuffle: Unsupported TGA file (reading the input picture): a TGA file of 320 x 256 pixels, 32 bits a "
         "pixel, true colour" + picture_is},
        {"picshuffle", {"K.KEY", "named.tga", "out.tga"},
         "picshuffle: Unsupported TGA file (reading the input picture): a TGA file of 320 x 256 pixels, 24 bits a "
         "pixel, true colour, an image id of 7 bytes" + picture_is},
        {"picshuffle", {"--restore", "K.KEY", "named.tga", "out.tga"}, "an image id of 7 bytes" + picture_is},
        {"picconv", {"to-png", "alpha.tga", "out.png"},
         "picconv: Unsupported TGA file (reading alpha.tga): 32 bits per pixel; only 24 is read\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto result = run(test.program, test.arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.standard_error.find(test.message), std::string::npos) << result.standard_error;
        EXPECT_FALSE(fs::exists(path(test.arguments.back())));
    }
    run_well("picconv", {"to-png", "named.tga", "named.png"});
    EXPECT_TRUE(samples("named.png") == samples("photo.png"));
    run_well("picshuffle", {"--fit", "K.KEY", "named.tga", "a.png"});
    run_well("picshuffle", {"K.KEY", "photo.png", "b.png"});
    EXPECT_TRUE(file("a.png") == file("b.png"));
}

// A BMP file is an image like a PNG: the 24-bit one PIL saves (bottom-up)
// and the 32-bit one ImageMagick saves (a V5 header with colour masks and
// alpha) shuffle, convert and restore as the PNG of the same image does.
TEST_F(ImageFormats, BmpImagesAreReadAsThePngOfTheSameImage) {
    tools_fixtures::run_pil(m_directory.path(), "Image.open('photo.png').save('photo24.bmp')\n");
    tools_fixtures::run_imagemagick(m_directory.path(),
                                    {"photo.png", "-alpha", "on", "-define", "bmp:format=bmp4", "photo32.bmp"});
    ASSERT_EQ(file("photo32.bmp")[28], 32);  // bits a pixel
    run_well("picshuffle", {"K.KEY", "photo.png", "from_png.png"});
    run_well("picconv", {"from-png", "photo.png", "FROM_PNG.TGA"});
    for (std::string_view bmp : {"photo24.bmp", "photo32.bmp"}) {
        SCOPED_TRACE(bmp);
        EXPECT_EQ(run_well("picshuffle", {"K.KEY", std::string(bmp), "from_bmp.png"}), "");
        EXPECT_TRUE(file("from_bmp.png") == file("from_png.png"));
        run_well("picconv", {"from-png", std::string(bmp), "FROM_BMP.TGA"});
        EXPECT_TRUE(file("FROM_BMP.TGA") == file("FROM_PNG.TGA"));
    }
    // Received as BMP, the shuffled picture restores to the photo.
    tools_fixtures::run_pil(m_directory.path(), "Image.open('from_png.png').save('rx.bmp')\n");
    run_well("picshuffle", {"--restore", "K.KEY", "rx.bmp", "back.png"});
    EXPECT_TRUE(samples("back.png") == samples("photo.png"));
}

// GIF, WebP, TIFF and run-length TGA files are known by their signatures and
// refused with the advice that helps; --pad, which would make noise of
// them, is offered only for a picture cut short.
TEST_F(ImageFormats, GifWebpTiffAndRunLengthTgaAreRefusedAndNoPadIsOffered) {
    tools_fixtures::run_pil(m_directory.path(), "image = Image.open('photo.png')\n"
                                                "image.save('rx.gif')\n"
                                                "image.save('rx.webp')\n"
                                                "image.save('rx.tif')\n"
                                                "image.save('rx.tga', compression='tga_rle')\n");
    struct Case {
        std::string_view input;
        std::string_view detail;
    };
    const Case cases[] = {
        {"rx.gif", "a GIF image: convert it to PNG first\n"},
        {"rx.webp", "a WebP image: convert it to PNG first\n"},
        {"rx.tif", "a TIFF image: convert it to PNG first\n"},
        {"rx.tga", "a run-length compressed TGA image: convert it to PNG first\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.input);
        const std::string input(test.input);
        for (const auto& arguments : {std::vector<std::string>{"K.KEY", input, "out.png"},
                                      std::vector<std::string>{"--restore", "K.KEY", input, "out.png"}}) {
            const auto result = run("picshuffle", arguments);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_EQ(result.standard_error,
                      "picshuffle: Unsupported image format (reading the input picture): " + std::string(test.detail));
        }
        const auto converted = run("picconv", {"from-png", input, "OUT.TGA"});
        EXPECT_EQ(converted.exit_status, 1);
        EXPECT_EQ(converted.standard_error,
                  "picconv: Unsupported image format (reading " + input + "): " + std::string(test.detail));
        EXPECT_FALSE(fs::exists(path("out.png")));
        EXPECT_FALSE(fs::exists(path("OUT.TGA")));
    }
    // A picture cut short is one: --pad is offered.
    run_well("picconv", {"from-png", "photo.png", "PLAIN.TGA"});
    write_file(path("SHORT.TGA"), file("PLAIN.TGA").substr(0, 100'000));
    const auto short_picture = run("picshuffle", {"K.KEY", "SHORT.TGA", "out.png"});
    EXPECT_EQ(short_picture.exit_status, 1);
    EXPECT_NE(short_picture.standard_error.find("holds 100000 bytes; a picture holds 245778 (--pad reads the missing "
                                                "bytes as zeros)"),
              std::string::npos)
        << short_picture.standard_error;
}

// Some programs save a picture received in a 320 x 256 mode at 640 x 512,
// every pixel a block of 2 x 2. picshuffle --restore reads such an image
// (PNG or TGA) at half size and says so; it restores as the picture itself.
TEST_F(ImageFormats, AReceivedImageAtTwiceTheSizeIsRestoredAtHalfSize) {
    run_well("picshuffle", {"K.KEY", "photo.png", "sent.png"});
    tools_fixtures::run_imagemagick(m_directory.path(), {"sent.png", "-scale", "200%", "big.png"});
    tools_fixtures::run_pil(m_directory.path(), "Image.open('big.png').save('big.tga')\n");
    ASSERT_EQ(tools_fixtures::inspect_png(file("big.png")).width, 640u);
    for (std::string_view big : {"big.png", "big.tga"}) {
        SCOPED_TRACE(big);
        fs::remove(path("back.png"));
        const std::string warning = run_well("picshuffle", {"--restore", "K.KEY", std::string(big), "back.png"});
        EXPECT_EQ(warning, "picshuffle: the input picture: an image of 640 x 512 pixels, read at half size (each "
                           "block of 2 x 2 pixels averaged)\n");
        EXPECT_TRUE(samples("back.png") == samples("photo.png"));
    }
    // Another size is refused as before; and a picture to shuffle is never halved.
    tools_fixtures::run_imagemagick(m_directory.path(), {"sent.png", "-scale", "640x480!", "wide.png"});
    const auto wide = run("picshuffle", {"--restore", "K.KEY", "wide.png", "back.png"});
    EXPECT_EQ(wide.exit_status, 1);
    EXPECT_NE(wide.standard_error.find("Wrong picture size (reading the input picture): 640 x 480 pixels; a shuffled "
                                       "picture is 320 x 256"),
              std::string::npos)
        << wide.standard_error;
    const auto shuffled = run("picshuffle", {"K.KEY", "big.png", "out.png"});
    EXPECT_EQ(shuffled.exit_status, 1);
    EXPECT_NE(shuffled.standard_error.find("640 x 512 pixels; a picture is 320 x 256 (--fit"), std::string::npos)
        << shuffled.standard_error;
}

// A watched receive folder takes a BMP and a picture at twice its size, and
// skips what it cannot restore with one line each: a TGA file with alpha, a
// GIF image. The watch goes on.
TEST_F(ImageFormats, TheWatchRestoresWhatItReadsAndSkipsTheRestWithOneLineEach) {
    run_well("picshuffle", {"K.KEY", "photo.png", "sent.png"});
    fs::create_directory(path("rx"));
    fs::create_directory(path("out"));
    tools_fixtures::run_pil(m_directory.path(), "sent = Image.open('sent.png')\n"
                                                "sent.save('rx/a.bmp')\n"
                                                "sent.resize((640, 512), Image.NEAREST).save('rx/b.png')\n"
                                                "sent.convert('RGBA').save('rx/c.tga')\n"
                                                "sent.save('rx/d.gif')\n");
    test_support::PtyProcess watch(test_support::program_path("picshuffle"),
                                   test_support::tool_options(m_directory.path(), {"--restore", "K.KEY", "--watch",
                                                                                   "rx", "--into", "out", "--existing"}));
    ASSERT_TRUE(watch.read_until("d.gif: Unsupported image format")) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    const std::string& output = result.standard_output;
    EXPECT_EQ(count_of(output, "a.bmp -> out/a.restored.png"), 1u) << output;
    EXPECT_EQ(count_of(output, "b.png: an image of 640 x 512 pixels, read at half size"), 1u) << output;
    EXPECT_EQ(count_of(output, "b.png -> out/b.restored.png"), 1u) << output;
    EXPECT_EQ(count_of(output, "picshuffle: skipped c.tga: Unsupported TGA file (reading c.tga): a TGA file of 320 x "
                               "256 pixels, 32 bits a pixel, true colour;"),
              1u)
        << output;
    EXPECT_EQ(count_of(output, "picshuffle: skipped d.gif: Unsupported image format (reading d.gif): a GIF image: "
                               "convert it to PNG first"),
              1u)
        << output;
    EXPECT_NE(output.find("stopped; 2 pictures restored, 2 files skipped"), std::string::npos) << output;
    EXPECT_TRUE(samples("out/a.restored.png") == samples("photo.png"));
    EXPECT_TRUE(samples("out/b.restored.png") == samples("photo.png"));
    EXPECT_FALSE(fs::exists(path("out/c.restored.png")));
}

// An image wider or taller than 16,384 pixels is refused in the tools'
// words, naming its size and the limit.
TEST_F(ImageFormats, AnImageTooLargeIsRefusedNamingItsSizeAndTheLimit) {
    write_file(path("wide.png"), tools_fixtures::make_png({16385, 100, 8, 0, std::string(16385 * 100, '\x40'), ""}));
    const std::string too_large =
        "an image of 16385 x 100 pixels is too large (at most 16,384 pixels a side)\n";
    const auto shuffled = run("picshuffle", {"--fit", "K.KEY", "wide.png", "out.png"});
    EXPECT_EQ(shuffled.exit_status, 1);
    EXPECT_EQ(shuffled.standard_error, "picshuffle: Unreadable PNG file (reading the input picture): " + too_large);
    const auto converted = run("picconv", {"from-png", "--fit", "wide.png", "OUT.TGA"});
    EXPECT_EQ(converted.exit_status, 1);
    EXPECT_EQ(converted.standard_error, "picconv: Unreadable PNG file (reading wide.png): " + too_large);
}

// to-png takes a picture; given an image it says what the file is and which
// command takes it.
TEST_F(ImageFormats, ToPngGivenAnImageSaysFromPngTakesIt) {
    tools_fixtures::run_pil(m_directory.path(), "image = Image.open('photo.png')\n"
                                                "image.save('p.jpg', quality=95)\n"
                                                "image.save('p.bmp')\n");
    struct Case {
        std::string_view input;
        std::string_view what;
    };
    const Case cases[] = {{"photo.png", "a PNG image"}, {"p.jpg", "a JPEG image"}, {"p.bmp", "a BMP image"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.input);
        const auto result = run("picconv", {"to-png", std::string(test.input), "x.png"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.standard_error, "picconv: Not a picture (reading " + std::string(test.input) +
                                             "): " + std::string(test.what) +
                                             ", not a picture: from-png takes those\n");
        EXPECT_FALSE(fs::exists(path("x.png")));
    }
}

}  // namespace
