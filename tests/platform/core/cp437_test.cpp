/*
 * Checks the conversions between code page 437 and UTF-8, and the helpers built around them for
 * decoding, screen glyphs and DOS names. Two views of a control byte are kept apart: as text it
 * stays the same control character, while on a screen it becomes a picture. Bytes that form no
 * valid UTF-8 are handled one at a time, which the decoding tests pin down and the splitting and
 * replacing tests show again. Most tests are tables run in a loop, with a trace naming the case
 * that failed.
 */
#include "platform/core/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hand-checked against the code page 437 chart.
TEST(Cp437, ConvertsBothWays) {
    struct Case {
        std::string_view cp437;
        std::string_view utf8;
    };
    const Case cases[] = {
        {"\x82", "\xC3\xA9"},          // é
        {"\x80", "\xC3\x87"},          // Ç
        {"\x8A", "\xC3\xA8"},          // è
        {"\x9E", "\xE2\x82\xA7"},      // ₧
        {"\xB3", "\xE2\x94\x82"},      // │
        {"\xDB", "\xE2\x96\x88"},      // █
        {"\xE1", "\xC3\x9F"},          // ß
        {"\xE6", "\xC2\xB5"},          // µ
        {"\xFE", "\xE2\x96\xA0"},      // ■
        {"\xFF", "\xC2\xA0"},          // no-break space
        {"Clef:", "Clef:"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.utf8);
        EXPECT_EQ(platform::cp437_to_utf8(test.cp437), test.utf8);
        EXPECT_EQ(platform::utf8_to_cp437(test.utf8), test.cp437);
    }
    // The round trip covers all 256 byte values, zero included, so no two of them may share a
    // UTF-8 form.
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) {
        every_byte += static_cast<char>(byte);
    }
    EXPECT_EQ(platform::utf8_to_cp437(platform::cp437_to_utf8(every_byte)), every_byte);
    // The three bytes of the euro sign make one question mark, because it is a whole character.
    // The stray FF and the cut C3 make one each.
    EXPECT_EQ(platform::utf8_to_cp437("\xE2\x82\xAC \xFF \xC3"), "? ? ?") << "euro sign, stray bytes";
}

TEST(Cp437, KnowsWhichCharactersItHas) {
    struct Case {
        std::string_view name;
        char32_t code_point;
        std::optional<std::uint8_t> byte;
    };
    // The smiling face is what byte 01 looks like on a screen, yet it has no byte as text.
    // Converting it to 01 would turn a visible character into a control character.
    const Case cases[] = {
        {"ASCII", U'A', 0x41},
        {"a control character is its own byte", U'\x01', 0x01},
        {"e acute", U'\u00E9', 0x82},
        {"no-break space", U'\u00A0', 0xFF},
        {"euro sign", U'\u20AC', std::nullopt},
        {"the smiling face is a glyph, not a text character", U'\u263A', std::nullopt},
        {"an emoji", U'\U0001F600', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::cp437_byte(c.code_point), c.byte);
    }
}

