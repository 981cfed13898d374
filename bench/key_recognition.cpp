// Key recognition on real photographs, through what a radio channel does to
// a picture. The photographs are the ones Debian's mate-backgrounds package
// installs; each is cropped and scaled at several places to 320 x 256 here,
// at run time (no crop of them is kept). Twenty keys; every picture is
// shuffled with one of them, degraded, and recognised; then shuffled with a
// key that is not among the twenty, degraded the same way, and recognised
// again. Prints a Markdown table, one row a condition; exits 1 when a
// required condition (clean, noise 25, JPEG 50, a 2-pixel shift) misses a
// picture either way.
//
//   key_recognition [--keys COUNT] [PHOTO_DIR]
//     (default: 20 keys, /usr/share/backgrounds/mate/nature)
// With many keys (--keys 1000) the recogniser measures only a few in full.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/key_recognition/key_recognition.h"
#include "common/shuffle_key.h"
#include "bench/radio_channel/channel_effects.h"
#include "bench/radio_channel/photographs.h"
#include "common/picture_layout.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace {

namespace fs = std::filesystem;
namespace channel = tools::radio_channel;
using tools::RgbImage;
using tools::key_recognition::Recognition;
using tools::key_recognition::Verdict;

constexpr std::size_t k_default_key_count = 20;

// What the air does to a picture on its way.
using Degradation = std::function<RgbImage(const RgbImage&, std::mt19937&)>;

struct Condition {
    std::string name;
    Degradation degrade;
};

// The conditions in which every picture must get its key and every picture
// of an absent key "no key fits"; the others are measured and reported.
bool is_required(const std::string& condition) {
    return condition == "clean" || condition == "noise sigma 25" || condition == "JPEG quality 50 (4:2:0)" ||
           condition == "shift 2 pixels";
}

std::vector<Condition> conditions() {
    using channel::Chroma;
    auto constant_shift = [](int pixels) {
        return [pixels](const RgbImage& image, std::mt19937&) {
            return channel::with_rows_shifted(image, [pixels](std::size_t) { return pixels; });
        };
    };
    auto noise = [](double sigma) {
        return [sigma](const RgbImage& image, std::mt19937& engine) { return channel::with_noise(image, sigma, engine); };
    };
    auto jpeg = [](int quality, Chroma chroma) {
        return [quality, chroma](const RgbImage& image, std::mt19937&) {
            return channel::through_jpeg(image, quality, chroma);
        };
    };
    return {
        {"clean", [](const RgbImage& image, std::mt19937&) { return image; }},
        {"noise sigma 10", noise(10)},
        {"noise sigma 25", noise(25)},
        {"JPEG quality 75 (4:2:0)", jpeg(75, Chroma::subsampled_420)},
        {"JPEG quality 50 (4:2:0)", jpeg(50, Chroma::subsampled_420)},
        {"JPEG quality 50, 4:4:4", jpeg(50, Chroma::full_444)},
        {"shift 1 pixel", constant_shift(1)},
        {"shift 2 pixels", constant_shift(2)},
        {"shift 3 pixels", constant_shift(3)},
        {"slant, 0 to 2 pixels down the picture", [](const RgbImage& image, std::mt19937&) {
             return channel::with_rows_shifted(
                 image, [](std::size_t y) { return static_cast<int>(y * 3 / common::picture::k_height); }); }},
        {"noise sigma 10, then JPEG quality 75", [](const RgbImage& image, std::mt19937& engine) {
             return channel::through_jpeg(channel::with_noise(image, 10, engine), 75, Chroma::subsampled_420); }},
        // Beyond what the recognition is built for, to show where it ends.
        {"noise sigma 40", noise(40)},
        {"slant, 0 to 4 pixels down the picture", [](const RgbImage& image, std::mt19937&) {
             return channel::with_rows_shifted(
                 image, [](std::size_t y) { return static_cast<int>(y * 5 / common::picture::k_height); }); }},
        {"reception cut short: the last quarter of the rows black", [](const RgbImage& image, std::mt19937&) {
             RgbImage cut = image;
             std::fill(cut.rgb.begin() + static_cast<std::ptrdiff_t>(cut.rgb.size() * 3 / 4), cut.rgb.end(),
                       std::uint8_t{0});
             return cut; }},
        {"reception cut short: the last half of the rows black", [](const RgbImage& image, std::mt19937&) {
             RgbImage cut = image;
             std::fill(cut.rgb.begin() + static_cast<std::ptrdiff_t>(cut.rgb.size() / 2), cut.rgb.end(),
                       std::uint8_t{0});
             return cut; }},
        {"shift 3, noise sigma 25, then JPEG quality 50", [](const RgbImage& image, std::mt19937& engine) {
             const RgbImage shifted = channel::with_rows_shifted(image, [](std::size_t) { return 3; });
             return channel::through_jpeg(channel::with_noise(shifted, 25, engine), 50, Chroma::subsampled_420); }},
    };
}

