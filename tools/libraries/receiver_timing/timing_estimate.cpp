#include "tools/libraries/receiver_timing/timing_estimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "common/picture_layout.h"
#include "platform/core/vector_clones.h"
#include "tools/libraries/receiver_timing/line_shift.h"
#include "tools/libraries/receiver_timing/robust_fit.h"
#include "tools/libraries/receiver_timing/timing_undo.h"

namespace tools::receiver_timing {

namespace {

namespace picture = common::picture;

constexpr std::size_t W = picture::k_line_bytes;

// The widest shift between two restored neighbours searched for: twice the
// largest phase (8 pixels) and slant (8) and scan offset (3), and some room.
constexpr int k_widest_shift = 40;
// Around the estimate, what remains is searched this far, leaving out this
// many pixels at either end, where a moved line repeats its end pixel.
constexpr int k_residual_shift = 2;
constexpr int k_residual_margin = 12;
// Below this many informative pairs, whose shift can be told and is not
// ambiguous, the picture tells too little.
constexpr std::size_t k_least_pairs = 64;
// The share of pairs in line as received above which the picture is taken
// as nearly aligned, and only refined.
constexpr double k_aligned_share = 0.8;
// How much of the neighbours' disagreement as received (one less their mean
// correlation) may be left with the estimate undone. A real error, undone,
// takes some tenth or more of it away, even in a photograph of smooth
// shapes whose rows correlate highly at any small shift; an estimate of
// nothing but noise leaves it all, or a hundredth less.
constexpr double k_most_disagreement_left = 0.96;
// How many times the estimate is refined at most.
constexpr int k_refinements = 4;

// Two restored neighbours, and what the model predicts for their shift.
struct NeighbourPair {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    Parameters coefficients{};
};

// The restored lines, each as a row of W bytes.
using RestoredLines = std::vector<std::uint8_t>;

// The lines `key` restores from `received`, with `timing` undone on each
// received line first.
PLATFORM_VECTOR_CLONES
RestoredLines restored_lines(std::span<const std::uint8_t> received, const common::ShuffleKey& key,
                             const ReceiverTiming& timing = {}) {
    RestoredLines lines(picture::k_line_count * W);
    std::array<std::uint8_t, W> line{};
    std::array<std::uint8_t, W> undone{};
    for (std::size_t n = 0; n < picture::k_line_count; ++n) {
        const std::size_t from = key.destination[n];
        const std::uint8_t* pixels = &received[picture::line_byte_offset(from, 0)];
        for (std::size_t x = 0; x < W; ++x) {
            line[x] = pixels[x * picture::k_pixel_bytes];
        }
        const double error = timing.error_px(from);
        if (error != 0) {
            undo_line_timing(line, error, undone);
        } else {
            undone = line;
        }
        std::uint8_t* restored = &lines[n * W];
        if (key.reversed[n]) {
            std::reverse_copy(undone.begin(), undone.end(), restored);
        } else {
            std::copy(undone.begin(), undone.end(), restored);
        }
    }
    return lines;
}

// What restored line n's shift is made of: its received line's error moved
// it by +error, or by -error when the restore mirrored it.
Parameters shift_coefficients(const common::ShuffleKey& key, std::size_t n) {
    const std::size_t received = key.destination[n];
    const double sign = key.reversed[n] ? -1.0 : 1.0;
    const std::size_t sent = sent_line_of_row(received / picture::k_pixel_bytes);
    const std::size_t scan = scan_of_plane(received % picture::k_pixel_bytes);
    return {sign, sign * static_cast<double>(sent) / static_cast<double>(picture::k_height - 1),
            scan == 1 ? sign : 0.0, scan == 2 ? sign : 0.0};
}

// The pairs of the same plane of neighbouring rows, which come first.
constexpr std::size_t k_vertical_pairs = picture::k_line_count - picture::k_pixel_bytes;

// Every pair of restored neighbours: the same plane of neighbouring rows,
// and neighbouring planes of one row.
std::vector<NeighbourPair> neighbour_pairs(const common::ShuffleKey& key) {
    std::vector<NeighbourPair> pairs;
    auto add = [&](std::size_t first, std::size_t second) {
        NeighbourPair pair{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(second), {}};
        const Parameters a = shift_coefficients(key, first);
        const Parameters b = shift_coefficients(key, second);
        for (std::size_t i = 0; i < k_parameters; ++i) {
            pair.coefficients[i] = b[i] - a[i];
        }
        pairs.push_back(pair);
    };
    for (std::size_t n = 0; n + picture::k_pixel_bytes < picture::k_line_count; ++n) {
        add(n, n + picture::k_pixel_bytes);
    }
    for (std::size_t row = 0; row < picture::k_height; ++row) {
        for (std::size_t plane = 0; plane + 1 < picture::k_pixel_bytes; ++plane) {
            add(row * picture::k_pixel_bytes + plane, row * picture::k_pixel_bytes + plane + 1);
        }
    }
    return pairs;
}

std::vector<LineShift> measure_pairs(const RestoredLines& lines, std::span<const NeighbourPair> pairs,
                                     int max_shift, int margin) {
    std::vector<LineShift> shifts;
    shifts.reserve(pairs.size());
    for (const NeighbourPair& pair : pairs) {
        shifts.push_back(measure_shift(std::span(&lines[pair.first * W], W), std::span(&lines[pair.second * W], W),
                                       max_shift, margin));
    }
    return shifts;
}

std::vector<Observation> observations_of(const std::vector<NeighbourPair>& pairs,
                                         const std::vector<LineShift>& shifts) {
    std::vector<Observation> observations;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        if (shifts[i].informative && shifts[i].interior && !shifts[i].ambiguous) {
            observations.push_back({pairs[i].coefficients, shifts[i].shift_px});
        }
    }
    return observations;
}

std::size_t informative_count(const std::vector<LineShift>& shifts) {
    return static_cast<std::size_t>(std::count_if(shifts.begin(), shifts.end(), [](const LineShift& shift) {
        return shift.informative && !shift.ambiguous;
    }));
}

// How well the restored neighbours agree once shifted as `parameters`
// predict: the mean of their correlations, read from the curves measured
// as received (so that no resampling smooths one estimate's picture more
// than another's).
double agreement(const std::vector<NeighbourPair>& pairs, const std::vector<LineShift>& shifts,
                 const Parameters& parameters) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        if (shifts[i].informative && !shifts[i].ambiguous) {
            sum += shifts[i].correlation_at(residual({pairs[i].coefficients, 0}, parameters) * -1);
            ++count;
        }
    }
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

