#include "tools/libraries/picture_io/picture_io.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

#include "common/picture_layout.h"
#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/picture_io/image_fit.h"
#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/picture_io/tga_picture.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace picture = common::picture;

namespace {

constexpr std::array<std::uint8_t, 8> k_png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::string_view, 4> k_jpeg_extensions = {".JPG", ".JPEG", ".JPE", ".JFIF"};

bool ends_with_extension(std::string_view name, std::string_view upper_extension) {
    return name.size() >= upper_extension.size() &&
           platform::dos_upper(name.substr(name.size() - upper_extension.size())) == upper_extension;
}

// Refuses an image of width x height pixels, saying what helps.
[[noreturn]] void refuse_size(std::size_t width, std::size_t height, std::string_view source, ImageSize image_size) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels; ";
    throw platform::DosError(messages::k_wrong_picture_size, "reading " + std::string(source),
                             size + (image_size == ImageSize::received
                                         ? "a shuffled picture is 320 x 256 and restores only at that size "
                                           "(an SSTV mode of 320 x 256 pixels: Martin 1 or 2, Scottie 1 or 2)"
                                         : "a picture is 320 x 256 (--fit scales and crops an image to it)"));
}

// The image at the picture's size, or refused saying what helps.
RgbImage sized_image(RgbImage image, std::string_view source, ImageSize image_size) {
    if (image.width == picture::k_width && image.height == picture::k_height) {
        return image;
    }
    if (image_size == ImageSize::fit) {
        return fit_image(image, picture::k_width, picture::k_height);
    }
    refuse_size(image.width, image.height, source, image_size);
}

// The size of an uncompressed 24-bit TGA file of another size than a picture's.
std::optional<TgaDimensions> tga_of_another_size(std::span<const std::uint8_t> file) {
    const auto dimensions = true_colour_tga_dimensions(file);
    if (dimensions && *dimensions == TgaDimensions{picture::k_width, picture::k_height}) {
        return std::nullopt;
    }
    return dimensions;
}

}  // namespace

InputKind input_kind_of(std::span<const std::uint8_t> file) {
    if (file.size() >= k_png_signature.size() && std::equal(k_png_signature.begin(), k_png_signature.end(), file.begin())) {
        return InputKind::png;
    }
    return has_jpeg_signature(file) ? InputKind::jpeg : InputKind::picture;
}

RgbImage picture_image_from_file(std::span<const std::uint8_t> file, std::string_view source, ImageSize image_size) {
    RgbImage image = input_kind_of(file) == InputKind::jpeg ? decode_jpeg(file, source) : decode_png(file, source);
    return sized_image(std::move(image), source, image_size);
}

InputPicture picture_from_file(std::span<const std::uint8_t> file, std::string_view source,
                               std::string_view file_name, InputRules rules) {
    InputPicture result;
    result.kind = input_kind_of(file);
    if (result.kind != InputKind::picture) {
        result.bytes = encode_tga(picture_image_from_file(file, source, rules.image_size));
        return result;
    }
    if (const auto other_size = tga_of_another_size(file)) {
        if (rules.image_size == ImageSize::fit) {
            result.bytes = encode_tga(fit_image(decode_tga(file, source), picture::k_width, picture::k_height));
            return result;
        }
        // Its first 245,778 bytes would be rows of another width, cut short:
        // not the picture meant. A received picture stays opaque, as the
        // restorer reads it.
        if (rules.image_size == ImageSize::refuse) {
            refuse_size(other_size->width, other_size->height, source, rules.image_size);
        }
    }
    if (file.size() < picture::k_file_bytes && rules.short_input == ShortInput::refuse) {
        throw platform::DosError(messages::k_short_picture, "reading " + std::string(source),
                                 std::string(file_name) + " holds " + std::to_string(file.size()) +
                                     " bytes; a picture holds " + std::to_string(picture::k_file_bytes) +
                                     " (--pad reads the missing bytes as zeros)");
    }
    const std::size_t taken = std::min(file.size(), picture::k_file_bytes);
    result.bytes.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(taken));
    result.bytes.resize(picture::k_file_bytes, 0);
    return result;
}

InputPicture read_input_picture(const platform::ResolvedPath& path, std::string_view source, InputRules rules) {
    const std::string operation = "reading " + std::string(source);
    return picture_from_file(read_input_file(path, k_max_input_bytes, "a picture or an image to send", operation),
                             source, platform::describe_path(path.dos, path.host.string()), rules);
}

RgbImage image_of_picture(std::span<const std::uint8_t> picture_bytes, std::string_view source) {
    if (picture_bytes.size() != picture::k_file_bytes) {
        throw std::invalid_argument("image_of_picture: a picture holds 245,778 bytes");
    }
    if (is_tga_picture_header(picture_bytes.first(picture::k_header_bytes))) {
        return decode_tga(picture_bytes, source);
    }
    std::vector<std::uint8_t> as_tga(picture_bytes.begin(), picture_bytes.end());
    std::copy(k_picture_header.begin(), k_picture_header.end(), as_tga.begin());
    return decode_tga(as_tga, source);
}

OutputKind output_kind_for(std::string_view name, const std::string& operation) {
    for (std::string_view extension : k_jpeg_extensions) {
        if (ends_with_extension(name, extension)) {
            throw platform::DosError(messages::k_lossy_output, operation,
                                     std::string(name) +
                                         ": JPEG compression would blur the picture's lines into each other, "
                                         "and a shuffled picture would not restore; write a PNG image (.png) "
                                         "or a picture");
        }
    }
    return ends_with_extension(name, ".PNG") ? OutputKind::png : OutputKind::picture;
}

void write_output_picture(const platform::ResolvedPath& path, std::span<const std::uint8_t> picture_bytes,
                          std::string_view source, OutputKind kind, const std::string& operation) {
    if (kind == OutputKind::png) {
        write_file_atomically(path, encode_png(image_of_picture(picture_bytes, source)), operation);
    } else {
        write_file_atomically(path, picture_bytes, operation);
    }
}

}  // namespace tools
