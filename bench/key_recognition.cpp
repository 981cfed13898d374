// Key recognition on real photographs, through what a radio channel does to
// a picture. The photographs are the ones Debian's mate-backgrounds package
// installs; each is cropped and scaled at several places to 320 x 256 here,
// at run time (no crop of them is kept). Twenty keys; every picture is
// shuffled with one of them, degraded, and recognised; then shuffled with a
// key that is not among the twenty, degraded the same way, and recognised
// again. Prints a Markdown table, one row a condition.
//
//   key_recognition [PHOTO_DIR]   (default /usr/share/backgrounds/mate/nature)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <csetjmp>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tools/key_recognition/decoy_keys.h"
#include "tools/key_recognition/key_recognition.h"
#include "tools/picshuffle/shuffle.h"
#include "tools/tool_support/jpeg_rgb.h"
#include "tools/tool_support/picture_layout.h"
#include "tools/tool_support/rgb_image.h"
#include "tools/tool_support/tga_picture.h"

namespace {

namespace picture = tools::picture;
namespace fs = std::filesystem;
using tools::RgbImage;
using tools::key_recognition::Recognition;
using tools::key_recognition::Verdict;

constexpr std::size_t k_key_count = 20;

struct JpegFailure {
    std::jmp_buf jump;
    jpeg_error_mgr manager;
};

void jpeg_fail(j_common_ptr info) {
    auto* failure = reinterpret_cast<JpegFailure*>(reinterpret_cast<char*>(info->err) -
                                                   offsetof(JpegFailure, manager));
    std::longjmp(failure->jump, 1);
}

enum class Chroma { subsampled_420, full_444 };

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality, Chroma chroma) {
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_fail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error("JPEG encoding failed");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (chroma == Chroma::full_444) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(image.pixel(0, info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path.string());
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    std::fclose(file);
    return bytes;
}

// The region [left, left + width) x [top, top + height) of `photo`, scaled to
// 320 x 256 by averaging the source area under each output pixel.
RgbImage crop_and_scale(const RgbImage& photo, double left, double top, double width, double height) {
    RgbImage out(picture::k_width, picture::k_height);
    const double step_x = width / static_cast<double>(picture::k_width);
    const double step_y = height / static_cast<double>(picture::k_height);
    for (std::size_t y = 0; y < out.height; ++y) {
        const auto y0 = static_cast<std::size_t>(top + static_cast<double>(y) * step_y);
        const auto y1 = std::max(y0 + 1, static_cast<std::size_t>(top + static_cast<double>(y + 1) * step_y));
        for (std::size_t x = 0; x < out.width; ++x) {
            const auto x0 = static_cast<std::size_t>(left + static_cast<double>(x) * step_x);
            const auto x1 =
                std::max(x0 + 1, static_cast<std::size_t>(left + static_cast<double>(x + 1) * step_x));
            double sum[3] = {0, 0, 0};
            for (std::size_t sy = y0; sy < y1; ++sy) {
                for (std::size_t sx = x0; sx < x1; ++sx) {
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += photo.pixel(sx, sy)[c];
                    }
                }
            }
            const double area = static_cast<double>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c) {
                out.pixel(x, y)[c] = static_cast<std::uint8_t>(std::lround(sum[c] / area));
            }
        }
    }
    return out;
}

// Six 5:4 windows of a photograph: the largest one, centred, and five
// smaller ones at different places and scales.
std::vector<RgbImage> crops_of(const RgbImage& photo) {
    const double full_height = std::min(static_cast<double>(photo.height), photo.width * 0.8);
    const double full_width = full_height * 1.25;
    struct Window {
        double scale, x, y;  // size relative to the largest window; place of its centre, 0 to 1
    };
    const Window windows[] = {{1.0, 0.5, 0.5}, {0.6, 0.25, 0.3}, {0.6, 0.75, 0.7},
                              {0.45, 0.3, 0.75}, {0.45, 0.7, 0.25}, {0.35, 0.5, 0.5}};
    std::vector<RgbImage> crops;
    for (const Window& window : windows) {
        const double width = full_width * window.scale;
        const double height = full_height * window.scale;
        const double left = (static_cast<double>(photo.width) - width) * window.x;
        const double top = (static_cast<double>(photo.height) - height) * window.y;
        crops.push_back(crop_and_scale(photo, left, top, width, height));
    }
    return crops;
}

