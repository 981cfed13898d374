#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tools {

// What an input file is, told by its first bytes alone (never by its name).
enum class FileFormat {
    png,             // the PNG signature
    jpeg,            // the JPEG start of image, FF D8 FF
    bmp,             // "BM" and the size of a BMP header
    gif,             // "GIF87a" or "GIF89a"
    webp,            // "RIFF", a size, "WEBP"
    tiff,            // "II*\0" or "MM\0*" (or BigTIFF's "II+\0", "MM\0+")
    run_length_tga,  // a TGA header of a run-length compressed image type (9, 10, 11)
    tga,             // a TGA header of an uncompressed image: the picture's or another
    picture,         // none of these: a picture, its 18-byte header opaque
};

FileFormat file_format_of(std::span<const std::uint8_t> file);

// Whether the tools read images of that format: PNG, JPEG and BMP.
bool is_readable_image(FileFormat format);

// Whether it is an image format the tools know and refuse: GIF, WebP, TIFF
// and run-length compressed TGA.
bool is_refused_image(FileFormat format);

// The format in words for a message: "a PNG image", "a GIF image", "a
// run-length compressed TGA image", "a TGA file", "a picture".
std::string_view format_words(FileFormat format);

// Refuses a file of a format is_refused_image() names, with "Unsupported
// image format" (operation "reading `source`"): "a GIF image: convert it to
// PNG first".
[[noreturn]] void refuse_image_format(FileFormat format, std::string_view source);

}  // namespace tools
