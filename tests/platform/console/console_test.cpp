/*
 * Checks what the console does above its backend: when it presents the screen, how it echoes
 * input, and how it turns typed bytes into an answer. A scripted backend supplies the input and
 * notes in a Record what it was asked to do, with copies of the screen at the moments that matter.
 * The tests compare that record with the console's own screen model, which holds code page 437
 * bytes while lines and answers come back in UTF-8. The last test covers the plain text form of a
 * screen model on its own.
 */
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/test_console.h"

namespace {

using platform::Console;
using platform::LineEnd;
using test_support::ScriptedConsoleBackend;

TEST(Console, PresentsFarLessOftenThanItIsWrittenTo) {
    ScriptedConsoleBackend::Record record;
    // The backend goes on updating the record after this call, so the record is declared first and
    // outlives the console.
    Console console(std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{}, record));
    constexpr int writes = 200'000;
    for (int i = 0; i < writes; ++i) {
        console.set_cursor(3, 1);
        // Dividing by writes - 1 makes the last percentage exactly 100: 199,999 * 100 / 199,999.
        // Dividing by writes would stop at 99.
        console.write_text("Anti-bugger : " + std::to_string(i * 100 / (writes - 1)) + " %", LineEnd::line_end);
    }
    // At most 3,999 presents for 200,000 writes. The last text may thus still be unshown here, and
    // finish() has to present it.
    EXPECT_LT(record.presents, writes / 50);
    console.finish();
    ASSERT_TRUE(record.screen_at_finish);
    EXPECT_EQ(record.screen_at_finish->row_text(3), "Anti-bugger : 100 %") << "the end shows the last write";
}

TEST(Console, ShowsTheLatestScreenBeforeReadingAndEchoesTheLine) {
    ScriptedConsoleBackend::Record record;
    Console console(std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{"Bébé"}, record));
    console.set_colour(7, 0);
    console.write_text("Name: ", LineEnd::none);
    console.set_colour(10, 0);
    // Taken right before the read, so that only presents caused by read_line() can raise the
    // count.
    int presents_before = record.presents;
    std::optional<std::string> line = console.read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "Bébé") << "the line comes back as typed";
    EXPECT_GT(record.presents, presents_before);
    ASSERT_EQ(record.screens_at_reads.size(), 1u);
    EXPECT_EQ(record.screens_at_reads[0].row_text(1), "Name:") << "the prompt was there when reading began";
    const platform::ConsoleModel& screen = console.screen();
    // The model keeps é as the single byte 82, although the line came back in UTF-8. The literal
    // is split because b is a hex digit.
    EXPECT_EQ(screen.row_text(1), "Name: B\x82" "b\x82");
    // "Name: " fills six columns, so the echo starts in column 7.
    EXPECT_EQ(screen.cell(1, 7).foreground, 10) << "the echo is in the current colour";
    EXPECT_EQ(screen.cell(1, 1).foreground, 7);
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(Console, InputThatEndsGivesNothingAndLeavesTheCursor) {
    ScriptedConsoleBackend::Record record;
    Console console(std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{}, record));
    console.write_text("Name: ", LineEnd::none);
    EXPECT_EQ(console.read_line(), std::nullopt);
    // Without a line there is nothing to echo and no row to end: the cursor stays in column 7,
    // just after the six characters of the prompt.
    EXPECT_EQ(console.screen().cursor_row(), 1);
    EXPECT_EQ(console.screen().cursor_column(), 7);
}

TEST(Console, WaitsForAKeyOnlyThroughTheBackendAndFinishesOnce) {
    ScriptedConsoleBackend::Record record;
    // The final true makes the scripted backend report itself as interactive.
    Console console(std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{}, record, true));
    EXPECT_TRUE(console.is_interactive());
    console.write_text("Hit", LineEnd::none);
    int presents_before = record.presents;
    console.flush_and_wait_key();
    EXPECT_EQ(record.key_waits, 1);
    EXPECT_GT(record.presents, presents_before) << "the screen is shown before the wait";
    ASSERT_EQ(record.screens_at_key_waits.size(), 1u);
    EXPECT_EQ(record.screens_at_key_waits[0].row_text(1), "Hit");
    console.finish();
    // A second call must not reach the backend again; the count below stays at 1.
    console.finish();
    EXPECT_EQ(record.finishes, 1);
}

