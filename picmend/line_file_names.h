#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace picmend {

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
