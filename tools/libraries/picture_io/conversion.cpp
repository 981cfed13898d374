#include "tools/libraries/picture_io/conversion.h"

#include <stdexcept>
#include <string>

#include "common/picture_layout.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/picture_io/file_format.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

RgbImage image_of_picture_file(std::span<const std::uint8_t> file, std::string_view source) {
    const FileFormat format = file_format_of(file);
    if (is_readable_image(format)) {
        throw platform::DosError(messages::k_not_a_picture, "reading " + std::string(source),
                                 std::string(format_words(format)) + ", not a picture: from-png takes those");
    }
    // A run-length compressed TGA file is a TGA file: the TGA reader says
    // which image types it reads.
    if (is_refused_image(format) && format != FileFormat::run_length_tga) {
        refuse_image_format(format, source);
    }
    RgbImage image = decode_tga(file, source);
    if (image.width != common::picture::k_width || image.height != common::picture::k_height) {
        throw platform::DosError(messages::k_wrong_picture_size, "reading " + std::string(source),
                                 std::to_string(image.width) + " x " + std::to_string(image.height) +
                                     " pixels; a picture is 320 x 256");
    }
    return image;
}

std::vector<std::uint8_t> picture_to_png(std::span<const std::uint8_t> picture, std::string_view source) {
    return encode_png(image_of_picture_file(picture, source));
}

std::vector<std::uint8_t> converted_file(const RgbImage& image, OutputKind kind, RowOrder order) {
    switch (kind) {
    case OutputKind::png: return encode_png(image);
    case OutputKind::picture: return encode_tga(image, order);
    case OutputKind::jpeg: break;
    }
    throw std::invalid_argument("converted_file: a conversion writes no JPEG");
}

}  // namespace tools
