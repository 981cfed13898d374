// The received pictures of the PNG path's benchmark: a photograph (the
// largest window of the first of Debian's mate-backgrounds, or the sample
// picture when the package is missing) shuffled with a key and written as
// the PNG image that is sent, and the same image sent through the radio
// channel (Martin 1, white noise at an SNR of 20 dB, the receiver 2 pixels
// late) and saved as PNG, as an SSTV program saves what it receives.
//
//   png_path_pictures KEYFILE EXACT.png RECEIVED.png [PHOTO_DIR]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

#include "bench/radio_channel/audio_noise.h"
#include "bench/radio_channel/photographs.h"
#include "bench/radio_channel/sstv_mode.h"
#include "bench/radio_channel/sstv_modulator.h"
#include "bench/radio_channel/sstv_receiver.h"
#include "common/shuffle_key.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/tool_support/host_files.h"

namespace {

namespace fs = std::filesystem;
namespace channel = tools::radio_channel;

constexpr double k_snr_db = 20;
constexpr double k_late_px = 2;

tools::RgbImage plain_image(const fs::path& photo_dir) {
    std::error_code error;
    if (fs::is_directory(photo_dir, error)) {
        return channel::pictures_of_photograph(channel::photographs_in(photo_dir).front()).front();
    }
    std::fprintf(stderr, "png_path_pictures: no photographs in %s; the sample picture instead\n",
                 photo_dir.c_str());
    return tools::image_of_picture(tools::read_input_file(tools::host_path(PICMEND_SAMPLE_PICTURE),
                                                          tools::k_max_input_bytes, "the sample picture",
                                                          "reading the sample picture"),
                                   "the sample picture");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: png_path_pictures KEYFILE EXACT.png RECEIVED.png [PHOTO_DIR]\n");
        return 2;
    }
    try {
        const common::ShuffleKey key = common::read_key(tools::host_path(argv[1]), argv[1]);
        const fs::path photo_dir = argc == 5 ? fs::path(argv[4]) : channel::k_photograph_directory;
        const std::vector<std::uint8_t> shuffled =
            common::shuffle_picture(tools::picture_of_image(plain_image(photo_dir)), key);
        const tools::RgbImage sent = tools::image_of_lines(shuffled, tools::RowOrder::bottom_first);
        tools::write_file_atomically(tools::host_path(argv[2]), tools::encode_png(sent), "writing the exact PNG");

        std::mt19937 engine(1);
        const std::vector<float> audio =
            channel::with_white_noise(channel::modulate(sent, channel::martin_1()), k_snr_db, engine);
        const auto reception =
            channel::receive(audio, channel::k_audio_sample_rate_hz, {.phase_px = k_late_px});
        if (!reception) {
            std::fprintf(stderr, "png_path_pictures: the transmission was not received\n");
            return 1;
        }
        tools::write_file_atomically(tools::host_path(argv[3]), tools::encode_png(reception->image),
                                     "writing the received PNG");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "png_path_pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
