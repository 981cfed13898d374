// Pictures sent over the air: the sample picture and photographs, each
// sent once in the clear and once shuffled, as the audio of an SSTV
// transmission, through a channel condition (noise, a receiver's timing
// errors) and received; the shuffled one restored with --exact (the key's
// lines moved back as they came) and by default (the receiver's timing
// error estimated and undone first). Prints a Markdown table, one row a
// mode and condition: the PSNR of each against the picture sent, its
// levels fitted by a gain and offset per colour and 8 columns left out at
// either edge, the median over the pictures; how many pictures kept their
// key among twenty and how many shuffled with a stranger's key were
// refused; and PASS or FAIL against the goal:
// - with a timing error, the default restore within 1 dB (1.5 dB for an
//   error of a fraction of a pixel) of the picture sent in the clear to a
//   receiver without timing error through the same noise; or, where even
//   the clear picture with its receiver's error undone by the same
//   resampling lies below that (without noise, a picture sampled between
//   its pixels), within as much of that limit;
// - without one, the default restore at most 0.1 dB below --exact for every
//   picture;
// - through a fade, the restore (its ruined rows rebuilt) at least 2 dB
//   above the clear picture through the same fade; with a stamp, within
//   1 dB of the picture restored without one;
// - every key found and every stranger refused.
// Exits 1 when a row fails.
//
//   over_the_air [PHOTO_DIR]   (default /usr/share/backgrounds/mate/nature)
//   over_the_air --picture FILE
//       writes the sample picture received 2 px late at SNR 20 dB in Martin 1
//       as a PNG image: sent in the clear, sent shuffled and restored with
//       --exact, and restored by default, side by side
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/radio_channel/audio_noise.h"
#include "bench/radio_channel/channel_effects.h"
#include "bench/radio_channel/fm_demodulator.h"
#include "bench/radio_channel/image_quality.h"
#include "bench/radio_channel/photographs.h"
#include "bench/radio_channel/radio_passband.h"
#include "bench/radio_channel/sstv_modulator.h"
#include "bench/radio_channel/sstv_receiver.h"
#include "common/shuffle_key.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/key_recognition/key_choice.h"
#include "tools/libraries/key_recognition/key_recognition.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/receiver_timing/timing_estimate.h"
#include "tools/libraries/receiver_timing/timing_undo.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/picshuffle/restore.h"

