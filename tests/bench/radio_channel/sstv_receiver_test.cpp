#include "bench/radio_channel/sstv_receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "bench/radio_channel/audio_noise.h"
#include "bench/radio_channel/image_quality.h"
#include "bench/radio_channel/photographs.h"
#include "bench/radio_channel/sstv_modulator.h"

namespace tools::radio_channel {
namespace {

// A photograph to send: fine detail and smooth areas, as pictures have.
const RgbImage& photo() {
    static const RgbImage picture = pictures_of_photograph(photographs_in(k_photograph_directory).front()).front();
    return picture;
}

// The mean absolute difference of plane `plane` of row y of `a`, moved
// right by `shift` pixels, against the same of `b`, over the columns both
// hold: small when a[x] holds b[x + shift], as when `a` was sampled `shift`
// pixels later than `b`.
double row_miss(const RgbImage& a, const RgbImage& b, std::size_t y, std::size_t plane, int shift) {
    double sum = 0;
    double count = 0;
    for (int x = std::max(0, shift); x < static_cast<int>(a.width) + std::min(0, shift); ++x) {
        sum += std::abs(a.pixel(static_cast<std::size_t>(x - shift), y)[plane] - b.pixel(static_cast<std::size_t>(x), y)[plane]);
        count += 1;
    }
    return sum / count;
}

// The same over every row.
double plane_miss(const RgbImage& a, const RgbImage& b, std::size_t plane, int shift) {
    double sum = 0;
    for (std::size_t y = 0; y < a.height; ++y) {
        sum += row_miss(a, b, y, plane, shift);
    }
    return sum / static_cast<double>(a.height);
}

// How late, within +-10 whole pixels, row y of `received` was sampled
// against `sent`.
int lateness_px(const RgbImage& received, const RgbImage& sent, std::size_t y) {
    int best = 0;
    double least = 1e300;
    for (int shift = -10; shift <= 10; ++shift) {
        double miss = 0;
        for (std::size_t plane = 0; plane < 3; ++plane) {
            miss += row_miss(received, sent, y, plane, shift);
        }
        if (miss < least) {
            least = miss;
            best = shift;
        }
    }
    return best;
}

struct CleanCase {
    const SstvMode* mode;
    double largest_mean_error;  // of 255
    double least_psnr_db;
};

void PrintTo(const CleanCase& row, std::ostream* out) { *out << row.mode->name; }

class CleanChannel : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanChannel, ReturnsTheImageSentWithItsMode) {
    const CleanCase& row = GetParam();
    const std::optional<Reception> reception = receive(modulate(photo(), *row.mode), k_audio_sample_rate_hz);
    ASSERT_TRUE(reception.has_value());
    EXPECT_EQ(reception->mode, row.mode);
    EXPECT_EQ(reception->timing.syncs_found, 256U);
    EXPECT_NEAR(reception->timing.stretch(*row.mode), 1, 1e-6);
    EXPECT_LT(mean_absolute_error(photo(), reception->image), row.largest_mean_error);
    EXPECT_GT(psnr_db(photo(), reception->image), row.least_psnr_db);
}

// Measured 0.13 / 50.0 dB, 0.37 / 42.0, 0.15 / 48.4, 0.27 / 43.3: the "2"
// modes' shorter pixels lose more of their detail in the demodulator's
// low-pass.
INSTANTIATE_TEST_SUITE_P(Modes, CleanChannel,
                         testing::Values(CleanCase{&martin_1(), 0.5, 46}, CleanCase{&martin_2(), 1.0, 39},
                                         CleanCase{&scottie_1(), 0.5, 45}, CleanCase{&scottie_2(), 1.0, 40}),
                         [](const testing::TestParamInfo<CleanCase>& info) {
                             std::string name(info.param.mode->name);
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

// One reception of Martin 2 that the timing tests sample again with their
// errors.
class ReceiverTimingErrors : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_track = new FrequencyTrack(demodulate_fm(modulate(photo(), martin_2()), k_audio_sample_rate_hz));
        const std::optional<Reception> reception = receive(*s_track);
        ASSERT_TRUE(reception.has_value());
        s_clean = new Reception(*reception);
    }
    static void TearDownTestSuite() {
        delete s_track;
        delete s_clean;
    }

    static RgbImage with(const TimingErrors& errors) {
        return sample_picture(*s_track, martin_2(), s_clean->timing, errors);
    }

    static FrequencyTrack* s_track;
    static Reception* s_clean;
};

FrequencyTrack* ReceiverTimingErrors::s_track = nullptr;
Reception* ReceiverTimingErrors::s_clean = nullptr;

TEST_F(ReceiverTimingErrors, ALatePhaseShiftsEveryScanLeft) {
    const RgbImage late = with({.phase_px = 2});
    for (std::size_t plane = 0; plane < 3; ++plane) {
        SCOPED_TRACE(plane);
        // Sampled 2 pixels late, pixel x holds what the clean reception
        // holds at x + 2, and what was sent there.
        EXPECT_LT(plane_miss(late, s_clean->image, plane, 2), 0.01);
        EXPECT_LT(plane_miss(late, photo(), plane, 2), 1.0);
        EXPECT_GT(plane_miss(late, photo(), plane, 0), 2.0);
    }
    const RgbImage early = with({.phase_px = -3});
    EXPECT_LT(plane_miss(early, s_clean->image, 1, -3), 0.01);
}

TEST_F(ReceiverTimingErrors, AScanOffsetMovesOnlyThatScansColour) {
    struct Case {
        std::size_t scan;
        std::size_t plane;  // of red, green, blue
    };
    const Case cases[] = {{0, 1}, {1, 2}, {2, 0}};  // green, blue, red
    for (const Case& row : cases) {
        SCOPED_TRACE(row.scan);
        TimingErrors errors;
        errors.scan_offset_px[row.scan] = 2;
        const RgbImage offset = with(errors);
        for (std::size_t plane = 0; plane < 3; ++plane) {
            const bool moved = plane == row.plane;
            EXPECT_LT(plane_miss(offset, s_clean->image, plane, moved ? 2 : 0), 0.01) << "plane " << plane;
            EXPECT_GT(plane_miss(offset, s_clean->image, plane, moved ? 0 : 2), 1.0) << "plane " << plane;
        }
    }
}

TEST_F(ReceiverTimingErrors, SlantGrowsWithTheLine) {
    // 5.1 pixels over 255 lines: line k is k / 50 pixels late.
    const RgbImage slanted = with({.slant_px_over_picture = 5.1});
    for (const std::size_t line : {0U, 50U, 100U, 150U, 200U, 250U}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(lateness_px(slanted, photo(), line), static_cast<int>(line / 50));
        for (std::size_t plane = 0; plane < 3; ++plane) {
            EXPECT_LT(row_miss(slanted, s_clean->image, line, plane, static_cast<int>(line / 50)), 0.01);
        }
    }
}

TEST_F(ReceiverTimingErrors, ErrorsAddUp) {
    // 1 pixel of phase, 2.55 of slant over the picture (1 at line 100), 1 more on red.
    TimingErrors errors{.phase_px = 1, .slant_px_over_picture = 2.55, .scan_offset_px = {0, 0, 1}};
    EXPECT_DOUBLE_EQ(timing_error_px(errors, martin_2(), 0, 0), 1);
    EXPECT_DOUBLE_EQ(timing_error_px(errors, martin_2(), 100, 0), 2);
    EXPECT_DOUBLE_EQ(timing_error_px(errors, martin_2(), 100, 2), 3);
    EXPECT_DOUBLE_EQ(timing_error_px(errors, martin_2(), 255, 1), 3.55);
    const RgbImage both = with(errors);
    EXPECT_LT(row_miss(both, s_clean->image, 100, 0, 3), 0.01);
    EXPECT_LT(row_miss(both, s_clean->image, 100, 1, 2), 0.01);
}

TEST(NoisyChannel, NoiseLowersThePsnrButKeepsThePicture) {
    const std::vector<float> audio = modulate(photo(), scottie_2());
    const std::optional<Reception> clean = receive(audio, k_audio_sample_rate_hz);
    ASSERT_TRUE(clean.has_value());
    const double clean_psnr = psnr_db(photo(), clean->image);
    struct Case {
        double snr_db;
        double least_psnr_db;  // measured 31.1 and 21.5
    };
    const Case cases[] = {{20, 28}, {10, 19}};
    std::mt19937 engine(3);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.snr_db);
        const std::optional<Reception> reception =
            receive(with_white_noise(audio, row.snr_db, engine), k_audio_sample_rate_hz);
        ASSERT_TRUE(reception.has_value());
        EXPECT_EQ(reception->mode, &scottie_2());
        EXPECT_GE(reception->timing.syncs_found, 240U);
        const double psnr = psnr_db(photo(), reception->image);
        EXPECT_GT(psnr, row.least_psnr_db);
        EXPECT_LT(psnr, clean_psnr - 5);
    }
}

