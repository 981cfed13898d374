/*
 * Writes fatal errors through write_fatal_report to a console with a scripted backend and reads
 * the result back from the screen model. The three tests cover the conversion of the text to the
 * screen's character set, the line break before the report, and the wait for a key, which comes
 * only on an interactive console. The record passed to the backend counts the key waits; it is
 * declared before the console so that it outlives it.
 */
#include "permforge/fatal_report.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/dos_messages.h"
#include "tests/support/test_console.h"

namespace {

using test_support::ScriptedConsoleBackend;

// Errors carry UTF-8; the screen is code page 437.
TEST(FatalReport, ShowsTheUtf8ReportLineInCodePage437) {
    struct Case {
        std::string_view name, detail, screen_detail;
    };
    // The two UTF-8 bytes C3 A9 become the single byte 82. What cannot be shown, a character
    // without a counterpart or a byte that is no UTF-8, becomes one question mark and does not
    // make the report itself fail.
    const Case cases[] = {
        {"plain ASCII", "C:\\A.KEY", "C:\\A.KEY"},
        {"a DOS name and its host name", "CL\xc3\xa9.KEY (/srv/cl\xc3\xa9.KEY)", "CL\x82.KEY (/srv/cl\x82.KEY)"},
        {"box drawing", "\xe2\x95\x91\xe2\x95\x97", "\xba\xbb"},
        {"a character code page 437 lacks", "\xe2\x82\xac", "?"},
        {"a host name that is no UTF-8", "/srv/\xff", "/srv/?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsoleBackend::Record record;
        platform::Console console(std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{}, record));
        permforge::write_fatal_report(
            console, platform::DosError(platform::messages::k_file_not_found, "reading", std::string(c.detail)));
        EXPECT_EQ(console.screen().row_text(2), "File not found in permforge: reading: " + std::string(c.screen_detail));
    }
}

TEST(FatalReport, IsWrittenOnTheScreenAfterALineBreak) {
    ScriptedConsoleBackend::Record record;
    platform::Console console(std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{}, record));
    // LineEnd::none leaves the cursor behind the prompt on row 1, so the report must break the
    // line itself or it would be joined to the prompt.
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
    // The last argument makes the backend interactive; the tests above leave it out and expect no
    // key wait.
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