namespace {

namespace fs = std::filesystem;
namespace channel = tools::radio_channel;
namespace timing = tools::receiver_timing;
using tools::RgbImage;

constexpr std::size_t k_edge_columns = 8;
constexpr std::size_t k_key_count = 20;

struct TimingCondition {
    std::string name;
    channel::TimingErrors errors;
    bool fraction_of_a_pixel = false;
    int start_rows = 0;  // the receiver started this many rows late (early when negative)
    double fade_s = 0;   // the signal under the noise this long, from sent line 120 on
    bool stamp = false;  // a date stamped on the picture sent, shuffled or not
};

std::vector<TimingCondition> timing_conditions() {
    return {
        {"no timing error", {}},
        {"sync 2 px late", {.phase_px = 2}},
        {"sync 4 px late", {.phase_px = 4}},
        // A slant moves most lines by a fraction of a pixel.
        {"slant 0 to 4 px", {.slant_px_over_picture = 4}, true},
        {"scans offset 0 / 1 / 2 px", {.scan_offset_px = {0, 1, 2}}},
        {"1.5 px late", {.phase_px = 1.5}, true},
        {"sync 3 px early, slant 0 to -2 px, scans 0 / -1 / +0.5 px",
         {.phase_px = -3, .slant_px_over_picture = -2, .scan_offset_px = {0, -1, 0.5}},
         true},
        {"started 2 rows late", {}, false, 2},
        {"started 3 rows early", {}, false, -3},
        {"started 8 rows late", {}, false, 8},
        {"started 1 row late, sync 2 px late", {.phase_px = 2}, false, 1},
        {"a fade of 1.5 s", {}, false, 0, 1.5},
        {"a date stamped on 7 rows", {}, false, 0, 0, true},
    };
}

// The noise on the air: none, or white noise at an SNR.
const std::vector<std::optional<double>> k_noise_levels = {std::nullopt, 20.0, 10.0};

std::string noise_name(const std::optional<double>& snr_db) {
    return snr_db ? "SNR " + std::to_string(static_cast<int>(*snr_db)) + " dB" : "no noise";
}

double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What one picture gave in one mode, noise level and timing condition.
struct Figures {
    double clear_db = 0;
    double clear_undone_db = 0;  // the clear picture with its receiver's error undone, as the restore undoes it
    double exact_db = 0;
    double restored_db = 0;
    bool key_found = false;
    bool stranger_refused = false;
    double estimate_s = 0;  // the estimate and its undoing
    std::vector<std::uint8_t> received;  // the shuffled picture as received, for timing
};

// The three transmissions of one picture: in the clear, shuffled with its
// station key, and shuffled with a key the station does not hold.
struct Transmissions {
    std::vector<float> clear, shuffled, stranger;
};

// A date stamped as SSTV programs stamp one: digits 3 x 5 pixels, white
// with a black border, on rows 20 to 26 from column 10.
RgbImage stamped(RgbImage image) {
    static constexpr const char* k_digits[] = {"111101101101111", "010110010010111", "111001111100111",
                                               "111001111001111", "101101111001001", "111100111001111",
                                               "111100111101111", "111001001001001", "111101111101111",
                                               "111101111001111"};
    const std::string_view date = "2026 12 26 0412";
    const auto ink = [&](std::size_t x, std::size_t y) {
        if (y < 21 || y > 25 || x < 11) {
            return false;
        }
        const std::size_t cell = (x - 11) / 4;
        const std::size_t cx = (x - 11) % 4;
        if (cell >= date.size() || date[cell] == ' ' || cx == 3) {
            return false;
        }
        return k_digits[date[cell] - '0'][(y - 21) * 3 + cx] == '1';
    };
    RgbImage out = image;
    for (std::size_t y = 20; y <= 26; ++y) {
        for (std::size_t x = 10; x < 11 + 4 * date.size(); ++x) {
            bool near_ink = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    near_ink = near_ink || ink(x + static_cast<std::size_t>(dx + 1) - 1, y + static_cast<std::size_t>(dy + 1) - 1);
                }
            }
            if (ink(x, y)) {
                out.set(x, y, {255, 255, 255});
            } else if (near_ink) {
                out.set(x, y, {0, 0, 0});
            }
        }
    }
    return out;
}

std::optional<RgbImage> received_image(const channel::FrequencyTrack& track, const channel::TimingErrors& errors,
                                       int start_rows = 0) {
    const auto reception = channel::receive(track, errors);
    if (!reception) {
        return std::nullopt;
    }
    return start_rows == 0 ? reception->image : channel::with_late_start(reception->image, start_rows);
}

// What the receiver demodulates: the audio sent, with noise on the air,
// through the receiving radio's passband.
channel::FrequencyTrack track_of(const std::vector<float>& audio, const std::optional<double>& snr_db,
                                 std::mt19937& engine) {
    const std::vector<float> on_the_air = snr_db ? channel::with_white_noise(audio, *snr_db, engine) : audio;
    return channel::demodulate_fm(channel::through_passband(on_the_air, channel::k_audio_sample_rate_hz),
                                  channel::k_audio_sample_rate_hz);
}

// The key that picshuffle --key-dir chooses for `received` among the
// station's keys (a late or early start looked for too), or none.
std::optional<std::size_t> chosen_key(const tools::key_recognition::KeyRecogniser& recogniser,
                                      std::span<const std::uint8_t> received,
                                      std::span<const common::ShuffleKey> station_keys) {
    tools::key_recognition::KeyDirectory directory;
    for (std::size_t i = 0; i < station_keys.size(); ++i) {
        directory.names.push_back("K" + std::to_string(i) + ".KEY");
        directory.keys.push_back(station_keys[i]);
    }
    try {
        return tools::key_recognition::choose_key(recogniser, received, directory).index;
    } catch (const platform::DosError&) {
        return std::nullopt;
    }
}

