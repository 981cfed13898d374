// What a complete run leaves on the screen: the splash picture with the three
// frames and three full bars over it, colour for colour.
#include <gif_lib.h>

#include <array>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/palette_png.h"
#include "tests/support/picture_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Screen {
    std::array<std::uint8_t, 320 * 200> indices{};
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
};

// The splash picture as giflib decodes it, with the palette as the VGA holds
// it: each 8-bit component cut to 6 bits, then widened back for the PNG.
Screen splash_screen(const fs::path& gif_path) {
    Screen screen;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(gif_path.c_str(), &error);
    EXPECT_NE(gif, nullptr);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    const SavedImage& image = gif->SavedImages[0];
    std::fill(screen.indices.begin(), screen.indices.end(), gif->SBackGroundColor);
    for (int y = 0; y < image.ImageDesc.Height; ++y) {
        for (int x = 0; x < image.ImageDesc.Width; ++x) {
            int sx = image.ImageDesc.Left + x;
            int sy = image.ImageDesc.Top + y;
            if (sx < 320 && sy < 200) {
                screen.indices[sy * 320 + sx] = image.RasterBits[y * image.ImageDesc.Width + x];
            }
        }
    }
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& colour = gif->SColorMap->Colors[i];
        for (int c = 0; c < 3; ++c) {
            int six = (c == 0 ? colour.Red : c == 1 ? colour.Green : colour.Blue) / 4;
            screen.palette[i][c] = static_cast<std::uint8_t>((six << 2) | (six >> 4));
        }
    }
    DGifCloseFile(gif, &error);
    return screen;
}

void fill(Screen& screen, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            screen.indices[y * 320 + x] = colour;
        }
    }
}

TEST(PicmendScreen, CompleteRunShowsTheSplashWithThreeFramesAndThreeFullBars) {
    test_support::RestoreFixture fixture;
    test_support::write_file(fixture.work() / "IN.TGA", test_support::distinct_picture());
    test_support::write_file(fixture.work() / "K.KEY", test_support::KeyFixture::identity().file_text());
    fixture.write_configuration("IN.TGA", "OUT.TGA", "K.KEY");
    fs::path screenshot = fixture.root() / "screen.png";
    test_support::ProcessOptions options;
    options.environment["PICMEND_SCREENSHOT"] = screenshot.string();
    auto result = fixture.run_picmend(options);
    ASSERT_EQ(result.exit_status, 0) << result.standard_output;

    // The screen the run should leave, drawn here from the geometry of the
    // progress display: a band x 3..257, y 43..60 in the frame fill colour 63,
    // outline lines (223) at y 43, 49, 54, 60 and x 3, 257, and the bars (93)
    // filling the frames' insides.
    Screen expected = splash_screen(test_support::program_path("mixolane.DAT"));
    fill(expected, 3, 43, 257, 60, 63);
    for (int y : {43, 49, 54, 60}) {
        fill(expected, 3, y, 257, y, 223);
    }
    fill(expected, 3, 43, 3, 60, 223);
    fill(expected, 257, 43, 257, 60, 223);
    fill(expected, 4, 44, 256, 48, 93);
    fill(expected, 4, 50, 256, 53, 93);
    fill(expected, 4, 55, 256, 59, 93);

    test_support::IndexedImage shown = test_support::read_indexed_png(screenshot);
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 200);
    ASSERT_EQ(shown.palette.size(), 256u);
    int wrong = 0;
    for (int i = 0; i < 320 * 200 && wrong < 10; ++i) {
        if (shown.indices[i] != expected.indices[i]) {
            ADD_FAILURE() << "pixel (" << i % 320 << ", " << i / 320 << ") is " << int(shown.indices[i])
                          << ", expected " << int(expected.indices[i]);
            ++wrong;
        }
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(shown.palette[i], expected.palette[i]) << "palette entry " << i;
    }
}

// With no graphical display, the automatic choice draws on the terminal only
// when the terminal takes escape sequences.
TEST(PicmendScreen, TheAutomaticDisplayDrawsOnATerminalOnlyWhenItTakesEscapes) {
    struct Case {
        std::string_view term;
        bool escapes;
    };
    for (const Case& test : {Case{"xterm", true}, Case{"dumb", false}, Case{"no-such-terminal", false}}) {
        SCOPED_TRACE(test.term);
        test_support::RestoreFixture fixture;
        test_support::write_file(fixture.work() / "IN.TGA", test_support::distinct_picture());
        test_support::write_file(fixture.work() / "K.KEY", test_support::KeyFixture::identity().file_text());
        fixture.write_configuration("IN.TGA", "OUT.TGA", "K.KEY");
        test_support::ProcessOptions options;
        options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                               {"TERM", std::string(test.term)},
                               {"PICMEND_TERMINAL_GRAPHICS", "symbols"}};
        options.working_directory = fixture.work();
        test_support::PtyProcess run(test_support::program_path("picmend"), options);
        test_support::ProcessResult result = run.wait();
        EXPECT_EQ(result.exit_status, 0) << result.standard_output;
        EXPECT_EQ(result.standard_output.find('\x1b') != std::string::npos, test.escapes) << result.standard_output;
        EXPECT_EQ(test_support::read_file(fixture.work() / "OUT.TGA"), test_support::distinct_picture());
    }
}

