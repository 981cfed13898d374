#include "bench/radio_channel/sstv_modulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace tools::radio_channel {
namespace {

RgbImage filled(Rgb colour) {
    RgbImage image(320, 256);
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            image.set(x, y, colour);
        }
    }
    return image;
}

// The frequency of `audio` about sample n, from a pure tone's rule x[j - 1]
// + x[j + 1] = 2 cos(w) x[j] fitted over j = n - 1 .. n + 1: exact while
// samples n - 2 to n + 2 belong to one tone.
double local_frequency_hz(const std::vector<float>& audio, std::size_t n, double sample_rate_hz) {
    double cross = 0;
    double square = 0;
    for (std::size_t j = n - 1; j <= n + 1; ++j) {
        cross += static_cast<double>(audio[j]) * (audio[j - 1] + audio[j + 1]);
        square += static_cast<double>(audio[j]) * audio[j];
    }
    return std::acos(std::clamp(cross / (2 * square), -1.0, 1.0)) * sample_rate_hz / (2 * std::numbers::pi);
}

struct ToneRun {
    double frequency_hz;
    std::size_t samples;
};

// The runs of one frequency among `expected` in `audio`: a sample whose
// local frequency is within 1 Hz of one continues or starts its run; a run
// shorter than 5 samples (samples about a tone change) is dropped. Each run
// is reported 4 samples longer, for the two samples lost at either end.
std::vector<ToneRun> tone_runs(const std::vector<float>& audio, const std::vector<double>& expected) {
    std::vector<ToneRun> runs;
    std::optional<double> current;
    std::size_t length = 0;
    const auto close = [&]() {
        if (current && length >= 5) {
            runs.push_back({*current, length + 4});
        }
        current.reset();
        length = 0;
    };
    for (std::size_t n = 2; n + 2 < audio.size(); ++n) {
        const double frequency = local_frequency_hz(audio, n, k_audio_sample_rate_hz);
        std::optional<double> match;
        for (const double tone : expected) {
            if (std::abs(frequency - tone) < 1) {
                match = tone;
            }
        }
        if (match != current) {
            close();
            current = match;
        }
        length += match ? 1 : 0;
    }
    close();
    return runs;
}

TEST(SstvModulator, AMartin1LineOfOneColourHoldsEachToneItsSamples) {
    const Rgb colour{.red = 255, .green = 128, .blue = 64};
    const RgbImage image = filled(colour);
    const std::vector<Tone> line = line_tones(image, 17, martin_1());
    const std::vector<float> audio = fm_audio(line, 48000);
    const double green = 1500 + 128 * 800.0 / 255;  // 1,901.57 Hz
    const double blue = 1500 + 64 * 800.0 / 255;    // 1,700.78 Hz
    // The segments end at 4.862, 5.434, 151.866, 152.438, 298.870, 299.442,
    // 445.874 and 446.446 ms: at 48 samples a millisecond after samples
    // 233.376, 260.832, 7289.568, 7317.024, 14345.76, 14373.216, 21401.952
    // and 21429.408, so the samples 0 to 233, 234 to 260, ... fall in each.
    const std::vector<ToneRun> expected = {{1200, 234}, {1500, 27},  {green, 7029}, {1500, 28},
                                       {blue, 7028}, {1500, 28}, {2300, 7028},  {1500, 28}};
    ASSERT_EQ(audio.size(), 21430U);
    const std::vector<ToneRun> runs = tone_runs(audio, {1200, 1500, green, blue, 2300});
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(runs[i].frequency_hz, expected[i].frequency_hz);
        EXPECT_EQ(runs[i].samples, expected[i].samples);
    }
}