TEST(ClockOff, TheSyncOfEveryLineAbsorbsTheDrift) {
    const std::vector<float> audio = with_sample_clock_off(modulate(photo(), martin_2()), 200);
    const FrequencyTrack track = demodulate_fm(audio, k_audio_sample_rate_hz);
    const std::optional<Reception> reception = receive(track);
    ASSERT_TRUE(reception.has_value());
    EXPECT_NEAR(reception->timing.stretch(martin_2()), 1.0002, 2e-6);
    EXPECT_GT(psnr_db(photo(), reception->image), 39);  // as the clean channel
    // Placed by the mode's timing alone, the lines come earlier and earlier
    // than the audio holds them: 58 s x 200 ppm is 11.6 ms, 51 pixels of
    // Martin 2 by the last line, 0.2 a line.
    LineTiming nominal = reception->timing;
    nominal.line_period_s = line_duration_s(martin_2());
    const RgbImage drifted = sample_picture(track, martin_2(), nominal, {});
    EXPECT_EQ(lateness_px(drifted, photo(), 10), -2);
    EXPECT_EQ(lateness_px(drifted, photo(), 40), -8);
    EXPECT_LT(psnr_db(photo(), drifted), 25);
}

TEST(SstvReceiver, FindsNothingInNoise) {
    std::vector<float> hiss(3 * 48000);
    std::mt19937 engine(5);
    std::normal_distribution<float> noise(0, 0.3F);
    std::generate(hiss.begin(), hiss.end(), [&] { return noise(engine); });
    EXPECT_FALSE(receive(hiss, k_audio_sample_rate_hz).has_value());
}

}  // namespace
}  // namespace tools::radio_channel
