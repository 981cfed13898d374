#include "tools/libraries/key_recognition/key_recognition.h"

#include <algorithm>
#include <cmath>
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
        return result;
    }
    result.figures.reserve(keys.size());
    for (const common::ShuffleKey& key : keys) {
        result.figures.push_back(neighbour_difference(lines, key));
    }
    result.best = static_cast<std::size_t>(
        std::min_element(result.figures.begin(), result.figures.end()) - result.figures.begin());

    // The figures of keys taken to be wrong: every decoy, every candidate but the best.
    std::vector<double> wrong;
    wrong.reserve(m_decoys.size() + keys.size() - 1);
    for (const common::ShuffleKey& decoy : m_decoys) {
        wrong.push_back(neighbour_difference(lines, decoy));
    }
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (index == result.best) {
            continue;
        }
        wrong.push_back(result.figures[index]);
        if (!result.runner_up || result.figures[index] < result.figures[*result.runner_up]) {
            result.runner_up = index;
        }
    }
    result.nearest_wrong_figure = *std::min_element(wrong.begin(), wrong.end());
    result.spread = robust_spread(wrong);
    result.margin = (result.nearest_wrong_figure - result.figures[result.best]) / result.spread;
    result.verdict = result.margin >= k_required_margin ? Verdict::key_found : Verdict::no_key_fits;
    return result;
}

}  // namespace tools::key_recognition
