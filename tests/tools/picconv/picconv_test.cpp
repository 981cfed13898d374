// picconv as a user runs it, on 320 x 256 files in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/special_files.h"
#include "tests/support/tools_fixtures.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Checks conversion between TGA pictures and PNG images by building inputs in memory, writing them
// to disk, running the program and comparing exit status, messages and output bytes. The inputs
// are synthetic: each colour encodes part of a pixel's position, so a swapped channel or a flipped
// or shifted row shows as a wrong byte. The fixture gives the tests their directory and the call
// that starts the program; the helpers before it and between the tests build and index pixel data.
// Exit status 1 stands for a refused file and 2 for a bad command line.
const std::string k_top_left_header("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x01\x00\x01\x18\x20", 18);

// A 320 x 256 TGA with the descriptor given. Stored pixel x of stored row s
// is blue x mod 256, green s, red 0x80 + x / 256.
std::string stored_tga(char descriptor) {
    std::string file = k_top_left_header;
    file[17] = descriptor;
    for (std::size_t s = 0; s < 256; ++s) {
        for (std::size_t x = 0; x < 320; ++x) {
            // TGA stores blue, green, red, so the order of these three appends matters.
            file += static_cast<char>(x & 0xFF);
            file += static_cast<char>(s);
            // Blue repeats after 256 pixels; this byte tells the two parts of a row apart. Pixels
            // 44 and 300 both have blue 0x2C, but red 0x80 and 0x81.
            file += static_cast<char>(0x80 + x / 256);
        }
    }
    return file;
}

// Expects unpadded rows of 320 pixels, top row first, three bytes to a pixel: (300, 10) starts at
// (10 * 320 + 300) * 3 = 10500.
std::string rgb_at(const std::string& samples, std::size_t x, std::size_t y) {
    return samples.substr((y * 320 + x) * 3, 3);
}

class Picconv : public testing::Test {
protected:
    // Tests pass bare names such as IN.TGA to the program and use path() for their own access to
    // the same files.
    test_support::ProcessResult run(std::vector<std::string> arguments) {
        return test_support::run_process(test_support::program_path("picconv"),
                                         test_support::tool_options(m_directory.path(), std::move(arguments)));
    }
    fs::path path(std::string_view name) const { return m_directory.path() / std::string(name); }

    // GoogleTest builds a new fixture for each test, so files never carry over between tests,
    // though they do between the cases of one test.
    test_support::ScopedTempDir m_directory;
};

