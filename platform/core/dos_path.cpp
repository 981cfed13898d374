#include "platform/core/dos_path.h"

#include <array>

#include "platform/core/cp437.h"

namespace platform {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// What one look at a text finds: whether it is ASCII throughout, and the
// first character that no path may hold (control characters, wildcards and
// the redirection characters; host names may hold anything else, blanks and
// colons included).
struct TextLook {
    bool ascii = true;
    std::optional<PathRefusal> refused;
};

// The ASCII characters that no path may hold, by their code.
constexpr std::array<bool, 0x80> k_refused_characters = [] {
    std::array<bool, 0x80> refused{};
    for (int byte = 0; byte < 0x20; ++byte) {
        refused[byte] = true;
    }
    for (char c : {'\x7F', '*', '?', '"', '<', '>', '|'}) {
        refused[static_cast<unsigned char>(c)] = true;
    }
    return refused;
}();

TextLook look_at(std::string_view cp437) {
    TextLook look;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        auto byte = static_cast<unsigned char>(cp437[i]);
        if (byte >= 0x80) {
            look.ascii = false;
            continue;
        }
        if (look.refused || !k_refused_characters[byte]) {
            continue;
        }
        PathRefusal::Kind kind = byte < 0x20 || byte == 0x7F ? PathRefusal::Kind::control_character
                                 : byte == '*' || byte == '?' ? PathRefusal::Kind::wildcard
                                                              : PathRefusal::Kind::reserved_character;
        look.refused = PathRefusal{kind, i + 1, {}};
    }
    return look;
}

// The pieces of `rest` between separators, empty ones left out, one after
// the other.
class NameCursor {
public:
    explicit NameCursor(std::string_view rest) : m_rest(rest) {}

    // The next piece; empty when none is left.
    std::string_view next() {
        while (m_at < m_rest.size() && is_separator(m_rest[m_at])) {
            ++m_at;
        }
        const std::size_t start = m_at;
        while (m_at < m_rest.size() && !is_separator(m_rest[m_at])) {
            ++m_at;
        }
        return m_rest.substr(start, m_at - start);
    }

private:
    std::string_view m_rest;
    std::size_t m_at = 0;
};

// Where the last name begins: after the last separator, else after the
// drive, else at the start.
std::size_t last_name_start(std::string_view text) {
    for (std::size_t at = text.size(); at > 0; --at) {
        if (is_separator(text[at - 1])) {
            return at;
        }
    }
    return starts_with_drive(text) ? 2 : 0;
}

// Whether the last name of an argument of REN or DEL is a pattern: its
// wildcards count after its last colon only, so "A*:B" stays a name (which
// the rules then refuse).
bool is_pattern(std::string_view last_name) {
    for (std::size_t at = last_name.size(); at > 0 && last_name[at - 1] != ':'; --at) {
        if (last_name[at - 1] == '*' || last_name[at - 1] == '?') {
            return true;
        }
    }
    return false;
}

DosPath::Name name_of(std::string_view cp437, std::string_view host) {
    DosPath::Name name{std::string(cp437), std::string(host), {}};
    name.folded = dos_upper(name.host);
    return name;
}

}  // namespace

bool starts_with_drive(std::string_view dos_path) {
    if (dos_path.size() < 2 || dos_path[1] != ':') {
        return false;
    }
    char letter = dos_upper(dos_path[0]);
    return letter >= 'A' && letter <= 'Z';
}

bool DosPath::is_name_alone() const {
    return !m_text.empty() && !m_drive && !m_rooted && !m_ends_with_separator && m_names.size() == 1 &&
           m_names.front().cp437 != "." && m_names.front().cp437 != "..";
}

DosPath parse_dos_path(std::string_view text, PathText written_in, LastName last_name) {
    DosPath path;
    // Each text converted once, if at all: the code page 437 text is the one
    // the rules judge, the UTF-8 one gives the host names. Separators and the
    // drive are ASCII, the same bytes in both, and ASCII text is both.
    std::optional<std::string_view> outside;
    TextLook look;
    if (written_in == PathText::utf8) {
        outside = first_character_outside_cp437(text);
        path.m_text = utf8_to_cp437(text);
        path.m_shown = std::string(text);
        path.m_shown_is_text = false;
        look = look_at(path.m_text);
    } else {
        path.m_text = std::string(text);
        look = look_at(text);
        path.m_shown_is_text = look.ascii;
        if (!look.ascii) {
            path.m_shown = cp437_to_utf8(text);
        }
    }
    if (last_name == LastName::pattern) {
        const std::size_t start = last_name_start(path.m_text);
        if (is_pattern(std::string_view(path.m_text).substr(start))) {
            const std::string& shown = path.shown();
            const std::size_t shown_start = last_name_start(shown);
            path.m_pattern = name_of(std::string_view(path.m_text).substr(start),
                                     std::string_view(shown).substr(shown_start));
            path.m_text.resize(start);
            if (!path.m_shown_is_text) {
                path.m_shown.resize(shown_start);
            }
            // The rules judge the directory part alone.
            look = look_at(path.m_text);
        }
    }
    if (outside) {
        path.m_refusal = PathRefusal{PathRefusal::Kind::outside_cp437, 0, std::string(*outside)};
    } else if (path.m_text.empty() && !path.m_pattern) {
        path.m_refusal = PathRefusal{};
    } else {
        path.m_refusal = std::move(look.refused);
    }

    std::string_view rest = path.m_text;
    std::string_view shown_rest = path.shown();
    if (starts_with_drive(rest)) {
        path.m_drive = dos_upper(rest[0]);
        rest.remove_prefix(2);
        shown_rest.remove_prefix(2);
    }
    path.m_rooted = !rest.empty() && is_separator(rest.front());
    path.m_ends_with_separator = !rest.empty() && is_separator(rest.back());
    // The k-th name of one text is the k-th of the other; an ASCII text is
    // both.
    NameCursor names(rest);
    NameCursor host_names(shown_rest);
    for (std::string_view name = names.next(); !name.empty(); name = names.next()) {
        path.m_names.push_back(name_of(name, path.m_shown_is_text ? name : host_names.next()));
    }
    return path;
}

}  // namespace platform
