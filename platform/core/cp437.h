#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Code page 437, the character set of DOS texts and names, and UTF-8, the
// host's. DOS texts (run configuration, typed names, screens) are code page
// 437 bytes; host names and error texts are UTF-8.

// Code page 437 bytes to UTF-8 (0x82 becomes "é"); bytes below 0x80 stay.
std::string cp437_to_utf8(std::string_view cp437);

// UTF-8 to code page 437, for texts shown on DOS screens; characters that
// code page 437 lacks, and bytes that are no UTF-8, become '?'.
std::string utf8_to_cp437(std::string_view utf8);

// The first character of a UTF-8 text that code page 437 lacks, as its bytes
// (a byte that is no UTF-8 counts as one); nothing when it has them all.
std::optional<std::string_view> first_character_outside_cp437(std::string_view utf8);

// A text of either kind as UTF-8: valid UTF-8 is taken as it is (a Linux
// program wrote it), anything else as code page 437 bytes (a DOS one did).
std::string text_as_utf8(std::string_view text);

// The character code page 437 has for `code_point` as a text character, if it
// has one (bytes below 0x80 are ASCII).
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

// The character a screen shows for a code page 437 byte: the text character,
// and for the control bytes 0x01 to 0x1F and 0x7F the PC's pictures ("☺" for
// 0x01, "⌂" for 0x7F); 0x00 shows a blank.
char32_t cp437_glyph_code_point(std::uint8_t byte);

// A UTF-8 text safe to write to a terminal: each control byte (below 0x20,
// and 0x7F) becomes the picture a DOS screen shows for it; a C1 control
// (U+0080 to U+009F) and each byte of no valid UTF-8 character become
// U+FFFD; all else stays.
std::string with_control_glyphs(std::string_view utf8);

// Decodes the UTF-8 character at `text[at]`, setting `length` to its byte
// count. An invalid sequence (stray, overlong, surrogate, cut short) yields
// nothing and a length of one byte.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t at, std::size_t& length);

// Whether `bytes` begins a UTF-8 character that is cut short: a lead byte
// and the continuation bytes that follow it, fewer than the lead announces.
bool is_cut_utf8_character(std::string_view bytes);

// Appends the UTF-8 form of `code_point`.
void append_utf8(std::string& out, char32_t code_point);

// The characters of a UTF-8 text, each as its bytes; a byte that begins no
// valid character is a character of its own.
std::vector<std::string_view> utf8_characters(std::string_view text);

// The character of a UTF-8 text that begins at `text[at]`, as utf8_characters()
// cuts it; empty at the end of the text.
std::string_view utf8_character_at(std::string_view text, std::size_t at);

// Whether `text` is valid UTF-8 throughout.
bool is_valid_utf8(std::string_view text);

// DOS upper case of a name: ASCII letters only, as DOS does (é stays é, in
// code page 437 as in UTF-8).
std::string dos_upper(std::string_view name);

// DOS upper case of one character.
constexpr char dos_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two names are the same DOS name: equal once in DOS upper case.
bool same_dos_name(std::string_view a, std::string_view b);

}  // namespace platform
