#include "platform/console/line_editor.h"

#include "platform/core/cp437.h"

namespace platform {

namespace {

constexpr char k_escape = '\x1b';
constexpr char k_control_a = '\x01';
constexpr char k_control_d = '\x04';
constexpr char k_control_e = '\x05';
constexpr char k_control_h = '\x08';
constexpr char k_control_u = '\x15';
constexpr char k_delete = '\x7f';

enum class Motion { none, left, right, home, end, delete_forward };

// What a cursor key's final byte (and, for "ESC [ n ~", its number) means.
Motion motion_of(char final_byte, std::string_view parameters) {
    switch (final_byte) {
    case 'D': return Motion::left;
    case 'C': return Motion::right;
    case 'H': return Motion::home;
    case 'F': return Motion::end;
    case '~':
        if (parameters == "1" || parameters == "7") {
            return Motion::home;
        }
        if (parameters == "4" || parameters == "8") {
            return Motion::end;
        }
        if (parameters == "3") {
            return Motion::delete_forward;
        }
        return Motion::none;
    default: return Motion::none;
    }
}

// The length of the escape sequence at the start of `bytes` and what it
// means; a length of 0 when it is cut short.
std::size_t escape_sequence(std::string_view bytes, Motion& motion) {
    motion = Motion::none;
    if (bytes.size() < 2) {
        return 0;
    }
    if (bytes[1] == 'O') {  // SS3: one more byte
        if (bytes.size() < 3) {
            return 0;
        }
        motion = motion_of(bytes[2], {});
        return 3;
    }
    if (bytes[1] != '[') {  // Alt and a key
        return 2;
    }
    // CSI: parameter and intermediate bytes, then a final byte 0x40 to 0x7E.
    std::size_t at = 2;
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x3F) {
        ++at;
    }
    if (at >= bytes.size()) {
        return 0;
    }
    motion = motion_of(bytes[at], bytes.substr(2, at - 2));
    return at + 1;
}

}  // namespace

void LineEditor::take(std::string_view bytes) {
    m_waiting += bytes;
    std::size_t at = 0;
    while (m_state == State::editing && at < m_waiting.size()) {
        std::size_t length = run_key(std::string_view(m_waiting).substr(at));
        if (length == 0) {
            break;
        }
        at += length;
    }
    m_waiting.erase(0, at);
}

std::size_t LineEditor::run_key(std::string_view bytes) {
    const char first = bytes.front();
    Motion motion = Motion::none;
    std::size_t length = 1;
    switch (first) {
    case '\r':
    case '\n':
        m_state = State::line_ended;
        // A CR LF pair is one Enter.
        return first == '\r' && bytes.size() > 1 && bytes[1] == '\n' ? 2 : 1;
    case k_control_d: m_state = State::input_ended; return 1;
    case k_delete:
    case k_control_h:
        if (m_cursor > 0) {
            m_cursor = previous_character();
            erase_character(m_cursor);
        }
        return 1;
    case k_control_u:
        m_line.clear();
        m_characters = 0;
        m_cursor = 0;
        return 1;
    case k_control_a: motion = Motion::home; break;
    case k_control_e: motion = Motion::end; break;
    case k_escape:
        length = escape_sequence(bytes, motion);
        if (length == 0) {
            return 0;
        }
        break;
    default: {
        const auto lead = static_cast<unsigned char>(first);
        if (lead < 0x20) {
            return 1;  // another control key: nothing
        }
        if (is_cut_utf8_character(bytes)) {
            return 0;  // the rest of the character is still to come
        }
        // A byte that begins no character is dropped.
        if (decode_utf8(bytes, 0, length)) {
            insert(bytes.substr(0, length));
        }
        return length;
    }
    }
    if (m_cursor_keys == CursorKeys::ignore) {
        return length;
    }
    switch (motion) {
    case Motion::left: m_cursor = m_cursor > 0 ? previous_character() : 0; break;
    case Motion::right: m_cursor += utf8_character_at(m_line, m_cursor).size(); break;
    case Motion::home: m_cursor = 0; break;
    case Motion::end: m_cursor = m_line.size(); break;
    case Motion::delete_forward:
        if (m_cursor < m_line.size()) {
            erase_character(m_cursor);
        }
        break;
    case Motion::none: break;
    }
    return length;
}

void LineEditor::insert(std::string_view character) {
    if (m_characters >= k_longest_line) {
        return;
    }
    m_line.insert(m_cursor, character);
    m_cursor += character.size();
    ++m_characters;
}

std::size_t LineEditor::previous_character() const {
    // Back over the continuation bytes (10xxxxxx) to the character's first byte.
    std::size_t at = m_cursor - 1;
    while (at > 0 && (static_cast<unsigned char>(m_line[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

void LineEditor::erase_character(std::size_t at) {
    m_line.erase(at, utf8_character_at(m_line, at).size());
    --m_characters;
}

void LineEditor::clear() {
    m_line.clear();
    m_characters = 0;
    m_cursor = 0;
    m_waiting.clear();
    m_state = State::editing;
}

std::string LineEditor::next_line() {
    std::string text = std::move(m_line);
    m_line.clear();
    m_characters = 0;
    m_cursor = 0;
    if (m_state == State::line_ended) {
        m_state = State::editing;
        take({});
    }
    return text;
}

}  // namespace platform
