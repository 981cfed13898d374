#include "tools/picshuffle/restore.h"

#include <gtest/gtest.h>

#include "tests/support/tools_fixtures.h"
#include "tests/support/line_moves.h"

namespace {

using tools_fixtures::line_offset;

const tools_fixtures::KeyedTransform restored = tools_fixtures::through_key(tools::restore_picture);

// The restorer's mapping, worked out by hand for each case: restored line
// inv[j] is shuffled line j, reversed when flag[inv[j]] = 1. Each case names
// where bytes of the shuffled input must land (output offset, input offset);
// every line the case does not move stays where it was.
TEST(RestorePicture, PutsEveryLineWhereTheInverseSendsIt) {
    const tools_fixtures::LineMoveCase cases[] = {
        {"identity key: the input unchanged", {}, {}, {}},
        {"flags other than 1 reverse nothing", {}, {{5, 2}, {6, -1}, {7, 0}}, {}},
        // inv[0] = 767: plane 0 of the first row goes to plane 2 of the last
        // (offset 18 + 960 * 255 + 2 = 244,820) as it was, flag[767] being 0;
        // inv[767] = 0 and flag[0] = 1: line 767 comes to line 0 reversed.
        {"first line to the last place, the last one back reversed",
         {{0, 767}},
         {{0, 1}},
         {{244'820, 18}, {244'820 + 3 * 319, 18 + 3 * 319}, {18, 244'820 + 3 * 319}, {18 + 3, 244'820 + 3 * 318},
          {18 + 3 * 319, 244'820}}},
        // inv[5] = 9 and inv[9] = 5 with flag[9] = 1: the flag at the new
        // index decides, so the line from 5 lands at 9 reversed and the line
        // from 9 lands at 5 as it was.
        {"the flag at the new index decides",
         {{5, 9}},
         {{9, 1}},
         {{line_offset(9, 0), line_offset(5, 319)}, {line_offset(9, 319), line_offset(5, 0)},
          {line_offset(5, 0), line_offset(9, 0)}, {line_offset(5, 319), line_offset(9, 319)}}},
        // inv[1] = 3, inv[3] = 1, flag[1] = 1: plane 1 of row 0 (offset 19)
        // becomes plane 0 of row 1 (offset 978), plane 0 of row 1 comes back
        // to plane 1 of row 0 reversed.
        {"lines cross planes and rows",
         {{1, 3}},
         {{1, 1}},
         {{978, 19}, {978 + 3 * 7, 19 + 3 * 7}, {19, 978 + 3 * 319}, {19 + 3 * 319, 978}}},
    };
    tools_fixtures::expect_line_moves(cases, restored);
}

// All flags 1 with the identity mirrors the picture left to right: pixel x
// of every row becomes pixel 319 - x, its three bytes in their order.
TEST(RestorePicture, AllFlagsSetMirrorsThePictureLeftToRight) {
    tools_fixtures::expect_mirrored_left_to_right(restored);
}

}  // namespace
