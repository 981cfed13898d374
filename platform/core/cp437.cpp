/*
 * Converts text between code page 437 and UTF-8, cuts UTF-8 into characters and compares names
 * without regard to ASCII case. Two functions carry the rest: decode_utf8() reads one character
 * and append_utf8() writes one. The loops over UTF-8 step by the length that decoding reports,
 * which is one even for an invalid byte, so they always move on. One table serves both directions,
 * indexed by byte one way and searched for the byte the other way. Nothing is kept between calls.
 */
#include "platform/core/cp437.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Code page 437 as the VGA character generator shows it: the control bytes
// are the PC's pictures; 0x00 is blank, 0xFF the no-break space.
constexpr std::array<char16_t, 256> k_glyphs = {
    u'\u0020', u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',  // 00
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',  // 08
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',  // 10
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',  // 18
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'\u2302',
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',  // 80
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',  // 88
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',  // 90
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',  // 98
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',  // A0
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',  // A8
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',  // B0
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',  // B8
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',  // C0
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',  // C8
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',  // D0
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',  // D8
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',  // E0
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',  // E8
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',  // F0
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',  // F8
};

// Text conversions pass smaller bytes through and use the table only from here up, since its low
// entries are pictures: byte 0x0A must stay a line feed, not become U+25D9.
constexpr std::size_t k_first_high = 0x80;

// The byte count a UTF-8 lead byte announces; 0 for a byte that leads none.
std::size_t announced_length(unsigned char lead) {
    // The order matters, as a high lead byte passes the lower limits too. Continuation bytes (0x80
    // to 0xBF) fall through to 0. Bytes above 0xF4 still yield 4, so decode_utf8() turns them away
    // itself.
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : lead < 0x80 ? 1 : 0;
}

bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string cp437_to_utf8(std::string_view cp437) {
    // ASCII, nearly every name, is the same bytes in both.
    const auto first_high = std::find_if(cp437.begin(), cp437.end(),
                                         [](char c) { return static_cast<unsigned char>(c) >= k_first_high; });
    if (first_high == cp437.end()) {
        return std::string(cp437);
    }
    std::string out;
    // A lower bound only: each high byte grows to two or three bytes of UTF-8.
    out.reserve(cp437.size());
    for (char c : cp437) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < k_first_high) {
            out += c;
        } else {
            append_utf8(out, k_glyphs[byte]);
        }
    }
    return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    // Always enough, since each turn takes at least one byte and adds exactly one.
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = 1;
        std::optional<char32_t> code_point = decode_utf8(utf8, at, length);
        at += length;
        std::optional<std::uint8_t> byte = code_point ? cp437_byte(*code_point) : std::nullopt;
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

std::optional<std::string_view> first_character_outside_cp437(std::string_view utf8) {
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = 1;
        std::optional<char32_t> code_point = decode_utf8(utf8, at, length);
        if (!code_point || !cp437_byte(*code_point)) {
            // The result is a view into the caller's text and lasts only as long as that text
            // does.
            return utf8.substr(at, length);
        }
        at += length;
    }
    return std::nullopt;
}

std::string text_as_utf8(std::string_view text) {
    // UTF-8 is tried first because its strict byte patterns can be checked, while any bytes at all
    // are code page 437. A lone 0x82 is a stray continuation byte in UTF-8, so it is converted and
    // becomes U+00E9.
    return is_valid_utf8(text) ? std::string(text) : cp437_to_utf8(text);
}

std::optional<std::uint8_t> cp437_byte(char32_t code_point) {
    if (code_point < k_first_high) {
        return static_cast<std::uint8_t>(code_point);
    }
    // Starting at 0x80 keeps the control pictures out: U+263A is in the table at 0x01 but yields
    // nothing here. The index counts from the table's start, so it is the byte itself: U+00E9 is
    // found at 0x82.
    auto found = std::find(k_glyphs.begin() + k_first_high, k_glyphs.end(), code_point);
    if (found == k_glyphs.end()) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(found - k_glyphs.begin());
}

char32_t cp437_glyph_code_point(std::uint8_t byte) {
    return k_glyphs[byte];
}

