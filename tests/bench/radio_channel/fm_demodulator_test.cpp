#include "bench/radio_channel/fm_demodulator.h"

#include <gtest/gtest.h>

#include "bench/radio_channel/sstv_modulator.h"

namespace tools::radio_channel {
namespace {

TEST(FmDemodulator, ASteadyToneReadsItsFrequency) {
    for (const double frequency : {1100.0, 1200.0, 1500.0, 1900.0, 2300.0}) {
        SCOPED_TRACE(frequency);
        const Tone tones[] = {{frequency, 0.2}};
        const FrequencyTrack track = demodulate_fm(fm_audio(tones, 48000), 48000);
        EXPECT_NEAR(track.duration_s(), 0.2, 0.001);
        EXPECT_NEAR(track.mean_frequency_hz(0.05, 0.15), frequency, 0.01);
        EXPECT_NEAR(track.mean_frequency_hz(0.1, 0.1005), frequency, 0.5);  // a pixel of Martin 1 or so
    }
}

TEST(FmDemodulator, AToneChangeReadsWhereItHappens) {
    // 1,500 Hz for 100.01 ms, then 2,300 Hz: the mean over a window that
    // holds the change in its middle lies halfway, over windows on either
    // side of it each tone.
    const Tone tones[] = {{1500, 0.10001}, {2300, 0.1}};
    const FrequencyTrack track = demodulate_fm(fm_audio(tones, 48000), 48000);
    EXPECT_NEAR(track.mean_frequency_hz(0.09901, 0.10101), 1900, 2);
    EXPECT_NEAR(track.mean_frequency_hz(0.095, 0.099), 1500, 0.5);
    EXPECT_NEAR(track.mean_frequency_hz(0.101, 0.105), 2300, 0.5);
    // A millisecond late, the window holds three quarters of 2,300 Hz.
    EXPECT_NEAR(track.mean_frequency_hz(0.10001 - 0.001, 0.10001 + 0.003), 1500 + 0.75 * 800, 2);
}

}  // namespace
}  // namespace tools::radio_channel
