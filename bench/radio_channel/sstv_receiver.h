#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "bench/radio_channel/fm_demodulator.h"
#include "bench/radio_channel/line_sync.h"
#include "bench/radio_channel/sstv_mode.h"
#include "tools/libraries/picture_io/rgb_image.h"

// The receiving station: the audio of an SSTV transmission back to an image,
// sent line k as image row k.
namespace tools::radio_channel {

// Where a receiver samples the pixels against where they were sent, in
// pixels (positive: late, so that a received pixel holds what was sent
// that much to its right). For scan s (0 green, 1 blue, 2 red, the order
// they are sent in) of sent line k of a picture of L lines the error is
// phase_px + slant_px_over_picture x k / (L - 1) + scan_offset_px[s].
struct TimingErrors {
    double phase_px = 0;
    double slant_px_over_picture = 0;
    std::array<double, k_scans> scan_offset_px{};
};

// The error of TimingErrors for scan `scan` of sent line `line`.
double timing_error_px(const TimingErrors& errors, const SstvMode& mode, std::size_t line, std::size_t scan);

// A received picture.
struct Reception {
    const SstvMode* mode = nullptr;  // as the VIS code named it
    LineTiming timing;
    RgbImage image;  // mode->pixels x mode->lines
};

// Samples every pixel of every line of `mode` from the track, with the
// lines where `timing` puts them and `errors` added: a pixel's level is its
// mean frequency over its time, 1,500 Hz black to 2,300 Hz white.
RgbImage sample_picture(const FrequencyTrack& track, const SstvMode& mode, const LineTiming& timing,
                        const TimingErrors& errors);

// Receives the transmission in `track`: finds its header, reads the mode
// from the VIS code, finds the lines' syncs and samples the picture. None
// when no header is found or its VIS code names no mode of 320 x 256.
std::optional<Reception> receive(const FrequencyTrack& track, const TimingErrors& errors = {});

// The same from audio at `sample_rate_hz`, demodulated first.
std::optional<Reception> receive(std::span<const float> audio, double sample_rate_hz, const TimingErrors& errors = {});

}  // namespace tools::radio_channel
