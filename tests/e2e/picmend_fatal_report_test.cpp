// picmend's fatal error report on an interactive terminal: the report, the
// key wait, and the report drawn over the picture in the graphics mode.
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/palette_png.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/virtual_x_server.h"
#include "tests/support/vt_screen.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string_view name;
    std::string_view video;
    std::string_view message;
    bool graphics;
};

TEST(PicmendFatalReport, OnATerminalWaitsForAKeyAfterTheReport) {
    const Case cases[] = {
        {"over the splash picture", "headless", "File not found in picmend: reading the run configuration", true},
        {"before any graphics", "bogus", "Device unavailable in picmend", false},
        // The user may be at the terminal rather than at the window.
        {"in a window, the key typed in the terminal", "window",
         "File not found in picmend: reading the run configuration", true},
    };
    test_support::VirtualXServer x_server;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test_support::RestoreFixture fixture;  // no run configuration in drive C
        fs::path screenshot = fixture.root() / "screen.png";
        test_support::ProcessOptions options;
        options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                               {"PICMEND_VIDEO", std::string(test.video)},
                               {"PICMEND_SCREENSHOT", screenshot.string()},
                               {"DISPLAY", x_server.name()}};
        options.working_directory = fixture.work();
        test_support::PtyProcess run(test_support::program_path("picmend"), options);
        ASSERT_TRUE(run.read_until("Hit any key to return to system")) << run.output();
        const std::string& shown = run.output();
        EXPECT_LT(shown.find(test.message), shown.find("Hit any key")) << shown;
        EXPECT_TRUE(run.still_running_after(std::chrono::milliseconds(300))) << "it waits for the key";
        run.type("x");
        auto result = run.wait();
        EXPECT_EQ(result.exit_status, 255) << result.standard_output;
        EXPECT_TRUE(run.terminal_is_canonical_with_echo());
        EXPECT_EQ(fs::exists(screenshot), test.graphics);
        if (test.graphics) {
            // The report starts on the second text row (y 8 to 15), in colour
            // 15 on 0, over the picture.
            test_support::IndexedImage picture = test_support::read_indexed_png(screenshot);
            int glyph_pixels = 0;
            for (int y = 8; y < 16; ++y) {
                for (int x = 0; x < 320; ++x) {
                    glyph_pixels += picture.indices[y * 320 + x] == 15;
                }
            }
            EXPECT_GT(glyph_pixels, 100);
        }
    }
}

// The rows of the screen that hold `text`, from 1.
std::vector<int> rows_holding(const test_support::VtScreen& screen, int rows, std::string_view text) {
    std::vector<int> found;
    for (int row = 1; row <= rows; ++row) {
        if (screen.row_text(row).find(text) != std::string::npos) {
            found.push_back(row);
        }
    }
    return found;
}

// A picture on the terminal shows the report drawn over it as blocks: the
// report and the key prompt stand as text below the picture while the key
// is awaited, or, on a terminal too small for that, on its normal screen.
TEST(PicmendFatalReport, OnATerminalPictureTheReportIsReadableTextDuringTheKeyWait) {
    struct Size {
        std::string_view name;
        unsigned short rows;
        bool below_the_picture;
    };
    const Size sizes[] = {{"a tall terminal: below the picture", 40, true},
                          {"an 80 x 25 terminal: on the normal screen", 25, false}};
    const std::string report = "File not found in picmend: reading the run configuration";
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.name);
        test_support::RestoreFixture fixture;  // no run configuration in drive C
        test_support::ProcessOptions options;
        options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                               {"PICMEND_VIDEO", "terminal"},
                               {"PICMEND_TERMINAL_GRAPHICS", "symbols"}};
        options.working_directory = fixture.work();
        test_support::PtyProcess run(test_support::program_path("picmend"), options, size.rows, 80);
        ASSERT_TRUE(run.read_until("Hit any key to return to system")) << run.output();
        ASSERT_TRUE(run.wait_for_raw_mode());
        test_support::VtScreen screen(size.rows, 80);
        screen.feed(run.output());
        EXPECT_EQ(screen.alternate_screen(), size.below_the_picture);
        const std::vector<int> report_rows = rows_holding(screen, size.rows, report);
        const std::vector<int> prompt_rows = rows_holding(screen, size.rows, "Hit any key to return to system");
        ASSERT_EQ(report_rows.size(), 1u) << run.output();
        ASSERT_EQ(prompt_rows.size(), 1u) << run.output();
        EXPECT_EQ(screen.row_text(report_rows[0]).rfind(report, 0), 0u) << screen.row_text(report_rows[0]);
        // A blank row between them; the report may wrap.
        EXPECT_GE(prompt_rows[0], report_rows[0] + 2);
        EXPECT_EQ(screen.row_text(prompt_rows[0] - 1), "");
        if (size.below_the_picture) {
            // Below the picture: the rows above hold it, and nothing is scrolled.
            EXPECT_GT(report_rows[0], 20);
            EXPECT_NE(screen.row_text(1), "");
        }
        run.type("x");
        const auto result = run.wait();
        EXPECT_EQ(result.exit_status, 255);
        EXPECT_TRUE(run.terminal_is_canonical_with_echo());
        test_support::VtScreen after(size.rows, 80);
        after.feed(run.output());
        EXPECT_FALSE(after.alternate_screen());
        EXPECT_EQ(rows_holding(after, size.rows, report).size(), 1u) << "the report stays on the normal screen";
    }
}

// A signal while the report waits for its key gives the terminal back as it
// was, whichever display waits.
TEST(PicmendFatalReport, ASignalDuringTheKeyWaitGivesTheTerminalBack) {
    test_support::VirtualXServer x_server;
    for (std::string video : {"headless", "window", "bogus"}) {
        SCOPED_TRACE(video);
        test_support::RestoreFixture fixture;  // no run configuration in drive C
        test_support::ProcessOptions options;
        options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                               {"PICMEND_VIDEO", video},
                               {"DISPLAY", x_server.name()}};
        options.working_directory = fixture.work();
        test_support::PtyProcess run(test_support::program_path("picmend"), options);
        ASSERT_TRUE(run.read_until("Hit any key to return to system")) << run.output();
        ASSERT_TRUE(run.wait_for_raw_mode());
        run.send_signal(SIGTERM);
        auto result = run.wait();
        EXPECT_EQ(result.signal, SIGTERM);
        EXPECT_TRUE(run.terminal_is_canonical_with_echo());
    }
}

}  // namespace
