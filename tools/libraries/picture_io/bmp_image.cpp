#include "tools/libraries/picture_io/bmp_image.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/dos_error.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace {

// The file header: "BM", the file's size, two reserved words, and the
// offset of the pixels; the info header follows it.
constexpr std::size_t k_file_header_bytes = 14;
constexpr std::size_t k_pixel_offset_at = 10;
constexpr std::size_t k_info_header_bytes_at = 14;
// The fields of the Windows info header, by their offset in the file.
constexpr std::size_t k_width_at = 18;
constexpr std::size_t k_height_at = 22;
constexpr std::size_t k_planes_at = 26;
constexpr std::size_t k_bits_at = 28;
constexpr std::size_t k_compression_at = 30;
// The red, green and blue masks: inside a header of 52 bytes or more, right
// after one of 40 bytes.
constexpr std::size_t k_masks_at = 54;

constexpr std::uint32_t k_uncompressed = 0;       // BI_RGB
constexpr std::uint32_t k_bit_fields = 3;         // BI_BITFIELDS
constexpr std::uint32_t k_alpha_bit_fields = 6;   // BI_ALPHABITFIELDS

constexpr std::array<std::uint32_t, 8> k_header_sizes = {12, 16, 40, 52, 56, 64, 108, 124};

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::int32_t read_i32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::int32_t>(read_u32(bytes, offset));
}

std::string hex_u32(std::uint32_t value) {
    constexpr std::string_view k_digits = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += k_digits[(value >> shift) & 0x0F];
    }
    return text;
}

[[noreturn]] void refuse(std::string_view source, const std::string& what) {
    throw platform::DosError(messages::k_unsupported_bmp, "reading " + std::string(source), what);
}

// Where the pixels lie and how each is stored, read from the headers.
struct BmpLayout {
    std::size_t width = 0;
    std::size_t height = 0;
    bool top_down = false;
    std::size_t pixel_bytes = 0;  // 3 or 4
    std::size_t pixel_offset = 0;
    std::size_t row_stride = 0;
    std::array<std::size_t, 3> channel_byte{};  // the byte of a stored pixel that holds red, green, blue
};

std::string compression_name(std::uint32_t compression) {
    switch (compression) {
    case 1: return "compression 1 (run-length, 8 bits)";
    case 2: return "compression 2 (run-length, 4 bits)";
    case 4: return "compression 4 (a JPEG image inside)";
    case 5: return "compression 5 (a PNG image inside)";
    default: return "compression " + std::to_string(compression);
    }
}

// The byte of a 32-bit pixel that a colour mask of one whole byte selects.
std::optional<std::size_t> mask_byte(std::uint32_t mask) {
    for (std::size_t byte = 0; byte < 4; ++byte) {
        if (mask == std::uint32_t{0xFF} << (8 * byte)) {
            return byte;
        }
    }
    return std::nullopt;
}

std::array<std::size_t, 3> masked_channels(std::span<const std::uint8_t> file, std::string_view source) {
    if (file.size() < k_masks_at + 12) {
        refuse(source, "the file ends inside its colour masks");
    }
    const std::array<std::uint32_t, 3> masks = {read_u32(file, k_masks_at), read_u32(file, k_masks_at + 4),
                                                read_u32(file, k_masks_at + 8)};
    std::array<std::size_t, 3> bytes{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const auto byte = mask_byte(masks[channel]);
        if (!byte) {
            refuse(source, "colour masks red " + hex_u32(masks[0]) + ", green " + hex_u32(masks[1]) + ", blue " +
                               hex_u32(masks[2]) + "; only masks of one whole byte each are read: convert it to "
                                                   "PNG first");
        }
        bytes[channel] = *byte;
    }
    return bytes;
}

