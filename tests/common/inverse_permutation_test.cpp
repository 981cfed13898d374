/*
 * Checks that check_inverse_permutation() accepts permutations of 0 to 767 and, for anything else,
 * throws a DosError that names the entry at fault. The bad tables are the identity with one entry
 * overwritten, so it is known beforehand which entry must be named.
 */
#include <gtest/gtest.h>

#include "common/key_file.h"
#include "platform/core/dos_error.h"

namespace {

common::KeyTable identity() {
    common::KeyTable table{};
    for (int n = 0; n < static_cast<int>(common::picture::k_line_count); ++n) {
        table[n] = static_cast<std::int16_t>(n);
    }
    return table;
}

TEST(InversePermutation, APermutationPasses) {
    common::KeyTable reversed{};
    for (int n = 0; n < static_cast<int>(common::picture::k_line_count); ++n) {
        reversed[n] = static_cast<std::int16_t>(767 - n);
    }
    // The reversed table shows that order does not matter, only that each value stands once.
    EXPECT_NO_THROW(common::check_inverse_permutation(identity(), "K.KEY"));
    EXPECT_NO_THROW(common::check_inverse_permutation(reversed, "K.KEY"));
}

TEST(InversePermutation, TheFirstBadEntryIsNamed) {
    struct Case {
        std::string_view name;
        int entry;
        int value;
        std::string_view detail;
    };
    const Case cases[] = {
        {"value past the last line", 4, 768, "K.KEY: its inverse permutation is no permutation of 0 to 767: entry 4 (768) "
                                             "is outside 0 to 767"},
        {"negative value", 0, -1, "entry 0 (-1) is outside 0 to 767"},
        {"repeated value", 700, 3, "entry 700 (3) repeats entry 3"},
        {"repeat of a later value", 2, 9, "entry 9 (9) repeats entry 2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        common::KeyTable inverse = identity();
        // The other entries still hold their own index. Writing 3 to entry 700 therefore clashes
        // with entry 3, while writing 9 to entry 2 makes entry 9, the later of the two, the one
        // reported.
        inverse[test.entry] = static_cast<std::int16_t>(test.value);
        try {
            common::check_inverse_permutation(inverse, "K.KEY");
            ADD_FAILURE() << "accepted";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), "Illegal function call");
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
}

}  // namespace
