#pragma once

#include <random>
#include <span>
#include <vector>

// What the path between the two stations does to the audio: noise on the
// air, and the receiving station's sound card sampling at its own rate.
namespace tools::radio_channel {

// The mean power of `audio` (the mean of its squared samples).
double mean_power(std::span<const float> audio);

// `audio` with white Gaussian noise added whose power, over the whole band
// of the sampled signal, stands `snr_db` below the audio's mean power.
std::vector<float> with_white_noise(std::span<const float> audio, double snr_db, std::mt19937& engine);

// `audio` with the signal faded under the noise for `length_s` from
// `start_s` (at `sample_rate_hz`): multiplied by `gain` there, as a fade
// on the air or a burst of interference leaves it; the noise added after
// is then all the receiver hears.
std::vector<float> with_fade(std::span<const float> audio, double sample_rate_hz, double start_s, double length_s,
                             float gain = 0.01F);

// `audio` as a sound card whose sampling clock runs `ppm` parts per million
// fast (slow when negative) records it: (1 + ppm / 10^6) samples for each
// sample sent, taken between the sent ones by cubic interpolation. A
// receiver that takes them at the nominal rate sees the transmission
// stretched by that much.
std::vector<float> with_sample_clock_off(std::span<const float> audio, double ppm);

}  // namespace tools::radio_channel
