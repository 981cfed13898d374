#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// DOS wildcards on file names. A name has two fields, the name and the
// extension, split at its last dot; a pattern's fields work on the name's
// fields alone. In a field `?` stands for any one character (or for none at
// the end of the field), `*` for the rest of the field; other characters
// match themselves in either case. Long host names follow the same rules.
// Texts are UTF-8; a character is one code point.

// Whether `name` holds `*` or `?`.
bool has_wildcards(std::string_view name);

// Whether `name` matches `pattern`: "kign*.IMG" matches "KIGNE517.IMG" and
// "kigne5.img", "*.img" every name with the extension IMG in any case.
bool wildcard_matches(std::string_view pattern, std::string_view name);

// A pattern split into its fields once, for matching many names against it
// as wildcard_matches() does.
class WildcardPattern {
public:
    // `pattern` must outlive the value: its fields are views of it.
    explicit WildcardPattern(std::string_view pattern);
    bool matches(std::string_view name) const;

private:
    std::string_view m_name;
    std::string_view m_extension;
    bool m_ascii = true;
    // An ASCII pattern's fields in DOS upper case, made once.
    std::string m_upper_name;
    std::string m_upper_extension;
    // Whether each field of an ASCII pattern holds a `?`.
    bool m_name_has_any_character = false;
    bool m_extension_has_any_character = false;
    // Whether both fields of an ASCII pattern are letters to match, each
    // maybe followed by a `*` (as "kign*.IMG" is): a name's field is then
    // matched by its length and those letters alone.
    bool m_letters_then_star = false;
    bool m_name_star = false;
    bool m_extension_star = false;
};

// The name REN gives to `old_name` for the new name `new_pattern`, field by
// field: `?` takes the old character at its place, `*` the rest of the old
// field, any other character is copied. The result is in DOS upper case;
// "KIGNE517.IMG" with "lign*.IMG" becomes "LIGNE517.IMG".
std::string expand_rename_pattern(std::string_view old_name, std::string_view new_pattern);

// A new name pattern split into its fields once, for the names REN gives to
// many old names, as expand_rename_pattern() gives each.
class RenamePattern {
public:
    // `new_pattern` must outlive the value: its fields are views of it.
    explicit RenamePattern(std::string_view new_pattern);
    std::string expand(std::string_view old_name) const;
    // The same name written into `out`, with no text made, and its length,
    // when the pattern and the old name are ASCII, as nearly every one is,
    // and `out` has room for both and one more byte; none otherwise, and
    // expand() makes it.
    std::optional<std::size_t> expand_into(std::string_view old_name, std::span<char> out) const;

private:
    std::string_view m_pattern;
    std::string_view m_name;
    std::string_view m_extension;
    bool m_wildcards = false;
    bool m_ascii = true;
    // An ASCII pattern's fields in DOS upper case, made once.
    std::string m_upper_name;
    std::string m_upper_extension;
    // Where a `?` or `*` first stands in each of them (their length when
    // none does), and whether it is a `*`, which takes the rest of the old
    // field: the letters before it are copied as they stand.
    std::size_t m_name_letters = 0;
    std::size_t m_extension_letters = 0;
    bool m_name_star = false;
    bool m_extension_star = false;
};

}  // namespace platform
