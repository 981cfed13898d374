/*
 * Feeds texts to item_number_value() and compares the 16-bit result, or its absence, with tables
 * of expected values. check() is the common path: a Case without a number expects an overflow, and
 * text that is no number expects 0, not a failure. The last test compares two ways of writing the
 * same number instead, so that a short cut for plain numbers cannot drift from the general rules.
 */
#include "common/item_number.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::optional<int> k_overflow = std::nullopt;

struct Case {
    std::string text;
    std::optional<int> expected;  // nothing: "Overflow"
};

void check(const Case& c) {
    // Some texts are a million characters long, so the trace shows only the first 60.
    // PrintToString() also makes tabs and zero bytes visible.
    SCOPED_TRACE(testing::PrintToString(c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text));
    const auto value = common::item_number_value(c.text);
    if (c.expected) {
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, *c.expected);
    } else {
        EXPECT_FALSE(value.has_value()) << "value " << *value;
    }
}

TEST(ItemNumber, DecimalNumbersRoundHalfToEven) {
    // The range is checked after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768
    // and overflows, and -32768.5 goes to the even -32768 and still fits.
    const Case cases[] = {
        {"5", 5},
        {"+5", 5},
        {"-5", -5},
        {"-32768", -32768},
        {"32767", 32767},
        {"32768", k_overflow},
        {"-32769", k_overflow},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"0.5", 0},
        {"-0.5", 0},
        {"1.5", 2},
        {".5", 0},
        {".51", 1},
        {"5.", 5},
        {"2.4999", 2},
        {"2.5000000001", 3},
        {"32767.4", 32767},
        {"32767.5", k_overflow},
        {"-32768.5", -32768},
        {"-32768.6", k_overflow},
        {"99999", k_overflow},
        {"100000", k_overflow},
        {"0000000012", 12},
        {"12.000000", 12},
        // Exact on the digits: a binary float would take these for a half.
        {"32767.49999999999999999999999", 32767},
        {"0.50000000000000000000000001", 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST(ItemNumber, ExponentsWithEOrD) {
    // An exponent without digits counts as 0, so "1E+" is 1, and a second E ends the number.
    // Rounding comes after the exponent is applied: "35E-1" is 3.5 and gives 4.
    const Case cases[] = {
        {"1E2", 100},   {"1e2", 100},   {"1D2", 100},  {"1d+2", 100}, {"1.23e2", 123},
        {"15e-1", 2},   {"25E-1", 2},   {"35E-1", 4},  {"1e5", k_overflow},
        {"3.2767E4", 32767}, {"-3.2768E4", -32768}, {"1e-400", 0}, {"0e999999", 0},
        {"1E", 1},      {"1E+", 1},     {"1e2e3", 100}, {"E5", 0},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST(ItemNumber, HexAndOctalTakeTheirUnsignedValue) {
    // &H8000 is 32768 and overflows; it does not wrap to -32768. A bare & means octal, so "&18"
    // stops at the 8 and gives 1. A sign before & is not part of such a number, which leaves 0.
    const Case cases[] = {
        {"&H10", 16},          {"&h1f", 31},  {"&HfF", 255},          {"&H7FFF", 32767},
        {"&H8000", k_overflow}, {"&HFFFF", k_overflow}, {"&H00000000000010", 16},
        {"&O17", 15},          {"&o17", 15},  {"&17", 15},            {"&77777", 32767},
        {"&100000", k_overflow}, {"&18", 1},  {"&H", 0},              {"&Hxyz", 0},
        {"&", 0},              {"&9", 0},     {"-&H10", 0},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST(ItemNumber, EndsAtTheFirstCharacterThatDoesNotFit) {
    const Case cases[] = {
        {"abc", 0}, {"", 0},     {"+", 0},    {"-", 0},     {".", 0},
        {"12abc", 12}, {"1.2.3", 1}, {"7-3", 7}, {"1+1", 1}, {"\"5\"", 0},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST(ItemNumber, TabsLineFeedsAndZeroBytesAreIgnoredAroundItsCharacters) {
    // Carriage returns are skipped too, as "1\r2" shows. The string with the zero byte needs its
    // length given, or it would end at that byte, and its literal is split because "\02" would be
    // read as one octal escape.
    const Case cases[] = {
        {"\t5", 5},         {"\n5", 5},           {"\t\n\t-5", -5},      {"1\t2", 12},
        {"1\n2", 12},       {"-\t5", -5},         {std::string("1\0" "2", 3), 12},
        {"1\r2", 12},       {"2\t.\t5", 2},       {"1E\t2", 100},        {"&\tH\t1\n0", 16},
        {"1\tx2", 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

TEST(ItemNumber, HugeTextsNeitherOverflowNorMisround) {
    const std::string zeros(1'000'000, '0');
    const std::string nines(1'000'000, '9');
    // A digit a million places on can still decide: "2.5" and zeros is an exact half and gives 2,
    // but a final 1 makes it 3. Exponents may themselves be too long for any integer type, and a
    // zero mantissa stays 0 whatever they are.
    const Case cases[] = {
        {"1" + zeros, k_overflow},
        {"-1" + zeros, k_overflow},
        {zeros + "5", 5},
        {"0." + zeros + "1", 0},
        {"." + nines, 1},
        {"2.5" + zeros, 2},
        {"2.5" + zeros + "1", 3},
        {"1e-" + nines, 0},
        {"1e" + nines, k_overflow},
        {"0e" + nines, 0},
        {"1e" + zeros + "2", 100},
        {"1" + zeros + "e-1000000", 1},
        {"&H" + zeros + "10", 16},
        {"&H" + std::string(1'000'000, 'F'), k_overflow},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A key file's numbers (a minus and up to five digits) are read straight
// away: every such text, near the ends of the range too, has the value the
// full walk gives it (here through a leading blank, which only the walk
// takes).
TEST(ItemNumber, PlainNumbersHaveTheValueOfTheFullWalk) {
    std::vector<std::string> texts = {"0", "-0", "7", "007", "00000", "767", "-1", "32767", "-32768", "32768",
                                      "-32769", "99999", "-99999", "12345", "-"};
    for (int value = -800; value <= 800; ++value) {
        texts.push_back(std::to_string(value));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(common::item_number_value(text), common::item_number_value(" " + text));
    }
    // The comparison above would also hold if both ways made the same mistake, so a few values are
    // fixed here.
    EXPECT_EQ(common::item_number_value("32767"), std::optional<std::int16_t>(32767));
    EXPECT_EQ(common::item_number_value("-32768"), std::optional<std::int16_t>(-32768));
    EXPECT_EQ(common::item_number_value("32768"), std::nullopt);
    EXPECT_EQ(common::item_number_value("-00767"), std::optional<std::int16_t>(-767));
}

}  // namespace
