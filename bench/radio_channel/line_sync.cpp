#include "bench/radio_channel/line_sync.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tools::radio_channel {

namespace {

// How far from where it is expected a sync is looked for.
constexpr double k_search_s = 0.010;
// A sync scores at most its length plus its porch's, in steps; one that
// scores less than this share of that is no sync.
constexpr double k_least_score = 0.4;
// A sync further than this from the fitted line does not count.
constexpr double k_least_outlier_s = 0.0002;

struct SyncFound {
    double line = 0;
    double start_s = 0;
};

// Sums, from the first step on, of how much each step of the track looks
// like a sync: +1 at the sync's 1,200 Hz, -1 at black (1,500 Hz) and
// above, straight between. Held within +-1, a click of noise weighs no more
// than one step.
std::vector<double> sync_likeness_sums(const FrequencyTrack& track) {
    const std::size_t steps = track.phase_cycles().size();
    std::vector<double> sums(steps, 0.0);
    const double middle_hz = (k_sync_hz + k_black_hz) / 2;
    const double half_hz = (k_black_hz - k_sync_hz) / 2;
    for (std::size_t m = 1; m < steps; ++m) {
        const double likeness = std::clamp((middle_hz - track.step_frequency_hz(m)) / half_hz, -1.0, 1.0);
        sums[m] = sums[m - 1] + likeness;
    }
    return sums;
}

struct Fit {
    double intercept_s = 0;
    double slope_s = 0;
};

Fit fit_line(const std::vector<SyncFound>& syncs) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const SyncFound& sync : syncs) {
        n += 1;
        sx += sync.line;
        sy += sync.start_s;
        sxx += sync.line * sync.line;
        sxy += sync.line * sync.start_s;
    }
    const double denominator = n * sxx - sx * sx;
    if (n < 2 || denominator == 0) {
        return {};
    }
    const double slope = (n * sxy - sx * sy) / denominator;
    return {(sy - slope * sx) / n, slope};
}

}  // namespace

LineTiming find_line_timing(const FrequencyTrack& track, const SstvMode& mode, double picture_start_s) {
    const double rate = track.rate_hz();
    const std::vector<double> sums = sync_likeness_sums(track);
    const auto steps = static_cast<std::ptrdiff_t>(sums.size());
    const std::optional<double> sync_offset = segment_start_s(mode, Segment::sync);
    const auto sync_part = std::find_if(mode.line.begin(), mode.line.end(),
                                        [](const LineSegment& part) { return part.segment == Segment::sync; });
    const double sync_s = sync_part->duration_s;
    const auto porch = std::next(sync_part);
    const double porch_s = porch == mode.line.end() ? 0 : porch->duration_s;
    // A line is placed by the end of its sync, where it meets its porch: in
    // every mode a step from 1,200 to 1,500 Hz, whatever the picture holds
    // (before the sync lies a separator in Martin, a blue level in Scottie,
    // and the VIS code's stop bit before the first line of Martin). The
    // detector is the likeness over the second half of the sync less that
    // over the porch: its peak falls as steeply on either side of the end,
    // so the smoothing of the demodulator does not move it.
    const auto inside_steps = static_cast<std::ptrdiff_t>(std::lround(sync_s * rate / 2));
    const auto porch_steps = static_cast<std::ptrdiff_t>(std::lround(porch_s * rate));
    // Step m of the likeness covers [m - 1, m) / rate, so the box of
    // `length` steps from step `start` on runs over sums[start + length] -
    // sums[start] and covers [start, start + length) / rate.
    const auto box = [&](std::ptrdiff_t start, std::ptrdiff_t length) {
        const std::ptrdiff_t from = std::clamp<std::ptrdiff_t>(start, 0, steps - 1);
        const std::ptrdiff_t to = std::clamp<std::ptrdiff_t>(start + length, 0, steps - 1);
        return sums[static_cast<std::size_t>(to)] - sums[static_cast<std::size_t>(from)];
    };
    const auto score = [&](std::ptrdiff_t end) { return box(end - inside_steps, inside_steps) - box(end, porch_steps); };
    const double best_score = static_cast<double>(inside_steps + porch_steps);

    const double nominal_period_s = line_duration_s(mode);
    const double first_expected_s = picture_start_s + mode.lead_sync_s + sync_offset.value_or(0);
    std::vector<SyncFound> found;
    const auto search = static_cast<std::ptrdiff_t>(std::lround(k_search_s * rate));
    for (std::size_t line = 0; line < mode.lines; ++line) {
        double expected_s = first_expected_s + static_cast<double>(line) * nominal_period_s;
        if (found.size() >= 2) {
            const Fit fit = fit_line(found);
            expected_s = fit.intercept_s + fit.slope_s * static_cast<double>(line);
        } else if (found.size() == 1) {
            expected_s = found[0].start_s + (static_cast<double>(line) - found[0].line) * nominal_period_s;
        }
        const auto centre = static_cast<std::ptrdiff_t>(std::lround((expected_s + sync_s) * rate));
        if (centre - search - inside_steps < 1 || centre + search + porch_steps >= steps) {
            continue;
        }
        std::ptrdiff_t best = centre - search;
        double best_value = score(best);
        for (std::ptrdiff_t start = centre - search + 1; start <= centre + search; ++start) {
            const double value = score(start);
            if (value > best_value) {
                best = start;
                best_value = value;
            }
        }
        if (best_value < k_least_score * best_score) {
            continue;
        }
        // The peak between steps, from a triangle through its neighbours.
        const double before = score(best - 1);
        const double after = score(best + 1);
        const double fall = best_value - std::min(before, after);
        const double shift = fall > 0 ? std::clamp((after - before) / (2 * fall), -0.5, 0.5) : 0.0;
        found.push_back({static_cast<double>(line), (static_cast<double>(best) + shift) / rate - sync_s});
    }

    // Leave out the syncs far from the line through the others, and fit
    // again, until none is left out.
    Fit fit = fit_line(found);
    for (int round = 0; round < 8 && found.size() > 2; ++round) {
        std::vector<double> misses;
        for (const SyncFound& sync : found) {
            misses.push_back(std::abs(sync.start_s - fit.intercept_s - fit.slope_s * sync.line));
        }
        std::vector<double> sorted = misses;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const double limit = std::max(k_least_outlier_s, 4 * 1.4826 * sorted[sorted.size() / 2]);
        std::vector<SyncFound> kept;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (misses[i] <= limit) {
                kept.push_back(found[i]);
            }
        }
        if (kept.size() == found.size() || kept.size() < 2) {
            break;
        }
        found = std::move(kept);
        fit = fit_line(found);
    }

    LineTiming timing;
    timing.syncs_found = found.size();
    if (found.size() >= 2) {
        timing.first_sync_s = fit.intercept_s;
        timing.line_period_s = fit.slope_s;
    } else {
        timing.first_sync_s = found.empty() ? first_expected_s : found[0].start_s;
        timing.line_period_s = nominal_period_s;
    }
    return timing;
}

}  // namespace tools::radio_channel