std::string with_control_glyphs(std::string_view utf8) {
    // Terminals read C1 controls too (U+009B starts a sequence as ESC [
    // does), and some read a lone byte 0x9B so: neither may pass.
    constexpr char32_t k_replacement = U'\uFFFD';
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 1;
        const std::optional<char32_t> code_point = decode_utf8(utf8, at, length);
        // A lone byte 0x9B fails to decode, and U+009B written as C2 9B decodes into the C1 range,
        // so both forms end here.
        if (!code_point || (*code_point >= 0x80 && *code_point <= 0x9F)) {
            append_utf8(out, k_replacement);
        } else if (*code_point < 0x20 || *code_point == 0x7F) {
            // Line breaks and tabs are replaced as well: 0x0A becomes U+25D9 and ESC (0x1B)
            // becomes U+2190.
            append_utf8(out, k_glyphs[*code_point]);
        } else {
            out.append(utf8.substr(at, length));
        }
        at += length;
    }
    return out;
}

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t at, std::size_t& length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read without a check, so `at` must be less than the size of the text.
    unsigned char lead = byte(at);
    // Set before any return and raised only on success. Callers that skip a bad byte rely on this,
    // and a valid character right after a broken lead byte is not swallowed.
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    std::size_t count = announced_length(lead);
    // 0xF4 leads the highest code points Unicode has. The size test keeps the loop below from
    // reading past the end.
    if (count == 0 || lead > 0xF4 || at + count > text.size()) {
        return std::nullopt;
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    char32_t code_point = lead & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) {
        if (!is_continuation_byte(text[at + i])) {
            return std::nullopt;
        }
        code_point = (code_point << 6) | (byte(at + i) & 0x3F);
    }
    constexpr std::array<char32_t, 5> k_smallest{0, 0, 0x80, 0x800, 0x10000};
    // The smallest value for each length rules out overlong forms: C0 AF would give 0x2F, below
    // 0x80. The upper limit is still needed after the lead test, as F4 90 80 80 gives 0x110000.
    if (code_point < k_smallest[count] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point < 0xE000)) {
        return std::nullopt;
    }
    length = count;
    return code_point;
}

bool is_cut_utf8_character(std::string_view bytes) {
    // The empty test must come first, as front() needs a byte. E2 82 is cut short (two of three
    // bytes); an ASCII byte or a stray continuation byte announces 1 or 0 and so never counts as
    // cut.
    return !bytes.empty() && bytes.size() < announced_length(static_cast<unsigned char>(bytes.front())) &&
           std::all_of(bytes.begin() + 1, bytes.end(), is_continuation_byte);
}

void append_utf8(std::string& out, char32_t code_point) {
    // The range picks the shortest form, and each later byte carries six bits: U+00E9 becomes C3
    // A9. Surrogates and values above 0x10FFFF are not checked for, so the caller must not pass
    // them.
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::vector<std::string_view> utf8_characters(std::string_view text) {
    std::vector<std::string_view> characters;
    characters.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        characters.push_back(utf8_character_at(text, at));
        // The piece is never empty while `at` is inside the text, so the loop ends.
        at += characters.back().size();
    }
    return characters;
}

std::string_view utf8_character_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return {};
    }
    std::size_t length = 1;
    // ASCII, the names of nearly every file, needs no decoding.
    if (static_cast<unsigned char>(text[at]) >= 0x80) {
        // The decoded value is not needed: `length` is right either way, the whole character or
        // one bad byte.
        decode_utf8(text, at, length);
    }
    return text.substr(at, length);
}

bool is_valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        if (!decode_utf8(text, at, length)) {
            return false;
        }
        at += length;
    }
    // An empty text gets here too and counts as valid.
    return true;
}

std::string dos_upper(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        // A char argument picks the one-character overload, so this does not call itself. Bytes
        // from 0x80 up are left alone, which keeps multi-byte characters whole.
        c = dos_upper(c);
    }
    return out;
}

bool same_dos_name(std::string_view a, std::string_view b) {
    // Given both ends, std::equal also compares lengths, so "A" and "AB" differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return dos_upper(x) == dos_upper(y); });
}

}  // namespace platform
