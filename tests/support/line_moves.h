#pragma once
// Checks that the shuffle and the restore, each a function from a picture
// and a key to a picture, move the bytes the way a hand-worked case says.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tools_fixtures.h"

namespace tools_fixtures {

// A picture and a key's tables in, a picture out.
using KeyedTransform = std::function<std::string(const std::string&, const common::KeyFileContents&)>;

// The transform that `move` (common::shuffle_picture or tools::restore_picture)
// makes with the key the shuffler derives from a key's tables.
inline KeyedTransform through_key(std::vector<std::uint8_t> (*move)(std::span<const std::uint8_t>,
                                                                    const common::ShuffleKey&)) {
    return [move](const std::string& input, const common::KeyFileContents& contents) {
        const auto key = common::shuffle_key_from(contents, "K.KEY");
        const auto output = move(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), key);
        return std::string(output.begin(), output.end());
    };
}

struct ByteMove {
    std::size_t output_offset;
    std::size_t input_offset;
};

// An inverse table and flags, and the places where bytes of the input must
// land; every line the case does not move stays where it was.
struct LineMoveCase {
    std::string_view name;
    std::vector<std::pair<int, int>> inverse_swaps;  // pairs of entries swapped in the identity
    std::vector<std::pair<int, int>> flags;          // (line, flag); the rest 0
    std::vector<ByteMove> moves;
};

inline void expect_line_moves(std::span<const LineMoveCase> cases, const KeyedTransform& transform) {
    const std::string input = patterned_picture();
    for (const LineMoveCase& test : cases) {
        SCOPED_TRACE(test.name);
        auto inverse = identity_table();
        for (const auto& [first, second] : test.inverse_swaps) {
            std::swap(inverse[static_cast<std::size_t>(first)], inverse[static_cast<std::size_t>(second)]);
        }
        auto flags = filled_table(0);
        for (const auto& [line, flag] : test.flags) {
            flags[static_cast<std::size_t>(line)] = flag;
        }
        const std::string output = transform(input, key_contents(flags, inverse));
        ASSERT_EQ(output.size(), k_picture_bytes);
        for (const ByteMove& move : test.moves) {
            EXPECT_EQ(byte_at(output, move.output_offset), byte_at(input, move.input_offset))
                << "output offset " << move.output_offset;
        }
        for (std::size_t n = 0; n < k_lines; ++n) {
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
inline void expect_mirrored_left_to_right(const KeyedTransform& transform) {
    const std::string input = patterned_picture();
    const std::string output = transform(input, key_contents(filled_table(1), identity_table()));
    for (std::size_t row : {0u, 1u, 128u, 255u}) {
        for (std::size_t x : {0u, 1u, 160u, 319u}) {
            for (std::size_t plane = 0; plane < 3; ++plane) {
                EXPECT_EQ(byte_at(output, 18 + 960 * row + 3 * x + plane),
                          byte_at(input, 18 + 960 * row + 3 * (319 - x) + plane));
            }
        }
    }
}

}  // namespace tools_fixtures