TEST(SstvModulator, ItsPhaseRunsOnAcrossEveryToneChange) {
    const RgbImage image = filled({.red = 0, .green = 255, .blue = 0});
    const std::vector<float> audio = fm_audio(line_tones(image, 0, scottie_2()), 48000, 0.5F);
    // A sine of amplitude 0.5 below 2,300 Hz moves at most 0.5 x 2 pi x
    // 2,300 / 48,000 = 0.15 from one sample to the next; a phase jump at a
    // tone change would move it further.
    float largest_step = 0;
    for (std::size_t n = 1; n < audio.size(); ++n) {
        largest_step = std::max(largest_step, std::abs(audio[n] - audio[n - 1]));
    }
    EXPECT_LE(largest_step, 0.5 * 2 * std::numbers::pi * 2300 / 48000 + 1e-6);
    EXPECT_GT(largest_step, 0.14);
}

TEST(SstvModulator, TheVisCodeSendsItsBitsLeastSignificantFirstWithEvenParity) {
    constexpr double one = 1100;
    constexpr double zero = 1300;
    struct Case {
        const SstvMode& mode;
        std::vector<double> bits;  // the 7 data bits and the parity bit, worked out by hand
    };
    const Case cases[] = {
        {martin_1(), {zero, zero, one, one, zero, one, zero, one}},    // 44 = 0101100, three ones
        {martin_2(), {zero, zero, zero, one, zero, one, zero, zero}},  // 40 = 0101000
        {scottie_1(), {zero, zero, one, one, one, one, zero, zero}},   // 60 = 0111100
        {scottie_2(), {zero, zero, zero, one, one, one, zero, one}},   // 56 = 0111000
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mode.name);
        const std::vector<Tone> tones = vis_tones(row.mode);
        ASSERT_EQ(tones.size(), 10U);
        EXPECT_EQ(tones.front().frequency_hz, 1200);
        EXPECT_EQ(tones.back().frequency_hz, 1200);
        for (std::size_t i = 0; i < row.bits.size(); ++i) {
            EXPECT_EQ(tones[i + 1].frequency_hz, row.bits[i]) << "bit " << i;
        }
        for (const Tone& tone : tones) {
            EXPECT_DOUBLE_EQ(tone.duration_s, 0.030);
        }
    }
}

TEST(SstvModulator, ATransmissionIsTheHeaderTheVisCodeAndEveryLine) {
    const RgbImage image = filled({.red = 10, .green = 20, .blue = 30});
    struct Case {
        const SstvMode& mode;
        std::size_t samples;  // 48 a millisecond, worked out by hand
    };
    const Case cases[] = {
        // 910 ms of header and VIS code, then 256 lines of 446.446 ms:
        // 115,200.176 ms, so samples 0 to 5,529,608.
        {martin_1(), 5'529'609},
        // ... and Scottie's lead sync of 9 ms before 256 lines of 428.220
        // ms: 110,543.32 ms.
        {scottie_1(), 5'306'080},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mode.name);
        const std::vector<Tone> tones = transmission_tones(image, row.mode);
        ASSERT_GT(tones.size(), 14U);
        EXPECT_EQ(tones[0].frequency_hz, 1900);
        EXPECT_DOUBLE_EQ(tones[0].duration_s, 0.300);
        EXPECT_EQ(tones[1].frequency_hz, 1200);
        EXPECT_DOUBLE_EQ(tones[1].duration_s, 0.010);
        EXPECT_EQ(tones[2].frequency_hz, 1900);
        EXPECT_EQ(tones[3].frequency_hz, 1200);  // the VIS code's start bit
        EXPECT_EQ(tones.size(), 3 + 10 + (row.mode.lead_sync_s > 0 ? 1 : 0) + 256 * (row.mode.line.size() - 3 + 3 * 320));
        EXPECT_EQ(modulate(image, row.mode).size(), row.samples);
    }
}

TEST(SstvModulator, RefusesAnImageOfAnotherSize) {
    EXPECT_THROW(transmission_tones(RgbImage(320, 240), martin_1()), std::invalid_argument);
}

}  // namespace
}  // namespace tools::radio_channel
