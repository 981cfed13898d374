#include "platform/dos/dos_wildcard.h"

#include <algorithm>
#include <array>

#include "platform/core/cp437.h"

namespace platform {

namespace {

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

// The character at `at`, as utf8_character_at() gives it; an ASCII byte, as
// nearly every character of a file name is, without a call.
std::string_view character_at(std::string_view text, std::size_t at) {
    if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
        return text.substr(at, 1);
    }
    return utf8_character_at(text, at);
}

// Each byte in DOS upper case, by its value.
constexpr std::array<char, 0x100> k_upper = [] {
    std::array<char, 0x100> upper{};
    for (int byte = 0; byte < 0x100; ++byte) {
        upper[byte] = dos_upper(static_cast<char>(byte));
    }
    return upper;
}();

char upper_of(char c) {
    return k_upper[static_cast<unsigned char>(c)];
}

// Where a wildcard first stands in a pattern's field, and whether it is a `*`.
struct FieldLetters {
    std::size_t letters;  // the field's length when no wildcard stands in it
    bool star;
};

FieldLetters letters_of(std::string_view field) {
    const std::size_t wildcard = field.find_first_of("*?");
    if (wildcard == std::string_view::npos) {
        return {field.size(), false};
    }
    return {wildcard, field[wildcard] == '*'};
}

bool is_ascii(std::string_view text) {
    unsigned char bits = 0;
    for (char c : text) {
        bits |= static_cast<unsigned char>(c);
    }
    return bits < 0x80;
}

// field_matches() for fields in ASCII, as nearly every name is: a
// character is a byte.
bool ascii_field_matches(std::string_view pattern_field, std::string_view name_field) {
    for (std::size_t at = 0; at < pattern_field.size(); ++at) {
        const char pattern = pattern_field[at];
        if (pattern == '*') {
            return true;
        }
        if (pattern != '?' && (at >= name_field.size() || dos_upper(pattern) != dos_upper(name_field[at]))) {
            return false;
        }
    }
    return pattern_field.size() >= name_field.size();  // no character of the name left over
}

// The fields are walked a character at a time: the name's character that
// stands where the pattern's does (none past its end).
bool field_matches(std::string_view pattern_field, std::string_view name_field) {
    if (is_ascii(pattern_field) && is_ascii(name_field)) {
        return ascii_field_matches(pattern_field, name_field);
    }
    std::size_t in_name = 0;
    for (std::size_t in_pattern = 0; in_pattern < pattern_field.size();) {
        std::string_view pattern = character_at(pattern_field, in_pattern);
        in_pattern += pattern.size();
        if (pattern == "*") {
            return true;
        }
        std::string_view name = character_at(name_field, in_name);
        in_name += name.size();
        if (pattern == "?") {
            continue;  // any character, or the blank that pads a short field
        }
        if (name.empty() || !same_dos_name(pattern, name)) {
            return false;
        }
    }
    return in_name == name_field.size();  // no character of the name left over
}

// Writes at `out` the field that `pattern_field`, in DOS upper case already,
// makes of `old_field`, both in ASCII, in DOS upper case; returns where it
// ends. Writes at most the pattern's length and the old field's.
char* expand_ascii_field(std::string_view old_field, std::string_view pattern_field, char* out) {
    for (std::size_t at = 0; at < pattern_field.size(); ++at) {
        const char pattern = pattern_field[at];
        if (pattern == '*') {
            for (std::size_t from = at; from < old_field.size(); ++from) {
                *out++ = dos_upper(old_field[from]);
            }
            return out;
        }
        if (pattern != '?') {
            *out++ = pattern;
        } else if (at < old_field.size()) {
            *out++ = dos_upper(old_field[at]);
        }
    }
    return out;
}

// Appends to `result` the field that `pattern_field` makes of `old_field`.
void expand_field(std::string_view old_field, std::string_view pattern_field, std::string& result) {
    if (is_ascii(pattern_field) && is_ascii(old_field)) {
        for (std::size_t at = 0; at < pattern_field.size(); ++at) {
            const char pattern = pattern_field[at];
            if (pattern == '*') {
                result += old_field.substr(std::min(at, old_field.size()));
                break;
            }
            if (pattern != '?') {
                result += pattern;
            } else if (at < old_field.size()) {
                result += old_field[at];
            }
        }
        return;
    }
    std::size_t in_old = 0;
    for (std::size_t in_pattern = 0; in_pattern < pattern_field.size();) {
        std::string_view pattern = character_at(pattern_field, in_pattern);
        in_pattern += pattern.size();
        if (pattern == "*") {
            result += old_field.substr(std::min(in_old, old_field.size()));
            break;
        }
        std::string_view old = character_at(old_field, in_old);
        in_old += old.size();
        result += pattern == "?" ? old : pattern;
    }
}

}  // namespace