// An image as a picture in the tools' line order: rows bottom up, each
// pixel as blue, green, red.
std::vector<std::uint8_t> picture_from_image(const RgbImage& image) {
    std::vector<std::uint8_t> bytes(tools::k_picture_header.begin(), tools::k_picture_header.end());
    bytes[17] = 0x00;
    bytes.reserve(picture::k_file_bytes);
    for (std::size_t row = 0; row < picture::k_height; ++row) {
        for (std::size_t x = 0; x < picture::k_width; ++x) {
            const std::uint8_t* rgb = image.pixel(x, picture::k_height - 1 - row);
            bytes.insert(bytes.end(), {rgb[2], rgb[1], rgb[0]});
        }
    }
    return bytes;
}

RgbImage image_from_picture(const std::vector<std::uint8_t>& bytes) {
    RgbImage image(picture::k_width, picture::k_height);
    for (std::size_t row = 0; row < picture::k_height; ++row) {
        for (std::size_t x = 0; x < picture::k_width; ++x) {
            const std::uint8_t* bgr = &bytes[picture::k_header_bytes + row * picture::k_row_bytes + 3 * x];
            std::uint8_t* rgb = image.pixel(x, picture::k_height - 1 - row);
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    return image;
}

// What the air does to a picture on its way.
using Degradation = std::function<RgbImage(const RgbImage&, std::mt19937&)>;

RgbImage add_noise(const RgbImage& image, double sigma, std::mt19937& engine) {
    std::normal_distribution<double> noise(0.0, sigma);
    RgbImage out = image;
    for (std::uint8_t& sample : out.rgb) {
        sample = static_cast<std::uint8_t>(std::clamp(std::lround(sample + noise(engine)), 0L, 255L));
    }
    return out;
}

RgbImage through_jpeg(const RgbImage& image, int quality, Chroma chroma) {
    return tools::decode_jpeg(encode_jpeg(image, quality, chroma), "the JPEG of the shuffled picture");
}

// Every row moved right by shift(row) pixels; what enters at the left edge is black.
RgbImage shift_rows(const RgbImage& image, const std::function<int(std::size_t)>& shift) {
    RgbImage out(image.width, image.height);
    for (std::size_t y = 0; y < image.height; ++y) {
        const int by = shift(y);
        for (std::size_t x = 0; x < image.width; ++x) {
            const long source = static_cast<long>(x) - by;
            if (source >= 0 && source < static_cast<long>(image.width)) {
                std::copy_n(image.pixel(static_cast<std::size_t>(source), y), 3, out.pixel(x, y));
            }
        }
    }
    return out;
}

struct Condition {
    std::string name;
    Degradation degrade;
};

std::vector<Condition> conditions() {
    auto constant_shift = [](int pixels) {
        return [pixels](const RgbImage& image, std::mt19937&) {
            return shift_rows(image, [pixels](std::size_t) { return pixels; });
        };
    };
    return {
        {"clean", [](const RgbImage& image, std::mt19937&) { return image; }},
        {"noise sigma 10", [](const RgbImage& image, std::mt19937& engine) { return add_noise(image, 10, engine); }},
        {"noise sigma 25", [](const RgbImage& image, std::mt19937& engine) { return add_noise(image, 25, engine); }},
        {"JPEG quality 75", [](const RgbImage& image, std::mt19937&) {
             return through_jpeg(image, 75, Chroma::subsampled_420); }},
        {"JPEG quality 50", [](const RgbImage& image, std::mt19937&) {
             return through_jpeg(image, 50, Chroma::subsampled_420); }},
        {"JPEG quality 50, 4:4:4", [](const RgbImage& image, std::mt19937&) {
             return through_jpeg(image, 50, Chroma::full_444); }},
        {"shift 1 pixel", constant_shift(1)},
        {"shift 2 pixels", constant_shift(2)},
        {"shift 3 pixels", constant_shift(3)},
        {"slant 0 to 2 pixels", [](const RgbImage& image, std::mt19937&) {
             return shift_rows(image, [](std::size_t y) { return static_cast<int>(y * 3 / picture::k_height); }); }},
        {"noise 10 + JPEG 75", [](const RgbImage& image, std::mt19937& engine) {
             return through_jpeg(add_noise(image, 10, engine), 75, Chroma::subsampled_420); }},
    };
}

struct Tally {
    std::size_t pictures = 0;
    std::size_t right_key = 0;        // the right key found
    std::size_t absent_refused = 0;   // "no key fits" when the key is absent
    double least_margin = 1e300;      // of the right key over the nearest wrong one, in spreads
    double least_gap = 1e300;         // the same as a fraction of the right key's figure
    double largest_absent_margin = 0; // the best figure's margin when the key is absent
    double seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path photo_dir = argc > 1 ? fs::path(argv[1]) : fs::path("/usr/share/backgrounds/mate/nature");
    std::vector<fs::path> photos;
    if (fs::is_directory(photo_dir)) {
        for (const auto& entry : fs::directory_iterator(photo_dir)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".jpg" || extension == ".jpeg") {
                photos.push_back(entry.path());
            }
        }
    }
    std::sort(photos.begin(), photos.end());
    if (photos.empty()) {
        std::fprintf(stderr, "key_recognition: no JPEG photographs in %s (install mate-backgrounds)\n",
                     photo_dir.c_str());
        return 1;
    }
    std::vector<RgbImage> pictures;
    for (const fs::path& photo : photos) {
        for (RgbImage& crop : crops_of(tools::decode_jpeg(read_file(photo), photo.string()))) {
            pictures.push_back(std::move(crop));
        }
    }

    const std::vector<tools::ShuffleKey> station_keys = tools::key_recognition::decoy_keys(k_key_count, 20261224);
    const tools::ShuffleKey absent_key = tools::key_recognition::decoy_keys(1, 4021)[0];
    const tools::key_recognition::KeyRecogniser recogniser;
    std::printf("%zu photographs, %zu pictures, %zu keys\n\n", photos.size(), pictures.size(), k_key_count);
    std::printf("| condition | right key chosen | \"no key fits\" when absent | least margin (spreads) | "
                "least gap to best wrong | largest margin when absent | time per picture |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Condition& condition : conditions()) {
        Tally tally;
        std::mt19937 engine(1);
        for (std::size_t index = 0; index < pictures.size(); ++index) {
            const std::vector<std::uint8_t> plain = picture_from_image(pictures[index]);
            const std::size_t key_index = index % k_key_count;
            for (const bool present : {true, false}) {
                const tools::ShuffleKey& key = present ? station_keys[key_index] : absent_key;
                const RgbImage sent = image_from_picture(tools::shuffle_picture(plain, key));
                const std::vector<std::uint8_t> received = picture_from_image(condition.degrade(sent, engine));
                const auto start = std::chrono::steady_clock::now();
                const Recognition recognition = recogniser.recognise(received, station_keys);
                tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (present) {
                    ++tally.pictures;
                    const bool right = recognition.verdict == Verdict::key_found && recognition.best == key_index;
                    tally.right_key += right ? 1 : 0;
                    double best_wrong = recognition.nearest_wrong_figure;
                    if (recognition.best != key_index) {
                        best_wrong = std::min(best_wrong, recognition.figures[recognition.best]);
                    }
                    const double right_figure = recognition.figures[key_index];
                    tally.least_margin = std::min(tally.least_margin, (best_wrong - right_figure) / recognition.spread);
                    tally.least_gap = std::min(tally.least_gap, (best_wrong - right_figure) / right_figure);
                } else {
                    tally.absent_refused += recognition.verdict == Verdict::no_key_fits ? 1 : 0;
                    tally.largest_absent_margin = std::max(tally.largest_absent_margin, recognition.margin);
                }
            }
        }
        std::printf("| %s | %zu / %zu | %zu / %zu | %.1f | %.1f %% | %.1f | %.2f ms |\n", condition.name.c_str(),
                    tally.right_key, tally.pictures, tally.absent_refused, tally.pictures, tally.least_margin,
                    100.0 * tally.least_gap, tally.largest_absent_margin,
                    1000.0 * tally.seconds / static_cast<double>(2 * tally.pictures));
        std::fflush(stdout);
    }
    return 0;
}
