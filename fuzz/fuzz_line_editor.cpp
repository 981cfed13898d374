// Feeds arbitrary keys to the name input's line editing. The first byte sets
// how many bytes arrive at once (1 to 8), so keys are cut at every place; the
// rest is what is typed. Whatever comes, an edited line is valid UTF-8 of at
// most the longest line's characters, holds no control byte (so no key's
// escape sequence ever becomes text), and its cursor stands inside it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/cp437.h"
#include "platform/console/line_editor.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The line as the last check saw it: a check looks again only at a line or
// a cursor that changed, so that the keys of a long input that change nothing
// (a full line takes no more characters) cost no walk over the line.
struct Seen {
    std::string line;
    std::size_t cursor_bytes = 0;
};

void check_line(const platform::LineEditor& editor, Seen& seen) {
    std::string line = editor.line();
    const std::string before = editor.before_cursor();
    if (line == seen.line && before.size() == seen.cursor_bytes) {
        return;
    }
    check(platform::is_valid_utf8(line));
    check(line.compare(0, before.size(), before) == 0);
    // Valid UTF-8 holds a character for every byte but a continuation byte.
    std::size_t characters = 0;
    for (char byte : line) {
        const auto value = static_cast<unsigned char>(byte);
        check(value >= 0x20 && value != 0x7f);
        characters += (value & 0xC0) != 0x80 ? 1 : 0;
    }
    check(characters <= platform::LineEditor::k_longest_line);
    seen.line = std::move(line);
    seen.cursor_bytes = before.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t burst = data[0] % 8 + 1;
    std::string_view typed(reinterpret_cast<const char*>(data + 1), size - 1);
    platform::LineEditor editor;
    Seen seen;
    while (!typed.empty()) {
        editor.take(typed.substr(0, burst));
        typed.remove_prefix(std::min(burst, typed.size()));
        check_line(editor, seen);
        if (editor.state() != platform::LineEditor::State::editing) {
            editor.next_line();
            check_line(editor, seen);
        }
    }
    return 0;
}
