#include "tools/libraries/key_recognition/key_recognition.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/key_recognition/naturalness.h"

namespace tools::key_recognition {
namespace {

constexpr std::size_t k_decoy_count = 32;
constexpr std::uint32_t k_decoy_seed = 0x5ca1ab1e;

// How many spreads the best key must stand ahead of the nearest wrong one.
// Among keys that all restore nonsense, the two lowest of some fifty figures
// lie under one spread apart as a rule: on 72 photographs through noise,
// JPEG and shifts, never more than 1.9. The right key stood at least 11.3
// spreads ahead (noise, then JPEG with 4:2:0 chroma), as a rule 25 or more;
// with half the picture lost, 8.5.
constexpr double k_required_margin = 5.0;

// Up to this many candidates, every one is measured in full. Beyond, the
// profiles' figure (profile_difference) picks the k_contenders lowest to
// be measured in full, and k_spread_sample candidates spread evenly are
// measured in full for the spread (with the decoys: 48 figures; the lowest
// figures of a thousand keys would narrow it). On 72 photographs among a
// thousand keys, through every condition of the recognition bench, the
// right key was always among the 8, and its least margin 6.8 spreads (half
// the picture lost; 5.6 with every key measured in full), as a rule 22 to 26.
constexpr std::size_t k_all_measured = 64;
constexpr std::size_t k_contenders = 8;
constexpr std::size_t k_spread_sample = 16;
static_assert(k_contenders + k_spread_sample <= k_all_measured);

// The median of `values` (which it reorders).
double median(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    double upper = *middle;
    if (values.size() % 2 == 1) {
        return upper;
    }
    return (upper + *std::max_element(values.begin(), middle)) / 2.0;
}

// The spread of figures of keys that restore nonsense: the median absolute
// deviation scaled to a normal distribution's standard deviation, which one
// stray figure cannot inflate. It never falls to zero, so a margin is finite.
double robust_spread(std::vector<double> values) {
    const double centre = median(values);
    for (double& value : values) {
        value = std::abs(value - centre);
    }
    const double deviation = 1.4826 * median(values);
    return std::max(deviation, 1e-6 + 1e-4 * centre);
}

}  // namespace

KeyRecogniser::KeyRecogniser() : m_decoys(decoy_keys(k_decoy_count, k_decoy_seed)) {}

Recognition KeyRecogniser::recognise(std::span<const std::uint8_t> picture,
                                     std::span<const common::ShuffleKey> keys) const {
    return recognise(ReceivedLines(picture), keys);
}

Recognition KeyRecogniser::recognise(const ReceivedLines& lines, std::span<const common::ShuffleKey> keys) const {
    if (keys.empty()) {
        throw std::invalid_argument("KeyRecogniser::recognise: no candidate key");
    }
    Recognition result;
    if (lines.same_under_every_key()) {
        result.verdict = Verdict::same_under_every_key;
        result.figures.assign(keys.size(), 0.0);
        result.measured_in_full.assign(keys.size(), true);
        return result;
    }
    // The decoys and, among few candidates, every candidate are measured in
    // full. Among many, the profiles' figure picks the k_contenders lowest,
    // which are measured in full (the right key's stands far below every
    // wrong one's there too), and the spread is taken from the decoys and an
    // even sample of the candidates, measured in full too: the lowest of a
    // thousand would narrow it.
    const bool many = keys.size() > k_all_measured;
    std::vector<bool> in_full(keys.size(), !many);
    std::vector<bool> in_spread(keys.size(), !many);
    result.figures.resize(keys.size());
    if (many) {
        for (std::size_t index = 0; index < keys.size(); ++index) {
            result.figures[index] = profile_difference(lines, keys[index]);
        }
        std::vector<std::size_t> order(keys.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k_contenders), order.end(),
                          [&result](std::size_t a, std::size_t b) {
                              return result.figures[a] < result.figures[b] ||
                                     (result.figures[a] == result.figures[b] && a < b);
                          });
        for (std::size_t rank = 0; rank < k_contenders; ++rank) {
            in_full[order[rank]] = true;
        }
        for (std::size_t share = 0; share < k_spread_sample; ++share) {
            const std::size_t index = share * keys.size() / k_spread_sample;
            in_full[index] = true;
            in_spread[index] = true;
        }
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (in_full[index]) {
            result.figures[index] = neighbour_difference(lines, keys[index]);
        }
    }
    result.best = 0;
    for (std::size_t index = 1; index < keys.size(); ++index) {
        if (in_full[index] && (!in_full[result.best] || result.figures[index] < result.figures[result.best])) {
            result.best = index;
        }
    }

    // The figures of keys taken to be wrong: every decoy and every candidate
    // but the best, of those measured in full; the spread from the decoys
    // and the candidates it is taken from.
    std::vector<double> spread_figures;
    spread_figures.reserve(m_decoys.size() + keys.size());
    for (const common::ShuffleKey& decoy : m_decoys) {
        spread_figures.push_back(neighbour_difference(lines, decoy));
    }
    result.nearest_wrong_figure = *std::min_element(spread_figures.begin(), spread_figures.end());
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (index == result.best || !in_full[index]) {
            continue;
        }
        if (in_spread[index]) {
            spread_figures.push_back(result.figures[index]);
        }
        result.nearest_wrong_figure = std::min(result.nearest_wrong_figure, result.figures[index]);
        if (!result.runner_up || result.figures[index] < result.figures[*result.runner_up]) {
            result.runner_up = index;
        }
    }
    result.measured_in_full = std::move(in_full);
    result.spread = robust_spread(spread_figures);
    result.margin = (result.nearest_wrong_figure - result.figures[result.best]) / result.spread;
    result.verdict = result.margin >= k_required_margin ? Verdict::key_found : Verdict::no_key_fits;
    return result;
}

}  // namespace tools::key_recognition
