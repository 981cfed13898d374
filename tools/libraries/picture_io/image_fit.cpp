#include "tools/libraries/picture_io/image_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "tools/libraries/picture_io/srgb_transfer.h"

namespace tools {

namespace {

// sRGB value to linear light (IEC 61966-2-1); srgb_byte() goes back.
double srgb_to_linear(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

const std::array<double, 256>& linear_of_byte() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (std::size_t byte = 0; byte < values.size(); ++byte) {
            values[byte] = srgb_to_linear(static_cast<double>(byte) / 255.0);
        }
        return values;
    }();
    return table;
}

// One source pixel's share of a target pixel along one axis.
struct Tap {
    std::size_t source = 0;
    double weight = 0;
};

// For each of `count` target pixels, the source pixels that the span
// [first, first + length) of a source axis of `size` pixels gives it, with
// the part of each that lies inside as its weight, normalised to a sum of 1.
std::vector<std::vector<Tap>> area_taps(std::size_t size, double first, double length, std::size_t count) {
    std::vector<std::vector<Tap>> taps(count);
    const double step = length / static_cast<double>(count);
    for (std::size_t target = 0; target < count; ++target) {
        const double begin = first + step * static_cast<double>(target);
        const double end = begin + step;
        double total = 0;
        for (auto source = static_cast<std::size_t>(std::floor(begin)); source < size && static_cast<double>(source) < end; ++source) {
            const double inside = std::min(end, static_cast<double>(source + 1)) -
                                  std::max(begin, static_cast<double>(source));
            if (inside > 1e-12) {
                taps[target].push_back({source, inside});
                total += inside;
            }
        }
        for (Tap& tap : taps[target]) {
            tap.weight /= total;
        }
    }
    return taps;
}

// The rows first_row to last_row of `image` scaled across to the target's
// columns, in linear light: (last_row - first_row + 1) * columns.size() * 3
// values, each row's values one after the other.
std::vector<double> scale_rows_across(const RgbImage& image, const std::vector<std::vector<Tap>>& columns,
                                      std::size_t first_row, std::size_t last_row) {
    const std::size_t width = columns.size();
    const auto& linear = linear_of_byte();
    std::vector<double> across((last_row - first_row + 1) * width * 3);
    for (std::size_t y = first_row; y <= last_row; ++y) {
        double* out = &across[(y - first_row) * width * 3];
        for (std::size_t x = 0; x < width; ++x) {
            for (const Tap& tap : columns[x]) {
                const std::uint8_t* pixel = image.pixel(tap.source, y);
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    out[x * 3 + channel] += tap.weight * linear[pixel[channel]];
                }
            }
        }
    }
    return across;
}

// The rows that scale_rows_across() made, from `first_row` on, scaled down
// to the target's rows and turned back into sRGB bytes.
RgbImage scale_columns_down(const std::vector<double>& across, const std::vector<std::vector<Tap>>& rows,
                            std::size_t first_row, std::size_t width) {
    const std::size_t height = rows.size();
    RgbImage fitted(width, height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t value = 0; value < width * 3; ++value) {
            double light = 0;
            for (const Tap& tap : rows[y]) {
                light += tap.weight * across[(tap.source - first_row) * width * 3 + value];
            }
            fitted.rgb[y * width * 3 + value] = srgb_byte(light);
        }
    }
    return fitted;
}

}  // namespace

RgbImage fit_image(const RgbImage& image, std::size_t width, std::size_t height) {
    if (image.width == 0 || image.height == 0 || width == 0 || height == 0) {
        throw std::invalid_argument("fit_image: an image has pixels");
    }
    if (image.width == width && image.height == height) {
        return image;
    }
    // The centred crop of the target's shape: compare width / height of both
    // without dividing, so a 5:4 source is not cropped at all.
    double crop_width = static_cast<double>(image.width);
    double crop_height = static_cast<double>(image.height);
    if (image.width * height > image.height * width) {
        crop_width = crop_height * static_cast<double>(width) / static_cast<double>(height);
    } else if (image.width * height < image.height * width) {
        crop_height = crop_width * static_cast<double>(height) / static_cast<double>(width);
    }
    const auto columns = area_taps(image.width, (static_cast<double>(image.width) - crop_width) / 2, crop_width, width);
    const auto rows = area_taps(image.height, (static_cast<double>(image.height) - crop_height) / 2, crop_height, height);

    // Across first, every source row that a target row uses, then down.
    const std::size_t first_row = rows.front().front().source;
    const std::size_t last_row = rows.back().back().source;
    return scale_columns_down(scale_rows_across(image, columns, first_row, last_row), rows, first_row, width);
}

RgbImage half_size(const RgbImage& image) {
    RgbImage half(image.width / 2, image.height / 2);
    for (std::size_t y = 0; y < half.height; ++y) {
        for (std::size_t x = 0; x < half.width; ++x) {
            const std::uint8_t* top = image.pixel(2 * x, 2 * y);
            const std::uint8_t* bottom = image.pixel(2 * x, 2 * y + 1);
            std::uint8_t* target = half.pixel(x, y);
            for (std::size_t channel = 0; channel < 3; ++channel) {
                const unsigned sum = top[channel] + top[channel + 3] + bottom[channel] + bottom[channel + 3];
                target[channel] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return half;
}

}  // namespace tools
