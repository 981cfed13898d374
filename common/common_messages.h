#pragma once

#include <string_view>

// Texts of the shared modules that reach the user: the operations named in
// fatal error reports and the words that explain a failure.
namespace common::messages {

inline constexpr std::string_view k_reading_key_file = "reading the key file";
inline constexpr std::string_view k_writing_key_file = "writing the key file";

// Appended to an "Input past end of file" detail when the text's lines end
// with LF alone, which the text item rules cannot split.
inline constexpr std::string_view k_lf_only_line_ends =
    " (this file ends its lines with LF alone; DOS text files end them with CR LF)";

}  // namespace common::messages
