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

void check_line(const platform::LineEditor& editor) {
    const std::string line = editor.line();
    const std::string before = editor.before_cursor();
    check(platform::is_valid_utf8(line));
    check(platform::utf8_characters(line).size() <= platform::LineEditor::k_longest_line);
    check(line.compare(0, before.size(), before) == 0);
    for (char byte : line) {
        check(static_cast<unsigned char>(byte) >= 0x20 && byte != '\x7f');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t burst = data[0] % 8 + 1;
    std::string_view typed(reinterpret_cast<const char*>(data + 1), size - 1);
    platform::LineEditor editor;
    while (!typed.empty()) {
        editor.take(typed.substr(0, burst));
        typed.remove_prefix(std::min(burst, typed.size()));
        check_line(editor);
        if (editor.state() != platform::LineEditor::State::editing) {
            editor.next_line();
            check_line(editor);
        }
    }
    return 0;
}
