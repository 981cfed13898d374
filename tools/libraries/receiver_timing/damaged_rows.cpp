#include "tools/libraries/receiver_timing/damaged_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/picture_layout.h"
#include "platform/core/vector_clones.h"

namespace tools::receiver_timing {

namespace {

namespace picture = common::picture;

constexpr std::size_t k_block = 32;
constexpr std::size_t k_blocks = picture::k_line_bytes / k_block;
// How far beyond the spread of the rows' figures a damaged row lies, in
// robust standard deviations.
constexpr double k_spreads = 8;
// The least figure, in levels a pixel, that counts.
constexpr double k_least_excess = 12;
// The fewest rows in a run that make damage: a row's three lines can all
// fall where a picture is rough in one plane alone (a picture whose blue
// is noise has a row of three such lines in every 27), three rows in a row
// hardly ever.
constexpr std::size_t k_shortest_run = 3;
// The most rows that do not stand out inside one run.
constexpr std::size_t k_bridged_gap = 2;

double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

PLATFORM_VECTOR_CLONES
DamagedRows find_damaged_rows(std::span<const std::uint8_t> restored, const common::ShuffleKey& key,
                              std::size_t rows_known_lost) {
    if (restored.size() != picture::k_file_bytes) {
        throw std::invalid_argument("find_damaged_rows: a picture holds 245,778 bytes");
    }
    constexpr std::size_t lines = picture::k_line_count;
    constexpr std::size_t W = picture::k_line_bytes;
    constexpr std::size_t step = picture::k_pixel_bytes;
    // The restored lines, each as its W bytes in a row.
    std::vector<std::int16_t> value(lines * W);
    for (std::size_t n = 0; n < lines; ++n) {
        const std::uint8_t* pixels = &restored[picture::line_byte_offset(n, 0)];
        for (std::size_t x = 0; x < W; ++x) {
            value[n * W + x] = pixels[x * step];
        }
    }
    // What each restored line holds beyond the mean of its neighbours: the
    // detail of the picture there, or what ruined it. Held doubled, so that
    // it is a whole number and its sums below exact.
    std::vector<std::int16_t> residual(lines * W);
    for (std::size_t line = 0; line < lines; ++line) {
        const bool above = line >= step;
        const bool below = line + step < lines;
        const std::int16_t* own = &value[line * W];
        const std::int16_t* up = &value[(above ? line - step : line + step) * W];
        const std::int16_t* down = &value[(below ? line + step : line - step) * W];
        std::int16_t* out = &residual[line * W];
        for (std::size_t x = 0; x < W; ++x) {
            out[x] = static_cast<std::int16_t>(2 * own[x] - up[x] - down[x]);
        }
    }
    // Restored line n came from received line destination[n], of stored
    // row destination[n] / 3; a mirrored line holds the sent row's block b
    // in its block 9 - b.
    std::array<std::size_t, picture::k_height> seen{};
    std::array<std::array<std::size_t, 3>, picture::k_height> lines_of_row{};
    for (std::size_t n = 0; n < picture::k_line_count; ++n) {
        const std::size_t row = key.destination[n] / picture::k_pixel_bytes;
        lines_of_row[row][seen[row]++] = n;
    }
    const auto sent_block = [&](std::size_t n, std::size_t restored_block) {
        return key.reversed[n] ? k_blocks - 1 - restored_block : restored_block;
    };
    // The sum over a block of the products of two lines' residuals: that of
    // their doubled residuals, over four.
    const auto products = [&](std::size_t n, std::size_t other, std::size_t block) {
        const std::int16_t* a = &residual[n * W + block * k_block];
        const std::int16_t* b = &residual[other * W + block * k_block];
        std::int32_t sum = 0;
        for (std::size_t x = 0; x < k_block; ++x) {
            sum += a[x] * b[x];
        }
        return static_cast<double>(sum) / 4;
    };
    std::vector<std::array<double, k_blocks>> energy(picture::k_line_count);
    for (std::size_t n = 0; n < picture::k_line_count; ++n) {
        for (std::size_t block = 0; block < k_blocks; ++block) {
            energy[n][block] = products(n, n, block);
        }
    }
    // How much of each line's detail no other plane of its restored row
    // shows, as the root mean square of what is left once the likest of
    // them (scaled, either sign) is taken away, by block. An edge of the
    // picture, a texture, a pattern, shows in the planes of its row alike
    // (or mirrored, as red against blue in a red and blue checkerboard); the
    // noise of a fade, a stamp's strokes on another row, in one plane alone.
    std::vector<std::array<double, k_blocks>> excess(picture::k_line_count);
    for (std::size_t n = 0; n < picture::k_line_count; ++n) {
        const std::size_t row_start = n - n % picture::k_pixel_bytes;
        for (std::size_t block = 0; block < k_blocks; ++block) {
            const double own = energy[n][block];
            double shown = 0;  // the largest share of it another plane shows
            for (std::size_t other = row_start; other < row_start + picture::k_pixel_bytes; ++other) {
                if (other == n) {
                    continue;
                }
                const double theirs = energy[other][block];
                if (own > 0 && theirs > 0) {
                    const double cross = products(n, other, block);
                    shown = std::max(shown, cross * cross / (own * theirs));
                }
            }
            excess[n][block] = std::sqrt(own * (1 - shown) / k_block);
        }
    }
    // Which rows stand out in which blocks of the row as sent.
    std::array<std::array<bool, k_blocks>, picture::k_height> out{};
    {
        // Each sent row's figure: the least of its three lines'.
        std::array<std::array<double, k_blocks>, picture::k_height> figure{};
        for (std::size_t row = 0; row < picture::k_height; ++row) {
            for (std::size_t block = 0; block < k_blocks; ++block) {
                double least = 1e300;
                for (std::size_t slot = 0; slot < seen[row]; ++slot) {
                    const std::size_t n = lines_of_row[row][slot];
                    least = std::min(least, excess[n][sent_block(n, block)]);
                }
                figure[row][block] = least;
            }
        }
        // Against every row of the block.
        for (std::size_t block = 0; block < k_blocks; ++block) {
            std::vector<double> column;
            for (std::size_t row = 0; row < picture::k_height; ++row) {
                column.push_back(figure[row][block]);
            }
            const double typical = median_of(column);
            std::vector<double> deviations;
            for (const double value : column) {
                deviations.push_back(std::abs(value - typical));
            }
            const double spread = 1.4826 * median_of(deviations);
            const double threshold = std::max(typical + k_spreads * spread, k_least_excess);
            for (std::size_t row = rows_known_lost; row < picture::k_height; ++row) {
                out[row][block] = figure[row][block] > threshold;
            }
        }
    }
    // Runs in the order sent: sent line t is stored row 255 - t, so
    // neighbouring stored rows are neighbours in time too. A run is first
    // k_shortest_run or more rows in a row that stand out; runs apart by a
    // gap of up to k_bridged_gap rows that do not (where a ruined row
    // happens to resemble its neighbours) are one.
    const auto stands_out = [&](std::size_t r) {
        return std::find(out[r].begin(), out[r].end(), true) != out[r].end();
    };
    struct Run {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Run> runs;
    for (std::size_t row = 0; row < picture::k_height;) {
        std::size_t end = row;
        while (end < picture::k_height && stands_out(end)) {
            ++end;
        }
        if (end - row >= k_shortest_run) {
            if (!runs.empty() && row - runs.back().end <= k_bridged_gap) {
                runs.back().end = end;
            } else {
                runs.push_back({row, end});
            }
        }
        row = end + 1;
    }
    DamagedRows damaged;
    for (const Run& run : runs) {
        const std::size_t length = run.end - run.begin;
        if (length > k_longest_rebuilt_run) {
            damaged.rows_lost += length;
            continue;
        }
        std::size_t first_block = k_blocks;
        std::size_t last_block = 0;
        for (std::size_t r = run.begin; r < run.end; ++r) {
            for (std::size_t block = 0; block < k_blocks; ++block) {
                if (out[r][block]) {
                    first_block = std::min(first_block, block);
                    last_block = std::max(last_block, block);
                }
            }
        }
        damaged.rows_rebuilt += length;
        const auto sent_begin = static_cast<std::uint16_t>(first_block * k_block);
        const auto sent_end = static_cast<std::uint16_t>((last_block + 1) * k_block);
        constexpr auto width = static_cast<std::uint16_t>(picture::k_line_bytes);
        for (std::size_t r = run.begin; r < run.end; ++r) {
            for (std::size_t slot = 0; slot < seen[r]; ++slot) {
                const std::size_t n = lines_of_row[r][slot];
                damaged.lost[n] = key.reversed[n] ? LostSpan{static_cast<std::uint16_t>(width - sent_end),
                                                             static_cast<std::uint16_t>(width - sent_begin)}
                                                  : LostSpan{sent_begin, sent_end};
            }
        }
    }
    return damaged;
}

}  // namespace tools::receiver_timing
