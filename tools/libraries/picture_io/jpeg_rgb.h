#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tools/libraries/picture_io/image_limits.h"
#include "tools/libraries/picture_io/rgb_image.h"

namespace tools {

// Whether a file begins with the JPEG start-of-image marker FF D8 FF.
bool has_jpeg_signature(std::span<const std::uint8_t> file);

// Reads a baseline or progressive JPEG file (colour or grey) as 8-bit RGB,
// upsampled by the decoder's fancy (smooth) upsampling. EXIF orientation is
// not applied: the pixels come as stored. Fails with "Unreadable JPEG file"
// (operation "reading `source`") and the decoder's reason; CMYK files are
// refused, and so are a file that ends before its image does and an image
// larger than `limits` (before any pixel is decoded).
RgbImage decode_jpeg(std::span<const std::uint8_t> file, std::string_view source,
                     const ImageLimits& limits = k_image_limits);

// Writes an image as a baseline JPEG file of quality 95 without chroma
// subsampling (4:4:4), so that neighbouring rows keep their own colours:
// the form in which a restored picture may be kept. Fails with "Out of
// memory" (operation "writing the JPEG image") and the encoder's reason.
std::vector<std::uint8_t> encode_jpeg(const RgbImage& image);

// How an encoder samples an image's colour.
enum class JpegChroma {
    full_444,        // one colour sample a pixel
    subsampled_420,  // one for every 2 x 2 pixels, as most encoders do by default
};

// The same at any quality (1 to 100) and colour sampling, as other programs
// write JPEG files.
std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality, JpegChroma chroma);

}  // namespace tools