struct Tally {
    std::size_t pictures = 0;
    std::size_t right_key = 0;        // the right key found
    std::size_t wrong_key = 0;        // another key chosen, the key present or not
    std::size_t absent_refused = 0;   // "no key fits" when the key is absent
    double least_margin = 1e300;      // of the right key over the nearest wrong one, in spreads
    double least_gap = 1e300;         // the same as a fraction of the right key's figure
    double largest_absent_margin = 0; // the best figure's margin when the key is absent
    std::vector<double> seconds;      // of every recognition
};

// The median of `values` (which it reorders): one time a picture that other
// work on the machine cannot skew.
double median_of(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t key_count = k_default_key_count;
    int first_operand = 1;
    if (argc > 2 && std::string(argv[1]) == "--keys") {
        key_count = static_cast<std::size_t>(std::stoul(argv[2]));
        first_operand = 3;
        if (key_count == 0) {
            std::fprintf(stderr, "key_recognition: --keys takes a count of at least 1\n");
            return 1;
        }
    }
    const fs::path photo_dir =
        argc > first_operand ? fs::path(argv[first_operand]) : channel::k_photograph_directory;
    std::vector<fs::path> photos;
    std::vector<std::vector<std::uint8_t>> pictures;
    try {
        photos = channel::photographs_in(photo_dir);
        for (const fs::path& photo : photos) {
            for (const RgbImage& crop : channel::pictures_of_photograph(photo)) {
                pictures.push_back(tools::encode_tga(crop));
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "key_recognition: %s\n", error.what());
        return 1;
    }

    const std::vector<common::ShuffleKey> station_keys = tools::key_recognition::decoy_keys(key_count, 20261224);
    const common::ShuffleKey absent_key = tools::key_recognition::decoy_keys(1, 4021)[0];
    const tools::key_recognition::KeyRecogniser recogniser;
    std::printf("%zu photographs, %zu pictures, %zu keys\n\n", photos.size(), pictures.size(), key_count);
    std::printf("| condition | right key chosen | \"no key fits\" when absent | wrong key chosen | least margin (spreads) | "
                "least gap to best wrong | largest margin when absent | time per picture (median) |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> missed;
    for (const Condition& condition : conditions()) {
        Tally tally;
        std::mt19937 engine(1);
        for (std::size_t index = 0; index < pictures.size(); ++index) {
            const std::vector<std::uint8_t>& plain = pictures[index];
            const std::size_t key_index = index % key_count;
            for (const bool present : {true, false}) {
                const common::ShuffleKey& key = present ? station_keys[key_index] : absent_key;
                const std::vector<std::uint8_t> received = channel::received_picture(
                    common::shuffle_picture(plain, key),
                    [&condition, &engine](const RgbImage& sent) { return condition.degrade(sent, engine); });
                const auto start = std::chrono::steady_clock::now();
                const Recognition recognition = recogniser.recognise(received, station_keys);
                tally.seconds.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                if (present) {
                    ++tally.pictures;
                    const bool right = recognition.verdict == Verdict::key_found && recognition.best == key_index;
                    tally.right_key += right ? 1 : 0;
                    tally.wrong_key += recognition.verdict == Verdict::key_found && !right ? 1 : 0;
                    double best_wrong = recognition.nearest_wrong_figure;
                    if (recognition.best != key_index) {
                        best_wrong = std::min(best_wrong, recognition.figures[recognition.best]);
                    }
                    const double right_figure = recognition.figures[key_index];
                    tally.least_margin = std::min(tally.least_margin, (best_wrong - right_figure) / recognition.spread);
                    tally.least_gap = std::min(tally.least_gap, (best_wrong - right_figure) / right_figure);
                } else {
                    tally.absent_refused += recognition.verdict == Verdict::no_key_fits ? 1 : 0;
                    tally.wrong_key += recognition.verdict == Verdict::key_found ? 1 : 0;
                    tally.largest_absent_margin = std::max(tally.largest_absent_margin, recognition.margin);
                }
            }
        }
        std::printf("| %s | %zu / %zu | %zu / %zu | %zu / %zu | %.1f | %.1f %% | %.1f | %.2f ms |\n",
                    condition.name.c_str(), tally.right_key, tally.pictures, tally.absent_refused, tally.pictures,
                    tally.wrong_key, 2 * tally.pictures, tally.least_margin,
                    100.0 * tally.least_gap, tally.largest_absent_margin,
                    1000.0 * median_of(tally.seconds));
        std::fflush(stdout);
        if (is_required(condition.name) &&
            (tally.right_key != tally.pictures || tally.absent_refused != tally.pictures)) {
            missed.push_back(condition.name);
        }
    }
    for (const std::string& name : missed) {
        std::fprintf(stderr, "key_recognition: the required condition \"%s\" was missed\n", name.c_str());
    }
    return missed.empty() ? 0 : 1;
}
