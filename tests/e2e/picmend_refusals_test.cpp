// The restorer's refusals before any work, end to end: the splash picture's
// and the display's. Each is one line on the text screen that keeps the DOS
// text and says why, and exit status 1; nothing is written.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/picture_fixture.h"

namespace {

using namespace test_support::restore_names;

// Runs the real picmend once for each table row, in a fixture made for that row, and compares the
// exit status and the whole standard output. The row's set_up is called after the fixture is
// prepared and before the program starts, so it can plant a splash picture and build the expected
// line from that fixture's own paths. The video value reaches the program as PICMEND_VIDEO. The
// same two checks close each row: the old output picture is unchanged and TMP does not exist.
struct Case {
    std::string_view name;
    std::string_view video;
    // Puts a splash picture where the case wants one; returns the line picmend
    // must print.
    std::function<std::string(RestoreFixture&)> set_up;
    bool program_copy_alone = false;  // run a copy of picmend from a directory without its splash picture
};

TEST(PicmendRefusals, SayWhatIsWrongOnTheLineOfTheDosText) {
    const Case cases[] = {
        {"a stray file of the splash picture's name in the start directory", "headless",
         [](RestoreFixture& f) {
             // Counted from 0, byte 12 of this text is the p of "picture", 0x70, which is the
             // value the message quotes. The letter case differs from the next row's file, so the
             // lookup has to accept both spellings.
             write_file(f.work() / "Mixolane.dat", "@ not a GIF picture");
             return "Bad file. (" + (f.work() / "Mixolane.dat").string() +
                    ": byte 12, the pixel aspect ratio, is 0x70, not 0; a file of this name in the current directory "
                    "is taken before picmend's own splash picture)";
         }},
        {"an empty splash picture in the start directory", "headless",
         [](RestoreFixture& f) {
             write_file(f.work() / "mixolane.DAT", "");
             return "File not found! (" + (f.work() / "mixolane.DAT").string() +
                    " is empty; a file of this name in the current directory is taken before picmend's own splash "
                    "picture)";
         }},
        {"no splash picture anywhere", "headless",
         [](RestoreFixture& f) {
             // The order is part of the expected text: the start directory, the program's own
             // directory, then share/picmend next to bin. Because the program is a copy in the
             // fixture's bin, the last two places also lie inside the fixture, where no splash
             // picture was put.
             return "File not found! (looked in: " + (f.work() / "mixolane.DAT").string() + ", " +
                    (f.root() / "bin" / "mixolane.DAT").string() + ", " +
                    (f.root() / "share" / "picmend" / "mixolane.DAT").string() + ")";
         },
         true},
        {"a window without a graphical display", "window",
         [](RestoreFixture&) {
             return std::string("PICMEND_VIDEO=window asks for a window, but there is no graphical display: DISPLAY "
                                "is unset");
         }},
        {"a terminal picture with standard output not a terminal", "terminal",
         [](RestoreFixture&) {
             return std::string("PICMEND_VIDEO=terminal asks for a picture on the terminal, but standard output is "
                                "not a terminal");
         }},
        {"a machine without VGA", "none",
         [](RestoreFixture&) { return std::string("Sorry, this program requires a VGA adapter."); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        fixture.prepare_restore(fixture.work());
        const std::string line = test.set_up(fixture);
        test_support::ProcessOptions options;
        options.environment["PICMEND_VIDEO"] = std::string(test.video);
        options.environment["DOS_DRIVE_C"] = fixture.drive_c().string();
        options.working_directory = fixture.work();
        fs::path program = test_support::program_path("picmend");
        if (test.program_copy_alone) {
            fs::create_directory(fixture.root() / "bin");
            fs::copy_file(program, fixture.root() / "bin" / "picmend");
            program = fixture.root() / "bin" / "picmend";
        }
        const auto result = test_support::run_process(program, options);
        EXPECT_EQ(result.exit_status, 1) << result.standard_error;
        // Comparing the whole output, newline included, makes extra text before or after the
        // message fail too.
        EXPECT_EQ(result.standard_output, line + "\n");
        // No set_up writes OUT.TGA, so this is the content that was there before the program
        // started.
        EXPECT_EQ(read_file(fixture.work() / "OUT.TGA"), "old output");
        EXPECT_FALSE(fs::exists(fixture.work() / "TMP"));
    }
}

}  // namespace