// Every figure of one picture, [noise][timing condition].
std::vector<std::vector<Figures>> figures_of(const RgbImage& picture, const common::ShuffleKey& key,
                                             const common::ShuffleKey& stranger,
                                             std::span<const common::ShuffleKey> station_keys, std::size_t key_index,
                                             const tools::key_recognition::KeyRecogniser& recogniser,
                                             const channel::SstvMode& mode, std::uint32_t seed) {
    const std::vector<std::uint8_t> plain = tools::picture_of_image(picture);
    const auto image_of = [](const std::vector<std::uint8_t>& lines) {
        return tools::image_of_picture(lines, "a picture");
    };
    const Transmissions sent{
        channel::modulate(picture, mode),
        channel::modulate(image_of(common::shuffle_picture(plain, key)), mode),
        channel::modulate(image_of(common::shuffle_picture(plain, stranger)), mode),
    };
    const Transmissions sent_stamped{
        channel::modulate(stamped(picture), mode),
        channel::modulate(stamped(image_of(common::shuffle_picture(plain, key))), mode),
        channel::modulate(stamped(image_of(common::shuffle_picture(plain, stranger))), mode),
    };
    const std::vector<TimingCondition> conditions = timing_conditions();
    std::vector<std::vector<Figures>> all(k_noise_levels.size(), std::vector<Figures>(conditions.size()));
    std::mt19937 engine(seed);
    // The fade starts where sent line 120 does: after the header, the VIS
    // code and any lead sync.
    const double fade_start_s = 0.61 + 0.3 + mode.lead_sync_s + 120 * channel::line_duration_s(mode);
    for (std::size_t noise = 0; noise < k_noise_levels.size(); ++noise) {
        const auto& snr = k_noise_levels[noise];
        const channel::FrequencyTrack clear_all = track_of(sent.clear, snr, engine);
        const channel::FrequencyTrack shuffled_all = track_of(sent.shuffled, snr, engine);
        const channel::FrequencyTrack stranger_all = track_of(sent.stranger, snr, engine);
        for (std::size_t c = 0; c < conditions.size(); ++c) {
            // A fade or a stamp has tracks of its own.
            std::optional<channel::FrequencyTrack> own_clear, own_shuffled, own_stranger;
            if (conditions[c].fade_s > 0 || conditions[c].stamp) {
                const Transmissions& from = conditions[c].stamp ? sent_stamped : sent;
                const auto faded = [&](const std::vector<float>& audio) {
                    return conditions[c].fade_s > 0 ? channel::with_fade(audio, channel::k_audio_sample_rate_hz,
                                                                         fade_start_s, conditions[c].fade_s)
                                                    : audio;
                };
                own_clear = track_of(faded(from.clear), snr, engine);
                own_shuffled = track_of(faded(from.shuffled), snr, engine);
                own_stranger = track_of(faded(from.stranger), snr, engine);
            }
            const channel::FrequencyTrack& clear = own_clear ? *own_clear : clear_all;
            const channel::FrequencyTrack& shuffled = own_shuffled ? *own_shuffled : shuffled_all;
            const channel::FrequencyTrack& stranger_track = own_stranger ? *own_stranger : stranger_all;
            Figures& figures = all[noise][c];
            const channel::TimingErrors& errors = conditions[c].errors;
            const int start = conditions[c].start_rows;
            if (const auto image = received_image(clear, errors, start)) {
                figures.clear_db = channel::fitted_psnr_db(picture, *image, k_edge_columns);
                const timing::ReceiverTiming known{errors.phase_px, errors.slant_px_over_picture, errors.scan_offset_px};
                const RgbImage started_on_time = channel::with_late_start(*image, -start);
                figures.clear_undone_db = channel::fitted_psnr_db(
                    picture, image_of(timing::undo_timing(tools::picture_of_image(started_on_time), known)),
                    k_edge_columns);
            }
            if (const auto image = received_image(shuffled, errors, start)) {
                const std::vector<std::uint8_t> received = tools::picture_of_image(*image);
                figures.received = received;
                figures.exact_db = channel::fitted_psnr_db(
                    picture, image_of(common::apply_key(received, key, common::KeyDirection::restore)),
                    k_edge_columns);
                const auto began = std::chrono::steady_clock::now();
                const tools::RestoredPicture restored =
                    tools::restore_received_picture(received, key, tools::Alignment::undo_receiver_timing);
                figures.estimate_s = seconds_since(began);
                figures.restored_db = channel::fitted_psnr_db(picture, image_of(restored.picture), k_edge_columns);
                figures.key_found = chosen_key(recogniser, received, station_keys) == key_index;
            }
            if (const auto image = received_image(stranger_track, errors, start)) {
                figures.stranger_refused = !chosen_key(recogniser, tools::picture_of_image(*image), station_keys);
            }
        }
    }
    return all;
}

