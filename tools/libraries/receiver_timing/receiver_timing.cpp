/*
 * Evaluates the timing error of a single picture line and words a whole timing for the user.
 * Stored rows run opposite to the order sent, so a line is first turned into its sent line and
 * scan before the error terms are added. The wording drops each part that would round to zero at
 * one decimal.
 */
#include "tools/libraries/receiver_timing/receiver_timing.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/picture_layout.h"

namespace tools::receiver_timing {

namespace {

namespace picture = common::picture;

// `value` with one decimal, its sign always shown when `signed_value`; a
// whole number without its ".0" when `drop_zero_decimal`.
std::string decimal(double value, bool signed_value, bool drop_zero_decimal) {
    // Rounding comes before the zero test, so -0.04 gives "0" and not "-0.0".
    const double tenths = std::round(value * 10) / 10;
    char text[32];
    if (tenths == 0) {
        return "0";
    }
    const bool whole = drop_zero_decimal && tenths == std::round(tenths);
    std::snprintf(text, sizeof text, signed_value ? (whole ? "%+.0f" : "%+.1f") : (whole ? "%.0f" : "%.1f"), tenths);
    return text;
}

// Rounds as decimal does, so a part is left out exactly when its number would read "0": 0.04 is
// dropped, 0.06 is kept.
bool shows(double value) {
    return std::round(std::abs(value) * 10) != 0;
}

}  // namespace

// The mapping is its own inverse. `row` has to be below k_height, or the unsigned subtraction
// wraps.
std::size_t sent_line_of_row(std::size_t row) {
    return picture::k_height - 1 - row;
}

double ReceiverTiming::error_px(std::size_t line) const {
    const std::size_t sent = sent_line_of_row(line / picture::k_pixel_bytes);
    const std::size_t scan = scan_of_plane(line % picture::k_pixel_bytes);
    return phase_px + slant_px * static_cast<double>(sent) / static_cast<double>(picture::k_height - 1) +
           scan_offset_px[scan];
}

std::string describe(const ReceiverTiming& timing) {
    std::vector<std::string> parts;
    if (shows(timing.phase_px)) {
        parts.push_back(decimal(std::abs(timing.phase_px), false, false) +
                        (timing.phase_px > 0 ? " px late" : " px early"));
    }
    if (shows(timing.slant_px)) {
        parts.push_back("slant " + decimal(timing.slant_px, true, false) + " px");
    }
    // Scan 0 is the reference for the others and is not tested, but it is printed with them.
    if (shows(timing.scan_offset_px[1]) || shows(timing.scan_offset_px[2])) {
        std::string scans = "scans ";
        for (std::size_t scan = 0; scan < k_scans; ++scan) {
            scans += (scan > 0 ? "/" : "") + decimal(timing.scan_offset_px[scan], true, true);
        }
        parts.push_back(scans + " px");
    }
    if (parts.empty()) {
        return {};
    }
    std::string text = "aligned: ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i > 0 ? ", " : "") + parts[i];
    }
    return text;
}

}  // namespace tools::receiver_timing