ReceiverTiming timing_of(const Parameters& parameters) {
    ReceiverTiming timing;
    timing.phase_px = parameters[0];
    timing.slant_px = parameters[1];
    timing.scan_offset_px = {0, parameters[2], parameters[3]};
    return timing;
}

bool all_below(const Parameters& parameters, double limit) {
    return std::all_of(parameters.begin(), parameters.end(), [limit](double p) { return std::abs(p) < limit; });
}

}  // namespace

ReceiverTiming estimate_timing(std::span<const std::uint8_t> received, const common::ShuffleKey& key) {
    if (received.size() != picture::k_file_bytes) {
        throw std::invalid_argument("estimate_timing: a picture holds 245,778 bytes");
    }
    const std::vector<NeighbourPair> pairs = neighbour_pairs(key);
    const RestoredLines as_received = restored_lines(received, key);
    const std::vector<LineShift> near_zero = measure_pairs(as_received, pairs, k_residual_shift, k_residual_margin);
    const std::size_t informative = informative_count(near_zero);
    if (informative < k_least_pairs) {
        return {};
    }
    const std::vector<Observation> at_zero = observations_of(pairs, near_zero);

    // The correlations that judge the estimate in the end: those of the
    // widest search made.
    std::vector<LineShift> wide;
    Parameters parameters{};
    if (static_cast<double>(at_zero.size()) >= k_aligned_share * static_cast<double>(informative)) {
        parameters = robust_fit(at_zero, 1.0);
        if (all_below(parameters, k_least_error_px)) {
            return {};
        }
    } else {
        // The same plane of neighbouring rows tells a shift best; the
        // planes of a row join in once the estimate is near.
        wide = measure_pairs(as_received, std::span(pairs).first(k_vertical_pairs), k_widest_shift, 0);
        parameters = robust_fit(observations_of(pairs, wide), 2.0);
    }
    const std::vector<LineShift>& judged = wide.empty() ? near_zero : wide;

    // Refined on the picture with the estimate undone, until what remains
    // is a fiftieth of a pixel or less.
    for (int round = 0; round < k_refinements; ++round) {
        const Parameters correction = robust_fit(
            observations_of(pairs, measure_pairs(restored_lines(received, key, timing_of(parameters)), pairs,
                                                 k_residual_shift, k_residual_margin)),
            0.75);
        for (std::size_t i = 0; i < k_parameters; ++i) {
            parameters[i] += correction[i];
        }
        if (all_below(correction, 0.02)) {
            break;
        }
    }
    if (all_below(parameters, k_least_error_px) ||
        1 - agreement(pairs, judged, parameters) > k_most_disagreement_left * (1 - agreement(pairs, judged, Parameters{}))) {
        return {};
    }
    for (double& parameter : parameters) {
        if (std::abs(parameter) < k_least_error_px / 2) {
            parameter = 0;
        }
    }
    return timing_of(parameters);
}

}  // namespace tools::receiver_timing