// What a backend gives in answer (a key's bytes, or a typed line) becomes
// one character, echoed after the question.
TEST(Console, AnAnswerIsTheFirstCharacterOfWhatWasTypedAndEndsItsRow) {
    // An answer has three outcomes: a character, an empty string when something was typed that
    // gives no character, and no value when the input has ended.
    struct Case {
        std::string_view name;
        std::optional<std::string> typed;
        std::optional<std::string> answer;
        std::string row;  // the question's row afterwards
    };
    // The answer is in UTF-8 but the row in code page 437. The byte 82 begins no UTF-8 character,
    // so it is read as é; the euro sign is returned whole but echoed as a question mark. A cursor
    // key counts as one key without text, so its bracket and letter must not become the answer.
    const Case cases[] = {
        {"a letter", "y", "y", "Sure? y"},
        {"a line", "Yes, replace", "Y", "Sure? Y"},
        {"a character in UTF-8", "\xC3\xA9", "\xC3\xA9", "Sure? \x82"},
        {"a byte that is no UTF-8, as code page 437", "\x82t\x82", "\xC3\xA9", "Sure? \x82"},
        {"a character outside code page 437", "\xE2\x82\xAC", "\xE2\x82\xAC", "Sure? ?"},
        {"an empty line", "", "", "Sure?"},
        {"Enter", "\r", "", "Sure?"},
        {"a cursor key", "\x1b[A", "", "Sure?"},
        {"Delete", "\x7f", "", "Sure?"},
        {"the input ended", std::nullopt, std::nullopt, "Sure?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConsoleBackend::Record record;
        auto backend = std::make_unique<ScriptedConsoleBackend>(std::vector<std::string>{}, record);
        EXPECT_FALSE(backend->can_ask());
        // The answers have to be scripted before the backend is moved into the console. They are
        // also what turns can_ask() from false to true.
        backend->answer_questions({c.typed});
        Console console(std::move(backend));
        EXPECT_TRUE(console.can_ask());
        console.set_colour(7, 0);
        console.write_text("Sure? ", LineEnd::none);
        console.set_colour(10, 0);
        EXPECT_EQ(console.read_answer(), c.answer);
        ASSERT_EQ(record.screens_at_questions.size(), 1u);
        EXPECT_EQ(record.screens_at_questions[0].row_text(1), "Sure?") << "the question was shown";
        const platform::ConsoleModel& screen = console.screen();
        EXPECT_EQ(screen.row_text(1), c.row);
        // The row text drops trailing blanks, so "Sure?" has size 5 when nothing was echoed. An
        // echo makes it 7 and puts colour 10 in column 7.
        EXPECT_EQ(screen.cell(1, 7).foreground, c.row.size() > 5 ? 10 : 7) << "the echo in the current colour";
        EXPECT_EQ(screen.cursor_row(), 2) << "whatever the answer";
        EXPECT_EQ(screen.cursor_column(), 1);
    }
}

TEST(PlainScreenText, RowsOneToTheLastWrittenTrimmedInUtf8) {
    platform::ConsoleModel screen;
    screen.write("first   ");
    screen.set_cursor(3, 1);
    screen.write("d\x82j\x85 ");
    screen.set_cursor(10, 1);  // the cursor alone makes no row used
    // Row 2 was never written but lies between used rows, so it gives an empty line. Rows after
    // the third give nothing, despite the cursor on row 10.
    EXPECT_EQ(platform::plain_screen_text(screen), "first\n\ndéjà\n");
    EXPECT_EQ(platform::plain_screen_text(platform::ConsoleModel{}), "");
}

}  // namespace
