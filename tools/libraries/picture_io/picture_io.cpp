/*
 * Turns input files into pictures of one fixed size, and pictures into output files.
 * picture_from_file sorts the bytes by format: images are decoded, brought to 320 x 256 by
 * sized_image and put behind the picture header, while a file that is already a picture keeps its
 * own header and is cut or padded. The input kind it returns must travel with the bytes to
 * output_file_of, which chooses the row order by it. Wrong sizes and formats end in exceptions, so
 * a picture that comes back holds 245,778 bytes.
 */
#include "tools/libraries/picture_io/picture_io.h"

#include <algorithm>
#include <stdexcept>

#include "common/picture_layout.h"
#include "common/tga_header.h"
#include "platform/core/dos_error.h"
#include "platform/host/warning.h"
#include "tools/libraries/picture_io/bmp_image.h"
#include "tools/libraries/picture_io/file_format.h"
#include "tools/libraries/picture_io/image_fit.h"
#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/picture_io/tga_picture.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace picture = common::picture;

namespace {

// Refuses an image of width x height pixels, saying what helps.
[[noreturn]] void refuse_size(std::size_t width, std::size_t height, std::string_view source, ImageSize image_size) {
    // ImageSize::fit never gets here, since sized_image returns before it. So the hint about --fit
    // reaches only a user who has not asked for it, and a received picture is never told to use
    // it.
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels; ";
    throw platform::DosError(messages::k_wrong_picture_size, "reading " + std::string(source),
                             size + (image_size == ImageSize::received
                                         ? "a shuffled picture is 320 x 256 and restores only at that size "
                                           "(an SSTV mode of 320 x 256 pixels: Martin 1 or 2, Scottie 1 or 2)"
                                         : "a picture is 320 x 256 (--fit scales and crops an image to it)"));
}

// An image brought to the picture's size, and what the user must be told of it.
struct SizedImage {
    RgbImage image;
    // Empty unless the image was halved; read_input_picture prints it as a warning.
    std::string note;
};

// The image at the picture's size, or refused saying what helps. Some
// receiving programs save a picture at twice its size, each pixel a block
// of 2 x 2: such an image comes back at half size.
SizedImage sized_image(RgbImage image, std::string_view source, ImageSize image_size) {
    // Tested before the mode is looked at, so an image of the right size passes through untouched
    // in every mode.
    if (image.width == picture::k_width && image.height == picture::k_height) {
        return {std::move(image), {}};
    }
    // Comes before the halving, so with fit a 640 x 512 image is also scaled by fit_image and
    // leaves no note.
    if (image_size == ImageSize::fit) {
        return {fit_image(image, picture::k_width, picture::k_height), {}};
    }
    // Both sides must be exactly double. A received image of 640 x 480 falls through to the
    // refusal, as does one of 640 x 512 in the refuse mode.
    if (image_size == ImageSize::received && image.width == 2 * picture::k_width &&
        image.height == 2 * picture::k_height) {
        return {half_size(image), std::string(source) + ": an image of 640 x 512 pixels, read at half size "
                                                        "(each block of 2 x 2 pixels averaged)"};
    }
    refuse_size(image.width, image.height, source, image_size);
}

RgbImage decode_image(std::span<const std::uint8_t> file, FileFormat format, std::string_view source,
                      const ImageLimits& limits) {
    switch (format) {
    case FileFormat::jpeg: return decode_jpeg(file, source, limits);
    case FileFormat::bmp: return decode_bmp(file, source, limits);
    // Takes every format not named above, not just PNG. picture_image_from_file rules out only the
    // refused formats and TGA, so bytes of any other kind end here and decode_png has to judge
    // them.
    default: return decode_png(file, source, limits);
    }
}

// The result decides later how output_file_of finds the row order: only InputKind::picture has its
// header consulted.
InputKind input_kind_of(FileFormat format) {
    switch (format) {
    case FileFormat::png: return InputKind::png;
    case FileFormat::jpeg: return InputKind::jpeg;
    case FileFormat::bmp: return InputKind::bmp;
    default: return InputKind::picture;
    }
}

[[noreturn]] void refuse_tga_layout(const common::TgaHeader& header, std::string_view source) {
    throw platform::DosError(messages::k_unsupported_tga, "reading " + std::string(source),
                             "a TGA file of " + common::describe_layout(header) + "; a picture is a TGA file of " +
                                 common::picture_layout_description());
}

// A TGA file whose header does not describe the picture. The first 245,778
// bytes of it would not be the picture meant, so it is read as the image it
// is when the TGA reader takes it (uncompressed true colour, 24 bits), and
// refused otherwise.
InputPicture tga_image_picture(std::span<const std::uint8_t> file, const common::TgaHeader& header,
                               std::string_view source, ImageSize image_size, const ImageLimits& limits) {
    // Both fields must match: true colour at 32 bits a pixel is refused, and so is another image
    // type at 24.
    const bool readable = header.image_type == common::k_tga_true_colour && header.bits_per_pixel == 24;
    const bool picture_size = header.width == picture::k_width && header.height == picture::k_height;
    // At the picture's size only fitting takes it as an image: its image id
    // or colour map stands where the picture's rows would begin.
    if (!readable || (picture_size && image_size != ImageSize::fit)) {
        refuse_tga_layout(header, source);
    }
    // Refused from the header alone, before any pixel is decoded. The test above has already
    // turned away a 320 x 256 header in this mode, so the size named here really is a wrong one.
    if (image_size == ImageSize::refuse) {
        refuse_size(header.width, header.height, source, image_size);
    }
    SizedImage sized = sized_image(decode_tga(file, source, limits), source, image_size);
    // The kind is picture although the file was read as an image. That holds because
    // picture_of_image writes a fresh header, from which output_file_of can take the row order.
    return {picture_of_image(sized.image), InputKind::picture, std::move(sized.note)};
}

}  // namespace