bool has_wildcards(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; });
}

WildcardPattern::WildcardPattern(std::string_view pattern) : m_ascii(is_ascii(pattern)) {
    const Fields fields = split_fields(pattern);
    m_name = fields.name;
    m_extension = fields.extension;
    if (m_ascii) {
        m_upper_name = dos_upper(m_name);
        m_upper_extension = dos_upper(m_extension);
        m_name_has_any_character = m_name.find('?') != std::string_view::npos;
        m_extension_has_any_character = m_extension.find('?') != std::string_view::npos;
        // Letters, then a `*` or the field's end: what follows a `*` is never read.
        const FieldLetters name = letters_of(m_upper_name);
        const FieldLetters extension = letters_of(m_upper_extension);
        m_letters_then_star = (name.star || name.letters == m_upper_name.size()) &&
                              (extension.star || extension.letters == m_upper_extension.size());
        if (m_letters_then_star) {
            m_upper_name.resize(name.letters);
            m_upper_extension.resize(extension.letters);
            m_name_star = name.star;
            m_extension_star = extension.star;
        }
    }
}

namespace {

// upper_field_matches() for a pattern field of letters in DOS upper case,
// `star` when a `*` follows them: the name's field holds those letters, in
// any case, and nothing more unless a `*` follows. A character of several
// bytes differs from every letter either way.
bool letters_match(std::string_view letters, bool star, std::string_view name_field) {
    if (star ? name_field.size() < letters.size() : name_field.size() != letters.size()) {
        return false;
    }
    for (std::size_t at = 0; at < letters.size(); ++at) {
        if (upper_of(name_field[at]) != letters[at]) {
            return false;
        }
    }
    return true;
}

// ascii_field_matches() for a pattern field in DOS upper case already.
bool upper_field_matches(std::string_view pattern_field, std::string_view name_field) {
    for (std::size_t at = 0; at < pattern_field.size(); ++at) {
        const char pattern = pattern_field[at];
        if (pattern == '*') {
            return true;
        }
        if (pattern != '?' && (at >= name_field.size() || pattern != dos_upper(name_field[at]))) {
            return false;
        }
    }
    return pattern_field.size() >= name_field.size();  // no character of the name left over
}

}  // namespace

bool WildcardPattern::matches(std::string_view name) const {
    if (m_ascii) {
        // The last dot, looked for from the end: an extension is short.
        std::size_t after_dot = name.size();
        while (after_dot > 0 && name[after_dot - 1] != '.') {
            --after_dot;
        }
        const std::string_view name_field = after_dot > 0 ? name.substr(0, after_dot - 1) : name;
        const std::string_view extension = after_dot > 0 ? name.substr(after_dot) : std::string_view();
        if (m_letters_then_star) {
            return letters_match(m_upper_name, m_name_star, name_field) &&
                   letters_match(m_upper_extension, m_extension_star, extension);
        }
        // Against an ASCII pattern field a name's field is matched byte by
        // byte as it is character by character, unless the pattern field
        // holds a `?`, which stands for a whole character: a character of
        // several bytes differs from the pattern's character either way.
        if ((!m_name_has_any_character || is_ascii(name_field)) &&
            (!m_extension_has_any_character || is_ascii(extension))) {
            return upper_field_matches(m_upper_name, name_field) && upper_field_matches(m_upper_extension, extension);
        }
    }
    const Fields name_fields = split_fields(name);
    return field_matches(m_name, name_fields.name) && field_matches(m_extension, name_fields.extension);
}

