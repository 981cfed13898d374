/*
 * Turns an image into sound in two stages. First the whole transmission is laid out as a list of
 * tones, header, VIS code and lines in sending order; then one oscillator plays the list, carrying
 * its phase from tone to tone. Durations stay in seconds until the second stage, so tones need not
 * last a whole number of samples.
 */
#include "bench/radio_channel/sstv_modulator.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tools::radio_channel {

std::vector<Tone> vis_tones(const SstvMode& mode) {
    std::vector<Tone> tones{{k_sync_hz, k_vis_bit_s}};
    unsigned ones = 0;
    // Martin 1's code 44 is 0101100 in binary, so the bits go out as 0, 0, 1, 1, 0, 1, 0; with
    // three ones, the parity bit is 1.
    for (std::size_t bit = 0; bit < k_vis_data_bits; ++bit) {
        const bool one = ((mode.vis_code >> bit) & 1U) != 0;
        ones += one ? 1 : 0;
        tones.push_back({one ? k_vis_one_hz : k_vis_zero_hz, k_vis_bit_s});
    }
    // Even parity: the parity bit makes the count of ones even.
    tones.push_back({ones % 2 == 1 ? k_vis_one_hz : k_vis_zero_hz, k_vis_bit_s});
    tones.push_back({k_sync_hz, k_vis_bit_s});
    return tones;
}

std::vector<Tone> line_tones(const RgbImage& image, std::size_t row, const SstvMode& mode) {
    std::vector<Tone> tones;
    // A slight overestimate that avoids regrowth: Martin 1 reserves 8 + 960 = 968 places and fills
    // 965, because its three scan segments become pixels.
    tones.reserve(mode.line.size() + 3 * mode.pixels);
    const double pixel_s = mode.scan_s / static_cast<double>(mode.pixels);
    for (const LineSegment& part : mode.line) {
        std::size_t plane = 0;  // of the image's red, green, blue
        switch (part.segment) {
        case Segment::sync:
            // Sync and black are one tone each; the continue skips the pixel loop, which is for
            // colour scans only.
            tones.push_back({k_sync_hz, part.duration_s});
            continue;
        case Segment::black:
            tones.push_back({k_black_hz, part.duration_s});
            continue;
        case Segment::red:
            plane = 0;
            break;
        case Segment::green:
            plane = 1;
            break;
        case Segment::blue:
            plane = 2;
            break;
        }
        for (std::size_t x = 0; x < mode.pixels; ++x) {
            tones.push_back({frequency_of_level(image.pixel(x, row)[plane]), pixel_s});
        }
    }
    return tones;
}

std::vector<Tone> transmission_tones(const RgbImage& image, const SstvMode& mode) {
    // Checked before any pixel is read, since line_tones indexes the image by the mode's sizes
    // without a check of its own.
    if (image.width != mode.pixels || image.height != mode.lines) {
        throw std::invalid_argument("an image to send must have the mode's size");
    }
    std::vector<Tone> tones(std::begin(k_calibration_header), std::end(k_calibration_header));
    const std::vector<Tone> vis = vis_tones(mode);
    tones.insert(tones.end(), vis.begin(), vis.end());
    if (mode.lead_sync_s > 0) {
        tones.push_back({k_sync_hz, mode.lead_sync_s});
    }
    for (std::size_t row = 0; row < mode.lines; ++row) {
        const std::vector<Tone> line = line_tones(image, row, mode);
        tones.insert(tones.end(), line.begin(), line.end());
    }
    return tones;
}

std::vector<float> fm_audio(std::span<const Tone> tones, double sample_rate_hz, float amplitude) {
    double total_s = 0;
    for (const Tone& tone : tones) {
        total_s += tone.duration_s;
    }
    std::vector<float> audio;
    audio.reserve(static_cast<std::size_t>(std::ceil(total_s * sample_rate_hz)) + 1);
    // The phase in cycles at the start of the current tone, kept within one
    // cycle so that it stays exact over a long transmission.
    double start_phase = 0;
    double start_s = 0;
    // The sample index runs on across tones, and time is computed from it afresh, so rounding
    // doesn't pile up. A Martin 2 pixel lasts 0.2288 ms, about 10.98 samples at 48,000 a second,
    // so some pixels get 10 samples and most 11.
    std::size_t n = 0;
    for (const Tone& tone : tones) {
        const double end_s = start_s + tone.duration_s;
        for (;; ++n) {
            const double t = static_cast<double>(n) / sample_rate_hz;
            if (t >= end_s) {
                break;
            }
            const double phase = start_phase + tone.frequency_hz * (t - start_s);
            audio.push_back(amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * (phase - std::floor(phase)))));
        }
        // The phase advances by the tone's full duration, not by the samples written, so the next
        // tone starts exactly where this one ended, even between two samples. A tone too short to
        // contain a sample still moves the phase.
        start_phase += tone.frequency_hz * tone.duration_s;
        start_phase -= std::floor(start_phase);
        start_s = end_s;
    }
    return audio;
}

std::vector<float> modulate(const RgbImage& image, const SstvMode& mode) {
    return fm_audio(transmission_tones(image, mode), k_audio_sample_rate_hz);
}

}  // namespace tools::radio_channel
