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

std::vector<std::uint8_t> picture_of_image(const RgbImage& image) {
    if (image.width != picture::k_width || image.height != picture::k_height) {
        throw std::invalid_argument("picture_of_image: a picture is 320 x 256 pixels");
    }
    std::vector<std::uint8_t> picture_bytes(picture::k_file_bytes);
    std::copy(k_picture_header.begin(), k_picture_header.end(), picture_bytes.begin());
    write_tga_pixels(image, RowOrder::bottom_first, std::span(picture_bytes).subspan(picture::k_header_bytes));
    return picture_bytes;
}

RgbImage image_of_lines(std::span<const std::uint8_t> picture_bytes, RowOrder order) {
    if (picture_bytes.size() != picture::k_file_bytes) {
        throw std::invalid_argument("image_of_lines: a picture holds 245,778 bytes");
    }
    return read_tga_pixels(picture_bytes.subspan(picture::k_header_bytes), picture::k_width, picture::k_height,
                           order);
}

InputPicture picture_from_file(std::vector<std::uint8_t> file, std::string_view source,
                               std::string_view file_name, InputRules rules) {
    InputPicture result;
    result.kind = input_kind_of(file);
    if (result.kind != InputKind::picture) {
        result.bytes = picture_of_image(picture_image_from_file(file, source, rules.image_size));
        return result;
    }
    if (const auto other_size = tga_of_another_size(file)) {
        if (rules.image_size == ImageSize::fit) {
            result.bytes = picture_of_image(fit_image(decode_tga(file, source), picture::k_width, picture::k_height));
            return result;
        }
        // Its first 245,778 bytes would be rows of another width, cut short:
        // not the picture meant. A received picture stays opaque, as the
        // restorer reads it.
        if (rules.image_size == ImageSize::refuse) {
            refuse_size(other_size->width, other_size->height, source, rules.image_size);
        }
    }
    if (file.size() < picture::k_file_bytes && rules.short_input != ShortInput::pad_with_zeros) {
        const std::string held =
            std::to_string(file.size()) + " bytes; a picture holds " + std::to_string(picture::k_file_bytes);
        throw platform::DosError(messages::k_short_picture, "reading " + std::string(source),
                                 rules.short_input == ShortInput::refuse_received
                                     ? held
                                     : std::string(file_name) + " holds " + held +
                                           " (--pad reads the missing bytes as zeros)");
    }
    // Its first 245,778 bytes, a footer dropped or zeros added.
    file.resize(picture::k_file_bytes, 0);
    result.bytes = std::move(file);
    return result;
}

InputPicture read_input_picture(const platform::ResolvedPath& path, std::string_view source, InputRules rules,
                                std::string_view what_fits) {
    const std::string operation = "reading " + std::string(source);
    return picture_from_file(read_input_file(path, k_max_input_bytes, what_fits, operation),
                             source, platform::describe_path(path), rules);
}

RgbImage image_of_picture(std::span<const std::uint8_t> picture_bytes, std::string_view source) {
    if (picture_bytes.size() != picture::k_file_bytes) {
        throw std::invalid_argument("image_of_picture: a picture holds 245,778 bytes");
    }
    const auto header = picture_bytes.first(picture::k_header_bytes);
    // A picture's TGA header has no image id and no colour map, so its pixels are the lines;
    // its descriptor says their order.
    const RowOrder order = is_tga_picture_header(header) ? tga_row_order(header[17], source) : RowOrder::bottom_first;
    return image_of_lines(picture_bytes, order);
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

std::vector<std::uint8_t> output_file_of(std::vector<std::uint8_t> picture_bytes, InputKind input_kind,
                                         std::string_view source, OutputKind kind) {
    if (kind == OutputKind::picture) {
        return picture_bytes;
    }
    return encode_png(input_kind == InputKind::picture ? image_of_picture(picture_bytes, source)
                                                       : image_of_lines(picture_bytes, RowOrder::bottom_first));
}

void write_output_picture(const platform::ResolvedPath& path, std::vector<std::uint8_t> picture_bytes,
                          InputKind input_kind, std::string_view source, OutputKind kind,
                          const std::string& operation) {
    write_file_atomically(path, output_file_of(std::move(picture_bytes), input_kind, source, kind), operation);
}

}  // namespace tools
