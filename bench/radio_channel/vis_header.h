#pragma once

#include <cstdint>
#include <optional>

#include "bench/radio_channel/fm_demodulator.h"

// The start of a received transmission: its calibration header and VIS code.
namespace tools::radio_channel {

struct VisHeader {
    double start_s = 0;  // where the first leader begins
    double end_s = 0;    // where the stop bit ends: the picture starts there
    std::uint8_t code = 0;
};

// Finds the calibration header (leader, break, leader, start bit) that best
// matches the track, and reads the VIS code after it. None when nothing
// like a header is there or its parity is wrong.
std::optional<VisHeader> find_vis_header(const FrequencyTrack& track);

}  // namespace tools::radio_channel
