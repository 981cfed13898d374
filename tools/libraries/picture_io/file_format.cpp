#include "tools/libraries/picture_io/file_format.h"

#include <algorithm>
#include <string>

#include "common/tga_header.h"
#include "platform/core/dos_error.h"
#include "tools/libraries/picture_io/bmp_image.h"
#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "tools/libraries/picture_io/png_rgb.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace {

bool begins_with(std::span<const std::uint8_t> file, std::string_view signature, std::size_t at = 0) {
    return file.size() >= at + signature.size() &&
           std::equal(signature.begin(), signature.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

}  // namespace

FileFormat file_format_of(std::span<const std::uint8_t> file) {
    using namespace std::string_view_literals;
    if (has_png_signature(file)) {
        return FileFormat::png;
    }
    if (has_jpeg_signature(file)) {
        return FileFormat::jpeg;
    }
    if (has_bmp_signature(file)) {
        return FileFormat::bmp;
    }
    if (begins_with(file, "GIF87a") || begins_with(file, "GIF89a")) {
        return FileFormat::gif;
    }
    if (begins_with(file, "RIFF") && begins_with(file, "WEBP", 8)) {
        return FileFormat::webp;
    }
    if (begins_with(file, "II*\0"sv) || begins_with(file, "MM\0*"sv) || begins_with(file, "II+\0"sv) ||
        begins_with(file, "MM\0+"sv)) {
        return FileFormat::tiff;
    }
    // No TGA header begins like any of the signatures above: its second
    // byte, the colour map type, is 0 or 1.
    if (const auto header = common::parse_tga_header(file)) {
        return common::is_run_length(*header) ? FileFormat::run_length_tga : FileFormat::tga;
    }
    return FileFormat::picture;
}

bool is_readable_image(FileFormat format) {
    return format == FileFormat::png || format == FileFormat::jpeg || format == FileFormat::bmp;
}

bool is_refused_image(FileFormat format) {
    return format == FileFormat::gif || format == FileFormat::webp || format == FileFormat::tiff ||
           format == FileFormat::run_length_tga;
}

std::string_view format_words(FileFormat format) {
    switch (format) {
    case FileFormat::png: return "a PNG image";
    case FileFormat::jpeg: return "a JPEG image";
    case FileFormat::bmp: return "a BMP image";
    case FileFormat::gif: return "a GIF image";
    case FileFormat::webp: return "a WebP image";
    case FileFormat::tiff: return "a TIFF image";
    case FileFormat::run_length_tga: return "a run-length compressed TGA image";
    case FileFormat::tga: return "a TGA file";
    case FileFormat::picture: return "a picture";
    }
    return "a file";
}

void refuse_image_format(FileFormat format, std::string_view source) {
    throw platform::DosError(messages::k_unsupported_image_format, "reading " + std::string(source),
                             std::string(format_words(format)) + ": convert it to PNG first");
}

}  // namespace tools