// Pixel (x, y) of the PNG for stored row s: with a top-left origin y = s,
// with a bottom-left one y = 255 - s.
TEST_F(Picconv, WritesAPngOfEitherOrigin) {
    struct Case {
        std::string_view name;
        char descriptor;
        std::size_t x, y;
        std::string rgb;
    };
    // Worked example for (300, 10) with a bottom-left origin: stored row 255 - 10 = 245 gives
    // green 0xF5, 300 - 256 = 44 gives blue 0x2C, and 300 / 256 = 1 gives red 0x81. The strings
    // carry a length because some hold zero bytes.
    const Case cases[] = {
        {"top-left origin, top-left pixel", 0x20, 0, 0, std::string("\x80\x00\x00", 3)},
        {"top-left origin, pixel (300, 10)", 0x20, 300, 10, std::string("\x81\x0A\x2C", 3)},
        {"bottom-left origin, top-left pixel from the last stored row", 0x00, 0, 0, std::string("\x80\xFF\x00", 3)},
        {"bottom-left origin, pixel (300, 10) from stored row 245", 0x00, 300, 10, std::string("\x81\xF5\x2C", 3)},
        {"bottom-left origin, bottom-right pixel from the first stored row", 0x00, 319, 255,
         std::string("\x81\x00\x3F", 3)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        write_file(path("IN.TGA"), stored_tga(test.descriptor));
        const auto result = run({"to-png", "IN.TGA", "OUT.PNG"});
        // Stops the test on failure; otherwise the checks below could read the OUT.PNG left by the
        // previous case.
        ASSERT_EQ(result.exit_status, 0) << result.standard_error;
        const auto png = tools_fixtures::inspect_png(read_file(path("OUT.PNG")));
        EXPECT_EQ(png.width, 320u);
        EXPECT_EQ(png.height, 256u);
        // Colour type 2 at 8 bits is plain RGB, the three-byte layout rgb_at relies on.
        EXPECT_EQ(png.colour_type, 2);
        EXPECT_EQ(png.bit_depth, 8);
        EXPECT_EQ(rgb_at(png.samples, test.x, test.y), test.rgb);
    }
}

// The same image stored bottom-up: stored row s is image row 255 - s.
std::string bottom_first_of(const std::string& top_left) {
    std::string bottom_left = k_top_left_header;
    bottom_left[17] = 0x00;
    for (std::size_t s = 0; s < 256; ++s) {
        // A row is 320 * 3 = 960 bytes after the 18-byte header. For s = 0 this copies bytes
        // 244818 to 245777, the last row. The input must have no image id, which would shift the
        // rows.
        bottom_left += top_left.substr(18 + (255 - s) * 960, 960);
    }
    return bottom_left;
}

// A PNG whose pixel (x, y) is red x mod 256, green y, blue 200 - 50 * (x / 256)
// becomes the picture header and B, G, R rows, the bottom row first unless
// --top-first asks for the top row first.
TEST_F(Picconv, MakesAPictureBottomRowFirstOrTopRowFirst) {
    std::string rows;
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            rows += static_cast<char>(x & 0xFF);
            rows += static_cast<char>(y);
            // Gives 200 (0xC8) for x below 256 and 150 (0x96) from there on, the first byte of the
            // B, G, R triples expected below.
            rows += static_cast<char>(200 - 50 * (x / 256));
        }
    }
    write_file(path("IN.PNG"), tools_fixtures::make_png({320, 256, 8, 2, rows, ""}));
    struct Case {
        std::vector<std::string> options;
        char descriptor;
        std::size_t pixel_1_0, pixel_300_255;  // offsets of pixels (1, 0) and (300, 255)
    };
    // An offset is 18 + 960 * file row + 3 * x. Image row 0 is file row 255 when the bottom row
    // comes first and file row 0 with --top-first; image row 255 is the reverse.
    const Case cases[] = {
        {{}, 0x00, 18 + 960 * 255 + 3, 18 + 900},
        {{"--top-first"}, 0x20, 18 + 3, 18 + 960 * 255 + 900},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.options));
        std::vector<std::string> arguments = {"from-png"};
        // The option goes between the mode and the file operands.
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        arguments.insert(arguments.end(), {"IN.PNG", "OUT.TGA"});
        const auto result = run(arguments);
        ASSERT_EQ(result.exit_status, 0) << result.standard_error;
        const std::string picture = read_file(path("OUT.TGA"));
        // 18 + 320 * 256 * 3 = 245778. Asserted first because substr throws when its offset lies
        // beyond the end of the string.
        ASSERT_EQ(picture.size(), 245'778u);
        std::string header = k_top_left_header;
        header[17] = test.descriptor;
        EXPECT_EQ(picture.substr(0, 18), header);
        EXPECT_EQ(picture.substr(test.pixel_1_0, 3), std::string("\xC8\x00\x01", 3));
        EXPECT_EQ(picture.substr(test.pixel_300_255, 3), std::string("\x96\xFF\x2C", 3));
    }
}

TEST_F(Picconv, RoundTripsGiveTheBottomFirstPictureOrWithTopFirstTheTopFirstOne) {
    const std::string top_left = stored_tga(0x20);
    const std::string bottom_left = bottom_first_of(top_left);
    // Both inputs show the same image, so the outputs must be the same too: the row order of the
    // result follows the option, not the order of the TGA file the PNG came from.
    for (const std::string& input : {top_left, bottom_left}) {
        write_file(path("IN.TGA"), input);
        ASSERT_EQ(run({"to-png", "IN.TGA", "MID.PNG"}).exit_status, 0);
        ASSERT_EQ(run({"from-png", "MID.PNG", "OUT.TGA"}).exit_status, 0);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two binary strings of 245778
        // bytes.
        EXPECT_TRUE(read_file(path("OUT.TGA")) == bottom_left);
        ASSERT_EQ(run({"from-png", "--top-first", "MID.PNG", "OUT.TGA"}).exit_status, 0);
        EXPECT_TRUE(read_file(path("OUT.TGA")) == top_left);
    }
}

