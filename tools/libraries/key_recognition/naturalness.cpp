/*
 * Scores a key by comparing each line it would restore with the same plane one row down. The key's
 * tables turn a restored position into a received line and a direction, and the lines are then
 * read in place. The full measure passes each pair to the difference routine chosen for the
 * processor, while the cheaper one compares the lines' profiles. Both divide by what they counted,
 * so their figures are mean levels per byte however many pairs were left out.
 */
#include "tools/libraries/key_recognition/naturalness.h"

#include <cstdint>

#include "tools/libraries/key_recognition/offset_difference.h"

namespace tools::key_recognition {

namespace picture = common::picture;

namespace {

// Whether two flat lines count as a pair.
enum class FlatPairs { count, leave_out };

ShiftedFigure figure_of(const ReceivedLines& lines, const common::ShuffleKey& key, int rows_late,
                        std::size_t pair_step, FlatPairs flat_pairs) {
    const LeastOffsetDifference least_difference = least_offset_difference();
    std::uint64_t total = 0;
    std::size_t counted = 0;
    constexpr std::size_t pair_count = picture::k_line_count - picture::k_pixel_bytes;
    // Sent line n was received as line n - 3 x rows_late.
    const auto received_as = [rows_late](std::size_t sent) {
        return static_cast<long>(sent) - static_cast<long>(picture::k_pixel_bytes) * rows_late;
    };
    constexpr auto line_count = static_cast<long>(picture::k_line_count);
    // Ending three lines early keeps `below` inside the tables: of 768 lines, the last pair is 764
    // and 767. A pair_step of 0 would never end the loop.
    for (std::size_t restored = 0; restored < pair_count; restored += pair_step) {
        const std::size_t below = restored + picture::k_pixel_bytes;
        const long upper_received = received_as(key.destination[restored]);
        const long lower_received = received_as(key.destination[below]);
        if (upper_received < 0 || upper_received >= line_count || lower_received < 0 ||
            lower_received >= line_count) {
            continue;
        }
        const auto upper_line = static_cast<std::size_t>(upper_received);
        const auto lower_line = static_cast<std::size_t>(lower_received);
        // A flat line beside one that is not tells nothing of the key: an
        // empty canvas row is unlike every picture row, whatever the key.
        if (lines.is_flat(upper_line) != lines.is_flat(lower_line) ||
            (flat_pairs == FlatPairs::leave_out && lines.is_flat(upper_line))) {
            continue;
        }
        const std::uint8_t* upper = lines.line(upper_line, key.reversed[restored]).data();
        const std::uint8_t* lower = lines.line(lower_line, key.reversed[below]).data();
        total += least_difference(upper, lower);
        ++counted;
    }
    if (counted == 0) {
        // Nothing was compared. As 0 is also the lowest figure a real comparison can give, only
        // `pairs` tells the two apart.
        return {};
    }
    return {static_cast<double>(total) / static_cast<double>(counted * k_compared_bytes), counted};
}

}  // namespace

double neighbour_difference(const ReceivedLines& lines, const common::ShuffleKey& key) {
    return figure_of(lines, key, 0, 1, FlatPairs::count).figure;
}

ShiftedFigure neighbour_difference(const ReceivedLines& lines, const common::ShuffleKey& key, int rows_late,
                                   std::size_t pair_step) {
    return figure_of(lines, key, rows_late, pair_step, FlatPairs::leave_out);
}

double profile_difference(const ReceivedLines& lines, const common::ShuffleKey& key) {
    std::uint32_t total = 0;
    std::size_t counted = 0;
    constexpr std::size_t pair_count = picture::k_line_count - picture::k_pixel_bytes;
    for (std::size_t restored = 0; restored < pair_count; ++restored) {
        const std::size_t below = restored + picture::k_pixel_bytes;
        const std::size_t upper_line = key.destination[restored];
        const std::size_t lower_line = key.destination[below];
        if (lines.is_flat(upper_line) != lines.is_flat(lower_line)) {
            continue;
        }
        static_assert(k_profile_bytes == 16);
        // A pair adds at most 16 x 255 = 4,080, so 765 pairs reach about 3.1 million, well within
        // 32 bits.
        total += sum_of_differences_16(lines.profile(upper_line, key.reversed[restored]),
                                       lines.profile(lower_line, key.reversed[below]));
        ++counted;
    }
    if (counted == 0) {
        return 0.0;
    }
    return static_cast<double>(total) / static_cast<double>(counted * k_profile_bytes);
}

}  // namespace tools::key_recognition
