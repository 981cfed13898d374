/*
 * Checks the line file names in both directions: telling from a name whether it is a line file,
 * and building the name for a stem and line index. The two sides share one rule, a stem of LIGNE
 * or KIGNE, a plain decimal index from 0 to 767 and the extension .IMG. The last test looks at the
 * single text that holds all the names, where order and zero bytes matter as well as spelling.
 */
#include "picmend/line_file_names.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Letter case does not matter, but the number must be written as the program writes it:
// LIGNE007.IMG is refused for its leading zeros although 7 is in range, and 768 is one past the
// last line.
TEST(LineFileNames, RecogniseOnlyTheRestorersOwnFiles) {
    struct Case {
        std::string_view name;
        bool line_file;
        bool img;
    };
    const Case cases[] = {
        {"LIGNE0.IMG", true, true},     {"LIGNE767.IMG", true, true},  {"kigne517.img", true, true},
        {"Ligne42.Img", true, true},    {"LIGNE007.IMG", false, true}, {"LIGNE768.IMG", false, true},
        {"LIGNE.IMG", false, true},     {"LIGNE-1.IMG", false, true},  {"LIGNE1.IMG.IMG", false, true},
        {"PHOTO.IMG", false, true},     {"LIGNE5.TXT", false, false},  {"NOTES", false, false},
        {"LIGNE1000.IMG", false, true}, {"MIGNE5.IMG", false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(picmend::is_line_file_name(test.name), test.line_file);
        // The extension is judged apart from the rest of the name, so PHOTO.IMG passes here while
        // failing as a line file.
        EXPECT_EQ(picmend::has_img_extension(test.name), test.img);
    }
}

}  // namespace

TEST(LineFileNames, NamesEachLineFileAsItIsOpenedAndRenamed) {
    const picmend::LineFileNames names;
    struct Case {
        picmend::LineFileStem stem;
        int line_index;
        std::string_view expected;
    };
    // The edges of the decimal widths, where the digits carry.
    const Case cases[] = {
        {picmend::LineFileStem::line, 0, "LIGNE0.IMG"},     {picmend::LineFileStem::moved, 0, "KIGNE0.IMG"},
        {picmend::LineFileStem::line, 9, "LIGNE9.IMG"},     {picmend::LineFileStem::moved, 10, "KIGNE10.IMG"},
        {picmend::LineFileStem::line, 99, "LIGNE99.IMG"},   {picmend::LineFileStem::line, 100, "LIGNE100.IMG"},
        {picmend::LineFileStem::line, 105, "LIGNE105.IMG"}, {picmend::LineFileStem::moved, 109, "KIGNE109.IMG"},
        {picmend::LineFileStem::line, 190, "LIGNE190.IMG"}, {picmend::LineFileStem::moved, 700, "KIGNE700.IMG"},
        {picmend::LineFileStem::moved, 517, "KIGNE517.IMG"}, {picmend::LineFileStem::line, 767, "LIGNE767.IMG"},
        {picmend::LineFileStem::moved, 767, "KIGNE767.IMG"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.expected);
        EXPECT_EQ(names.name(test.stem, test.line_index), test.expected);
    }
}

TEST(LineFileNames, LaysOutEveryNameOnceEachFollowedByAZeroByte) {
    const picmend::LineFileNames names;
    using namespace std::string_view_literals;
    const std::string& text = names.text();
    // The sv suffix keeps the embedded zero bytes; a plain C string would end after the first name
    // and test far less.
    EXPECT_TRUE(text.starts_with("LIGNE0.IMG\0KIGNE0.IMG\0LIGNE1.IMG\0"sv));
    EXPECT_TRUE(text.ends_with("LIGNE767.IMG\0KIGNE767.IMG\0"sv));
    // 10 names of one digit, 90 of two and 668 of three, each stem, each
    // with "LIGNE", ".IMG" and its zero byte.
    EXPECT_EQ(text.size(), 2 * (10 * 11 + 90 * 12 + 668 * 13));
    for (int line = 0; line < 768; ++line) {
        SCOPED_TRACE(line);
        const std::string_view name = names.name(picmend::LineFileStem::line, line);
        ASSERT_EQ(name, "LIGNE" + std::to_string(line) + ".IMG");
        // A string_view does not promise a terminator. The zero byte right behind the name is what
        // allows data() to be used as a C string without a copy.
        ASSERT_EQ(name.data()[name.size()], '\0');
    }
}
