#pragma once

#include <span>
#include <vector>

// The audio passband of the radios at either end: a transceiver sends and
// receives SSB voice through a crystal filter of some 2.4 kHz, which cuts
// the higher sidebands of an SSTV signal's FM, so a receiver never sees the
// sharp steps between pixels that the modulator makes.
namespace tools::radio_channel {

// The edges of the passband of a voice SSB filter.
inline constexpr double k_passband_low_hz = 300;
inline constexpr double k_passband_high_hz = 2700;

// `audio` (at `sample_rate_hz`) through a linear-phase band-pass from
// `low_hz` to `high_hz` (a Kaiser-windowed FIR filter, flat within the band
// and some 60 dB down 300 Hz outside it), delayed by nothing: the output is
// aligned with the input and as long.
std::vector<float> through_passband(std::span<const float> audio, double sample_rate_hz,
                                    double low_hz = k_passband_low_hz, double high_hz = k_passband_high_hz);

}  // namespace tools::radio_channel
