#include "permforge/fatal_report.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/dos_messages.h"
#include "tests/support/test_console.h"

namespace {

using test_support::ScriptedConsoleBackend;

TEST(FatalReport, ReportLinesMixingCodePagesBecomeCodePage437) {
    struct Case {
        std::string_view name, mixed, screen;
    };
    const Case cases[] = {
        {"plain ASCII", "File not found in permforge", "File not found in permforge"},
        {"a DOS name in code page 437", "CL\x82.KEY", "CL\x82.KEY"},
        {"a host name in UTF-8", "/srv/cl\xc3\xa9.KEY", "/srv/cl\x82.KEY"},
        {"both", "CL\x82.KEY (/srv/CL\xc3\xa9.KEY)", "CL\x82.KEY (/srv/CL\x82.KEY)"},
        {"UTF-8 code page 437 lacks", "\xe2\x82\xac", "?"},
        {"a lone lead byte", "\xc3" "A", "\xc3" "A"},
        {"an overlong form", "\xc0\xaf", "\xc0\xaf"},
        {"box drawing from code page 437", "\xba\xbb\xbc", "\xba\xbb\xbc"},
        // Two code page 437 bytes that happen to form UTF-8 are read as UTF-8.
        {"code page 437 that looks like UTF-8", "\xc3\xa9", "\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(permforge::report_line_for_screen(c.mixed), c.screen);
    }
}

TEST(FatalReport, IsWrittenOnTheScreenAfterALineBreak) {
    ScriptedConsoleBackend::Record record;
    platform::Console console(std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{}, record));
    console.write_text("Prompt : ", platform::LineEnd::none);
    permforge::write_fatal_report(
        console, platform::DosError(platform::messages::k_bad_file_name, "checking the key file name", "\"A.KEY\""));
    EXPECT_EQ(console.screen().row_text(1), "Prompt :");
    EXPECT_EQ(console.screen().row_text(2), "Bad file name in permforge: checking the key file name: \"A.KEY\"");
    EXPECT_EQ(console.screen().cursor_row(), 3);
    EXPECT_EQ(console.screen().last_written_row(), 2);
    EXPECT_EQ(record.key_waits, 0) << "no wait when input or output is redirected";
}

TEST(FatalReport, AnInteractiveConsoleWaitsForAKey) {
    ScriptedConsoleBackend::Record record;
    platform::Console console(std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{}, record, true));
    permforge::write_fatal_report(console, platform::DosError(platform::messages::k_disk_full, "writing the key file"));
    EXPECT_EQ(console.screen().row_text(1), "");
    EXPECT_EQ(console.screen().row_text(2), "Disk full in permforge: writing the key file");
    EXPECT_EQ(console.screen().row_text(3), "");
    EXPECT_EQ(console.screen().row_text(4), "Hit any key to return to system");
    EXPECT_EQ(record.key_waits, 1);
    EXPECT_EQ(console.screen().cursor_row(), 5) << "a line break after the key";
}

}  // namespace
