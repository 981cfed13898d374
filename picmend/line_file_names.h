#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace picmend {

// The room write_line_file_name() needs: "LIGNE", any int in decimal, ".IMG".
inline constexpr std::size_t k_longest_line_file_name_room = 5 + 11 + 4;

// Which of its two names a line file bears.
enum class LineFileStem { line, moved };

// Writes at `out`, which has room for k_longest_line_file_name_room bytes,
// the text of line_file_name() (`LineFileStem::line`) or
// moved_line_file_name() (`LineFileStem::moved`) of `line_index`, with no
// string made; returns its length.
std::size_t write_line_file_name(LineFileStem stem, int line_index, char* out);
// "LIGNE" + n in decimal + ".IMG": the line file of line index n.
std::string line_file_name(int line_index);
// "KIGNE" + n in decimal + ".IMG": a line file's name during the renaming.
std::string moved_line_file_name(int line_index);

// Whether `name` is one of the restorer's own line files: "LIGNE" or "KIGNE",
// a number 0 to 767 in decimal without leading zeros, ".IMG", in any case.
// LIGNE007.IMG and LIGNE768.IMG are not.
bool is_line_file_name(std::string_view name);

// Whether `name` has the extension IMG, in any case.
bool has_img_extension(std::string_view name);

}  // namespace picmend
