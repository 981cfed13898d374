#include "common/text_items.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/common_messages.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace {

using namespace std::string_literals;

constexpr std::string_view k_operation = "reading the test file";
constexpr std::string_view k_source = "C:\\T.TXT (/srv/c/T.TXT)";

common::TextItemReader reader_for(std::string text) {
    return common::TextItemReader(std::move(text), std::string(k_operation), std::string(k_source));
}

// Runs `read` and returns the error it throws, if any.
template <typename Read>
std::optional<platform::DosError> error_of(Read read) {
    try {
        read();
    } catch (const platform::DosError& error) {
        return error;
    }
    return std::nullopt;
}

std::string shown(const std::string& text) { return testing::PrintToString(text); }

// Each case reads `items` as strings, then one more read must fail with
// "Input past end of file" when `then_past_end`.
struct StringCase {
    std::string text;
    std::vector<std::string> items;
    bool then_past_end = true;
};

TEST(TextItems, StringItems) {
    const StringCase cases[] = {
        {"abc\r\n", {"abc"}},
        {"  abc  \r\n", {"abc"}},
        {"\t abc\t\r\n", {"abc\t"}},                 // trailing TABs stay
        {"abc \t \r\n", {"abc \t"}},
        {"a,b\r\nc", {"a", "b", "c"}},                // no line end after the last item
        {"a , b\r\n", {"a", "b"}},
        {"\r\n\r\nx\r\n", {"", "", "x"}},             // an empty line is an empty item
        {"   \r\nx", {"", "x"}},
        {"x,\r\n", {"x", ""}},
        {"x,", {"x"}},
        {"a\rb\r", {"a", "b"}},                       // CR alone ends an item
        {"a\r\r\nb", {"a", "", "b"}},                 // one LF only goes with the CR
        {"a\nb\r\nc", {"ab", "c"}},                   // LF alone ends nothing and is dropped
        {"a\n\rb\r\n", {"ab"}},                       // so is a CR right after it
        {"a\n\n\rb\rc", {"ab", "c"}},
        {"\nabc\r\n", {"abc"}},
        {"a\0b\r\n"s, {"ab"}},
        {"\"a,b\r\nc\"\r\nd", {"a,b\r\nc", "d"}},     // commas and line ends inside quotes
        {"\"a\0b\"\r\n"s, {"ab"}},
        {"\"  padded  \"\r\n", {"  padded  "}},
        {"\"abc", {"abc"}},                           // runs to the end of the text
        {"\"abc\"  ,x", {"abc", "x"}},
        {"\"abc\"  \r\nx", {"abc", "x"}},
        {"\"abc\"def\r\n", {"abc", "def"}},           // what follows the quote is the next item
        {"  \"abc\"\r\n", {"abc"}},
        {"\t\"abc\" def\r\n", {"abc"}},               // a quote after leading TABs
        {"\t \"abc\r\n", {"abc"}},
        {"\t\"a,b\"\r\n", {"a", "b\""}},              // that item still ends at the comma
        {"a\"b\"c\r\n", {"a\"b\"c"}},
        {"a\x1A" "b\r\n", {"a"}},                     // 0x1A ends the text
        {"\x1A" "abc", {}},
        {"", {}},
        {"   ", {}},
        {std::string(1000, 'a') + "\r\n", {std::string(1000, 'a')}},
        {"one\r\ntwo\r\nmore", {"one", "two"}, false},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(shown(c.text));
        auto reader = reader_for(c.text);
        for (const std::string& expected : c.items) {
            EXPECT_EQ(reader.read_string(), expected);
        }
        if (c.then_past_end) {
            const auto error = error_of([&] { reader.read_string(); });
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->message_text(), platform::messages::k_input_past_end);
        }
    }
}

struct IntegerCase {
    std::string text;
    std::vector<int> items;
};

// A DOS text is cut at its first 0x1A here alone: its file is read whole.
TEST(TextItems, TheTextRunsToTheEndOrTheFirstEndOfTextByte) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string text;
    };
    std::string long_text(40000, 'x');
    const Case cases[] = {
        {"empty", "", ""},
        {"lines with CR LF", "Clef:\r\n 1 \r\n", "Clef:\r\n 1 \r\n"},
        {"0x1A ends the text", std::string("AB\x1A" "CD\x1A" "E"), "AB"},
        {"0x1A first", std::string("\x1A" "AB"), ""},
        {"0x00 and 0xFF are text", std::string("A\0\xFF", 3), std::string("A\0\xFF", 3)},
        {"long text", long_text, long_text},
        {"0x1A far into the file", long_text + "\x1A" + "rest", long_text},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(reader_for(test.bytes).text(), test.text);
    }
}

