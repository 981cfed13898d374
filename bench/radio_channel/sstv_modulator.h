#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "bench/radio_channel/sstv_mode.h"
#include "tools/libraries/picture_io/rgb_image.h"

// The sending station: an image as the audio of an SSTV transmission. Its
// rows go out top first, row y as the y-th line. An image maps to a picture
// bottom row first, so the picture's stored row r (its lines 3r + p, plane p
// blue, green, red) travels as the (255 - r)-th line.
namespace tools::radio_channel {

// The sample rate of the audio the channel carries.
inline constexpr double k_audio_sample_rate_hz = 48000;

// The tones of the VIS code of `mode`: start bit, data bits, parity, stop.
std::vector<Tone> vis_tones(const SstvMode& mode);

// The tones of line `row` of `image` (mode.pixels x mode.lines) in `mode`;
// each level is one tone of scan_s / pixels.
std::vector<Tone> line_tones(const RgbImage& image, std::size_t row, const SstvMode& mode);

// The whole transmission: the calibration header, the VIS code, the mode's
// lead sync and every line. Throws std::invalid_argument when the image is
// not of the mode's size.
std::vector<Tone> transmission_tones(const RgbImage& image, const SstvMode& mode);

// Phase-continuous FM of `tones` at `sample_rate_hz`: sample n is
// amplitude x sin of the phase integrated exactly up to n / sample_rate_hz,
// so a tone change between two samples keeps its place in time. The audio
// ends with the last sample before the last tone ends.
std::vector<float> fm_audio(std::span<const Tone> tones, double sample_rate_hz, float amplitude = 0.5F);

// `image` sent in `mode`, as audio at k_audio_sample_rate_hz.
std::vector<float> modulate(const RgbImage& image, const SstvMode& mode);

}  // namespace tools::radio_channel
