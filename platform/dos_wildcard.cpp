#include "platform/dos_wildcard.h"

#include <vector>

#include "platform/dos_path.h"

namespace platform {

namespace {

// A text cut into its characters: a lead byte with the continuation bytes
// after it. Stray continuation bytes count as characters of their own.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        if (static_cast<unsigned char>(text[at]) >= 0xC0) {
            while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
                ++length;
            }
        }
        result.push_back(text.substr(at, length));
        at += length;
    }
    return result;
}

struct Fields {
    std::string_view name;
    std::string_view extension;
    bool has_dot = false;
};

Fields split_fields(std::string_view text) {
    std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        return {text, {}, false};
    }
    return {text.substr(0, dot), text.substr(dot + 1), true};
}

bool same_letter(std::string_view a, std::string_view b) {
    return a == b || (a.size() == 1 && b.size() == 1 && dos_upper(a) == dos_upper(b));
}

bool field_matches(std::string_view pattern_field, std::string_view name_field) {
    std::vector<std::string_view> pattern = characters(pattern_field);
    std::vector<std::string_view> name = characters(name_field);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "*") {
            return true;
        }
        if (pattern[i] == "?") {
            continue;  // any character, or the blank that pads a short field
        }
        if (i >= name.size() || !same_letter(pattern[i], name[i])) {
            return false;
        }
    }
    return name.size() <= pattern.size();
}

std::string expand_field(std::string_view old_field, std::string_view pattern_field) {
    std::vector<std::string_view> old_characters = characters(old_field);
    std::string result;
    std::vector<std::string_view> pattern = characters(pattern_field);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "*") {
            for (std::size_t j = i; j < old_characters.size(); ++j) {
                result += old_characters[j];
            }
            break;
        }
        if (pattern[i] == "?") {
            if (i < old_characters.size()) {
                result += old_characters[i];
            }
            continue;
        }
        result += pattern[i];
    }
    return result;
}

}  // namespace

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool wildcard_matches(std::string_view pattern, std::string_view name) {
    Fields pattern_fields = split_fields(pattern);
    Fields name_fields = split_fields(name);
    return field_matches(pattern_fields.name, name_fields.name) &&
           field_matches(pattern_fields.extension, name_fields.extension);
}

std::string expand_rename_pattern(std::string_view old_name, std::string_view new_pattern) {
    Fields old_fields = split_fields(old_name);
    Fields pattern_fields = split_fields(new_pattern);
    std::string result = expand_field(old_fields.name, pattern_fields.name);
    std::string extension = expand_field(old_fields.extension, pattern_fields.extension);
    if (!extension.empty()) {
        result += '.';
        result += extension;
    }
    return dos_upper(result);
}

}  // namespace platform
