#pragma once

#include <array>
#include <cstddef>
#include <string>

// Where a receiving station sampled a picture's pixels against where they
// were sent, as a function of the line it belongs to.
namespace tools::receiver_timing {

// The scans of every sent row, in the order the SSTV modes that carry a
// shuffled picture send them: green, blue, red.
inline constexpr std::size_t k_scans = 3;

// The scan that carries plane `plane` of a picture (0 blue, 1 green, 2 red).
constexpr std::size_t scan_of_plane(std::size_t plane) {
    constexpr std::array<std::size_t, 3> scans{1, 0, 2};
    return scans[plane];
}

// The sent line (0 first) of stored row `row` of a picture: an image maps to
// a picture bottom row first, so the last row stored is the first one sent.
std::size_t sent_line_of_row(std::size_t row);

// A receiver's timing error, in pixels (positive: late, so that a received
// pixel holds what was sent that far to its right). For scan `scan` of sent
// line t of the 256 the error is
//     phase_px + slant_px x t / 255 + scan_offset_px[scan],
// the phase being that of a line's first scan (scan_offset_px[0] is 0).
struct ReceiverTiming {
    double phase_px = 0;
    double slant_px = 0;  // how much later the last line is sampled than the first
    std::array<double, k_scans> scan_offset_px{};

    bool is_zero() const { return phase_px == 0 && slant_px == 0 && scan_offset_px == std::array<double, k_scans>{}; }

    // The error of picture line `line` (plane line % 3 of stored row line / 3).
    double error_px(std::size_t line) const;
};

// What undoing `timing` undid, for the user: "aligned: 2.0 px late, slant
// +3.5 px, scans 0/+1/+2 px", naming only what is not zero; empty when
// nothing is.
std::string describe(const ReceiverTiming& timing);

}  // namespace tools::receiver_timing
