#include "picmend/line_file_names.h"

#include <array>
#include <charconv>

#include "platform/core/cp437.h"

namespace picmend {

using platform::same_dos_name;

namespace {

// `stem` + `line_index` in decimal + ".IMG", made in place: the names are
// made some five thousand times a run.
std::string name_with_number(std::string_view stem, int line_index) {
    std::array<char, 12> digits{};  // an int in decimal, its sign included
    char* digits_end = std::to_chars(digits.data(), digits.data() + digits.size(), line_index).ptr;
    std::string name(stem);
    name.append(digits.data(), static_cast<std::size_t>(digits_end - digits.data()));
    name += ".IMG";
    return name;
}

}  // namespace

std::string line_file_name(int line_index) {
    return name_with_number("LIGNE", line_index);
}

std::string moved_line_file_name(int line_index) {
    return name_with_number("KIGNE", line_index);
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