RgbImage picture_image_from_file(std::span<const std::uint8_t> file, std::string_view source, ImageSize image_size,
                                 const ImageLimits& limits) {
    // Only the received mode makes sized_image leave a note, and this function returns the image
    // alone, so the note about halving would be lost.
    if (image_size == ImageSize::received) {
        throw std::invalid_argument("picture_image_from_file: a received picture is read by picture_from_file");
    }
    const FileFormat format = file_format_of(file);
    if (is_refused_image(format)) {
        refuse_image_format(format, source);
    }
    if (format == FileFormat::tga) {
        throw platform::DosError(messages::k_not_an_image, "reading " + std::string(source),
                                 "a TGA file, not a PNG, JPEG or BMP image (to-png takes pictures)");
    }
    // The note dropped here is always empty, as the received mode was turned away at the top.
    return sized_image(decode_image(file, format, source, limits), source, image_size).image;
}

std::vector<std::uint8_t> picture_of_image(const RgbImage& image) {
    if (image.width != picture::k_width || image.height != picture::k_height) {
        throw std::invalid_argument("picture_of_image: a picture is 320 x 256 pixels");
    }
    // The size is 18 header bytes and 320 x 256 x 3 = 245,760 bytes of pixels. Rows go in bottom
    // first, the order output_file_of assumes for input that came as PNG, JPEG or BMP.
    std::vector<std::uint8_t> picture_bytes(picture::k_file_bytes);
    std::copy(k_picture_header.begin(), k_picture_header.end(), picture_bytes.begin());
    write_tga_pixels(image, RowOrder::bottom_first, std::span(picture_bytes).subspan(picture::k_header_bytes));
    return picture_bytes;
}

// The header is skipped unread and the caller's order is trusted; image_of_picture is the one that
// takes the order from the header.
RgbImage image_of_lines(std::span<const std::uint8_t> picture_bytes, RowOrder order) {
    if (picture_bytes.size() != picture::k_file_bytes) {
        throw std::invalid_argument("image_of_lines: a picture holds 245,778 bytes");
    }
    return read_tga_pixels(picture_bytes.subspan(picture::k_header_bytes), picture::k_width, picture::k_height,
                           order);
}

