#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/picture_layout.h"

namespace picmend {

// Room for a line file's name: "LIGNE" or "KIGNE", an int in decimal, ".IMG".
inline constexpr std::size_t k_longest_line_file_name_room = 5 + 11 + 4;

// Which of its two names a line file bears.
enum class LineFileStem { line, moved };

// Every name a line file bears during a run, laid out once as one text,
// each name followed by a zero byte: the names a fatal signal removes, and
// the names every stage opens and renames, taken from it as views with no
// number formatted again. The line file of line index n is "LIGNE" + n in
// decimal (no leading zero) + ".IMG" (LineFileStem::line); during the
// renaming it is "KIGNE" + n + ".IMG" (LineFileStem::moved).
class LineFileNames {
public:
    static constexpr int k_line_count = static_cast<int>(common::picture::k_line_count);

    LineFileNames();

    // The name of the line file `line_index` (0 to 767) as `stem` says;
    // valid while the table lives.
    std::string_view name(LineFileStem stem, int line_index) const {
        const std::size_t at = 2 * static_cast<std::size_t>(line_index) + (stem == LineFileStem::line ? 0 : 1);
        return std::string_view(m_text).substr(m_starts[at], m_starts[at + 1] - m_starts[at] - 1);
    }
    // Every name in the order LIGNE0.IMG, KIGNE0.IMG, LIGNE1.IMG, ..., each
    // followed by a zero byte.
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
    // Where each name starts in the text, and the end of the text last.
    std::array<std::uint16_t, 2 * k_line_count + 1> m_starts{};
};

// Whether `name` is one of the restorer's own line files: "LIGNE" or "KIGNE",
// a number 0 to 767 in decimal without leading zeros, ".IMG", in any case.
// LIGNE007.IMG and LIGNE768.IMG are not.
bool is_line_file_name(std::string_view name);

// Whether `name` has the extension IMG, in any case.
bool has_img_extension(std::string_view name);

}  // namespace picmend
