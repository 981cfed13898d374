/*
 * Turns tone lists into audio, demodulates it and checks what find_vis_header() makes of the
 * frequency track. header_audio() builds the input for the tests that need a whole header, with
 * noise of a chosen length in front, so that the place found can be compared with a known one. The
 * other two tests break one property each, the parity or the break between the leaders, and expect
 * no header.
 */
#include "bench/radio_channel/vis_header.h"

#include <gtest/gtest.h>

#include <random>

#include "bench/radio_channel/sstv_modulator.h"

namespace tools::radio_channel {
namespace {

// The header and VIS code of `mode` after `lead_s` of hiss, and some black
// after them, as audio.
std::vector<float> header_audio(const std::vector<Tone>& vis, double lead_s) {
    std::vector<Tone> tones(std::begin(k_calibration_header), std::end(k_calibration_header));
    tones.insert(tones.end(), vis.begin(), vis.end());
    tones.push_back({k_black_hz, 0.2});
    // Rounded to a whole sample, so the true start can differ from `lead_s` by up to half a
    // sample; the tolerances of the times found must leave room for that.
    std::vector<float> audio(static_cast<std::size_t>(std::lround(lead_s * k_audio_sample_rate_hz)));
    std::mt19937 engine(11);
    std::normal_distribution<float> hiss(0, 0.05F);
    std::generate(audio.begin(), audio.end(), [&] { return hiss(engine); });
    const std::vector<float> sent = fm_audio(tones, k_audio_sample_rate_hz);
    audio.insert(audio.end(), sent.begin(), sent.end());
    return audio;
}

TEST(VisHeader, ReadsEachModesCodeWhereTheHeaderLies) {
    struct Case {
        const SstvMode& mode;
        double lead_s;
    };
    const Case cases[] = {{martin_1(), 0.5}, {martin_2(), 1.2345}, {scottie_1(), 0.05}, {scottie_2(), 2.0}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mode.name);
        const FrequencyTrack track = demodulate_fm(header_audio(vis_tones(row.mode), row.lead_s), k_audio_sample_rate_hz);
        const std::optional<VisHeader> header = find_vis_header(track);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->code, row.mode.vis_code);
        // Leaders of 300 ms and a break of 10, then ten bits of 30 ms.
        EXPECT_NEAR(header->start_s, row.lead_s, 50e-6);
        EXPECT_NEAR(header->end_s, row.lead_s + 0.910, 50e-6);
    }
}

TEST(VisHeader, AWrongParityIsNoHeader) {
    std::vector<Tone> vis = vis_tones(martin_1());
    // Flipping a single bit breaks the parity whatever the mode's code is.
    vis[8].frequency_hz = vis[8].frequency_hz == k_vis_one_hz ? k_vis_zero_hz : k_vis_one_hz;
    EXPECT_FALSE(find_vis_header(demodulate_fm(header_audio(vis, 0.3), k_audio_sample_rate_hz)).has_value());
}

TEST(VisHeader, AToneWithoutTheBreakIsNoHeader) {
    // The sync tone lasts 0.3 s, as long as ten bits of 30 ms.
    const Tone tones[] = {{k_leader_hz, 1.0}, {k_sync_hz, 0.3}, {k_black_hz, 1.0}};
    EXPECT_FALSE(find_vis_header(demodulate_fm(fm_audio(tones, k_audio_sample_rate_hz), k_audio_sample_rate_hz)).has_value());
}

}  // namespace
}  // namespace tools::radio_channel
