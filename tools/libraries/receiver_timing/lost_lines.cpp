/*
 * Repairs a restored picture in place, and counts the rows missing from the end of a received one.
 * Both functions number lines as row times planes plus plane, so the same plane of the next row is
 * k_pixel_bytes lines away and a row's planes are adjacent lines. The repair reads the untouched
 * picture throughout and writes its results in one last pass. Both throw when the buffer is not
 * exactly one picture file.
 */
#include "tools/libraries/receiver_timing/lost_lines.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tools::receiver_timing {

namespace {

namespace picture = common::picture;

}  // namespace

std::size_t rebuild_lost_lines(std::span<std::uint8_t> restored, const LostLines& lost) {
    if (restored.size() != picture::k_file_bytes) {
        throw std::invalid_argument("rebuild_lost_lines: a picture holds 245,778 bytes");
    }
    // Line numbers are signed here because the row above the first one gives a negative number. A
    // line outside the picture counts as not intact, so the edge rows fall back on their single
    // neighbour.
    const auto intact = [&](long line, std::size_t x) {
        return line >= 0 && line < static_cast<long>(picture::k_line_count) &&
               !lost[static_cast<std::size_t>(line)].holds(x);
    };
    const auto at = [&](long line, std::size_t x) -> int {
        return restored[picture::line_byte_offset(static_cast<std::size_t>(line), x)];
    };
    constexpr auto step = static_cast<long>(picture::k_pixel_bytes);
    // The value a line's pixel x is expected to have from its rows above
    // and below, when either is intact there.
    const auto from_neighbours = [&](long line, std::size_t x, double& value) {
        const bool above = intact(line - step, x);
        const bool below = intact(line + step, x);
        if (above && below) {
            value = (at(line - step, x) + at(line + step, x)) / 2.0;
        } else if (above || below) {
            value = at(above ? line - step : line + step, x);
        } else {
            return false;
        }
        return true;
    };
    // Every value is worked out from the picture as it came, before any is
    // written back, so that rebuilt pixels never feed each other.
    std::vector<std::pair<std::size_t, std::uint8_t>> rebuilt_pixels;
    std::size_t rebuilt = 0;
    for (long line = 0; line < static_cast<long>(picture::k_line_count); ++line) {
        const LostSpan span = lost[static_cast<std::size_t>(line)];
        if (span.empty()) {
            continue;
        }
        const long row_start = line - line % step;
        bool any = false;
        // The bound keeps a span that ends beyond the line's width inside the line.
        for (std::size_t x = span.begin; x < std::min<std::size_t>(span.end, picture::k_line_bytes); ++x) {
            double value = 0;
            if (!from_neighbours(line, x, value)) {
                continue;
            }
            any = true;
            // The detail of the row, as its intact planes show it.
            double detail = 0;
            int guides = 0;
            for (long guide = row_start; guide < row_start + step; ++guide) {
                double expected = 0;
                // A guide needs its own pixel intact and at least one intact neighbour at this
                // column; otherwise its difference would measure damage instead of detail.
                if (guide != line && intact(guide, x) && from_neighbours(guide, x, expected)) {
                    detail += at(guide, x) - expected;
                    ++guides;
                }
            }
            // With neighbours of 100 and 110 the value starts at 105; guides that lie 12 and 8
            // above their own expectation add 10, giving 115. Without a guide the plain estimate
            // stands.
            if (guides > 0) {
                value += detail / guides;
            }
            // Added detail can push the value outside a byte's range, so it is rounded and then
            // clamped before narrowing.
            rebuilt_pixels.emplace_back(picture::line_byte_offset(static_cast<std::size_t>(line), x),
                                        static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)));
        }
        // A line counts once however many of its pixels were rebuilt, and not at all when none had
        // an intact neighbour.
        rebuilt += any ? 1 : 0;
    }
    for (const auto& [offset, value] : rebuilt_pixels) {
        restored[offset] = value;
    }
    return rebuilt;
}

std::size_t rows_cut_short(std::span<const std::uint8_t> received) {
    if (received.size() != picture::k_file_bytes) {
        throw std::invalid_argument("rows_cut_short: a picture holds 245,778 bytes");
    }
    // A line is flat when its bytes lie within 2 of each other.
    const auto flat_row = [&](std::size_t row) {
        // Each plane is judged by itself, so a row of one even colour is flat although its planes
        // differ in level. Bytes from 100 to 102 pass, 100 to 103 do not.
        for (std::size_t plane = 0; plane < picture::k_pixel_bytes; ++plane) {
            const std::size_t line = row * picture::k_pixel_bytes + plane;
            std::uint8_t low = 255;
            std::uint8_t high = 0;
            for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
                const std::uint8_t value = received[picture::line_byte_offset(line, x)];
                low = std::min(low, value);
                high = std::max(high, value);
            }
            if (high - low > 2) {
                return false;
            }
        }
        return true;
    };
    // Counting starts at stored row 0, the last one sent, and stops at the first row with any
    // variation; flat rows beyond it are picture content and are not counted.
    std::size_t rows = 0;
    while (rows < picture::k_height && flat_row(rows)) {
        ++rows;
    }
    return rows == picture::k_height ? 0 : rows;
}

}  // namespace tools::receiver_timing
