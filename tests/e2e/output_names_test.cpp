// What the tools write follows the output's name, as a user names it: a PNG
// image for .png, a picture for any name of no image format, a JPEG only for
// a restored picture, and a refusal for a name of a format they do not write.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/support/external_images.h"
#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// A smooth 320 x 256 image, as a photograph is, so that a JPEG of it keeps
// it well: red from x, green from y, blue from both.
std::string smooth_png(std::uint32_t width = 320, std::uint32_t height = 256) {
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            rows += static_cast<char>(40 + 160 * x / width);
            rows += static_cast<char>(200 - 150 * y / height);
            rows += static_cast<char>(60 + 60 * (x + y) / (width + height));
        }
    }
    return tools_fixtures::make_png({width, height, 8, 2, rows, ""});
}

class OutputNames : public testing::Test {
protected:
    OutputNames() {
        const auto key = tools_fixtures::random_key(33);
        write_file(path("K.KEY"), tools_fixtures::key_file_text(key.flags, key.permutation));
        write_file(path("p.png"), smooth_png());
    }
    test_support::ProcessResult run(std::string_view program, std::vector<std::string> arguments) const {
        return test_support::run_process(test_support::program_path(program),
                                         test_support::tool_options(m_directory.path(), std::move(arguments)));
    }
    void run_well(std::string_view program, std::vector<std::string> arguments) const {
        const auto result = run(program, std::move(arguments));
        ASSERT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_EQ(result.standard_error, "");
    }
    fs::path path(std::string_view name) const { return m_directory.path() / std::string(name); }
    std::string file(std::string_view name) const { return read_file(path(name)); }
    std::string samples(std::string_view png) const { return tools_fixtures::inspect_png(file(png)).samples; }

    test_support::ScopedTempDir m_directory;
};

bool is_png(const std::string& file) { return file.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// What picconv writes, by the output's name: from-png to a .png name gives
// the image at the picture's size as PNG, to-png to a picture name the
// picture again (bottom row first, as from-png writes it).
TEST_F(OutputNames, PicconvWritesWhatTheNameSays) {
    write_file(path("big.png"), smooth_png(640, 480));
    run_well("picconv", {"from-png", "p.png", "conv.png"});
    ASSERT_TRUE(is_png(file("conv.png")));
    EXPECT_TRUE(samples("conv.png") == samples("p.png"));
    run_well("picconv", {"from-png", "--fit", "big.png", "fitted.png"});
    run_well("picconv", {"from-png", "--fit", "big.png", "FITTED.TGA"});
    run_well("picconv", {"to-png", "FITTED.TGA", "fitted_too.png"});
    EXPECT_TRUE(file("fitted.png") == file("fitted_too.png"));

    run_well("picconv", {"from-png", "--top-first", "p.png", "TOP.TGA"});
    run_well("picconv", {"from-png", "p.png", "BOTTOM.TGA"});
    run_well("picconv", {"to-png", "TOP.TGA", "copy.pic"});
    EXPECT_EQ(file("TOP.TGA")[17], 0x20);
    EXPECT_TRUE(file("copy.pic") == file("BOTTOM.TGA"));
}

TEST_F(OutputNames, NamesOfFormatsNotWrittenAreRefusedBeforeAnyWork) {
    run_well("picconv", {"from-png", "p.png", "S.TGA"});
    struct Case {
        std::string_view program;
        std::vector<std::string> arguments;
        int exit_status;
        std::string_view message;
    };
    const Case cases[] = {
        {"picconv", {"to-png", "S.TGA", "conv.jpg"}, 1,
         "picconv: Lossy output refused (writing the output): conv.jpg: JPEG compression would blur a shuffled "
         "picture's lines into each other, and a conversion cannot tell a shuffled picture from another; write a "
         "PNG image (.png) or a picture\n"},
        {"picconv", {"from-png", "p.png", "conv.gif"}, 1,
         "picconv: Unsupported output format (writing the output): conv.gif names a GIF image, which is not written; "
         "write a PNG image (.png) or a picture (.tga)\n"},
        {"picconv", {"from-png", "--top-first", "p.png", "conv.png"}, 2,
         "picconv: --top-first orders the rows of a picture, and conv.png names a PNG image\n"},
        {"picshuffle", {"K.KEY", "p.png", "sh.gif"}, 1,
         "picshuffle: Unsupported output format (writing the output picture): sh.gif names a GIF image"},
        {"picshuffle", {"K.KEY", "p.png", "sh.jpg"}, 1,
         "picshuffle: Lossy output refused (writing the output picture): sh.jpg: JPEG compression would blur the "
         "picture's lines into each other, and a shuffled picture would not restore"},
        {"picshuffle", {"--restore", "K.KEY", "p.png", "back.webp"}, 1,
         "picshuffle: Unsupported output format (writing the restored picture): back.webp names a WebP image, which "
         "is not written; write a PNG image (.png), a JPEG image (.jpg) or a picture (.tga)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        // A missing input shows the name is refused before any file is read.
        std::vector<std::string> missing_input = test.arguments;
        missing_input[missing_input.size() - 2] = "NONE.PNG";
        for (const auto& arguments : {test.arguments, missing_input}) {
            const auto result = run(test.program, arguments);
            EXPECT_EQ(result.exit_status, test.exit_status);
            EXPECT_NE(result.standard_error.find(test.message), std::string::npos) << result.standard_error;
            EXPECT_FALSE(fs::exists(path(test.arguments.back())));
        }
    }
}

// A restored picture named .jpg is a JPEG of quality 95 without chroma
// subsampling, as PIL reads it: it keeps the restored image well.
TEST_F(OutputNames, ARestoredPictureMayBeAJpeg) {
    run_well("picshuffle", {"K.KEY", "p.png", "sent.png"});
    run_well("picshuffle", {"--restore", "K.KEY", "sent.png", "back.jpg"});
    run_well("picshuffle", {"--restore", "K.KEY", "sent.png", "BACK.JPEG"});
    EXPECT_TRUE(file("back.jpg") == file("BACK.JPEG"));
    ASSERT_EQ(file("back.jpg").rfind("\xFF\xD8\xFF", 0), 0u);
    tools_fixtures::run_pil(m_directory.path(),
                            "from PIL import JpegImagePlugin\n"
                            "image = Image.open('back.jpg')\n"
                            "assert image.format == 'JPEG' and image.size == (320, 256), image\n"
                            "assert JpegImagePlugin.get_sampling(image) == 0, 'not 4:4:4'\n"
                            "image.save('back_decoded.png')\n");
    const std::string decoded = samples("back_decoded.png");
    const std::string plain = samples("p.png");
    ASSERT_EQ(decoded.size(), plain.size());
    double squared_error = 0;
    for (std::size_t index = 0; index < plain.size(); ++index) {
        const double difference =
            static_cast<double>(static_cast<std::uint8_t>(decoded[index])) - static_cast<std::uint8_t>(plain[index]);
        squared_error += difference * difference;
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 * static_cast<double>(plain.size()) / squared_error);
    RecordProperty("psnr_db", std::to_string(psnr));
    EXPECT_GE(psnr, 40.0);
}

}  // namespace
