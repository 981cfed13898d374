/*
 * Turns a directory of JPEG photographs into small pictures of one fixed size. A listing step
 * gathers the file paths, and the public functions then each choose a set of windows, given as a
 * scale and a place. One shared routine decodes the photograph once, cuts every window out of it
 * and scales each cut to the common picture size. Nothing is kept between calls, so each call
 * decodes its photographs again.
 */
#include "bench/radio_channel/photographs.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/picture_io/image_fit.h"
#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "common/picture_layout.h"

namespace tools::radio_channel {

namespace fs = std::filesystem;

namespace {

// The part [left, left + width) x [top, top + height) of `image`.
RgbImage region_of(const RgbImage& image, std::size_t left, std::size_t top, std::size_t width, std::size_t height) {
    // The caller must keep the region inside the image, as nothing here checks it. Rows are copied
    // one at a time, three bytes to a pixel.
    RgbImage region(width, height);
    for (std::size_t y = 0; y < height; ++y) {
        std::copy_n(image.pixel(left, top + y), 3 * width, region.pixel(0, y));
    }
    return region;
}

}  // namespace

std::vector<fs::path> photographs_in(const fs::path& directory) {
    std::vector<fs::path> photographs;
    std::error_code error;
    // With the error code, a directory that can't be opened gives an empty range instead of an
    // exception, so it ends in the same throw as a directory without photographs.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        const std::string extension = entry.path().extension().string();
        // The match is exact, so a name ending in ".JPG" is passed over.
        if (extension == ".jpg" || extension == ".jpeg") {
            photographs.push_back(entry.path());
        }
    }
    if (photographs.empty()) {
        throw std::runtime_error("no JPEG photographs in " + directory.string() +
                                 " (the package mate-backgrounds puts them there)");
    }
    // Directory iteration has no specified order; sorting makes the sequence of pictures
    // repeatable.
    std::sort(photographs.begin(), photographs.end());
    return photographs;
}

namespace {

struct Window {
    double scale;  // of the largest window
    double x, y;   // where its centre lies, 0 to 1 across the room left around it
};

std::vector<RgbImage> pictures_in_windows(const fs::path& photograph, std::span<const Window> windows) {
    const RgbImage image = decode_jpeg(read_input_file(host_path(photograph.string()), std::uint64_t{64} << 20,
                                                       "a photograph", "reading a photograph"),
                                       photograph.string());
    const auto image_width = static_cast<double>(image.width);
    const auto image_height = static_cast<double>(image.height);
    // The largest 5:4 window is bounded by whichever side runs out first. A 1920 x 1080 photograph
    // gives min(1080, 1536) = 1080 high and 1350 wide; one of 1000 x 2000 gives 800 high and 1000
    // wide.
    const double full_height = std::min(image_height, image_width * 0.8);
    const double full_width = full_height * 1.25;
    std::vector<RgbImage> pictures;
    for (const Window& window : windows) {
        const double width = full_width * window.scale;
        const double height = full_height * window.scale;
        // The place is a share of the room left over: (1920 - 1350) x 0.5 puts the left edge at
        // 285. With scale, x and y within 0 to 1, the window can't leave the image, since offset
        // and size are both rounded down.
        const auto left = static_cast<std::size_t>((image_width - width) * window.x);
        const auto top = static_cast<std::size_t>((image_height - height) * window.y);
        pictures.push_back(fit_image(region_of(image, left, top, static_cast<std::size_t>(width),
                                               static_cast<std::size_t>(height)),
                                     common::picture::k_width, common::picture::k_height));
    }
    return pictures;
}

}  // namespace

std::vector<RgbImage> pictures_of_photograph(const fs::path& photograph) {
    const Window windows[] = {{1.0, 0.5, 0.5},   {0.6, 0.25, 0.3},  {0.6, 0.75, 0.7},
                              {0.45, 0.3, 0.75}, {0.45, 0.7, 0.25}, {0.35, 0.5, 0.5}};
    return pictures_in_windows(photograph, windows);
}

std::vector<RgbImage> pictures_at_places_and_scales(const fs::path& photograph) {
    std::vector<Window> windows;
    // The scale varies slowest, so the six places of one scale are adjacent in the result. At
    // scale 1.0 one direction has no room left, and there the place has no effect.
    for (const double scale : {1.0, 0.6, 0.35}) {
        for (const auto& [x, y] : {std::pair{0.5, 0.5}, {0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}, {0.5, 0.0}}) {
            windows.push_back({scale, x, y});
        }
    }
    return pictures_in_windows(photograph, windows);
}

std::vector<RgbImage> pictures_at_places_and_scales_in(const fs::path& directory) {
    std::vector<RgbImage> pictures;
    for (const fs::path& photograph : photographs_in(directory)) {
        for (RgbImage& picture : pictures_at_places_and_scales(photograph)) {
            pictures.push_back(std::move(picture));
        }
    }
    return pictures;
}

}  // namespace tools::radio_channel
