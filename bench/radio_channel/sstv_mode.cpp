/*
 * Holds the timing tables of four SSTV modes and answers questions about them. Each line layout is
 * a sequence of timed segments built at compile time from a family's sync and gap lengths and a
 * mode's scan length. The mode records refer to these layouts, and the lookup, duration and offset
 * functions walk them instead of keeping derived figures. All of it is constant, so references and
 * pointers handed out stay valid while the program runs.
 */
#include "bench/radio_channel/sstv_mode.h"

#include <algorithm>
#include <array>

namespace tools::radio_channel {

namespace {

constexpr double k_martin_sync_s = 0.004862;
constexpr double k_martin_gap_s = 0.000572;
constexpr double k_martin_1_scan_s = 0.146432;
constexpr double k_martin_2_scan_s = 0.073216;
constexpr double k_scottie_sync_s = 0.009;
constexpr double k_scottie_gap_s = 0.0015;
constexpr double k_scottie_1_scan_s = 0.138240;
constexpr double k_scottie_2_scan_s = 0.088064;

// Martin sends the sync first, then green, blue and red, each after a
// porch or separator at black, and a last separator.
constexpr std::array<LineSegment, 8> martin_line(double scan_s) {
    return {{{Segment::sync, k_martin_sync_s},
             {Segment::black, k_martin_gap_s},
             {Segment::green, scan_s},
             {Segment::black, k_martin_gap_s},
             {Segment::blue, scan_s},
             {Segment::black, k_martin_gap_s},
             {Segment::red, scan_s},
             {Segment::black, k_martin_gap_s}}};
}

// Scottie sends green and blue before the sync, red after it.
constexpr std::array<LineSegment, 7> scottie_line(double scan_s) {
    // The sync sits in the middle of the line, so a line's start and its sync's start differ,
    // unlike in Martin, where both are at offset 0.
    return {{{Segment::black, k_scottie_gap_s},
             {Segment::green, scan_s},
             {Segment::black, k_scottie_gap_s},
             {Segment::blue, scan_s},
             {Segment::sync, k_scottie_sync_s},
             {Segment::black, k_scottie_gap_s},
             {Segment::red, scan_s}}};
}

// Each mode holds only a span over its layout, so the arrays need names and static lifetime; a
// span over a temporary would dangle.
constexpr auto k_martin_1_line = martin_line(k_martin_1_scan_s);
constexpr auto k_martin_2_line = martin_line(k_martin_2_scan_s);
constexpr auto k_scottie_1_line = scottie_line(k_scottie_1_scan_s);
constexpr auto k_scottie_2_line = scottie_line(k_scottie_2_scan_s);

// The last value is the lead sync: zero for Martin, whose every line opens with a sync, and one
// sync length for Scottie.
const SstvMode k_martin_1{"Martin 1", 44, 256, 320, k_martin_1_scan_s, k_martin_1_line, 0};
const SstvMode k_martin_2{"Martin 2", 40, 256, 320, k_martin_2_scan_s, k_martin_2_line, 0};
const SstvMode k_scottie_1{"Scottie 1", 60, 256, 320, k_scottie_1_scan_s, k_scottie_1_line, k_scottie_sync_s};
const SstvMode k_scottie_2{"Scottie 2", 56, 256, 320, k_scottie_2_scan_s, k_scottie_2_line, k_scottie_sync_s};

const SstvMode* const k_modes[] = {&k_martin_1, &k_martin_2, &k_scottie_1, &k_scottie_2};

}  // namespace

const SstvMode& martin_1() { return k_martin_1; }
const SstvMode& martin_2() { return k_martin_2; }
const SstvMode& scottie_1() { return k_scottie_1; }
const SstvMode& scottie_2() { return k_scottie_2; }

std::span<const SstvMode* const> sstv_modes() { return k_modes; }

const SstvMode* mode_of_vis_code(std::uint8_t vis_code) {
    // Code 44 yields Martin 1; a code that no entry carries yields null, which callers must test
    // for.
    const auto found = std::find_if(std::begin(k_modes), std::end(k_modes),
                                    [vis_code](const SstvMode* mode) { return mode->vis_code == vis_code; });
    return found == std::end(k_modes) ? nullptr : *found;
}

// Summed from the layout, so it follows any change to a segment. Martin 1 gives 0.004862 + 4 x
// 0.000572 + 3 x 0.146432 = 0.446446 s.
double line_duration_s(const SstvMode& mode) {
    double duration = 0;
    for (const LineSegment& part : mode.line) {
        duration += part.duration_s;
    }
    return duration;
}

std::optional<double> segment_start_s(const SstvMode& mode, Segment segment) {
    double start = 0;
    for (const LineSegment& part : mode.line) {
        // The first match wins, which matters for black, as it occurs several times in a line. For
        // Scottie 1 the sync is reached after two gaps and two scans: 2 x 0.0015 + 2 x 0.138240 =
        // 0.27948 s.
        if (part.segment == segment) {
            return start;
        }
        start += part.duration_s;
    }
    return std::nullopt;
}

}  // namespace tools::radio_channel
