/*
 * Slides a window of one line over a fixed window of the other and scores each whole shift by
 * normalised correlation. The scores are kept as costs, 1 minus the correlation, so the search
 * looks for the lowest one; a rival nearly as low sets the ambiguous flag, and the neighbours of
 * the best refine it to a fraction of a pixel. The whole curve goes out with the result, where
 * correlation_at reads it back between whole shifts.
 */
#include "tools/libraries/receiver_timing/line_shift.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/core/vector_clones.h"

namespace tools::receiver_timing {

namespace {

// The longest lines measured: their sums of squares stay well inside 32
// bits, which lets the sums below be taken many bytes at a time.
constexpr int k_longest_line = 1024;

}  // namespace

PLATFORM_VECTOR_CLONES
LineShift measure_shift(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second, int max_shift,
                        int margin) {
    const auto length = static_cast<int>(first.size());
    // The fixed window stays max_shift inside the margins so that the sliding one never crosses
    // them. With length 320, margin 4 and max_shift 10 it covers [14, 306), 292 pixels, while the
    // sliding one runs from [4, 296) to [24, 316).
    const int begin = margin + max_shift;
    const int end = length - margin - max_shift;
    const int count = end - begin;
    LineShift result;
    // A refused input yields the default result: not informative, with no correlations.
    if (count <= 0 || static_cast<int>(second.size()) != length || length > k_longest_line) {
        return result;
    }
    const std::uint8_t* a = second.data() + begin;
    std::int32_t sum_a = 0;
    std::int32_t sum_aa = 0;
    for (int x = 0; x < count; ++x) {
        sum_a += a[x];
        sum_aa += a[x] * a[x];
    }
    const double n = count;
    // This is the sum of squared deviations, n times the variance, so the threshold below is
    // multiplied by n as well.
    const double variance_a = static_cast<double>(sum_aa) - static_cast<double>(sum_a) * static_cast<double>(sum_a) / n;
    if (variance_a < n * k_least_deviation * k_least_deviation) {
        return result;
    }
    // The sums of `first`'s window at the first shift, then slid one pixel
    // a shift: a pixel leaves at the left and one comes in at the right.
    const std::uint8_t* window = first.data() + begin - max_shift;
    std::int32_t sum_b = 0;
    std::int32_t sum_bb = 0;
    for (int x = 0; x < count; ++x) {
        sum_b += window[x];
        sum_bb += window[x] * window[x];
    }
    const int shifts = 2 * max_shift + 1;
    // A cost of 2 stands for a correlation of -1, so a shift skipped below as flat ranks last.
    std::vector<double> cost(static_cast<std::size_t>(shifts), 2.0);  // 1 - the correlation
    bool any_varied = false;
    for (int s = -max_shift; s <= max_shift; ++s) {
        if (s > -max_shift) {
            // `window` stays at the first shift's start. With max_shift 10, the step to s = -9
            // drops window[0] and takes in window[count]. This has to come before the flatness
            // test, as a skipped shift must still pass its sums on to the next one.
            const int leaving = window[s + max_shift - 1];
            const int entering = window[s + max_shift - 1 + count];
            sum_b += entering - leaving;
            sum_bb += entering * entering - leaving * leaving;
        }
        const std::uint8_t* b = first.data() + begin + s;
        std::int32_t sum_ab = 0;
        for (int x = 0; x < count; ++x) {
            sum_ab += a[x] * b[x];
        }
        const auto window_sum = static_cast<double>(sum_b);
        const double variance_b = static_cast<double>(sum_bb) - window_sum * window_sum / n;
        if (variance_b < n * k_least_deviation * k_least_deviation) {
            continue;
        }
        any_varied = true;
        // Like both variances, this is n times the true figure, so n cancels in the quotient.
        const double covariance = sum_ab - static_cast<double>(sum_a) * window_sum / n;
        cost[static_cast<std::size_t>(s + max_shift)] = 1 - covariance / std::sqrt(variance_a * variance_b);
    }
    if (!any_varied) {
        return result;
    }
    result.correlations.resize(cost.size());
    std::transform(cost.begin(), cost.end(), result.correlations.begin(),
                   [](double c) { return static_cast<float>(1 - c); });
    // The best whole shift, the one nearer zero on a tie.
    int best = 0;
    for (int s = -max_shift; s <= max_shift; ++s) {
        const double here = cost[static_cast<std::size_t>(s + max_shift)];
        const double so_far = cost[static_cast<std::size_t>(best + max_shift)];
        // Between equally good shifts of -3 and +3 the first one visited, -3, stays.
        if (here < so_far || (here == so_far && std::abs(s) < std::abs(best))) {
            best = s;
        }
    }
    // Another local best, two or more shifts away, as good as the best?
    for (int s = -max_shift; s <= max_shift; ++s) {
        if (std::abs(s - best) < 2) {
            continue;
        }
        const double here = cost[static_cast<std::size_t>(s + max_shift)];
        // An end of the range counts as having a higher neighbour outside it, so a rival there is
        // noticed too; equal neighbours also pass, which keeps a level stretch from hiding one.
        const bool left_higher = s == -max_shift || cost[static_cast<std::size_t>(s - 1 + max_shift)] >= here;
        const bool right_higher = s == max_shift || cost[static_cast<std::size_t>(s + 1 + max_shift)] >= here;
        if (left_higher && right_higher && here <= cost[static_cast<std::size_t>(best + max_shift)] + k_ambiguity) {
            result.ambiguous = true;
        }
    }
    result.informative = true;
    result.correlation = 1 - cost[static_cast<std::size_t>(best + max_shift)];
    result.interior = std::abs(best) < max_shift;
    result.shift_px = best;
    if (result.interior) {
        const double left = cost[static_cast<std::size_t>(best - 1 + max_shift)];
        const double middle = cost[static_cast<std::size_t>(best + max_shift)];
        const double right = cost[static_cast<std::size_t>(best + 1 + max_shift)];
        const double curvature = left - 2 * middle + right;
        if (curvature > 0) {
            // The vertex of the parabola through the three costs. Costs of 0.3, 0.1 and 0.2 give a
            // curvature of 0.3 and an offset of about +0.17, towards the lower side. Three equal
            // costs have no curvature and leave the whole shift as it is.
            const double offset = 0.5 * (left - right) / curvature;
            result.shift_px += std::clamp(offset, -0.5, 0.5);
        }
    }
    return result;
}

double LineShift::correlation_at(double shift_px) const {
    if (correlations.empty()) {
        return 0;
    }
    const double last = static_cast<double>(correlations.size() - 1);
    // Half of the last index is max_shift, which turns a shift into an index. With 21 values, a
    // shift of 2.25 becomes position 12.25: three quarters of value 12 and one quarter of value
    // 13.
    const double position = std::clamp(shift_px + last / 2, 0.0, last);
    const auto below = static_cast<std::size_t>(position);
    // At the upper end there is no next value to blend with.
    if (below + 1 >= correlations.size()) {
        return correlations.back();
    }
    const double fraction = position - static_cast<double>(below);
    return (1 - fraction) * correlations[below] + fraction * correlations[below + 1];
}

}  // namespace tools::receiver_timing
