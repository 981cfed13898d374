#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/picture_layout.h"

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

// Every name a line file bears during a run, line_file_name() and
// moved_line_file_name() of each line index 0 to 767, laid out once as one
// text, each name followed by a zero byte: the names a fatal signal removes,
// and the names every stage opens and renames, taken from it as views with
// no number formatted again.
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
