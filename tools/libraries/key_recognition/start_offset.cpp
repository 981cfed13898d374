#include "tools/libraries/key_recognition/start_offset.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "common/picture_layout.h"
#include "tools/libraries/key_recognition/naturalness.h"

namespace tools::key_recognition {

namespace {

namespace picture = common::picture;

// A quarter of the pairs: the right offset's figure stands several times
// below a wrong one's, far beyond what the choice of pairs moves it.
constexpr std::size_t k_pair_step = 4;
// An offset is taken when its figure is at most this share of the others'.
constexpr double k_natural_share = 0.6;
// Fewer pairs of lines that are not flat than this (of the 191 looked at)
// tell nothing.
constexpr std::size_t k_least_pairs = 32;

}  // namespace

std::vector<std::uint8_t> with_start_undone(std::span<const std::uint8_t> received, int rows_late) {
    if (received.size() != picture::k_file_bytes) {
        throw std::invalid_argument("with_start_undone: a picture holds 245,778 bytes");
    }
    std::vector<std::uint8_t> undone(picture::k_file_bytes, 0);
    std::copy_n(received.begin(), picture::k_header_bytes, undone.begin());
    for (long row = 0; row < static_cast<long>(picture::k_height); ++row) {
        const long from = row - rows_late;
        if (from < 0 || from >= static_cast<long>(picture::k_height)) {
            continue;
        }
        std::copy_n(received.begin() + static_cast<std::ptrdiff_t>(picture::k_header_bytes + from * picture::k_row_bytes),
                    picture::k_row_bytes,
                    undone.begin() + static_cast<std::ptrdiff_t>(picture::k_header_bytes + row * picture::k_row_bytes));
    }
    return undone;
}

int find_start_offset(const ReceivedLines& lines, const common::ShuffleKey& key) {
    // The figure of an offset, or none when too few pairs tell it.
    constexpr double k_none = 1e300;
    const auto figure = [&](int rows_late) {
        const ShiftedFigure shifted = neighbour_difference(lines, key, rows_late, k_pair_step);
        return shifted.pairs >= k_least_pairs ? shifted.figure : k_none;
    };
    const double on_time = figure(0);
    if (on_time == k_none || on_time <= k_natural_share * std::min(figure(1), figure(-1))) {
        return 0;
    }
    int best = 0;
    double best_figure = on_time;
    for (int rows_late = -k_largest_start_offset; rows_late <= k_largest_start_offset; ++rows_late) {
        if (rows_late == 0) {
            continue;
        }
        const double here = figure(rows_late);
        if (here < best_figure) {
            best = rows_late;
            best_figure = here;
        }
    }
    return best_figure <= k_natural_share * on_time ? best : 0;
}

std::string describe_start(int rows_late) {
    if (rows_late == 0) {
        return {};
    }
    const int rows = std::abs(rows_late);
    return "started " + std::to_string(rows) + (rows == 1 ? " row " : " rows ") + (rows_late > 0 ? "late" : "early");
}

}  // namespace tools::key_recognition
