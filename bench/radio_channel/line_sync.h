#pragma once

#include <cstddef>

#include "bench/radio_channel/fm_demodulator.h"
#include "bench/radio_channel/sstv_mode.h"

// Where a received picture's lines lie in time, from their syncs.
namespace tools::radio_channel {

// The lines of a received picture: line k's sync starts at
// first_sync_s + k x line_period_s.
struct LineTiming {
    double first_sync_s = 0;
    double line_period_s = 0;
    std::size_t syncs_found = 0;  // the syncs the fit was made of

    double sync_start_s(std::size_t line) const { return first_sync_s + static_cast<double>(line) * line_period_s; }
    // How much slower the received audio runs than the mode's timing: above
    // 1 when the receiving sound card's clock runs fast.
    double stretch(const SstvMode& mode) const { return line_period_s / line_duration_s(mode); }
};

// Finds the sync of every line of a picture in `mode` that starts at
// `picture_start_s` (where the VIS code ends), each within a window around
// where the syncs found before it put it, and fits a straight line through
// them that leaves out the ones far off it. A receiving clock up to some
// thousand ppm off is followed.
LineTiming find_line_timing(const FrequencyTrack& track, const SstvMode& mode, double picture_start_s);

}  // namespace tools::radio_channel
