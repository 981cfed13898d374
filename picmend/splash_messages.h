#pragma once

#include <string_view>

// The splash reader's refusals, each printed on a line of its own on the text
// screen before the program ends.
namespace picmend::splash_messages {

inline constexpr std::string_view k_file_not_found = "File not found!";
inline constexpr std::string_view k_bad_file = "Bad file.";
inline constexpr std::string_view k_local_colormap = "Local colormap encountered.";
inline constexpr std::string_view k_interlaced = "Image is interlaced!";
inline constexpr std::string_view k_requires_vga = "Sorry, this program requires a VGA adapter.";

}  // namespace picmend::splash_messages
