/*
 * Feeds key bytes to the line editor as a terminal would send them and checks the line, the cursor
 * and the state that result. Bytes go in through take() in bursts of any length, so a key may
 * arrive in pieces and one burst may hold several lines. Once a line has ended, further keys wait
 * until next_line() hands that line over and applies them to the next one. The tests also cover
 * the limit on length and the two ways to drop input, which differ in how much they drop.
 */
#include "platform/console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::LineEditor;
using State = LineEditor::State;

constexpr std::string_view k_left = "\x1b[D";
constexpr std::string_view k_right = "\x1b[C";
constexpr std::string_view k_up = "\x1b[A";
constexpr std::string_view k_home = "\x1b[H";
constexpr std::string_view k_end = "\x1b[F";
constexpr std::string_view k_delete = "\x1b[3~";

// Joins text and named keys into one string, so that a case reaches the editor as a single burst.
std::string keys(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) {
        text += part;
    }
    return text;
}

TEST(LineEditor, EditsTheLineAtItsCursorAndNeverTakesAKeyAsText) {
    struct Case {
        std::string_view name;
        std::string typed;
        // The text left of the cursor shows the cursor's place even where the line alone would
        // look the same.
        std::string line, before_cursor;
        State state;
    };
    // In the insert case, three steps left in PRSO put the cursor after P, so E gives PERSO with
    // "PE" before the cursor. In the delete case, three steps left in PERXSO stop before X, the
    // character removed. Ignored keys must be swallowed whole, or pieces such as "15~" would turn
    // up as text. A step left over é passes both of its bytes.
    const Case cases[] = {
        {"plain typing", "PERSO", "PERSO", "PERSO", State::editing},
        {"Enter ends the line", "PERSO\r", "PERSO", "PERSO", State::line_ended},
        {"so does a line feed", "PERSO\n", "PERSO", "PERSO", State::line_ended},
        {"backspace, as the terminal sends it", "PERSX\x7fO", "PERSO", "PERSO", State::editing},
        {"backspace as Ctrl-H", "PERSX\bO", "PERSO", "PERSO", State::editing},
        {"backspace at the start does nothing", "\x7f" "A", "A", "A", State::editing},
        {"left, then typing inserts", keys({"PRSO", k_left, k_left, k_left, "E"}), "PERSO", "PE", State::editing},
        {"right past the end stays at the end", keys({"AB", k_left, k_right, k_right, "C"}), "ABC", "ABC",
         State::editing},
        {"left past the start stays at the start", keys({"B", k_left, k_left, "A"}), "AB", "A", State::editing},
        {"home and end", keys({"ERS", k_home, "P", k_end, "O"}), "PERSO", "PERSO", State::editing},
        {"home and end as xterm's application keys", keys({"ERS", "\x1bOH", "P", "\x1bOF", "O"}), "PERSO", "PERSO",
         State::editing},
        {"home and end as the Linux console sends them", keys({"ERS", "\x1b[1~", "P", "\x1b[4~", "O"}), "PERSO",
         "PERSO", State::editing},
        {"Ctrl-A and Ctrl-E", "ERS\x01P\x05O", "PERSO", "PERSO", State::editing},
        {"delete takes the character at the cursor", keys({"PERXSO", k_left, k_left, k_left, k_delete}), "PERSO",
         "PER", State::editing},
        {"up, down and function keys are ignored", keys({"PER", k_up, "\x1b[B", "\x1b[15~", "\x1bOP", "SO"}), "PERSO",
         "PERSO", State::editing},
        {"ctrl and a cursor key moves as the key does", keys({"PERO", "\x1b[1;5D", "S"}), "PERSO", "PERS",
         State::editing},
        {"Alt and a letter is ignored", "PER\x1bxSO", "PERSO", "PERSO", State::editing},
        {"other control keys are ignored", "PE\x02\x07\tRSO", "PERSO", "PERSO", State::editing},
        {"Ctrl-U empties the line", "WRONG\x15PERSO", "PERSO", "PERSO", State::editing},
        {"Ctrl-D ends the input", "\x04", "", "", State::input_ended},
        {"Ctrl-D after text ends the input with it", "PERSO\x04", "PERSO", "PERSO", State::input_ended},
        {"UTF-8 characters are one each", keys({"cl\xC3\xA9", k_left, "X"}), "clX\xC3\xA9", "clX",
         State::editing},
        {"a byte that begins no character is dropped", "A\xFF\x80" "B", "AB", "AB", State::editing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditor editor;
        editor.take(c.typed);
        EXPECT_EQ(editor.line(), c.line);
        EXPECT_EQ(editor.before_cursor(), c.before_cursor);
        EXPECT_EQ(editor.state(), c.state);
    }
}

TEST(LineEditor, CanLeaveTheCursorKeysAlone) {
    LineEditor editor(LineEditor::CursorKeys::ignore);
    // The keys must be recognised to be ignored, since their bytes may not end up in the line. If
    // they were obeyed, KEY would go in front of MY and delete would take the M, giving KEYY.
    editor.take(keys({"MY", k_left, k_home, "KEY", k_delete, "\x01"}));
    EXPECT_EQ(editor.line(), "MYKEY");
    EXPECT_EQ(editor.before_cursor(), "MYKEY");
}

TEST(LineEditor, AKeyCutShortWaitsForItsRest) {
    struct Case {
        std::string_view name;
        // Each entry is a separate take() on the same editor, so the cut falls exactly where one
        // string ends.
        std::vector<std::string> bursts;
        std::string line, before_cursor;
    };
    // The sequence for the left key comes in three pieces, and X must still land between A and B.
    // Treating the lone escape as a complete key would leave "[" and "D" in the line.
    const Case cases[] = {
        {"an escape sequence", {"AB\x1b", "[", "D", "X"}, "AXB", "AX"},
        {"a UTF-8 character", {"cl\xC3", "\xA9"}, "cl\xC3\xA9", "cl\xC3\xA9"},
        {"a three-byte character", {"\xE2", "\x82", "\xAC"}, "\xE2\x82\xAC", "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditor editor;
        for (const std::string& burst : c.bursts) {
            editor.take(burst);
        }
        EXPECT_EQ(editor.line(), c.line);
        EXPECT_EQ(editor.before_cursor(), c.before_cursor);
    }
}

TEST(LineEditor, KeysAfterEnterWaitForTheNextLine) {
    LineEditor editor;
    editor.take("A,B\rMY\x1b[DK");  // pasted at once
    ASSERT_EQ(editor.state(), State::line_ended);
    // Handing over the first line applies the waiting keys: M, Y, one step left, then K between
    // them, hence MKY without another take().
    EXPECT_EQ(editor.next_line(), "A,B");
    EXPECT_EQ(editor.state(), State::editing);
    EXPECT_EQ(editor.line(), "MKY");
    // If the line feed counted as a second Enter, an empty ended line would follow and the LAST
    // typed below would have to wait behind it.
    editor.take("\r\n");
    EXPECT_EQ(editor.next_line(), "MKY") << "CR LF is one Enter";
    EXPECT_EQ(editor.line(), "");
    editor.take("LAST");
    editor.take("\x04");
    EXPECT_EQ(editor.state(), State::input_ended);
    // Text typed before the end of input is still handed over once. After that next_line() gives
    // empty strings, so a caller has to look at the state to know when to stop.
    EXPECT_EQ(editor.next_line(), "LAST");
    EXPECT_EQ(editor.state(), State::input_ended) << "the input stays ended";
    EXPECT_EQ(editor.next_line(), "");
}

TEST(LineEditor, TypingStopsAtTheLongestLine) {
    LineEditor editor;
    // The ten extra characters are dropped, but the Enter behind them still ends the line, so a
    // full line cannot block its own end.
    editor.take(std::string(LineEditor::k_longest_line + 10, 'A') + "\r");
    EXPECT_EQ(editor.next_line(), std::string(LineEditor::k_longest_line, 'A'));
}

TEST(LineEditor, TypedAheadKeysCanBeDropped) {
    LineEditor editor;
    editor.take("A\rB");
    // This call moves B from the waiting keys into the new line, out of reach of the discard that
    // follows.
    editor.next_line();
    editor.discard_typed_ahead();
    editor.take("C");
    EXPECT_EQ(editor.line(), "BC") << "B was taken already; only what waits is dropped";
}

TEST(LineEditor, ClearingDropsTheLineBegunAndEveryKeyWaiting) {
    struct Case {
        std::string_view name;
        std::string typed;
    };
    // The key cut short matters because of the D typed later: a leftover escape and bracket would
    // join it into the left key, and the line would stay empty.
    for (const Case& c : {Case{"a line begun after Enter", "A\rBC"}, Case{"a line ended and more waiting", "A\rB\rC"},
                          Case{"the input ended", "A\x04B"}, Case{"a key cut short", keys({"A\r", "\x1b["})}}) {
        SCOPED_TRACE(c.name);
        LineEditor editor;
        editor.take(c.typed);
        editor.clear();
        EXPECT_EQ(editor.state(), State::editing);
        EXPECT_EQ(editor.line(), "");
        editor.take("D");
        // Stricter than the empty line checked above: bytes still waiting would show up only once
        // another key is taken.
        EXPECT_EQ(editor.line(), "D") << "nothing typed before comes back";
        EXPECT_EQ(editor.before_cursor(), "D");
    }
}

}  // namespace