bool wildcard_matches(std::string_view pattern, std::string_view name) {
    return WildcardPattern(pattern).matches(name);
}

std::string expand_rename_pattern(std::string_view old_name, std::string_view new_pattern) {
    return RenamePattern(new_pattern).expand(old_name);
}

RenamePattern::RenamePattern(std::string_view new_pattern)
    : m_pattern(new_pattern), m_wildcards(has_wildcards(new_pattern)), m_ascii(is_ascii(new_pattern)) {
    const Fields fields = split_fields(new_pattern);
    m_name = fields.name;
    m_extension = fields.extension;
    if (m_ascii) {
        m_upper_name = dos_upper(m_name);
        m_upper_extension = dos_upper(m_extension);
        const FieldLetters name = letters_of(m_upper_name);
        const FieldLetters extension = letters_of(m_upper_extension);
        m_name_letters = name.letters;
        m_name_star = name.star;
        m_extension_letters = extension.letters;
        m_extension_star = extension.star;
    }
}

namespace {

// expand_ascii_field() with the pattern field's letters before its first
// wildcard, `letters` of them, copied at once; the rest of the field is
// walked only when it is a `?`, and a `*` there takes the rest of the old field.
char* expand_upper_field(std::string_view old_field, std::string_view pattern_field, std::size_t letters,
                         bool star, char* out) {
    // A few characters: copied here, not by a call.
    for (std::size_t at = 0; at < letters; ++at) {
        *out++ = pattern_field[at];
    }
    if (star) {
        for (std::size_t from = letters; from < old_field.size(); ++from) {
            *out++ = upper_of(old_field[from]);
        }
        return out;
    }
    if (letters == pattern_field.size()) {
        return out;
    }
    // The rest from its own place on, in both fields.
    return expand_ascii_field(old_field.substr(std::min(letters, old_field.size())), pattern_field.substr(letters),
                              out);
}

}  // namespace

std::optional<std::size_t> RenamePattern::expand_into(std::string_view old_name, std::span<char> out) const {
    // A pattern without wildcards takes nothing of the old name.
    if (!m_ascii || old_name.size() + m_pattern.size() + 1 > out.size() || (m_wildcards && !is_ascii(old_name))) {
        return std::nullopt;
    }
    // The old name's last dot, looked for from the end: an extension is short.
    std::size_t after_dot = old_name.size();
    while (after_dot > 0 && old_name[after_dot - 1] != '.') {
        --after_dot;
    }
    const std::string_view old_field = after_dot > 0 ? old_name.substr(0, after_dot - 1) : old_name;
    const std::string_view old_extension = after_dot > 0 ? old_name.substr(after_dot) : std::string_view();
    // Each character is taken in upper case as it is written: the name is
    // made in one pass.
    char* const name_end = expand_upper_field(old_field, m_upper_name, m_name_letters, m_name_star, out.data());
    *name_end = '.';
    char* end = expand_upper_field(old_extension, m_upper_extension, m_extension_letters, m_extension_star,
                                   name_end + 1);
    if (end == name_end + 1) {
        end = name_end;  // no extension: no dot
    }
    return static_cast<std::size_t>(end - out.data());
}

std::string RenamePattern::expand(std::string_view old_name) const {
    constexpr std::size_t k_buffer_bytes = 128;
    std::array<char, k_buffer_bytes> buffer;
    if (const std::optional<std::size_t> size = expand_into(old_name, buffer)) {
        return std::string(buffer.data(), *size);
    }
    if (!m_wildcards) {
        // Nothing of the old name is taken: the pattern is the new name, but
        // for the dot of an empty extension.
        std::string result(m_pattern);
        if (!result.empty() && result.back() == '.') {
            result.pop_back();
        }
        for (char& c : result) {
            c = dos_upper(c);
        }
        return result;
    }
    Fields old_fields = split_fields(old_name);
    std::string result;
    expand_field(old_fields.name, m_name, result);
    const std::size_t name_end = result.size();
    result += '.';
    expand_field(old_fields.extension, m_extension, result);
    if (result.size() == name_end + 1) {
        result.resize(name_end);  // no extension: no dot
    }
    for (char& c : result) {
        c = dos_upper(c);
    }
    return result;
}

}  // namespace platform