TEST_F(Picconv, RefusesFilesItCannotConvert) {
    std::string wrong_type = stored_tga(0x20);
    // Only the header byte changes here and the pixel data stays uncompressed, so the refusal has
    // to come from the declared type.
    wrong_type[2] = 10;
    std::string wrong_depth = stored_tga(0x20);
    wrong_depth[16] = 32;
    std::string wrong_height = stored_tga(0x20);
    wrong_height[14] = static_cast<char>(200);
    // The high byte must be cleared as well: with the 1 left in it the height would read 200 + 256
    // = 456.
    wrong_height[15] = 0;
    std::string with_id = stored_tga(0x20);
    // The id length in byte 0 and the three bytes inserted after the header belong together; they
    // move the pixels to offset 21.
    with_id[0] = 3;
    with_id.insert(18, "ID!");
    // 0x30 is the top-first bit 0x20 plus 0x10, which marks rows stored right to left.
    write_file(path("RIGHT.TGA"), stored_tga(0x30));
    write_file(path("TYPE.TGA"), wrong_type);
    write_file(path("DEPTH.TGA"), wrong_depth);
    write_file(path("HEIGHT.TGA"), wrong_height);
    // Cuts the file 778 bytes short of the size its header calls for.
    write_file(path("SHORT.TGA"), stored_tga(0x20).substr(0, 245'000));
    write_file(path("SMALL.PNG"), tools_fixtures::make_png({320, 200, 8, 2, std::string(320 * 200 * 3, 'x'), ""}));
    write_file(path("TEXT.PNG"), "not an image");
    struct Case {
        std::string_view name;
        std::vector<std::string> arguments;
        std::string_view message;
    };
    const Case cases[] = {
        {"compressed TGA", {"to-png", "TYPE.TGA", "OUT"}, "picconv: Unsupported TGA file (reading TYPE.TGA): image type 10"},
        {"32-bit TGA", {"to-png", "DEPTH.TGA", "OUT"}, "32 bits per pixel"},
        {"rows stored right to left", {"to-png", "RIGHT.TGA", "OUT"},
         "picconv: Unsupported TGA file (reading RIGHT.TGA): descriptor 0x30: its rows are stored right to left"},
        {"320 x 200 TGA", {"to-png", "HEIGHT.TGA", "OUT"}, "picconv: Wrong picture size (reading HEIGHT.TGA): 320 x 200"},
        {"short TGA", {"to-png", "SHORT.TGA", "OUT"}, "a 320 x 256 image needs 245778"},
        {"320 x 200 PNG", {"from-png", "SMALL.PNG", "OUT"},
         "picconv: Wrong picture size (reading SMALL.PNG): 320 x 200 pixels; a picture is 320 x 256 (--fit scales"},
        {"not a PNG", {"from-png", "TEXT.PNG", "OUT"}, "picconv: Unreadable PNG file (reading TEXT.PNG)"},
        {"a compressed TGA given as an image", {"from-png", "TYPE.TGA", "OUT"},
         "picconv: Unsupported image format (reading TYPE.TGA): a run-length compressed TGA image: convert it to "
         "PNG first\n"},
        {"a picture given as an image", {"from-png", "RIGHT.TGA", "OUT"},
         "picconv: Not an image (reading RIGHT.TGA): a TGA file, not a PNG, JPEG or BMP image (to-png takes "
         "pictures)\n"},
        {"no input", {"to-png", "NONE.TGA", "OUT"}, "picconv: File not found"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto result = run(test.arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.standard_error.find(test.message), std::string::npos) << result.standard_error;
        // The cases share the output name OUT, so a file left behind by one would make the later
        // ones fail here too.
        EXPECT_FALSE(fs::exists(path("OUT")));
    }
    // An image id is skipped, not refused.
    write_file(path("ID.TGA"), with_id);
    ASSERT_EQ(run({"to-png", "ID.TGA", "ID.PNG"}).exit_status, 0);
    ASSERT_EQ(run({"from-png", "--top-first", "ID.PNG", "BACK.TGA"}).exit_status, 0);
    // The id does not survive the trip through PNG: the result equals the picture that never had
    // one.
    EXPECT_TRUE(read_file(path("BACK.TGA")) == stored_tga(0x20));
}

// A path is named once, as it was typed, not in the operation too.
TEST_F(Picconv, NamesAPathOnceAsItWasTyped) {
    struct Case {
        std::vector<std::string> arguments;
        std::string_view standard_error;
    };
    // The input exists and is valid, so the second case can fail only on its output path.
    write_file(path("IN.TGA"), stored_tga(0x20));
    const Case cases[] = {
        {{"from-png", "\u043d\u0435\u0442 \u20ac.png", "OUT.TGA"},
         "picconv: File not found (reading the input): \u043d\u0435\u0442 \u20ac.png\n"},
        {{"to-png", "IN.TGA", "nowhere/OUT.png"},
         "picconv: Path not found (writing the output): nowhere/OUT.png: the directory nowhere does not exist\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto result = run(test.arguments);
        EXPECT_EQ(result.exit_status, 1);
        // Compares the whole text, so a second mention of the path or an extra line fails the
        // test.
        EXPECT_EQ(result.standard_error, test.standard_error);
    }
}

// An output that is no regular file is refused before the input is read.
TEST_F(Picconv, RefusesAnOutputThatIsNoRegularFile) {
    write_file(path("IN.TGA"), stored_tga(0x20));
    test_support::make_character_device(path("NULL.PNG"));
    test_support::make_fifo(path("PIPE.TGA"));
    fs::create_directory(path("DIR.PNG"));
    struct Case {
        std::vector<std::string> arguments;
        std::string_view says;
    };
    // NONE.PNG is never created. Were the input read first, the last case would report a missing
    // file instead of the FIFO.
    const Case cases[] = {
        {{"to-png", "IN.TGA", "NULL.PNG"}, "is a character device"},
        {{"to-png", "IN.TGA", "DIR.PNG"}, "is a directory"},
        {{"from-png", "NONE.PNG", "PIPE.TGA"}, "is a FIFO"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments[2]);
        const auto result = run(test.arguments);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.standard_error.find("picconv: Path/File access error"), std::string::npos)
            << result.standard_error;
        EXPECT_NE(result.standard_error.find(test.says), std::string::npos) << result.standard_error;
    }
    // The refused entries must still be what they were, not replaced by a regular file, and
    // nothing may have been written into the directory.
    EXPECT_EQ(test_support::describe_entry(path("NULL.PNG")), "character device");
    EXPECT_EQ(test_support::describe_entry(path("PIPE.TGA")), "FIFO");
    EXPECT_TRUE(fs::is_empty(path("DIR.PNG")));
}

TEST_F(Picconv, AnswersHelpVersionAndBadCommandLines) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_status;
        std::string_view standard_output;
        std::string_view standard_error;
    };
    // No input file is created in this test, so status 2 also shows that the command line is
    // judged before a file is looked for. Each row holds one fragment of the output, which is why
    // --help appears more than once.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: picconv to-png PICTURE OUT.png", ""},
        {{"--version"}, 0, "picconv ", ""},
        {{}, 2, "", "picconv: missing operand"},
        {{"to-png", "IN.TGA"}, 2, "", "Usage: picconv to-png"},
        {{"to-gif", "IN.TGA", "OUT.GIF"}, 2, "", "picconv: unknown mode 'to-gif'"},
        {{"to-png", "IN.TGA", "OUT.PNG", "MORE"}, 2, "", "picconv: too many operands"},
        {{"-x", "to-png", "IN.TGA", "OUT.PNG"}, 2, "", "picconv: unknown option '-x'"},
        {{"to-png", "--fit", "IN.TGA", "OUT.PNG"}, 2, "", "picconv: option '--fit' is one of from-png's"},
        {{"--help"}, 0, "from-png [--fit] [--top-first] IMAGE PICTURE", ""},
        {{"--help"}, 0, "EXIF orientation is not applied", ""},
        {{"-h"}, 0, "  -h, --help   show this help and exit\n", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto result = run(test.arguments);
        EXPECT_EQ(result.exit_status, test.exit_status);
        EXPECT_NE(result.standard_output.find(test.standard_output), std::string::npos) << result.standard_output;
        EXPECT_NE(result.standard_error.find(test.standard_error), std::string::npos) << result.standard_error;
    }
}

}  // namespace
