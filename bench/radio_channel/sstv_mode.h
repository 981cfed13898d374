#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The SSTV modes that carry a whole 320 x 256 picture, as data: the tones
// every transmission starts with, and the layout of one line of each mode.
namespace tools::radio_channel {

// The tones of SSTV, in hertz. A byte v is sent at black + v x (white -
// black) / 255.
inline constexpr double k_sync_hz = 1200;
inline constexpr double k_black_hz = 1500;
inline constexpr double k_white_hz = 2300;
inline constexpr double k_leader_hz = 1900;
inline constexpr double k_vis_one_hz = 1100;
inline constexpr double k_vis_zero_hz = 1300;

// The frequency that carries the byte `value`.
constexpr double frequency_of_level(std::uint8_t value) {
    return k_black_hz + value * (k_white_hz - k_black_hz) / 255.0;
}

// One tone: a frequency held for a time.
struct Tone {
    double frequency_hz = 0;
    double duration_s = 0;
};

// The calibration header before the VIS code: leader, break, leader.
inline constexpr Tone k_calibration_header[] = {
    {k_leader_hz, 0.300}, {k_sync_hz, 0.010}, {k_leader_hz, 0.300}};

// The VIS code: a start bit, 7 data bits least significant first, an even
// parity bit and a stop bit, each this long; the start and stop bits are at
// the sync frequency.
inline constexpr double k_vis_bit_s = 0.030;
inline constexpr std::size_t k_vis_data_bits = 7;

// What a segment of a line sends.
enum class Segment {
    sync,   // the line's sync pulse
    black,  // a porch or a separator, at black
    green,  // a scan of the row's green levels
    blue,
    red,
};

struct LineSegment {
    Segment segment;
    double duration_s;
};

// One mode: its VIS code, its picture size and the layout of a line. Every
// line sends its row's three colours as scans of `pixels` levels, one
// `scan_s / pixels` apiece.
struct SstvMode {
    std::string_view name;
    std::uint8_t vis_code;
    std::size_t lines;
    std::size_t pixels;
    double scan_s;
    std::span<const LineSegment> line;
    double lead_sync_s;  // a sync sent once before the first line (Scottie), or 0
};

// The modes.
const SstvMode& martin_1();
const SstvMode& martin_2();
const SstvMode& scottie_1();
const SstvMode& scottie_2();

// All four, Martin 1 first.
std::span<const SstvMode* const> sstv_modes();

// The mode whose VIS code is `vis_code`, or none.
const SstvMode* mode_of_vis_code(std::uint8_t vis_code);

// How long one line of `mode` lasts.
double line_duration_s(const SstvMode& mode);

// When the segment `segment` of a line starts, from the start of the line;
// none when the line has no such segment.
std::optional<double> segment_start_s(const SstvMode& mode, Segment segment);

// The scans of a line in the order all four modes send them.
inline constexpr Segment k_scan_order[] = {Segment::green, Segment::blue, Segment::red};
inline constexpr std::size_t k_scans = 3;

}  // namespace tools::radio_channel
