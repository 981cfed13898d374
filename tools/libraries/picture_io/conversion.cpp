#include "tools/libraries/picture_io/conversion.h"

#include <string>

#include "common/picture_layout.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

std::vector<std::uint8_t> picture_to_png(std::span<const std::uint8_t> picture, std::string_view source) {
    const RgbImage image = decode_tga(picture, source);
    if (image.width != common::picture::k_width || image.height != common::picture::k_height) {
        throw platform::DosError(messages::k_wrong_picture_size, "reading " + std::string(source),
                                 std::to_string(image.width) + " x " + std::to_string(image.height) +
                                     " pixels; a picture is 320 x 256");
    }
    return encode_png(image);
}

std::vector<std::uint8_t> image_to_picture(std::span<const std::uint8_t> image, std::string_view source,
                                           ImageSize image_size, RowOrder order) {
    return encode_tga(picture_image_from_file(image, source, image_size), order);
}

}  // namespace tools
