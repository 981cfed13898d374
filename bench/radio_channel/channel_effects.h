#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

#include "bench/radio_channel/jpeg_codec.h"
#include "tools/libraries/picture_io/rgb_image.h"

// What a radio channel and the programs at either end do to a picture sent
// as an image: noise, lossy compression, a timing shift.
namespace tools::radio_channel {

// Gaussian noise of standard deviation `sigma` added to every sample,
// rounded and held within 0 to 255.
RgbImage with_noise(const RgbImage& image, double sigma, std::mt19937& engine);

// The image saved as a JPEG file and read back.
RgbImage through_jpeg(const RgbImage& image, int quality, Chroma chroma);

// Every row moved right by shift(row) pixels, as a receiver whose timing is
// off draws it; what enters at the left edge is black.
RgbImage with_rows_shifted(const RgbImage& image, const std::function<int(std::size_t row)>& shift);

// The image as a receiver that started `rows` rows late saves it (early
// when negative): sent row y lands in row y + rows, and the rows that
// nothing reached are black.
RgbImage with_late_start(const RgbImage& image, int rows);

// What the air makes of a picture: the image the picture shows, `effect`
// applied, and the image as a picture again, as the receiving station's
// tools read it: in the images' line order (rows bottom up, each pixel as
// blue, green, red) under the header they write for it.
std::vector<std::uint8_t> received_picture(std::span<const std::uint8_t> sent_picture,
                                           const std::function<RgbImage(const RgbImage&)>& effect);

}  // namespace tools::radio_channel
