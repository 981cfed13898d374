#include "picmend/line_file_names.h"

#include <array>
#include <cstring>

#include "platform/core/cp437.h"

namespace picmend {

using platform::same_dos_name;

LineFileNames::LineFileNames() {
    // The name being written, "LIGNE", the line index in decimal, ".IMG" and
    // a zero byte, is copied whole each time (a copy of a fixed size is a few
    // moves), and its number counted up in its digits in place; the text has
    // room for a whole copy past its last name.
    std::array<char, 16> name{'L', 'I', 'G', 'N', 'E', '0', '.', 'I', 'M', 'G', '\0'};
    std::size_t width = 1;  // of the number
    // "LIGNE767.IMG" and its zero byte are the longest.
    constexpr std::size_t k_longest_name_room = 12 + 1;
    m_text.resize(2 * k_line_count * k_longest_name_room + name.size());
    char* const first = m_text.data();
    char* out = first;
    std::size_t name_number = 0;
    for (int line = 0; line < k_line_count; ++line) {
        for (char stem : {'L', 'K'}) {
            m_starts[name_number++] = static_cast<std::uint16_t>(out - first);
            name[0] = stem;
            std::memcpy(out, name.data(), name.size());
            out += 5 + width + 5;
        }
        std::size_t at = 5 + width;
        while (at > 5 && name[at - 1] == '9') {
            name[at - 1] = '0';
            --at;
        }
        if (at > 5) {
            ++name[at - 1];
        } else {
            // 9 and 99 carried over into a digit more.
            name[5] = '1';
            name[5 + width] = '0';
            ++width;
            std::memcpy(name.data() + 5 + width, ".IMG", 5);
        }
    }
    m_starts[name_number] = static_cast<std::uint16_t>(out - first);
    m_text.resize(static_cast<std::size_t>(out - first));
}

bool has_img_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && same_dos_name(name.substr(dot + 1), "IMG");
}

bool is_line_file_name(std::string_view name) {
    constexpr std::string_view k_extension = ".IMG";
    if (name.size() < 5 + 1 + k_extension.size()) {
        return false;
    }
    std::string_view stem = name.substr(0, 5);
    if (!same_dos_name(stem, "LIGNE") && !same_dos_name(stem, "KIGNE")) {
        return false;
    }
    if (!same_dos_name(name.substr(name.size() - k_extension.size()), k_extension)) {
        return false;
    }
    std::string_view digits = name.substr(5, name.size() - 5 - k_extension.size());
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) {
        return false;
    }
    int value = 0;
    for (char digit : digits) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        value = value * 10 + (digit - '0');
    }
    return value <= 767;
}

}  // namespace picmend