// The sample picture through Martin 1 at SNR 20 dB to a receiver 2 px
// late: in the clear, torn (--exact) and aligned, side by side.
int write_side_by_side(const RgbImage& sample, const fs::path& file) {
    const common::ShuffleKey key = tools::key_recognition::decoy_keys(1, 20261226)[0];
    const channel::TimingErrors late{.phase_px = 2};
    std::mt19937 engine(1);
    const auto receive = [&](const RgbImage& sent) {
        return received_image(track_of(channel::modulate(sent, channel::martin_1()), 20.0, engine), late);
    };
    const auto clear = receive(sample);
    const auto shuffled = receive(tools::image_of_picture(
        common::shuffle_picture(tools::picture_of_image(sample), key), "the shuffled sample picture"));
    if (!clear || !shuffled) {
        std::fprintf(stderr, "over_the_air: the sample picture was not received\n");
        return 1;
    }
    const std::vector<std::uint8_t> received = tools::picture_of_image(*shuffled);
    const RgbImage torn =
        tools::image_of_picture(common::apply_key(received, key, common::KeyDirection::restore), "the torn picture");
    const std::vector<std::uint8_t> undone = timing::undo_timing(received, timing::estimate_timing(received, key));
    const RgbImage aligned =
        tools::image_of_picture(common::apply_key(undone, key, common::KeyDirection::restore), "the aligned picture");
    constexpr std::size_t k_gap = 8;
    RgbImage side_by_side(3 * sample.width + 2 * k_gap, sample.height);
    std::fill(side_by_side.rgb.begin(), side_by_side.rgb.end(), std::uint8_t{255});
    std::size_t left = 0;
    for (const RgbImage* image : {&*clear, &torn, &aligned}) {
        for (std::size_t y = 0; y < image->height; ++y) {
            std::copy_n(image->pixel(0, y), 3 * image->width, side_by_side.pixel(left, y));
        }
        left += image->width + k_gap;
    }
    const std::vector<std::uint8_t> png = tools::encode_png(side_by_side);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(png.data(), 1, png.size(), out) == png.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "over_the_air: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool picture_only = argc == 3 && std::string_view(argv[1]) == "--picture";
    const fs::path photo_dir = argc > 1 && !picture_only ? fs::path(argv[1]) : channel::k_photograph_directory;
    RgbImage sample;
    std::vector<RgbImage> pictures;
    try {
        sample = tools::image_of_picture(tools::read_input_file(tools::host_path(PICMEND_SAMPLE_PICTURE),
                                                                tools::k_max_input_bytes, "the sample picture",
                                                                "reading the sample picture"),
                                         "the sample picture");
        if (picture_only) {
            return write_side_by_side(sample, argv[2]);
        }
        for (const fs::path& photo : channel::photographs_in(photo_dir)) {
            // The largest window of each photograph.
            pictures.push_back(channel::pictures_of_photograph(photo).front());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "over_the_air: %s\n", error.what());
        return 1;
    }
    const std::size_t photographs = pictures.size();
    pictures.push_back(sample);

    const std::vector<common::ShuffleKey> station_keys = tools::key_recognition::decoy_keys(k_key_count, 20261226);
    const common::ShuffleKey stranger = tools::key_recognition::decoy_keys(1, 4022)[0];
    const tools::key_recognition::KeyRecogniser recogniser;
    const std::vector<TimingCondition> conditions = timing_conditions();

    std::printf("%zu photographs and the sample picture, each sent in the clear and shuffled; PSNR in dB against "
                "the picture sent, levels fitted per colour, %zu edge columns left out, median over the "
                "photographs; keys: the right one of %zu found / a stranger's refused\n\n",
                photographs, k_edge_columns, k_key_count);
    std::printf("| mode | noise | receiver | in the clear | in the clear, error undone | restored, --exact | restored "
                "| sample picture: clear / restored | keys found / strangers refused | goal |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    bool all_pass = true;
    std::vector<double> estimate_seconds;
    // Received pictures with a timing error, to time one at a time.
    std::vector<std::pair<std::vector<std::uint8_t>, const common::ShuffleKey*>> timed;
    const unsigned threads_in_use = std::max(1U, std::min(8U, std::thread::hardware_concurrency()));
    for (const channel::SstvMode* mode : {&channel::martin_1(), &channel::scottie_1()}) {
        // [picture][noise][condition], the pictures received side by side.
        std::vector<std::vector<std::vector<Figures>>> figures(pictures.size());
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        const unsigned threads = threads_in_use;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < pictures.size(); i = next++) {
                    figures[i] = figures_of(pictures[i], station_keys[i % k_key_count], stranger, station_keys,
                                            i % k_key_count, recogniser, *mode, static_cast<std::uint32_t>(i + 1));
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        for (std::size_t noise = 0; noise < k_noise_levels.size(); ++noise) {
            std::vector<double> reference;  // in the clear, no timing error
            for (std::size_t p = 0; p < photographs; ++p) {
                reference.push_back(figures[p][noise][0].clear_db);
            }
            const double reference_db = median_of(reference);
            for (std::size_t c = 0; c < conditions.size(); ++c) {
                std::vector<double> clear, clear_undone, exact, restored;
                std::size_t keys_found = 0, strangers_refused = 0;
                bool exact_kept = true;
                for (std::size_t p = 0; p < pictures.size(); ++p) {
                    const Figures& f = figures[p][noise][c];
                    if (p < photographs) {
                        clear.push_back(f.clear_db);
                        clear_undone.push_back(f.clear_undone_db);
                        exact.push_back(f.exact_db);
                        restored.push_back(f.restored_db);
                    }
                    keys_found += f.key_found ? 1 : 0;
                    strangers_refused += f.stranger_refused ? 1 : 0;
                    exact_kept = exact_kept && f.restored_db >= f.exact_db - 0.1;
                    estimate_seconds.push_back(f.estimate_s);
                    if (c > 0) {
                        timed.emplace_back(f.received, &station_keys[p % k_key_count]);
                    }
                }
                const bool keys_right = keys_found == pictures.size() && strangers_refused == pictures.size();
                const double bound = conditions[c].fraction_of_a_pixel ? 1.5 : 1.0;
                // Without noise the receiver samples the sent tones exactly,
                // and a picture sampled between its pixels cannot be brought
                // back that far by any resampling: the clear picture with its
                // own error undone shows the limit, which a restore must reach.
                const double limit_db = median_of(clear_undone);
                const bool within_bound = median_of(restored) >= reference_db - bound;
                const bool at_limit = limit_db < reference_db - bound && median_of(restored) >= limit_db - bound;
                // A fade: at least 2 dB above the clear picture through the
                // same fade. A stamp: within 1 dB of the picture restored
                // without one.
                std::vector<double> without_stamp;
                for (std::size_t p = 0; p < photographs; ++p) {
                    without_stamp.push_back(figures[p][noise][0].restored_db);
                }
                const bool rebuilt_well =
                    conditions[c].fade_s > 0   ? median_of(restored) >= median_of(clear) + 2
                    : conditions[c].stamp      ? median_of(restored) >= median_of(without_stamp) - 1
                                               : false;
                // Without noise a fade changes nothing (FM does not hear the
                // level), and a rebuilt line, interpolated, cannot stand
                // within a decibel of a picture of 50 dB: those rows are
                // measured without a goal.
                const bool rebuilding = conditions[c].fade_s > 0 || conditions[c].stamp;
                const bool no_goal = rebuilding && !k_noise_levels[noise];
                const bool pass = no_goal || (keys_right && (c == 0       ? exact_kept
                                                             : rebuilding ? rebuilt_well
                                                                          : within_bound || at_limit));
                all_pass = all_pass && pass;
                const Figures& s = figures[photographs][noise][c];
                std::printf("| %s | %s | %s | %.1f | %.1f | %.1f | %.1f | %.1f / %.1f | %zu / %zu | %s |\n",
                            std::string(mode->name).c_str(), noise_name(k_noise_levels[noise]).c_str(),
                            conditions[c].name.c_str(), median_of(clear), median_of(clear_undone), median_of(exact),
                            median_of(restored),
                            s.clear_db, s.restored_db, keys_found, strangers_refused,
                            no_goal                                   ? "(no goal)"
                            : !pass                                   ? "FAIL"
                            : within_bound || c == 0 || rebuilding    ? "PASS"
                                                                      : "PASS (at the resampling limit)");
                std::fflush(stdout);
            }
        }
    }
    std::sort(estimate_seconds.begin(), estimate_seconds.end());
    std::printf("\nthe default restore (start, timing and lines rebuilt, then the lines moved), per received picture (%u at once): median %.1f ms, largest %.1f ms "
                "(goal: at most 20 ms)\n",
                threads_in_use, 1000 * median_of(estimate_seconds), 1000 * estimate_seconds.back());
    // The same one at a time.
    std::vector<double> one_at_a_time;
    for (const auto& [received, key] : timed) {
        const auto start = std::chrono::steady_clock::now();
        static_cast<void>(tools::restore_received_picture(received, *key, tools::Alignment::undo_receiver_timing));
        one_at_a_time.push_back(seconds_since(start));
    }
    std::sort(one_at_a_time.begin(), one_at_a_time.end());
    const double one_median_ms = 1000 * median_of(one_at_a_time);
    std::printf("the same with a timing error, one picture at a time: median %.1f ms, largest %.1f ms (goal: at most "
                "20 ms): %s\n",
                one_median_ms, 1000 * one_at_a_time.back(), one_median_ms <= 20 ? "PASS" : "FAIL");
    all_pass = all_pass && one_median_ms <= 20;
    // A picture that arrives byte for byte, one at a time.
    std::vector<double> exact_seconds;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const common::ShuffleKey& key = station_keys[i % k_key_count];
        const std::vector<std::uint8_t> sent = common::shuffle_picture(tools::picture_of_image(pictures[i]), key);
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const tools::RestoredPicture restored =
                tools::restore_received_picture(sent, key, tools::Alignment::undo_receiver_timing);
            exact_seconds.push_back(seconds_since(start));
            all_pass = all_pass && restored.aligned.empty();
        }
    }
    std::sort(exact_seconds.begin(), exact_seconds.end());
    const double exact_median_ms = 1000 * median_of(exact_seconds);
    std::printf("the same on a picture received byte for byte: median %.2f ms, largest %.2f ms (goal: at most "
                "3 ms): %s\n",
                exact_median_ms, 1000 * exact_seconds.back(), exact_median_ms <= 3 ? "PASS" : "FAIL");
    all_pass = all_pass && exact_median_ms <= 3;
    return all_pass ? 0 : 1;
}