InputPicture picture_from_file(std::vector<std::uint8_t> file, std::string_view source,
                               std::string_view file_name, InputRules rules) {
    const FileFormat format = file_format_of(file);
    if (is_refused_image(format)) {
        refuse_image_format(format, source);
    }
    if (format == FileFormat::png) {
        // A PNG image of the picture's size is read straight into its lines.
        std::vector<std::uint8_t> picture_bytes(picture::k_file_bytes);
        std::copy(k_picture_header.begin(), k_picture_header.end(), picture_bytes.begin());
        // An empty result means that the pixels are already in picture_bytes behind the header. An
        // image of another size comes back decoded instead, and picture_bytes is then left unused.
        std::optional<RgbImage> other_size =
            decode_png_into_tga_pixels(file, source, rules.limits, picture::k_width, picture::k_height,
                                       std::span(picture_bytes).subspan(picture::k_header_bytes));
        if (!other_size) {
            return {std::move(picture_bytes), InputKind::png, {}};
        }
        SizedImage sized = sized_image(std::move(*other_size), source, rules.image_size);
        return {picture_of_image(sized.image), InputKind::png, std::move(sized.note)};
    }
    if (is_readable_image(format)) {
        SizedImage sized = sized_image(decode_image(file, format, source, rules.limits), source, rules.image_size);
        return {picture_of_image(sized.image), input_kind_of(format), std::move(sized.note)};
    }
    if (format == FileFormat::tga) {
        // The dereference needs a header that parses, so file_format_of must answer tga only for
        // files where parse_tga_header succeeds.
        const common::TgaHeader header = *common::parse_tga_header(file);
        // A header that does describe the picture falls through to the length check below, and its
        // bytes are kept as they are.
        if (!common::describes_picture(header)) {
            return tga_image_picture(file, header, source, rules.image_size, rules.limits);
        }
    }
    // A picture: the picture's own TGA header, or 18 bytes of no format at
    // all, which the restorer copies unread.
    if (file.size() < picture::k_file_bytes && rules.short_input != ShortInput::pad_with_zeros) {
        // A file of 245,777 bytes, one short, is already refused unless padding was asked for. A
        // longer file never is.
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
    // The first 18 bytes stay as they came, so they may be no TGA header at all; picture_row_order
    // allows for that.
    return {std::move(file), InputKind::picture, {}};
}

InputPicture read_input_picture(const platform::ResolvedPath& path, std::string_view source, InputRules rules,
                                std::string_view what_fits) {
    const std::string operation = "reading " + std::string(source);
    InputPicture input = picture_from_file(read_input_file(path, k_max_input_bytes, what_fits, operation), source,
                                           platform::describe_path(path), rules);
    // Reached only once the whole file has been accepted, so a refused file gives an error without
    // a warning before it.
    if (!input.note.empty()) {
        platform::write_warning(input.note);
    }
    return input;
}

// The exact length is what makes reading header[17] valid. Bytes that are no picture header say
// nothing about order, so their lines count as bottom first.
RowOrder picture_row_order(std::span<const std::uint8_t> header, std::string_view source) {
    if (header.size() != picture::k_header_bytes) {
        throw std::invalid_argument("picture_row_order: a picture's header holds 18 bytes");
    }
    // A picture's TGA header has no image id and no colour map, so its pixels are the lines;
    // its descriptor says their order.
    return is_tga_picture_header(header) ? tga_row_order(header[17], source) : RowOrder::bottom_first;
}

RgbImage image_of_picture(std::span<const std::uint8_t> picture_bytes, std::string_view source) {
    // Must come before first() below, which is undefined on a span shorter than the header.
    if (picture_bytes.size() != picture::k_file_bytes) {
        throw std::invalid_argument("image_of_picture: a picture holds 245,778 bytes");
    }
    return image_of_lines(picture_bytes, picture_row_order(picture_bytes.first(picture::k_header_bytes), source));
}

std::vector<std::uint8_t> output_file_of(std::vector<std::uint8_t> picture_bytes, InputKind input_kind,
                                         std::string_view source, OutputKind kind) {
    // Returned before the length is checked: a picture is written byte for byte, with its own
    // header and row order.
    if (kind == OutputKind::picture) {
        return picture_bytes;
    }
    if (picture_bytes.size() != picture::k_file_bytes) {
        throw std::invalid_argument("output_file_of: a picture holds 245,778 bytes");
    }
    // A picture from a file may be stored top first, and ignoring its header would turn the image
    // upside down. The other kinds were built bottom first by picture_from_file.
    const RowOrder order = input_kind == InputKind::picture
                               ? picture_row_order(std::span(picture_bytes).first(picture::k_header_bytes), source)
                               : RowOrder::bottom_first;
    const std::span<const std::uint8_t> pixels = std::span(picture_bytes).subspan(picture::k_header_bytes);
    if (kind == OutputKind::png) {
        return encode_png_of_tga_pixels(pixels, picture::k_width, picture::k_height, order);
    }
    // Uses the fixed quality of 95 without chroma subsampling. Whether the content may be JPEG at
    // all is settled earlier, by output_kind_for.
    return encode_jpeg(read_tga_pixels(pixels, picture::k_width, picture::k_height, order));
}

void write_output_picture(const platform::ResolvedPath& path, std::vector<std::uint8_t> picture_bytes,
                          InputKind input_kind, std::string_view source, OutputKind kind,
                          const std::string& operation) {
    // The encoding is an argument, so it is finished before the write begins; if it throws,
    // write_file_atomically is never called.
    write_file_atomically(path, output_file_of(std::move(picture_bytes), input_kind, source, kind), operation);
}

}  // namespace tools