TEST(Cp437, FindsTheFirstCharacterItLacks) {
    struct Case {
        std::string_view name, utf8;
        // Holds the whole character, not its first byte: for two characters of three bytes each,
        // the first three bytes are expected.
        std::optional<std::string_view> outside;
    };
    const Case cases[] = {
        {"ASCII", "PERSO", std::nullopt},
        {"accented letters it has", "caf\xC3\xA9 \xC3\x87" "a", std::nullopt},
        {"a euro sign", "PRIX\xE2\x82\xAC" "5", "\xE2\x82\xAC"},
        {"the first of two", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},
        {"a byte that is no UTF-8", "A\x82", "\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::first_character_outside_cp437(c.utf8), c.outside);
    }
}

TEST(Cp437, TakesTextAsUtf8WhenItIsValidUtf8AndAsCodePage437Otherwise) {
    struct Case {
        std::string_view name, text, utf8;
    };
    // The decision is made for the text as a whole. In "caf" followed by 82, that byte cannot
    // begin a UTF-8 character, so the text is read as code page 437 and 82 becomes é.
    const Case cases[] = {
        {"ASCII", "C:\\IN.TGA", "C:\\IN.TGA"},
        {"written by a Linux editor", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"written on DOS", "caf\x82", "caf\xC3\xA9"},
        // Two code page 437 letters that happen to form UTF-8 are taken as UTF-8.
        {"code page 437 that looks like UTF-8", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::text_as_utf8(c.text), c.utf8);
    }
}

TEST(Cp437, ScreenGlyphsShowControlBytesAsPictures) {
    struct Case {
        std::uint8_t byte;
        char32_t glyph;
    };
    // Byte 00 shows as a blank and 7F as a little house, though neither is a printable character
    // as text. From 82 on, the glyph is the ordinary code page character.
    const Case cases[] = {
        {0x00, U' '}, {0x01, U'\u263A'}, {0x1F, U'\u25BC'}, {0x41, U'A'},
        {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(platform::cp437_glyph_code_point(c.byte), c.glyph);
    }
}

TEST(Cp437, ControlBytesBecomeTheirGlyphsForATerminal) {
    // The input is UTF-8, so the euro sign passes through although code page 437 lacks it; only
    // control characters are exchanged. "[2J" stays as harmless text once its escape is an arrow.
    EXPECT_EQ(platform::with_control_glyphs("A\x1b[2J\x7f\xE2\x82\xAC\t"), "A\xE2\x86\x90[2J\xE2\x8C\x82\xE2\x82\xAC\xE2\x97\x8B")
        << "escape, delete, a euro sign kept, tab";
    struct Case {
        std::string_view name, text, shown;
    };
    // The C1 controls U+0080 to U+009F have no glyph here and become U+FFFD, written EF BF BD.
    // Some terminals obey them like an escape sequence, 9B standing for escape and bracket. U+00A0
    // is the first code point past the range and is kept.
    const Case cases[] = {
        {"C1 control sequence introducer", "A\xC2\x9B" "2J", "A\xEF\xBF\xBD" "2J"},
        {"the last C1 control", "\xC2\x9F", "\xEF\xBF\xBD"},
        {"the first character past them stays", "\xC2\xA0", "\xC2\xA0"},
        {"a lone byte 0x9B", "A\x9B" "2J", "A\xEF\xBF\xBD" "2J"},
        {"a cut character at the end", "\xC3", "\xEF\xBF\xBD"},
        {"an accented letter stays", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::with_control_glyphs(c.text), c.shown);
    }
}

TEST(Cp437, DecodesUtf8OneCharacterAtATime) {
    struct Case {
        std::string_view name, text;
        std::optional<char32_t> code_point;
        std::size_t length;
    };
    // A failed decode reports length 1, so a caller stepping through text moves on and loses no
    // more than the bad byte. In C3 followed by A, the A is still there to be read next.
    const Case cases[] = {
        {"ASCII", "A", U'A', 1},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"a stray continuation byte", "\xA9", std::nullopt, 1},
        {"a lead byte cut short", "\xE2\x82", std::nullopt, 1},
        {"a lead byte before ASCII", "\xC3" "A", std::nullopt, 1},
        {"an overlong form of /", "\xC0\xAF", std::nullopt, 1},
        {"a surrogate", "\xED\xA0\x80", std::nullopt, 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects, so the check below also proves that a failed decode
        // sets the length.
        std::size_t length = 0;
        EXPECT_EQ(platform::decode_utf8(c.text, 0, length), c.code_point);
        EXPECT_EQ(length, c.length);
        // Each text is exactly one character or begins with a bad byte, so the text is valid
        // precisely when the decode succeeds.
        EXPECT_EQ(platform::is_valid_utf8(c.text), c.code_point.has_value());
        // Encoding the code point again must give the same bytes; for the euro sign, U+20AC
        // returns to E2 82 AC.
        if (c.code_point) {
            std::string encoded;
            platform::append_utf8(encoded, *c.code_point);
            EXPECT_EQ(encoded, c.text);
        }
    }
}

TEST(Cp437, KnowsAUtf8CharacterCutShort) {
    struct Case {
        std::string_view bytes;
        bool cut;
    };
    // Cut means that more bytes could still complete the character. E2 followed by A is already
    // broken, and A9 is a continuation byte that begins nothing, so waiting would help neither.
    const Case cases[] = {
        {"", false}, {"A", false}, {"\xC3", true}, {"\xC3\xA9", false}, {"\xE2\x82", true},
        {"\xF0\x9F\x98", true}, {"\xE2" "A", false}, {"\xA9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(platform::is_cut_utf8_character(c.bytes), c.cut);
    }
}

TEST(Cp437, CutsUtf8IntoCharacters) {
    // The second A9 has no lead byte, since the C3 before it was used up by é. It forms an entry
    // of its own, so joining the pieces gives back the original text.
    const std::vector<std::string_view> expected{"L", "\xC3\xA9", "\xA9", "\xE2\x82\xAC", "."};
    EXPECT_EQ(platform::utf8_characters("L\xC3\xA9\xA9\xE2\x82\xAC."), expected) << "a stray byte stands alone";
    EXPECT_TRUE(platform::utf8_characters("").empty());
}

TEST(Cp437, DosUpperCaseChangesAsciiLettersOnly) {
    // DOS itself leaves the accented letters as they are.
    EXPECT_EQ(platform::dos_upper("ligne0.img \x82z"), "LIGNE0.IMG \x82Z");
    // Both bytes of é lie above the ASCII range, so the same function can be used on UTF-8 without
    // damaging a character.
    EXPECT_EQ(platform::dos_upper("cl\xC3\xA9"), "CL\xC3\xA9");
    EXPECT_EQ(platform::dos_upper('c'), 'C');
    // Where char is signed this value is negative, and it must still come back unchanged.
    EXPECT_EQ(platform::dos_upper('\x82'), '\x82');
}

TEST(Cp437, DosNamesCompareInDosUpperCase) {
    struct Case {
        std::string_view a, b;
        bool same;
    };
    // '[' and '{' are 0x20 apart, just like 'A' and 'a'. A comparison that merely ignored that bit
    // would take the last pair for the same name.
    const Case cases[] = {
        {"ligne5.img", "LIGNE5.IMG", true},
        {"Tmp", "TMP", true},
        {"TMP", "TMP1", false},
        {"", "", true},
        // Only ASCII letters fold: é and É are two DOS names.
        {"cl\xC3\xA9", "CL\xC3\x89", false},
        {"cl\xC3\xA9", "CL\xC3\xA9", true},
        {"a[", "A{", false},  // '{' is not the lower case of '['
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(platform::same_dos_name(c.a, c.b), c.same);
    }
}

}  // namespace
