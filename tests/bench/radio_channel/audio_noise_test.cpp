/*
 * Checks the power measure, the added white noise and the sample clock error against figures
 * worked out for sines at 48,000 samples a second. tone() makes the inputs; the noise is recovered
 * by subtracting the clean signal, and the resampled tone is compared with the sine it should
 * equal.
 */
#include "bench/radio_channel/audio_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tools::radio_channel {
namespace {

std::vector<float> tone(double frequency_hz, std::size_t samples, double amplitude) {
    std::vector<float> audio(samples);
    for (std::size_t n = 0; n < samples; ++n) {
        audio[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency_hz * static_cast<double>(n) / 48000));
    }
    return audio;
}

// 48,000 samples hold exactly 1,000 cycles, so no partial cycle shifts the mean from 0.5 * 0.5 / 2
// = 0.125.
TEST(AudioNoise, MeanPowerOfASineIsHalfItsAmplitudeSquared) {
    EXPECT_NEAR(mean_power(tone(1000, 48000, 0.5)), 0.125, 1e-6);
}

TEST(AudioNoise, NoiseStandsTheAskedSnrBelowTheSignal) {
    const std::vector<float> clean = tone(1900, 480000, 0.5);  // power 0.125
    struct Case {
        double snr_db;
        double noise_power;  // 0.125 / 10^(snr / 10)
    };
    const Case cases[] = {{20, 0.00125}, {10, 0.0125}, {0, 0.125}};
    // The fixed seed gives the same random numbers on each run, so the statistical limits below do
    // not fail now and then.
    std::mt19937 engine(7);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.snr_db);
        const std::vector<float> noisy = with_white_noise(clean, row.snr_db, engine);
        ASSERT_EQ(noisy.size(), clean.size());
        double power = 0;
        double sum = 0;
        double neighbours = 0;  // the correlation of successive noise samples
        for (std::size_t n = 0; n < clean.size(); ++n) {
            const double noise = static_cast<double>(noisy[n]) - clean[n];
            power += noise * noise;
            sum += noise;
            if (n > 0) {
                neighbours += noise * (static_cast<double>(noisy[n - 1]) - clean[n - 1]);
            }
        }
        const auto count = static_cast<double>(clean.size());
        EXPECT_NEAR(power / count, row.noise_power, 0.01 * row.noise_power);
        // The mean of 480,000 independent samples strays by about 1 / sqrt(480,000) = 0.0014 of
        // their deviation, well inside this limit of 0.01. The neighbour correlation below strays
        // by a like share.
        EXPECT_NEAR(sum / count, 0, 0.01 * std::sqrt(row.noise_power));
        // White: each sample its own.
        EXPECT_NEAR(neighbours / power, 0, 0.01);
    }
}

TEST(AudioNoise, AFastClockRecordsMoreSamplesOfTheSameTone) {
    const std::vector<float> sent = tone(1000, 48000, 0.5);
    const std::vector<float> recorded = with_sample_clock_off(sent, 200);
    // Recorded sample m lies at sent sample m / 1.0002, within the 47,999
    // sent ones while m <= 48,008.6.
    ASSERT_EQ(recorded.size(), 48009U);
    // So the tone reads 1000 / 1.0002 Hz at the nominal rate.
    double largest_miss = 0;
    for (std::size_t m = 2; m + 2 < recorded.size(); ++m) {
        const double expected = 0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(m) / (48000 * 1.0002));
        largest_miss = std::max(largest_miss, std::abs(recorded[m] - expected));
    }
    // Over this one second 200 parts per million add up to a fifth of a cycle, so a tone left at
    // its old rate would miss by far more than a thousandth of the amplitude.
    EXPECT_LT(largest_miss, 0.5 * 1e-3);
    // Nothing moves at a clock that is right.
    EXPECT_EQ(with_sample_clock_off(sent, 0), sent);
}

// Sample 47,975 still falls just within the sent ones, at 47,998.9995; counting from 0 makes
// 47,976.
TEST(AudioNoise, ASlowClockRecordsFewer) {
    EXPECT_EQ(with_sample_clock_off(tone(1000, 48000, 0.5), -500).size(), 47976U);  // 47,999 x 0.9995 = 47,975.0
}

}  // namespace
}  // namespace tools::radio_channel
