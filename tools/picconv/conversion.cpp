/*
 * Converts between picture files and PNG in both directions by decoding to an RgbImage, checking
 * its size and encoding it in the other format.
 */
#include "tools/picconv/conversion.h"

#include <string>

#include "platform/dos_error.h"
#include "tools/picconv/png_rgb.h"
#include "tools/tool_support/picture_layout.h"
#include "tools/tool_support/tga_picture.h"
#include "tools/tool_support/tool_messages.h"

namespace tools {

namespace {

void require_picture_size(const RgbImage& image, std::string_view source) {
    // Both sides must match: a 256 x 320 image has the right number of pixels and is still
    // refused.
    if (image.width != picture::k_width || image.height != picture::k_height) {
        throw platform::DosError(messages::k_wrong_picture_size, "reading " + std::string(source),
                                 std::to_string(image.width) + " x " + std::to_string(image.height) +
                                     " pixels; a picture is 320 x 256");
    }
}

}  // namespace

std::vector<std::uint8_t> picture_to_png(std::span<const std::uint8_t> picture, std::string_view source) {
    const RgbImage image = decode_tga(picture, source);
    // The size is checked before anything is encoded, so the caller gets either a complete file or
    // an exception.
    require_picture_size(image, source);
    return encode_png(image);
}

std::vector<std::uint8_t> png_to_picture(std::span<const std::uint8_t> png, std::string_view source) {
    const RgbImage image = decode_png(png, source);
    require_picture_size(image, source);
    return encode_tga(image);
}

}  // namespace tools