// libpng is loaded only for a screenshot: without it a run restores as ever,
// and a run asked for a screenshot restores too, with a warning that says
// what the screenshot needs.
TEST(PicmendScreen, WithoutThePngLibraryOnlyAScreenshotFails) {
    test_support::RestoreFixture fixture;
    test_support::write_file(fixture.work() / "IN.TGA", test_support::distinct_picture());
    test_support::write_file(fixture.work() / "K.KEY", test_support::KeyFixture::identity().file_text());
    fixture.write_configuration("IN.TGA", "OUT.TGA", "K.KEY");
    // A library path whose libpng16.so.16 is no library at all.
    const fs::path no_png = fixture.root() / "no-png";
    fs::create_directory(no_png);
    test_support::write_file(no_png / "libpng16.so.16", "");
    test_support::ProcessOptions options;
    options.environment["LD_LIBRARY_PATH"] = no_png.string();

    auto restore = fixture.run_picmend(options);
    EXPECT_EQ(restore.exit_status, 0) << restore.standard_output;
    EXPECT_EQ(test_support::read_file(fixture.work() / "OUT.TGA"), test_support::distinct_picture());

    const fs::path screenshot = fixture.root() / "screen.png";
    options.environment["PICMEND_SCREENSHOT"] = screenshot.string();
    auto shot = fixture.run_picmend(options);
    EXPECT_EQ(shot.exit_status, 0) << shot.standard_error;
    EXPECT_THAT(shot.standard_error,
                testing::HasSubstr(": the picture is restored, but Device unavailable in picmend: writing the "
                                   "screenshot: it needs libpng (libpng16.so.16)"));
    EXPECT_EQ(test_support::read_file(fixture.work() / "OUT.TGA"), test_support::distinct_picture());
    EXPECT_FALSE(fs::exists(screenshot));
}

// The terminfo library is loaded only to look at a terminal: without it a
// headless run restores as ever, and a run that would choose its display by
// the terminal fails with the reason before any work.
TEST(PicmendScreen, WithoutTheTerminfoLibraryOnlyALookAtTheTerminalFails) {
    test_support::RestoreFixture fixture;
    test_support::write_file(fixture.work() / "IN.TGA", test_support::distinct_picture());
    test_support::write_file(fixture.work() / "K.KEY", test_support::KeyFixture::identity().file_text());
    fixture.write_configuration("IN.TGA", "OUT.TGA", "K.KEY");
    // A library path whose libtinfo.so.6 is no library at all.
    const fs::path no_terminfo = fixture.root() / "no-terminfo";
    fs::create_directory(no_terminfo);
    test_support::write_file(no_terminfo / "libtinfo.so.6", "");

    test_support::ProcessOptions options;
    options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                           {"TERM", "xterm"},
                           {"PICMEND_TERMINAL_GRAPHICS", "symbols"},
                           {"LD_LIBRARY_PATH", no_terminfo.string()}};
    options.working_directory = fixture.work();
    test_support::PtyProcess run(test_support::program_path("picmend"), options);
    ASSERT_TRUE(run.read_until("Hit any key to return to system")) << run.output();
    // A key typed before the wait sets raw keys would be flushed with the
    // line discipline's input.
    ASSERT_TRUE(run.wait_for_raw_mode()) << run.output();
    run.type("x");
    test_support::ProcessResult looked = run.wait();
    EXPECT_EQ(looked.exit_status, 255);
    EXPECT_THAT(looked.standard_output,
                testing::HasSubstr("Device unavailable in picmend: looking up the terminal type: it needs the "
                                   "terminfo library (libtinfo.so.6)"));
    EXPECT_FALSE(fs::exists(fixture.work() / "OUT.TGA"));

    test_support::ProcessOptions headless;
    headless.environment["LD_LIBRARY_PATH"] = no_terminfo.string();
    auto restore = fixture.run_picmend(headless);
    EXPECT_EQ(restore.exit_status, 0) << restore.standard_output;
    EXPECT_EQ(test_support::read_file(fixture.work() / "OUT.TGA"), test_support::distinct_picture());
}

}  // namespace
