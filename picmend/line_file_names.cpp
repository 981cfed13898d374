#include "picmend/line_file_names.h"

#include <cctype>

namespace picmend {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t index = 0; index < a.size(); ++index) {
        if (std::toupper(static_cast<unsigned char>(a[index])) !=
            std::toupper(static_cast<unsigned char>(b[index]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string line_file_name(int line_index) {
    return "LIGNE" + std::to_string(line_index) + ".IMG";
}

std::string moved_line_file_name(int line_index) {
    return "KIGNE" + std::to_string(line_index) + ".IMG";
}

bool has_img_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && equal_ignoring_case(name.substr(dot + 1), "IMG");
}

bool is_line_file_name(std::string_view name) {
    constexpr std::string_view k_extension = ".IMG";
    if (name.size() < 5 + 1 + k_extension.size()) {
        return false;
    }
    std::string_view stem = name.substr(0, 5);
    if (!equal_ignoring_case(stem, "LIGNE") && !equal_ignoring_case(stem, "KIGNE")) {
        return false;
    }
    if (!equal_ignoring_case(name.substr(name.size() - k_extension.size()), k_extension)) {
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
