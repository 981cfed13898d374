/*
 * Matches names against DOS patterns and builds the target names of wildcard renames. Both jobs
 * split name and pattern at the last dot and handle the two fields separately, position by
 * position, on UTF-8 characters rather than bytes.
 */
#include "platform/dos_wildcard.h"

#include <vector>

#include "platform/cp437.h"

namespace platform {

namespace {

// The fields are views into the text that was split, so that text must outlive them.
struct Fields {
    std::string_view name;
    std::string_view extension;
    bool has_dot = false;
};

// `a.b.c` splits into `a.b` and `c`. Without a dot the extension is empty, so `*` alone refuses
// `A.TXT`, while `*.*` accepts `README`.
Fields split_fields(std::string_view text) {
    std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        return {text, {}, false};
    }
    return {text.substr(0, dot), text.substr(dot + 1), true};
}

bool field_matches(std::string_view pattern_field, std::string_view name_field) {
    std::vector<std::string_view> pattern = utf8_characters(pattern_field);
    std::vector<std::string_view> name = utf8_characters(name_field);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Whatever follows a `*` in its field is ignored: `A*B` matches `AC`.
        if (pattern[i] == "*") {
            return true;
        }
        if (pattern[i] == "?") {
            continue;  // any character, or the blank that pads a short field
        }
        if (i >= name.size() || !same_dos_name(pattern[i], name[i])) {
            return false;
        }
    }
    return name.size() <= pattern.size();
}

// Wildcards copy from the same position of the old field: `REPORT` with `X?Z*` gives `X`, `E`,
// `Z`, then `ORT`. A `?` past the old field's end adds nothing.
std::string expand_field(std::string_view old_field, std::string_view pattern_field) {
    std::vector<std::string_view> old_characters = utf8_characters(old_field);
    std::string result;
    std::vector<std::string_view> pattern = utf8_characters(pattern_field);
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
    // An empty extension leaves no trailing dot: `a.txt` with `*.bak` becomes `A.BAK`, with `*`
    // just `A`.
    if (!extension.empty()) {
        result += '.';
        result += extension;
    }
    return dos_upper(result);
}

}  // namespace platform
