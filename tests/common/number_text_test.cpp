/*
 * Checks that an int becomes text with a blank or a minus sign in front, its digits, and one blank
 * behind.
 */
#include "common/number_text.h"

#include <climits>
#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(NumberText, SignDigitsAndOneTrailingBlank) {
    struct Case {
        int value;
        std::string_view expected;
    };
    // INT_MIN cannot be negated within an int: its magnitude is one above INT_MAX.
    const Case cases[] = {
        {0, " 0 "},
        {42, " 42 "},
        {767, " 767 "},
        {-5, "-5 "},
        {-32768, "-32768 "},
        {INT_MIN, "-2147483648 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(common::number_text(c.value), c.expected);
    }
}

}  // namespace