TEST(TextItems, IntegerItems) {
    const IntegerCase cases[] = {
        {" 5", {5}},
        {"12 34\r\n", {12, 34}},
        {" 0  1  767 \r\n 5 ", {0, 1, 767, 5}},      // a key file's value lines
        {"1,2,3", {1, 2, 3}},
        {"1 , 2", {1, 2}},                           // blanks, then one comma
        {"1 ,, 2", {1, 0, 2}},
        {"1,,2", {1, 0, 2}},
        {"\r\n7", {0, 7}},                            // an empty line reads as 0
        {"   \r\n7", {0, 7}},
        {"5\r\r\n6", {5, 0, 6}},
        {"5\r\n\n6", {5, 6}},
        {"1\n2 3", {12, 3}},                          // an LF stays inside the item
        {"abc 7", {0, 7}},
        {"12abc,7", {12, 7}},
        {"\"5\" 7", {0, 7}},                          // quotes mean nothing to integers
        {"1\x1A 2", {1}},
        {"2.5 3.5 -2.5", {2, 4, -2}},
        {"&H10 &O10 &10", {16, 8, 8}},
        {"1\t2 3", {12, 3}},
        {"4\0" "2\r\n"s, {42}},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(shown(c.text));
        auto reader = reader_for(c.text);
        for (int expected : c.items) {
            EXPECT_EQ(reader.read_integer(), expected);
        }
        const auto error = error_of([&] { reader.read_integer(); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message_text(), platform::messages::k_input_past_end);
    }
}

TEST(TextItems, StringsAndIntegersShareTheText) {
    auto reader = reader_for(" Title, part\r\n 1  2 \r\n\"q\" 3 rest\r\n 9 ");
    EXPECT_EQ(reader.read_string(), "Title");
    EXPECT_EQ(reader.read_string(), "part");
    EXPECT_EQ(reader.read_integer(), 1);
    EXPECT_EQ(reader.read_integer(), 2);
    EXPECT_EQ(reader.read_string(), "q");
    EXPECT_EQ(reader.read_integer(), 3);
    EXPECT_EQ(reader.read_string(), "rest");
    EXPECT_EQ(reader.read_integer(), 9);
}

TEST(TextItems, OverflowNamesTheItemAndItsLine) {
    auto reader = reader_for("1 2\r\n40000 5");
    reader.read_integer();
    reader.read_integer();
    const auto error = error_of([&] { reader.read_integer(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message_text(), platform::messages::k_overflow);
    EXPECT_EQ(error->operation(), k_operation);
    EXPECT_EQ(error->detail(), std::string(k_source) + ": item 3 on line 2 is a number outside -32768 to 32767");
}

TEST(TextItems, KnowTheLineTheirItemBeginsOn) {
    auto reader = reader_for("a\r\nb,\"c\r\nd\",e\ni\rj");
    std::vector<std::pair<std::string, std::size_t>> items;
    for (int item = 0; item < 5; ++item) {
        std::string value = reader.read_string();
        items.emplace_back(value, reader.item_line());
    }
    // "c\r\nd" is one quoted item; the LF after e ends no item but does end a line.
    const std::vector<std::pair<std::string, std::size_t>> expected{
        {"a", 1}, {"b", 2}, {"c\r\nd", 2}, {"ei", 3}, {"j", 5}};
    EXPECT_EQ(items, expected);
}

TEST(TextItems, InputPastEndSaysWhenLinesEndWithLfAlone) {
    struct Case {
        std::string text;
        bool lf_only;
    };
    const Case cases[] = {
        {"first\nsecond\n", true},
        {"first\nsecond\n\x1A\r\n", true},   // what follows 0x1A is no text
        {"first\nsecond\r\n", true},          // one line that ends with LF alone is enough
        {"first\r\n", false},
        {"first\r", false},
        {"first", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.text));
        auto reader = reader_for(c.text);
        EXPECT_EQ(reader.has_lf_only_line_ends(), c.lf_only);
        reader.read_string();
        const auto error = error_of([&] { reader.read_string(); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message_text(), platform::messages::k_input_past_end);
        EXPECT_EQ(error->operation(), k_operation);
        std::string expected = std::string(k_source) + ": the text ends before item 2";
        if (c.lf_only) {
            expected += common::messages::k_lf_only_line_ends;
        }
        EXPECT_EQ(error->detail(), expected);
    }
}

TEST(TextItems, ArbitraryBytesNeverBreakTheReader) {
    // Every byte value, in many arrangements: each read either gives an item
    // or fails with one of the two texts, and the reading always ends.
    std::string text;
    for (int round = 0; round < 64; ++round) {
        for (int byte = 0; byte < 256; ++byte) {
            text += static_cast<char>((byte * 37 + round * 11) % 256);
        }
    }
    text.erase(std::remove(text.begin(), text.end(), '\x1A'), text.end());
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        auto reader = reader_for(text);
        std::size_t reads = 0;
        bool ended = false;
        while (!ended && reads <= text.size()) {
            ++reads;
            try {
                const bool as_integer = kind == 1 || (kind == 2 && reads % 2 == 0);
                if (as_integer) {
                    reader.read_integer();
                } else {
                    reader.read_string();
                }
            } catch (const platform::DosError& error) {
                if (error.message_text() == platform::messages::k_input_past_end) {
                    ended = true;
                } else {
                    EXPECT_EQ(error.message_text(), platform::messages::k_overflow);
                }
            }
        }
        EXPECT_TRUE(ended);
    }
}

struct TypedCase {
    std::string_view line;
    std::string_view value;
    bool extra_text;
};

TEST(TextItems, TypedNamesAreCleanedAsStringItems) {
    const TypedCase cases[] = {
        {"PERSO", "PERSO", false},
        {"  PERSO  ", "PERSO", false},
        {"\t PERSO\t", "PERSO\t", false},
        {"MY KEY", "MY KEY", false},
        {"PERSO,X", "PERSO", true},
        {"PERSO ,", "PERSO", true},
        {"\"MY KEY\"", "MY KEY", false},
        {"  \"A,B\"  \t", "A,B", false},
        {"\"A\"B", "A", true},
        {"\"A\" ,", "A", true},
        {"\"AB", "AB", false},
        {"A\"B", "A\"B", false},
        {"", "", false},
        {" \t ", "", false},
        {",", "", true},
        // Bytes 0x00 are dropped wherever they stand.
        {std::string_view("NA\0ME", 5), "NAME", false},
        {std::string_view("\0 PERSO", 7), "PERSO", false},
        {std::string_view("\"A\0B\"", 5), "AB", false},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(shown(std::string(c.line)));
        const common::TypedItem typed = common::clean_typed_item(c.line);
        EXPECT_EQ(typed.value, c.value);
        EXPECT_EQ(typed.extra_text, c.extra_text);
    }
}

}  // namespace
