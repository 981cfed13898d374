// PNG encoder settings for the pictures the tools write, in time and size:
// libpng with zlib at several levels, filters and strategies, and Debian's
// libdeflate behind a plain PNG writer of this file. Four sets of pictures:
// the largest window of each photograph of mate-backgrounds as restored,
// the same shuffled (as picshuffle sends them), the shuffled ones received
// through the radio channel (Martin 1, SNR 20 dB, 2 pixels late) and
// restored, and the sample picture. Prints a Markdown table: for each
// setting and set the median time of one encoding and the mean file size.
//
//   png_settings [PHOTO_DIR]   (default /usr/share/backgrounds/mate/nature)
#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <libdeflate.h>
#include <numeric>
#include <png.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "bench/radio_channel/audio_noise.h"
#include "bench/radio_channel/photographs.h"
#include "bench/radio_channel/sstv_mode.h"
#include "bench/radio_channel/sstv_modulator.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "bench/radio_channel/sstv_receiver.h"
#include "common/shuffle_key.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/tool_support/host_files.h"

namespace {

namespace fs = std::filesystem;
namespace channel = tools::radio_channel;
using tools::RgbImage;
using Bytes = std::vector<std::uint8_t>;
using Encoder = std::function<Bytes(const RgbImage&)>;

// With n images in a set, the median is taken over 5n times. One slow run among them hardly moves
// it, where it would shift a mean.
constexpr int k_rounds = 5;

// --- libpng and zlib -------------------------------------------------------

// A zlib level of -1, filters or a strategy of -1: libpng's default.
Bytes encode_with_libpng(const RgbImage& image, int level, int filters, int strategy) {
    return tools::encode_png(image, {.zlib_level = level, .filters = filters, .strategy = strategy});
}

// --- libdeflate behind a plain PNG writer ----------------------------------

void put_u32(Bytes& out, std::uint32_t value) {
    // The highest byte goes first, as PNG requires: 320 (0x140) becomes 0, 0, 1, 64. The cast
    // keeps just the low eight bits of the shifted value.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The type must have at least four characters, since exactly four are copied. Null data is fine
// with a size of zero, as for IEND.
void put_chunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t size) {
    put_u32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    // The checksum covers the type and the data but not the length, hence size + 4 bytes from
    // `start`. That is an index and not a pointer because the inserts may move the buffer.
    put_u32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// Predicts a byte from the neighbour closest to left + up - up_left. Ties must go to left, then
// up, then up_left, because a decoder repeats the same choice. With left 10, up 16 and up_left 14
// the estimate is 12, the distances are 2, 4 and 2, and left (10) wins.
int paeth(int left, int up, int up_left) {
    const int estimate = left + up - up_left;
    const int to_left = std::abs(estimate - left);
    const int to_up = std::abs(estimate - up);
    const int to_up_left = std::abs(estimate - up_left);
    return to_left <= to_up && to_left <= to_up_left ? left : to_up <= to_up_left ? up : up_left;
}

// Every row with the one filter `filter` (1 Sub, 2 Up, 4 Paeth).
Bytes encode_with_libdeflate(const RgbImage& image, int level, int filter) {
    const std::size_t row_bytes = image.width * 3;
    // Each row takes one byte more than its pixels, for the filter type that precedes them.
    Bytes filtered((row_bytes + 1) * image.height);
    const Bytes zero_row(row_bytes, 0);
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixel(0, y);
        // PNG treats the row above the first one as all zeros, so Up and Paeth need no special
        // case at the top.
        const std::uint8_t* above = y == 0 ? zero_row.data() : image.pixel(0, y - 1);
        std::uint8_t* out = filtered.data() + y * (row_bytes + 1);
        out[0] = static_cast<std::uint8_t>(filter);
        for (std::size_t i = 0; i < row_bytes; ++i) {
            // The left neighbour is the same colour channel of the pixel before, three bytes back.
            // The first pixel of a row has none and counts it as 0.
            const int left = i >= 3 ? row[i - 3] : 0;
            const int up_left = i >= 3 ? above[i - 3] : 0;
            const int predictor = filter == 1 ? left : filter == 2 ? above[i] : paeth(left, above[i], up_left);
            // The difference wraps modulo 256: 5 with a predictor of 10 is stored as 251, and a
            // decoder gets 251 + 10 = 261, which is 5 again.
            out[1 + i] = static_cast<std::uint8_t>(row[i] - predictor);
        }
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    Bytes packed(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    // The buffer starts at the worst-case size so that the stream is sure to fit, then shrinks to
    // the bytes written. Without the resize the unused tail would end up in IDAT and in the
    // measured size.
    packed.resize(libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(compressor);
    Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_u32(header, static_cast<std::uint32_t>(image.width));
    put_u32(header, static_cast<std::uint32_t>(image.height));
    // Eight bits per channel, colour type 2 (RGB), then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    put_chunk(file, "IHDR", header.data(), header.size());
    put_chunk(file, "IDAT", packed.data(), packed.size());
    put_chunk(file, "IEND", nullptr, 0);
    return file;
}

// --- the pictures -----------------------------------------------------------

common::ShuffleKey random_key(std::mt19937& engine) {
    // Shuffling the numbers counted up from 0 gives a permutation, so no two lines share a
    // destination and the key can be undone. The low bit of one further draw per line decides
    // whether it is reversed.
    common::ShuffleKey key;
    std::iota(key.destination.begin(), key.destination.end(), std::uint16_t{0});
    std::shuffle(key.destination.begin(), key.destination.end(), engine);
    for (bool& reversed : key.reversed) {
        reversed = (engine() & 1) != 0;
    }
    return key;
}

struct PictureSet {
    std::string name;
    std::vector<RgbImage> images;
};

// Each photograph runs through the whole chain once, and its picture is kept at three stages:
// plain, shuffled, and received then restored. Keys and noise come from one engine with a fixed
// seed, so runs over the same photographs are comparable. An added or moved draw changes the keys
// and noise that follow it.
std::vector<PictureSet> picture_sets(const fs::path& photo_dir) {
    PictureSet plain{"photographs, restored", {}};
    PictureSet shuffled{"shuffled, as sent", {}};
    PictureSet received{"received (SNR 20 dB, 2 px late), restored", {}};
    std::mt19937 engine(1);
    for (const fs::path& photo : channel::photographs_in(photo_dir)) {
        const RgbImage picture = channel::pictures_of_photograph(photo).front();
        const common::ShuffleKey key = random_key(engine);
        const auto shuffled_lines = common::shuffle_picture(tools::picture_of_image(picture), key);
        const RgbImage sent = tools::image_of_lines(shuffled_lines, tools::RowOrder::bottom_first);
        plain.images.push_back(picture);
        shuffled.images.push_back(sent);
        const auto audio = channel::with_white_noise(channel::modulate(sent, channel::martin_1()), 20, engine);
        // A transmission that is not received is left out, so this set can hold fewer images than
        // the first two. The table's headings show each set's count.
        if (const auto reception = channel::receive(audio, channel::k_audio_sample_rate_hz, {.phase_px = 2})) {
            // Restoring needs the very key that shuffled this photograph, which is why it happens
            // inside the loop.
            const auto restored = common::apply_key(tools::picture_of_image(reception->image), key,
                                                    common::KeyDirection::restore);
            received.images.push_back(tools::image_of_lines(restored, tools::RowOrder::bottom_first));
        }
    }
    PictureSet sample{"the sample picture", {}};
    sample.images.push_back(tools::image_of_picture(
        tools::read_input_file(tools::host_path(PICMEND_SAMPLE_PICTURE), tools::k_max_input_bytes,
                               "the sample picture", "reading the sample picture"),
        "the sample picture"));
    // This order is the order of the table's columns.
    return {plain, shuffled, received, sample};
}

struct Figures {
    double median_ms = 0;
    double mean_kb = 0;
};

// Encodes the whole set once per round instead of repeating one image in a row. Both figures cover
// all images of the set together, so large images weigh more in the mean size.
Figures measure(const Encoder& encode, const PictureSet& set) {
    std::vector<double> times;
    double bytes = 0;
    for (int round = 0; round < k_rounds; ++round) {
        for (const RgbImage& image : set.images) {
            const auto start = std::chrono::steady_clock::now();
            const Bytes file = encode(image);
            // The clock is read again as soon as the encoder returns, so adding up the sizes is
            // not timed.
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            bytes += static_cast<double>(file.size());
        }
    }
    // Only the middle element has to be in its sorted place, so a full sort is not needed. With an
    // even count this takes the upper of the two middle times: of 20, the one at index 10.
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    // There is one time per encoding, so their number also divides the byte total. A kB here is
    // 1000 bytes.
    return {times[times.size() / 2], bytes / static_cast<double>(times.size()) / 1000};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<PictureSet> sets;
    try {
        // All pictures are prepared in memory before the first measurement, which keeps file
        // reading and the radio channel out of the times.
        sets = picture_sets(argc > 1 ? fs::path(argv[1]) : channel::k_photograph_directory);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "png_settings: %s\n", error.what());
        return 1;
    }
    const auto libpng = [](int level, int filters, int strategy) -> Encoder {
        // The settings are captured by value because the encoder runs long after this call's
        // parameters are gone.
        return [=](const RgbImage& image) { return encode_with_libpng(image, level, filters, strategy); };
    };
    const auto libdeflate = [](int level, int filter) -> Encoder {
        return [=](const RgbImage& image) { return encode_with_libdeflate(image, level, filter); };
    };
    // Each entry is one table row, its text printed as it stands in Markdown. The last one calls
    // the tools' encoder without options, so it follows whatever defaults that encoder has.
    const std::vector<std::pair<std::string, Encoder>> settings = {
        {"libpng's default: zlib level 6, all filters", libpng(-1, -1, -1)},
        {"zlib level 1, all filters", libpng(1, PNG_ALL_FILTERS, -1)},
        {"zlib level 1, Sub", libpng(1, PNG_FILTER_SUB, -1)},
        {"zlib level 1, Paeth", libpng(1, PNG_FILTER_PAETH, -1)},
        {"zlib runs (Z_RLE), all filters", libpng(1, PNG_ALL_FILTERS, Z_RLE)},
        {"zlib runs (Z_RLE), Sub or Up", libpng(1, PNG_FILTER_SUB | PNG_FILTER_UP, Z_RLE)},
        {"zlib runs (Z_RLE), Paeth", libpng(1, PNG_FILTER_PAETH, Z_RLE)},
        {"zlib runs (Z_RLE), Sub", libpng(1, PNG_FILTER_SUB, Z_RLE)},
        {"zlib Huffman codes only, Sub", libpng(1, PNG_FILTER_SUB, Z_HUFFMAN_ONLY)},
        {"libdeflate level 1, Sub", libdeflate(1, 1)},
        {"libdeflate level 1, Paeth", libdeflate(1, 4)},
        {"libdeflate level 6, Paeth", libdeflate(6, 4)},
        {"**runs of the byte before, Sub** (the tools')", [](const RgbImage& image) { return tools::encode_png(image); }},
    };
    std::printf("median time of one encoding, ms / mean size, kB\n\n| setting |");
    for (const PictureSet& set : sets) {
        std::printf(" %s (%zu) |", set.name.c_str(), set.images.size());
    }
    std::printf("\n|---|");
    // The separator needs one cell per set besides the one for the setting, or the Markdown table
    // breaks.
    for (std::size_t i = 0; i < sets.size(); ++i) {
        std::printf("---|");
    }
    std::printf("\n");
    for (const auto& [name, encode] : settings) {
        std::printf("| %s |", name.c_str());
        for (const PictureSet& set : sets) {
            const Figures figures = measure(encode, set);
            std::printf(" %.2f / %.1f |", figures.median_ms, figures.mean_kb);
        }
        std::printf("\n");
        // Shows each finished row at once, even when the output goes to a pipe or file, as a row
        // can take a while.
        std::fflush(stdout);
    }
    return 0;
}
