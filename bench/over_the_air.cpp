// Pictures sent over the air: the sample picture and photographs, each
// modulated as an SSTV transmission, passed through a channel condition
// (noise, a receiver's timing errors) and received. Prints a Markdown
// table, one row a mode and condition: the PSNR of the picture sent in the
// clear against the received one, its levels fitted by a gain and offset per
// colour and 8 columns left out at either edge; for the photographs the
// median over them. The "restored" column stays empty: it is for the
// pictures sent shuffled and restored, which this bench does not do yet.
//
//   over_the_air [PHOTO_DIR]   (default /usr/share/backgrounds/mate/nature)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/radio_channel/audio_noise.h"
#include "bench/radio_channel/fm_demodulator.h"
#include "bench/radio_channel/image_quality.h"
#include "bench/radio_channel/photographs.h"
#include "bench/radio_channel/sstv_modulator.h"
#include "bench/radio_channel/sstv_receiver.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/tool_support/host_files.h"

namespace {

namespace fs = std::filesystem;
namespace channel = tools::radio_channel;
using tools::RgbImage;

constexpr std::size_t k_edge_columns = 8;

struct Condition {
    std::string name;
    channel::TimingErrors errors;
    std::optional<double> snr_db;  // white noise at this SNR, or none
    double clock_ppm = 0;          // how fast the receiving sound card's clock runs
};

std::vector<Condition> conditions() {
    return {
        {"clean", {}, std::nullopt},
        {"sync 2 px late", {.phase_px = 2}, std::nullopt},
        {"sync 4 px late", {.phase_px = 4}, std::nullopt},
        {"slant 0 to 4 px", {.slant_px_over_picture = 4}, std::nullopt},
        {"scans offset 0 / 1 / 2 px", {.scan_offset_px = {0, 1, 2}}, std::nullopt},
        {"1.5 px late", {.phase_px = 1.5}, std::nullopt},
        {"SNR 20 dB, 2 px late", {.phase_px = 2}, 20.0},
        // The channel alone, without timing errors.
        {"SNR 20 dB", {}, 20.0},
        {"SNR 10 dB", {}, 10.0},
        {"sound card clock 200 ppm fast", {}, std::nullopt, 200},
    };
}

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The times of every modulation and clean reception of a picture.
struct Timings {
    std::vector<double> modulate_s, receive_s;
};

// The fitted PSNR of `picture` received through every condition, in order;
// the timing errors sample the one clean reception again.

std::vector<double> psnr_through_conditions(const RgbImage& picture, const channel::SstvMode& mode,
                                            const std::vector<Condition>& all, std::mt19937& engine, Timings& timings) {
    auto start = std::chrono::steady_clock::now();
    const std::vector<float> audio = channel::modulate(picture, mode);
    timings.modulate_s.push_back(seconds_since(start));
    start = std::chrono::steady_clock::now();
    const channel::FrequencyTrack clean_track = channel::demodulate_fm(audio, channel::k_audio_sample_rate_hz);
    const auto clean = channel::receive(clean_track);
    timings.receive_s.push_back(seconds_since(start));
    std::vector<double> figures;
    for (const Condition& condition : all) {
        std::optional<channel::Reception> reception;
        if (condition.snr_db || condition.clock_ppm != 0) {
            std::vector<float> received = channel::with_sample_clock_off(audio, condition.clock_ppm);
            if (condition.snr_db) {
                received = channel::with_white_noise(received, *condition.snr_db, engine);
            }
            reception = channel::receive(received, channel::k_audio_sample_rate_hz, condition.errors);
        } else {
            reception = channel::receive(clean_track, condition.errors);
        }
        figures.push_back(reception && clean ? channel::fitted_psnr_db(picture, reception->image, k_edge_columns) : 0.0);
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path photo_dir = argc > 1 ? fs::path(argv[1]) : channel::k_photograph_directory;
    RgbImage sample;
    std::vector<RgbImage> photos;
    try {
        sample = tools::image_of_picture(tools::read_input_file(tools::host_path(PICMEND_SAMPLE_PICTURE),
                                                                tools::k_max_input_bytes, "the sample picture",
                                                                "reading the sample picture"),
                                         "the sample picture");
        for (const fs::path& photo : channel::photographs_in(photo_dir)) {
            // The largest window of each photograph.
            photos.push_back(channel::pictures_of_photograph(photo).front());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "over_the_air: %s\n", error.what());
        return 1;
    }

    const std::vector<Condition> all = conditions();
    std::printf("the sample picture and %zu photographs; PSNR in dB, levels fitted per colour, %zu edge columns "
                "left out; photographs: median\n\n",
                photos.size(), k_edge_columns);
    std::printf("| mode | condition | sample picture, in the clear | photographs, in the clear | restored |\n");
    std::printf("|---|---|---|---|---|\n");
    Timings timings;
    for (const channel::SstvMode* mode : {&channel::martin_1(), &channel::scottie_1()}) {
        std::mt19937 engine(1);
        const std::vector<double> sample_figures = psnr_through_conditions(sample, *mode, all, engine, timings);
        std::vector<std::vector<double>> photo_figures(all.size());
        for (const RgbImage& photo : photos) {
            const std::vector<double> figures = psnr_through_conditions(photo, *mode, all, engine, timings);
            for (std::size_t i = 0; i < all.size(); ++i) {
                photo_figures[i].push_back(figures[i]);
            }
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::printf("| %s | %s | %.1f | %.1f | |\n", std::string(mode->name).c_str(), all[i].name.c_str(),
                        sample_figures[i], median_of(photo_figures[i]));
            std::fflush(stdout);
        }
    }
    std::printf("\nper picture (median): modulation %.0f ms, reception %.0f ms\n", 1000 * median_of(timings.modulate_s),
                1000 * median_of(timings.receive_s));
    return 0;
}
