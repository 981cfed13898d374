#include "platform/core/dos_path.h"

#include <algorithm>

#include "platform/core/cp437.h"

namespace platform {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool has_wildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

// The first character that no path may hold, if any: control characters,
// wildcards and the redirection characters. Host names may hold anything
// else, blanks and colons included.
std::optional<PathRefusal> first_refused_character(std::string_view cp437) {
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        auto byte = static_cast<unsigned char>(cp437[i]);
        PathRefusal::Kind kind;
        if (byte < 0x20 || byte == 0x7F) {
            kind = PathRefusal::Kind::control_character;
        } else if (byte == '*' || byte == '?') {
            kind = PathRefusal::Kind::wildcard;
        } else if (byte == '"' || byte == '<' || byte == '>' || byte == '|') {
            kind = PathRefusal::Kind::reserved_character;
        } else {
            continue;
        }
        return PathRefusal{kind, i + 1, {}};
    }
    return std::nullopt;
}

// The next piece of `rest` between separators, empty ones passed over;
// `rest` loses it and the separators before it. Empty when none is left.
std::string_view next_name(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && is_separator(rest[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) {
        ++end;
    }
    std::string_view name = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return name;
}

std::size_t name_count(std::string_view rest) {
    std::size_t count = 0;
    while (!next_name(rest).empty()) {
        ++count;
    }
    return count;
}

// Where the last name begins: after the last separator, else after the
// drive, else at the start.
std::size_t last_name_start(std::string_view text) {
    std::size_t separator = text.find_last_of("\\/");
    if (separator != std::string_view::npos) {
        return separator + 1;
    }
    return starts_with_drive(text) ? 2 : 0;
}

// Whether the last name of an argument of REN or DEL is a pattern: its
// wildcards count after its last colon only, so "A*:B" stays a name (which
// the rules then refuse).
bool is_pattern(std::string_view last_name) {
    std::size_t colon = last_name.rfind(':');
    return has_wildcard(colon == std::string_view::npos ? last_name : last_name.substr(colon + 1));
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
    // Each text converted once: the code page 437 text is the one the rules
    // judge, the UTF-8 one gives the host names. Separators and the drive are
    // ASCII, the same bytes in both.
    std::optional<std::string_view> outside;
    if (written_in == PathText::utf8) {
        outside = first_character_outside_cp437(text);
        path.m_text = utf8_to_cp437(text);
        path.m_shown = std::string(text);
    } else {
        path.m_text = std::string(text);
        path.m_shown = cp437_to_utf8(text);
    }
    if (last_name == LastName::pattern) {
        std::size_t start = last_name_start(path.m_text);
        std::size_t shown_start = last_name_start(path.m_shown);
        if (is_pattern(std::string_view(path.m_text).substr(start))) {
            std::string host = path.m_shown.substr(shown_start);
            std::string folded = dos_upper(host);
            path.m_pattern = DosPath::Name{path.m_text.substr(start), std::move(host), std::move(folded)};
            path.m_text.resize(start);
            path.m_shown.resize(shown_start);
        }
    }
    if (outside) {
        path.m_refusal = PathRefusal{PathRefusal::Kind::outside_cp437, 0, std::string(*outside)};
    } else if (path.m_text.empty() && !path.m_pattern) {
        path.m_refusal = PathRefusal{};
    } else {
        path.m_refusal = first_refused_character(path.m_text);
    }

    std::string_view rest = path.m_text;
    std::string_view shown_rest = path.m_shown;
    if (starts_with_drive(rest)) {
        path.m_drive = dos_upper(rest[0]);
        rest.remove_prefix(2);
        shown_rest.remove_prefix(2);
    }
    path.m_rooted = !rest.empty() && is_separator(rest.front());
    path.m_ends_with_separator = !rest.empty() && is_separator(rest.back());
    // The k-th name of one text is the k-th of the other.
    path.m_names.reserve(name_count(rest));
    for (std::string_view name = next_name(rest); !name.empty(); name = next_name(rest)) {
        std::string host(next_name(shown_rest));
        std::string folded = dos_upper(host);
        path.m_names.push_back(DosPath::Name{std::string(name), std::move(host), std::move(folded)});
    }
    return path;
}

}  // namespace platform
