/*
 * Rebuilds an image from a frequency track. The header search gives the mode and the time at which
 * the VIS code ends, the line fit starts from that time, and the sampler uses the fitted lines to
 * average the frequency over each pixel. Those steps must run in this order, as each needs the
 * result before it. Deliberate timing errors can be added when sampling; they don't affect the
 * header search or the fit.
 */
#include "bench/radio_channel/sstv_receiver.h"

#include <algorithm>
#include <cmath>

#include "bench/radio_channel/vis_header.h"

namespace tools::radio_channel {

namespace {

// The image plane (red, green, blue) a scan fills.
std::size_t plane_of(Segment scan) {
    // Only the three colour scans are passed in; the default stands for blue and would also take
    // sync or black.
    switch (scan) {
    case Segment::red:
        return 0;
    case Segment::green:
        return 1;
    default:
        return 2;
    }
}

std::uint8_t level_of(double frequency_hz) {
    // The inverse of frequency_of_level, rounded and then clamped so that the cast can't wrap.
    // 1,900 Hz gives 127.5 and so 128; 1,200 Hz falls below black and gives 0.
    const double level = (frequency_hz - k_black_hz) * 255 / (k_white_hz - k_black_hz);
    return static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
}

}  // namespace

double timing_error_px(const TimingErrors& errors, const SstvMode& mode, std::size_t line, std::size_t scan) {
    const double across = mode.lines > 1 ? static_cast<double>(line) / static_cast<double>(mode.lines - 1) : 0;
    return errors.phase_px + errors.slant_px_over_picture * across + errors.scan_offset_px.at(scan);
}

RgbImage sample_picture(const FrequencyTrack& track, const SstvMode& mode, const LineTiming& timing,
                        const TimingErrors& errors) {
    RgbImage image(mode.pixels, mode.lines);
    // Every time inside a line stretches as the whole line does.
    const double stretch = timing.stretch(mode);
    const double sync_offset_s = segment_start_s(mode, Segment::sync).value_or(0);
    const double pixel_s = stretch * mode.scan_s / static_cast<double>(mode.pixels);
    for (std::size_t line = 0; line < mode.lines; ++line) {
        // The timing locates syncs, but segment offsets count from the line's start. Scottie's
        // sync comes late in its line, so its stretched offset is taken off first; for Martin this
        // is zero.
        const double line_start_s = timing.sync_start_s(line) - stretch * sync_offset_s;
        for (std::size_t scan = 0; scan < k_scans; ++scan) {
            const Segment segment = k_scan_order[scan];
            // Errors are in pixels, so they are turned into seconds with the stretched pixel time.
            const double scan_start_s = line_start_s + stretch * segment_start_s(mode, segment).value_or(0) +
                                        timing_error_px(errors, mode, line, scan) * pixel_s;
            const std::size_t plane = plane_of(segment);
            for (std::size_t x = 0; x < mode.pixels; ++x) {
                const double from_s = scan_start_s + static_cast<double>(x) * pixel_s;
                image.pixel(x, line)[plane] = level_of(track.mean_frequency_hz(from_s, from_s + pixel_s));
            }
        }
    }
    return image;
}

std::optional<Reception> receive(const FrequencyTrack& track, const TimingErrors& errors) {
    const std::optional<VisHeader> header = find_vis_header(track);
    if (!header) {
        return std::nullopt;
    }
    const SstvMode* mode = mode_of_vis_code(header->code);
    if (mode == nullptr) {
        return std::nullopt;
    }
    Reception reception;
    // Points at a constant mode record, so the reception may outlive the track.
    reception.mode = mode;
    reception.timing = find_line_timing(track, *mode, header->end_s);
    reception.image = sample_picture(track, *mode, reception.timing, errors);
    return reception;
}

std::optional<Reception> receive(std::span<const float> audio, double sample_rate_hz, const TimingErrors& errors) {
    return receive(demodulate_fm(audio, sample_rate_hz), errors);
}

}  // namespace tools::radio_channel
