#pragma once

#include <string_view>

// The fixed texts with which the picture tools refuse their input; the
// detail that follows says what exactly was wrong.
namespace tools::messages {

inline constexpr std::string_view k_unsupported_tga = "Unsupported TGA file";
inline constexpr std::string_view k_unreadable_png = "Unreadable PNG file";
inline constexpr std::string_view k_unreadable_jpeg = "Unreadable JPEG file";
inline constexpr std::string_view k_unsupported_bmp = "Unsupported BMP file";
// A format the tools know by its signature and do not read (GIF, WebP, TIFF,
// run-length compressed TGA).
inline constexpr std::string_view k_unsupported_image_format = "Unsupported image format";
// A file of the other kind than the one a conversion takes: an image given
// as a picture, or a picture given as an image.
inline constexpr std::string_view k_not_a_picture = "Not a picture";
inline constexpr std::string_view k_not_an_image = "Not an image";
// An output name that says an image format the tool does not write.
inline constexpr std::string_view k_unsupported_output_format = "Unsupported output format";
inline constexpr std::string_view k_lossy_output = "Lossy output refused";
inline constexpr std::string_view k_wrong_picture_size = "Wrong picture size";
inline constexpr std::string_view k_short_picture = "Picture too short";
inline constexpr std::string_view k_file_too_large = "File too large";
// No key of a key directory restores a received picture clearly better than the others.
inline constexpr std::string_view k_no_key_fits = "no key fits";

}  // namespace tools::messages
