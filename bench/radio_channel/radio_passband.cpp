#include "bench/radio_channel/radio_passband.h"
#include "bench/radio_channel/kaiser_window.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace tools::radio_channel {

namespace {

// 60 dB of stop band in some 300 Hz of transition at 48,000 samples a
// second: a Kaiser window of beta 5.65 over 561 taps.
constexpr double k_kaiser_beta = 5.65;
constexpr double k_transition_hz = 300;

std::vector<float> band_pass_taps(double low_hz, double high_hz, double sample_rate_hz) {
    // Kaiser's estimate of the length for the attenuation and transition.
    const auto half = static_cast<std::size_t>(std::ceil((60.0 - 7.95) / (14.36 * k_transition_hz / sample_rate_hz) / 2));
    const std::size_t count = 2 * half + 1;
    std::vector<float> taps(count);
    // The band edges sit in the middle of the transitions.
    const double low = (low_hz - k_transition_hz / 2) / sample_rate_hz;
    const double high = (high_hz + k_transition_hz / 2) / sample_rate_hz;
    for (std::size_t i = 0; i < count; ++i) {
        const double k = static_cast<double>(i) - static_cast<double>(half);
        const auto ideal = [k](double edge) {
            return k == 0 ? 2 * edge : std::sin(2 * std::numbers::pi * edge * k) / (std::numbers::pi * k);
        };
        const double r = k / static_cast<double>(half);
        const double window = kaiser_window(r, k_kaiser_beta);
        taps[i] = static_cast<float>((ideal(high) - ideal(low)) * window);
    }
    return taps;
}

}  // namespace

std::vector<float> through_passband(std::span<const float> audio, double sample_rate_hz, double low_hz,
                                    double high_hz) {
    const std::vector<float> taps = band_pass_taps(low_hz, high_hz, sample_rate_hz);
    const std::size_t half = taps.size() / 2;
    std::vector<float> padded(audio.size() + taps.size(), 0.0F);
    std::copy(audio.begin(), audio.end(), padded.begin() + static_cast<std::ptrdiff_t>(half));
    std::vector<float> filtered(audio.size(), 0.0F);
    // Tap by tap over blocks of outputs, so that the inner loop vectorises.
    constexpr std::size_t k_block = 4096;
    for (std::size_t first = 0; first < audio.size(); first += k_block) {
        const std::size_t count = std::min(k_block, audio.size() - first);
        float* __restrict out = filtered.data() + first;
        for (std::size_t i = 0; i < taps.size(); ++i) {
            const float tap = taps[i];
            const float* __restrict in = padded.data() + first + taps.size() - 1 - i;
            for (std::size_t b = 0; b < count; ++b) {
                out[b] += tap * in[b];
            }
        }
    }
    return filtered;
}

}  // namespace tools::radio_channel
