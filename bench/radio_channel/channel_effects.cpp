/*
 * Applies picture-level distortions, each returning a new image and leaving its source as it was.
 * The two shifts start from a fresh image of the same size and copy in only what still falls
 * inside it. The last function wraps any such effect between decoding a picture and encoding the
 * result as TGA.
 */
#include "bench/radio_channel/channel_effects.h"

#include <algorithm>
#include <cmath>

#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace tools::radio_channel {

RgbImage with_noise(const RgbImage& image, double sigma, std::mt19937& engine) {
    std::normal_distribution<double> noise(0.0, sigma);
    RgbImage noisy = image;
    for (std::uint8_t& sample : noisy.rgb) {
        // Rounded and clamped before the narrowing, which would otherwise wrap: 250 + 9.6 rounds
        // to 260 and is stored as 255, not 4.
        sample = static_cast<std::uint8_t>(std::clamp(std::lround(sample + noise(engine)), 0L, 255L));
    }
    return noisy;
}

RgbImage through_jpeg(const RgbImage& image, int quality, Chroma chroma) {
    return decode_jpeg(encode_jpeg(image, quality, chroma), "a JPEG file of the shuffled picture");
}

RgbImage with_rows_shifted(const RgbImage& image, const std::function<int(std::size_t row)>& shift) {
    RgbImage shifted(image.width, image.height);
    const auto width = static_cast<long>(image.width);
    for (std::size_t y = 0; y < image.height; ++y) {
        // Called once per row, from the top down, so a shift that draws random numbers moves a row
        // as a whole.
        const long by = shift(y);
        // x is the target column, and the bounds keep both x and x - by inside the row. With width
        // 320, a shift of 5 fills columns 5 to 319 from 0 to 314, and -5 fills 0 to 314 from 5 to
        // 319; a shift of the width or more copies nothing.
        for (long x = std::max(0L, by); x < std::min(width, width + by); ++x) {
            std::copy_n(image.pixel(static_cast<std::size_t>(x - by), y), 3,
                        shifted.pixel(static_cast<std::size_t>(x), y));
        }
    }
    return shifted;
}

RgbImage with_late_start(const RgbImage& image, int rows) {
    RgbImage started(image.width, image.height);
    const auto height = static_cast<long>(image.height);
    for (long y = 0; y < height; ++y) {
        const long sent = y - rows;
        if (sent >= 0 && sent < height) {
            std::copy_n(image.pixel(0, static_cast<std::size_t>(sent)), 3 * image.width,
                        started.pixel(0, static_cast<std::size_t>(y)));
        }
    }
    return started;
}

std::vector<std::uint8_t> received_picture(std::span<const std::uint8_t> sent_picture,
                                           const std::function<RgbImage(const RgbImage&)>& effect) {
    return encode_tga(effect(image_of_picture(sent_picture, "the sent picture")));
}

}  // namespace tools::radio_channel
