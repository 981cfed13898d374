#include "bench/radio_channel/vis_header.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "bench/radio_channel/sstv_mode.h"

namespace tools::radio_channel {

namespace {

// A frequency further than this from the expected tone counts as this far,
// so that noise bursts and clicks cannot outweigh a whole header.
constexpr double k_worst_miss_hz = 300;
// A header with a tone whose mean miss is larger is not one: each tone
// must be there, the short break too.
constexpr double k_largest_mean_miss_hz = 100;
// A bit of the VIS code must lie this close to its tone.
constexpr double k_bit_tolerance_hz = 80;

// The tones the header is matched on, up to the VIS code's first data bit.
std::array<Tone, 4> header_tones() {
    return {k_calibration_header[0], k_calibration_header[1], k_calibration_header[2], Tone{k_sync_hz, k_vis_bit_s}};
}

// The miss of every cell of `frequencies` against the two tones of the
// header, summed from the start.
struct MissSums {
    std::vector<double> leader, sync;

    explicit MissSums(const std::vector<double>& frequencies) : leader(frequencies.size() + 1), sync(frequencies.size() + 1) {
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            leader[i + 1] = leader[i] + std::min(std::abs(frequencies[i] - k_leader_hz), k_worst_miss_hz);
            sync[i + 1] = sync[i] + std::min(std::abs(frequencies[i] - k_sync_hz), k_worst_miss_hz);
        }
    }

    double miss(double tone_hz, std::size_t first, std::size_t count) const {
        const std::vector<double>& sums = tone_hz == k_leader_hz ? leader : sync;
        return sums[first + count] - sums[first];
    }
};

// Where, in cells of `cell_s`, the header best matches among the cells
// [first, last], its mean miss there and the largest mean miss of a tone.
struct Match {
    std::size_t cell = 0;
    double mean_miss_hz = std::numeric_limits<double>::infinity();
    double worst_part_hz = std::numeric_limits<double>::infinity();
};

Match best_match(const std::vector<double>& frequencies, double cell_s, std::size_t first, std::size_t last) {
    const MissSums sums(frequencies);
    std::vector<std::size_t> lengths;
    std::size_t total = 0;
    for (const Tone& tone : header_tones()) {
        lengths.push_back(static_cast<std::size_t>(std::lround(tone.duration_s / cell_s)));
        total += lengths.back();
    }
    Match best;
    for (std::size_t cell = first; cell <= last && cell + total <= frequencies.size(); ++cell) {
        double miss = 0;
        double worst_part = 0;
        std::size_t at = cell;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            const double tone_miss = sums.miss(header_tones()[i].frequency_hz, at, lengths[i]);
            miss += tone_miss;
            worst_part = std::max(worst_part, tone_miss / static_cast<double>(lengths[i]));
            at += lengths[i];
        }
        if (miss / static_cast<double>(total) < best.mean_miss_hz) {
            best = {cell, miss / static_cast<double>(total), worst_part};
        }
    }
    return best;
}

// The mean frequency of each cell of `cell_s` from `start_s` on, `count`
// cells.
std::vector<double> cell_frequencies(const FrequencyTrack& track, double start_s, double cell_s, std::size_t count) {
    std::vector<double> frequencies(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double from = start_s + static_cast<double>(i) * cell_s;
        frequencies[i] = track.mean_frequency_hz(from, from + cell_s);
    }
    return frequencies;
}

}  // namespace

std::optional<VisHeader> find_vis_header(const FrequencyTrack& track) {
    // First in cells of a millisecond over the whole track, then in steps
    // of the track around the best cell.
    constexpr double k_cell_s = 0.001;
    const auto cells = static_cast<std::size_t>(track.duration_s() / k_cell_s);
    const Match coarse = best_match(cell_frequencies(track, 0, k_cell_s, cells), k_cell_s, 0, cells);
    if (coarse.worst_part_hz > k_largest_mean_miss_hz) {
        return std::nullopt;
    }
    const double step_s = 1 / track.rate_hz();
    const double around_s = 2 * k_cell_s;
    const double from_s = std::max(0.0, static_cast<double>(coarse.cell) * k_cell_s - around_s);
    double header_s = 0;
    for (const Tone& tone : header_tones()) {
        header_s += tone.duration_s;
    }
    const auto steps = static_cast<std::size_t>((header_s + 2 * around_s) / step_s);
    const Match fine =
        best_match(cell_frequencies(track, from_s, step_s, steps), step_s, 0, static_cast<std::size_t>(2 * around_s / step_s));

    VisHeader header;
    header.start_s = from_s + static_cast<double>(fine.cell) * step_s;
    const double first_bit_s = header.start_s + header_s;
    // The middle two thirds of each bit, clear of its neighbours.
    const auto bit_frequency_hz = [&](std::size_t bit) {
        const double bit_start_s = first_bit_s + static_cast<double>(bit) * k_vis_bit_s;
        return track.mean_frequency_hz(bit_start_s + k_vis_bit_s / 6, bit_start_s + 5 * k_vis_bit_s / 6);
    };
    unsigned ones = 0;
    for (std::size_t bit = 0; bit <= k_vis_data_bits; ++bit) {
        const double frequency = bit_frequency_hz(bit);
        const bool one = std::abs(frequency - k_vis_one_hz) < k_bit_tolerance_hz;
        if (!one && std::abs(frequency - k_vis_zero_hz) >= k_bit_tolerance_hz) {
            return std::nullopt;
        }
        ones += one ? 1 : 0;
        if (one && bit < k_vis_data_bits) {
            header.code = static_cast<std::uint8_t>(header.code | (1U << bit));
        }
    }
    const bool stop_bit = std::abs(bit_frequency_hz(k_vis_data_bits + 1) - k_sync_hz) < k_bit_tolerance_hz;
    if (ones % 2 != 0 || !stop_bit) {
        return std::nullopt;
    }
    header.end_s = first_bit_s + static_cast<double>(k_vis_data_bits + 2) * k_vis_bit_s;
    return header;
}

}  // namespace tools::radio_channel
