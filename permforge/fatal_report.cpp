#include "permforge/fatal_report.h"

#include "platform/dos_messages.h"
#include "platform/dos_path.h"

namespace permforge {

namespace {

// The length of the valid UTF-8 sequence of two or more bytes at the start of
// `text`, or 0 when none starts there.
std::size_t utf8_sequence_length(std::string_view text) {
    auto byte = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(index) & 0xC0) != 0x80) {
            return 0;
        }
        code_point = (code_point << 6) | (byte(index) & 0x3F);
    }
    if (code_point < lowest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string report_line_for_screen(std::string_view mixed) {
    std::string screen;
    while (!mixed.empty()) {
        std::size_t length = utf8_sequence_length(mixed);
        if (length == 0) {
            screen.push_back(mixed.front());
            mixed.remove_prefix(1);
        } else {
            screen += platform::utf8_to_cp437(mixed.substr(0, length));
            mixed.remove_prefix(length);
        }
    }
    return screen;
}

void write_fatal_report(platform::Console& console, const platform::DosError& error) {
    using platform::LineEnd;
    console.write_text("", LineEnd::line_end);
    console.write_text(report_line_for_screen(platform::fatal_report_line(error, "permforge")), LineEnd::line_end);
    if (console.is_interactive()) {
        console.write_text("", LineEnd::line_end);
        console.write_text(platform::messages::k_hit_any_key, LineEnd::none);
        console.flush_and_wait_key();
        console.write_text("", LineEnd::line_end);
    }
}

}  // namespace permforge