BmpLayout read_layout(std::span<const std::uint8_t> file, std::string_view source, const ImageLimits& limits) {
    if (!has_bmp_signature(file)) {
        refuse(source, "not a BMP file (no BMP signature)");
    }
    const std::uint32_t header_bytes = read_u32(file, k_info_header_bytes_at);
    if (header_bytes < 40 || header_bytes == 64) {
        refuse(source, "an OS/2 BMP header of " + std::to_string(header_bytes) +
                           " bytes; only Windows BMP files are read: convert it to PNG first");
    }
    if (file.size() < k_file_header_bytes + header_bytes) {
        refuse(source, "the file holds " + std::to_string(file.size()) + " bytes and ends inside its header");
    }
    const std::int32_t width = read_i32(file, k_width_at);
    const std::int32_t height = read_i32(file, k_height_at);
    const std::uint16_t planes = read_u16(file, k_planes_at);
    const std::uint16_t bits = read_u16(file, k_bits_at);
    const std::uint32_t compression = read_u32(file, k_compression_at);

    if (planes != 1) {
        refuse(source, std::to_string(planes) + " colour planes; a BMP file has 1");
    }
    if (bits != 24 && bits != 32) {
        refuse(source, std::to_string(bits) + " bits a pixel" + (bits <= 8 ? " (a colour table's indices)" : "") +
                           "; only 24 and 32 are read: convert it to PNG first");
    }
    const bool bit_fields = compression == k_bit_fields || compression == k_alpha_bit_fields;
    if (compression != k_uncompressed && !(bit_fields && bits == 32)) {
        refuse(source, compression_name(compression) + " at " + std::to_string(bits) +
                           " bits a pixel; only uncompressed BMP files are read: convert it to PNG first");
    }
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) {
        refuse(source, "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }

    BmpLayout layout;
    layout.width = static_cast<std::size_t>(width);
    layout.top_down = height < 0;
    layout.height = static_cast<std::size_t>(layout.top_down ? -static_cast<std::int64_t>(height) : height);
    if (!limits.admit(layout.width, layout.height)) {
        refuse(source, limits.refusal(layout.width, layout.height));
    }
    layout.pixel_bytes = bits / 8;
    layout.channel_byte = bit_fields ? masked_channels(file, source) : std::array<std::size_t, 3>{2, 1, 0};
    // The masks of a 40-byte header follow it: three, or four with alpha.
    const std::size_t masks_after_header =
        header_bytes == 40 && bit_fields ? (compression == k_alpha_bit_fields ? 16 : 12) : 0;
    const std::size_t headers_end = k_file_header_bytes + header_bytes + masks_after_header;
    layout.pixel_offset = read_u32(file, k_pixel_offset_at);
    if (layout.pixel_offset < headers_end) {
        refuse(source, "its pixels would begin at byte " + std::to_string(layout.pixel_offset) +
                           ", inside its headers (" + std::to_string(headers_end) + " bytes)");
    }
    // Every row is padded to a multiple of four bytes; the last row's
    // padding may be missing.
    layout.row_stride = (layout.width * layout.pixel_bytes + 3) / 4 * 4;
    const std::size_t needed =
        layout.pixel_offset + layout.row_stride * (layout.height - 1) + layout.width * layout.pixel_bytes;
    if (file.size() < needed) {
        refuse(source, "the file holds " + std::to_string(file.size()) + " bytes; a " +
                           std::to_string(layout.width) + " x " + std::to_string(layout.height) + " image of " +
                           std::to_string(bits) + " bits a pixel needs " + std::to_string(needed));
    }
    return layout;
}

}  // namespace

bool has_bmp_signature(std::span<const std::uint8_t> file) {
    return file.size() >= k_file_header_bytes + 4 && file[0] == 'B' && file[1] == 'M' &&
           std::find(k_header_sizes.begin(), k_header_sizes.end(), read_u32(file, k_info_header_bytes_at)) !=
               k_header_sizes.end();
}

RgbImage decode_bmp(std::span<const std::uint8_t> file, std::string_view source, const ImageLimits& limits) {
    const BmpLayout layout = read_layout(file, source, limits);
    RgbImage image(layout.width, layout.height);
    for (std::size_t stored_row = 0; stored_row < layout.height; ++stored_row) {
        const std::uint8_t* from = file.data() + layout.pixel_offset + stored_row * layout.row_stride;
        std::uint8_t* to = image.pixel(0, layout.top_down ? stored_row : layout.height - 1 - stored_row);
        for (std::size_t x = 0; x < layout.width; ++x, from += layout.pixel_bytes, to += 3) {
            to[0] = from[layout.channel_byte[0]];
            to[1] = from[layout.channel_byte[1]];
            to[2] = from[layout.channel_byte[2]];
        }
    }
    return image;
}

}  // namespace tools
