#include "tools/libraries/receiver_timing/lost_lines.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace tools::receiver_timing {

namespace {

namespace picture = common::picture;

}  // namespace

std::size_t rebuild_lost_lines(std::span<std::uint8_t> restored, const LostLines& lost) {
    if (restored.size() != picture::k_file_bytes) {
        throw std::invalid_argument("rebuild_lost_lines: a picture holds 245,778 bytes");
    }
    const auto intact = [&](long line) {
        return line >= 0 && line < static_cast<long>(picture::k_line_count) && !lost[static_cast<std::size_t>(line)];
    };
    const auto at = [&](long line, std::size_t x) -> int {
        return restored[picture::line_byte_offset(static_cast<std::size_t>(line), x)];
    };
    constexpr auto step = static_cast<long>(picture::k_pixel_bytes);
    // The value a line's pixel x is expected to have from its rows above
    // and below, when either is intact.
    const auto from_neighbours = [&](long line, std::size_t x, double& value) {
        const bool above = intact(line - step);
        const bool below = intact(line + step);
        if (above && below) {
            value = (at(line - step, x) + at(line + step, x)) / 2.0;
        } else if (above || below) {
            value = at(above ? line - step : line + step, x);
        } else {
            return false;
        }
        return true;
    };
    std::size_t rebuilt = 0;
    std::vector<std::uint8_t> line_bytes(picture::k_line_bytes);
    for (long line = 0; line < static_cast<long>(picture::k_line_count); ++line) {
        if (!lost[static_cast<std::size_t>(line)]) {
            continue;
        }
        const long row_start = line - line % step;
        bool any = false;
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            double value = 0;
            if (!from_neighbours(line, x, value)) {
                break;
            }
            any = true;
            // The detail of the row, as its intact planes show it.
            double detail = 0;
            int guides = 0;
            for (long guide = row_start; guide < row_start + step; ++guide) {
                double expected = 0;
                if (guide != line && intact(guide) && from_neighbours(guide, x, expected)) {
                    detail += at(guide, x) - expected;
                    ++guides;
                }
            }
            if (guides > 0) {
                value += detail / guides;
            }
            line_bytes[x] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
        }
        if (!any) {
            continue;
        }
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            restored[picture::line_byte_offset(static_cast<std::size_t>(line), x)] = line_bytes[x];
        }
        ++rebuilt;
    }
    return rebuilt;
}

}  // namespace tools::receiver_timing
