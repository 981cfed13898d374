/*
 * Shifts lines of a picture sideways, by whole pixels or fractions of one. undo_timing starts from
 * a copy of the file and, for each line with an error, gathers the line's spread-out bytes into
 * one buffer, has undo_line_timing write the moved line into a second, and scatters that back.
 * undo_line_timing copies bytes for a whole-pixel move and otherwise runs a six-tap filter.
 */
#include "tools/libraries/receiver_timing/timing_undo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "common/picture_layout.h"

namespace tools::receiver_timing {

namespace {

namespace picture = common::picture;

constexpr int k_lobes = 3;
constexpr int k_taps = 2 * k_lobes;

// The product sinc(x) * sinc(x / 3) as one fraction; x = 0 is answered apart because the fraction
// would be 0 / 0 there.
double lanczos(double x) {
    if (x == 0) {
        return 1;
    }
    if (std::abs(x) >= k_lobes) {
        return 0;
    }
    const double pi_x = std::numbers::pi * x;
    return k_lobes * std::sin(pi_x) * std::sin(pi_x / k_lobes) / (pi_x * pi_x);
}

// Takes a signed position, so that one left of the line becomes 0 instead of wrapping to a huge
// index.
int clamped(long x) {
    return static_cast<int>(std::clamp<long>(x, 0, static_cast<long>(picture::k_line_bytes) - 1));
}

}  // namespace

// Both spans must hold k_line_bytes bytes and must not overlap, since pixels are written while
// others are still to be read.
void undo_line_timing(std::span<const std::uint8_t> line, double error_px, std::span<std::uint8_t> undone) {
    const auto width = static_cast<long>(picture::k_line_bytes);
    // Pixel x takes the received position x - error = x + whole + fraction.
    const double from = -error_px;
    // Rounding down keeps the fraction in [0, 1) for moves either way: an error of 0.25 gives
    // whole -1 and fraction 0.75.
    const double whole_part = std::floor(from);
    const auto whole = static_cast<long>(whole_part);
    const double fraction = from - whole_part;
    if (fraction == 0) {
        for (long x = 0; x < width; ++x) {
            undone[static_cast<std::size_t>(x)] = line[static_cast<std::size_t>(clamped(x + whole))];
        }
        return;
    }
    // The taps sit at whole + x - 2 ... whole + x + 3, their weights the
    // same for every pixel of the line.
    std::array<float, k_taps> weights{};
    // Divided by their sum, the weights add up to 1, so an even stretch of a line keeps its level.
    double sum = 0;
    for (int tap = 0; tap < k_taps; ++tap) {
        sum += lanczos(fraction - (tap - (k_lobes - 1)));
    }
    for (int tap = 0; tap < k_taps; ++tap) {
        weights[static_cast<std::size_t>(tap)] = static_cast<float>(lanczos(fraction - (tap - (k_lobes - 1))) / sum);
    }
    // The filter's negative lobes can overshoot at sharp edges, so the value is clamped before the
    // cast; the added half makes the cut round to nearest.
    const auto level = [](float value) {
        return static_cast<std::uint8_t>(std::clamp(value, 0.0F, 255.0F) + 0.5F);
    };
    // Where every tap lies inside the line, no end pixel is repeated.
    const long first_inside = std::clamp(k_lobes - 1 - whole, 0L, width);
    // With whole = -1 and 320 pixels the inside runs from 3 to 317. The lower bound first_inside
    // leaves the range empty when the move exceeds the line.
    const long last_inside = std::clamp(width - k_lobes - whole, first_inside, width);
    for (long x = 0; x < width; ++x) {
        float value = 0;
        if (x >= first_inside && x < last_inside) {
            const std::uint8_t* taps = line.data() + (x + whole - (k_lobes - 1));
            for (std::size_t tap = 0; tap < k_taps; ++tap) {
                value += weights[tap] * static_cast<float>(taps[tap]);
            }
        } else {
            for (int tap = 0; tap < k_taps; ++tap) {
                value += weights[static_cast<std::size_t>(tap)] *
                         static_cast<float>(line[static_cast<std::size_t>(clamped(x + whole + tap - (k_lobes - 1)))]);
            }
        }
        undone[static_cast<std::size_t>(x)] = level(value);
    }
}

std::vector<std::uint8_t> undo_timing(std::span<const std::uint8_t> received, const ReceiverTiming& timing) {
    if (received.size() != picture::k_file_bytes) {
        throw std::invalid_argument("undo_timing: a picture holds 245,778 bytes");
    }
    std::vector<std::uint8_t> undone(received.begin(), received.end());
    std::array<std::uint8_t, picture::k_line_bytes> line{};
    std::array<std::uint8_t, picture::k_line_bytes> moved{};
    for (std::size_t n = 0; n < picture::k_line_count; ++n) {
        const double error = timing.error_px(n);
        if (error == 0) {
            continue;
        }
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            line[x] = received[picture::line_byte_offset(n, x)];
        }
        undo_line_timing(line, error, moved);
        for (std::size_t x = 0; x < picture::k_line_bytes; ++x) {
            undone[picture::line_byte_offset(n, x)] = moved[x];
        }
    }
    return undone;
}

}  // namespace tools::receiver_timing
