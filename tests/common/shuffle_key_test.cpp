#include "common/shuffle_key.h"

#include <gtest/gtest.h>

#include "tests/support/tools_fixtures.h"
#include "tests/support/line_moves.h"

namespace {

using tools_fixtures::identity_table;
using tools_fixtures::key_contents;
using tools_fixtures::line_offset;

const tools_fixtures::KeyedTransform shuffled = tools_fixtures::through_key(common::shuffle_picture);

// Each case names an inverse table and flags and the places where bytes of
// the input must land (output offset, input offset), worked out by hand from
// the layout; every byte not named must stay where it was.
TEST(ShufflePicture, PutsEachLineWhereThePermutationSendsIt) {
    const tools_fixtures::LineMoveCase cases[] = {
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
    tools_fixtures::expect_line_moves(cases, shuffled);
}

// All flags 1 with the identity reverses every line: pixel x of every row
// becomes pixel 319 - x, its three bytes in their order.
TEST(ShufflePicture, AllFlagsSetMirrorsThePictureLeftToRight) {
    tools_fixtures::expect_mirrored_left_to_right(shuffled);
}

// The key keeps the inverse table: the shuffle is its inverse,
// destination[inv[v]] = v.
TEST(ShuffleKey, DerivesThePermutationFromTheInverse) {
    auto inverse = identity_table();
    // A rotation by one: inv[v] = v + 1, so line v + 1 goes to place v.
    for (std::size_t v = 0; v < tools_fixtures::k_lines; ++v) {
        inverse[v] = static_cast<int>((v + 1) % tools_fixtures::k_lines);
    }
    const auto key = common::shuffle_key_from(key_contents(tools_fixtures::filled_table(0), inverse), "K.KEY");
    EXPECT_EQ(key.destination[1], 0);
    EXPECT_EQ(key.destination[0], 767);
    EXPECT_EQ(key.destination[500], 499);
}

}  // namespace
