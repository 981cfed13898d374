#include "tools/picshuffle/shuffle.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "tests/tools/fixtures.h"

namespace {

using tools_fixtures::byte_at;
using tools_fixtures::identity_table;
using tools_fixtures::key_contents;
using tools_fixtures::line_offset;

std::string shuffled(const std::string& input, const common::KeyFileContents& contents) {
    const auto key = tools::shuffle_key_from(contents, "K.KEY");
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    const auto output = tools::shuffle_picture(std::span(data, input.size()), key);
    return std::string(output.begin(), output.end());
}

// Each case names an inverse table and flags and the places where bytes of
// the input must land (output offset, input offset), worked out by hand from
// the layout; every byte not named must stay where it was.
TEST(ShufflePicture, PutsEachLineWhereThePermutationSendsIt) {
    struct Move {
        std::size_t output_offset;
        std::size_t input_offset;
    };
    struct Case {
        std::string_view name;
        std::vector<std::pair<int, int>> inverse_swaps;  // pairs of entries swapped in the identity
        std::vector<std::pair<int, int>> flags;          // (line, flag); the rest 0
        std::vector<Move> moves;
    };
    const Case cases[] = {
        {"identity key: the input unchanged", {}, {}, {}},
        {"flags other than 1 reverse nothing", {}, {{5, 2}, {6, -1}, {7, 0}}, {}},
        // perm[0] = 767, flag[0] = 1: line 767 (plane 2 of row 255, offset
        // 18 + 960 * 255 + 2 = 244,820) is line 0 (offset 18) reversed; line 0
        // is line 767 as it was, since flag[767] = 0.
        {"first line to the last place, reversed",
         {{0, 767}},
         {{0, 1}},
         {{244'820, 18 + 3 * 319}, {244'820 + 3, 18 + 3 * 318}, {244'820 + 3 * 319, 18},
          {18, 244'820}, {18 + 3 * 100, 244'820 + 3 * 100}, {18 + 3 * 319, 244'820 + 3 * 319}}},
        // perm[1] = 3 and perm[3] = 1, flag[3] = 1: plane 1 of row 0 becomes
        // plane 0 of row 1 (offset 978) unreversed, plane 0 of row 1 becomes
        // plane 1 of row 0 (offset 19) reversed.
        {"lines cross planes and rows",
         {{1, 3}},
         {{3, 1}},
         {{978, 19}, {978 + 3 * 7, 19 + 3 * 7}, {19, 978 + 3 * 319}, {19 + 3 * 319, 978}}},
        // The flag that counts is the plain line's: flag[9] = 1 reverses the
        // line that goes from 9 to 5; flag[5] plays no part for it.
        {"the flag of the plain line decides",
         {{5, 9}},
         {{9, 1}},
         {{line_offset(5, 0), line_offset(9, 319)}, {line_offset(5, 319), line_offset(9, 0)},
          {line_offset(9, 0), line_offset(5, 0)}, {line_offset(9, 319), line_offset(5, 319)}}},
    };
    const std::string input = tools_fixtures::patterned_picture();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto inverse = identity_table();
        for (const auto& [first, second] : test.inverse_swaps) {
            std::swap(inverse[static_cast<std::size_t>(first)], inverse[static_cast<std::size_t>(second)]);
        }
        auto flags = tools_fixtures::filled_table(0);
        for (const auto& [line, flag] : test.flags) {
            flags[static_cast<std::size_t>(line)] = flag;
        }
        const std::string output = shuffled(input, key_contents(flags, inverse));
        ASSERT_EQ(output.size(), tools_fixtures::k_picture_bytes);
        for (const Move& move : test.moves) {
            EXPECT_EQ(byte_at(output, move.output_offset), byte_at(input, move.input_offset))
                << "output offset " << move.output_offset;
        }
        // Bytes of lines the case does not move stay where they were.
        for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
            if (inverse[n] == static_cast<int>(n) && flags[n] != 1) {
                for (std::size_t x = 0; x < 320; ++x) {
                    ASSERT_EQ(byte_at(output, line_offset(n, x)), byte_at(input, line_offset(n, x)))
                        << "line " << n << " byte " << x;
                }
            }
        }
        EXPECT_EQ(output.substr(0, 18), input.substr(0, 18));
    }
}

// All flags 1 with the identity reverses every line: pixel x of every row
// becomes pixel 319 - x, its three bytes in their order.
TEST(ShufflePicture, AllFlagsSetMirrorsThePictureLeftToRight) {
    const std::string input = tools_fixtures::patterned_picture();
    const std::string output = shuffled(input, key_contents(tools_fixtures::filled_table(1), identity_table()));
    for (std::size_t row : {0u, 1u, 128u, 255u}) {
        for (std::size_t x : {0u, 1u, 160u, 319u}) {
            for (std::size_t plane = 0; plane < 3; ++plane) {
                EXPECT_EQ(byte_at(output, 18 + 960 * row + 3 * x + plane),
                          byte_at(input, 18 + 960 * row + 3 * (319 - x) + plane));
            }
        }
    }
}


// The key keeps the inverse table: the shuffle is its inverse,
// destination[inv[v]] = v.
TEST(ShuffleKey, DerivesThePermutationFromTheInverse) {
    auto inverse = identity_table();
    // A rotation by one: inv[v] = v + 1, so line v + 1 goes to place v.
    for (std::size_t v = 0; v < tools_fixtures::k_lines; ++v) {
        inverse[v] = static_cast<int>((v + 1) % tools_fixtures::k_lines);
    }
    const auto key = tools::shuffle_key_from(key_contents(tools_fixtures::filled_table(0), inverse), "K.KEY");
    EXPECT_EQ(key.destination[1], 0);
    EXPECT_EQ(key.destination[0], 767);
    EXPECT_EQ(key.destination[500], 499);
}

}  // namespace
