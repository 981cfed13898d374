#include "picmend/line_file_names.h"

#include <gtest/gtest.h>

namespace {

TEST(LineFileNames, AreDecimalWithoutBlankOrLeadingZeros) {
    EXPECT_EQ(picmend::line_file_name(0), "LIGNE0.IMG");
    EXPECT_EQ(picmend::line_file_name(767), "LIGNE767.IMG");
    EXPECT_EQ(picmend::moved_line_file_name(517), "KIGNE517.IMG");
    // A zero inside the number or at its end is written; a leading one never.
    EXPECT_EQ(picmend::line_file_name(105), "LIGNE105.IMG");
    EXPECT_EQ(picmend::line_file_name(10), "LIGNE10.IMG");
    EXPECT_EQ(picmend::moved_line_file_name(700), "KIGNE700.IMG");
    EXPECT_EQ(picmend::moved_line_file_name(9), "KIGNE9.IMG");
    EXPECT_EQ(picmend::line_file_name(1000), "LIGNE1000.IMG");
    EXPECT_EQ(picmend::line_file_name(-1), "LIGNE-1.IMG");
}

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
        EXPECT_EQ(picmend::has_img_extension(test.name), test.img);
    }
}

}  // namespace
