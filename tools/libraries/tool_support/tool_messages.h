#pragma once

#include <string_view>

// The fixed texts with which the picture tools refuse their input; the
// detail that follows says what exactly was wrong.
namespace tools::messages {

inline constexpr std::string_view k_unsupported_tga = "Unsupported TGA file";
inline constexpr std::string_view k_unreadable_png = "Unreadable PNG file";
inline constexpr std::string_view k_unreadable_jpeg = "Unreadable JPEG file";
inline constexpr std::string_view k_lossy_output = "Lossy output refused";
inline constexpr std::string_view k_wrong_picture_size = "Wrong picture size";
inline constexpr std::string_view k_short_picture = "Picture too short";
inline constexpr std::string_view k_file_too_large = "File too large";
// No key of a key directory restores a received picture clearly better than the others.
inline constexpr std::string_view k_no_key_fits = "no key fits";

}  // namespace tools::messages
