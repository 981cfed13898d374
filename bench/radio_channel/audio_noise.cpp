/*
 * Makes degraded copies of an audio signal; the input is only read, and each effect returns a new
 * vector. Noise is scaled from the mean power of the audio passed in, so fading first lowers the
 * noise too, while fading afterwards attenuates signal and noise alike. The random numbers come
 * from the caller's engine, whose state moves on, so repeating a result needs the same seed and
 * the same order of calls.
 */
#include "bench/radio_channel/audio_noise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tools::radio_channel {

double mean_power(std::span<const float> audio) {
    double sum = 0;
    for (const float sample : audio) {
        sum += static_cast<double>(sample) * sample;
    }
    return audio.empty() ? 0 : sum / static_cast<double>(audio.size());
}

std::vector<float> with_white_noise(std::span<const float> audio, double snr_db, std::mt19937& engine) {
    // Decibels of power: 20 dB divides by 100, so audio of mean power 0.04 gets noise of power
    // 0.0004, a deviation of 0.02.
    const double noise_power = mean_power(audio) / std::pow(10.0, snr_db / 10);
    std::normal_distribution<double> noise(0.0, std::sqrt(noise_power));
    std::vector<float> noisy(audio.begin(), audio.end());
    for (float& sample : noisy) {
        sample = static_cast<float>(sample + noise(engine));
    }
    return noisy;
}

std::vector<float> with_fade(std::span<const float> audio, double sample_rate_hz, double start_s, double length_s,
                             float gain) {
    std::vector<float> faded(audio.begin(), audio.end());
    // Both ends are held at 0 before the cast, as a negative double has no defined unsigned value:
    // a fade from -1 s lasting 3 s at 8,000 Hz covers samples 0 to 15,999.
    const auto first = static_cast<std::size_t>(std::max(0.0, start_s * sample_rate_hz));
    const auto last = static_cast<std::size_t>(std::max(0.0, (start_s + length_s) * sample_rate_hz));
    for (std::size_t n = first; n < std::min(last, faded.size()); ++n) {
        faded[n] *= gain;
    }
    return faded;
}

std::vector<float> with_sample_clock_off(std::span<const float> audio, double ppm) {
    if (audio.size() < 2) {
        return {audio.begin(), audio.end()};
    }
    const double step = 1 / (1 + ppm * 1e-6);  // sent samples per recorded sample
    const auto last = static_cast<double>(audio.size() - 1);
    const auto sample_at = [&audio](std::ptrdiff_t index) {
        // The end samples are repeated beyond the ends, since the interpolation asks for index -1
        // at the start and for indices past the last sample at the end.
        const auto clamped = std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(audio.size()) - 1);
        return static_cast<double>(audio[static_cast<std::size_t>(clamped)]);
    };
    std::vector<float> recorded;
    recorded.reserve(static_cast<std::size_t>(last / step) + 1);
    for (std::size_t m = 0;; ++m) {
        // Multiplied out afresh for each m, so that rounding errors do not add up over a long
        // recording.
        const double position = static_cast<double>(m) * step;
        if (position > last) {
            break;
        }
        const double whole = std::floor(position);
        const double u = position - whole;
        const auto i = static_cast<std::ptrdiff_t>(whole);
        // Four-point Lagrange interpolation through the sent samples i - 1 to
        // i + 2: the audio lies far below the Nyquist frequency, so its
        // error stays some 70 dB under the signal.
        const double a = sample_at(i - 1);
        const double b = sample_at(i);
        const double c = sample_at(i + 1);
        const double d = sample_at(i + 2);
        // At u = 0 only b counts, with weight 1; at u = 0.5 the weights are -1/16, 9/16, 9/16 and
        // -1/16.
        const double value = -a * u * (u - 1) * (u - 2) / 6 + b * (u + 1) * (u - 1) * (u - 2) / 2 -
                             c * (u + 1) * u * (u - 2) / 2 + d * (u + 1) * u * (u - 1) / 6;
        recorded.push_back(static_cast<float>(value));
    }
    return recorded;
}

}  // namespace tools::radio_channel
