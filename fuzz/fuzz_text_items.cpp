// Feeds arbitrary text to the text item reader. The first byte chooses the
// kinds of the items requested, one bit each from the lowest, repeated (a set
// bit asks for an integer item, a clear one for a string item); the rest is
// the text, read until it is used up. The same text is cleaned as a typed
// line and, when it is a plain decimal integer, its number is checked
// against a count of its digits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/item_number.h"
#include "common/text_items.h"
#include "platform/core/dos_error.h"

namespace {

// Every request that does not fail consumes at least one byte of the text.
void read_every_item(std::uint8_t kinds, std::string_view text) {
    common::TextItemReader reader(std::string(text), "fuzzing the text item reader", "fuzz input");
    std::size_t items_read = 0;
    try {
        for (;;) {
            if ((kinds >> (items_read % 8)) & 1U) {
                reader.read_integer();
            } else {
                reader.read_string();
            }
            if (++items_read > text.size()) {
                std::abort();  // a request that consumed nothing: the reading would never end
            }
        }
    } catch (const platform::DosError&) {
        // "Input past end of file" ends every text; "Overflow" may end it sooner.
    }
}

// A sign and decimal digits alone: its value is known without the reader's
// own rules, from the number of digits that remain after the leading zeros.
void check_plain_integer(std::string_view text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return;
    }
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    std::optional<long> expected;
    if (digits.size() <= 5) {
        long value = digits.empty() ? 0 : std::stol(std::string(digits));
        value = negative ? -value : value;
        if (value >= -32768 && value <= 32767) {
            expected = value;
        }
    }
    const std::optional<std::int16_t> value = common::item_number_value(text);
    if (value.has_value() != expected.has_value() || (value && *value != *expected)) {
        std::abort();
    }
}

void clean_as_typed_line(std::string_view line) {
    const common::TypedItem typed = common::clean_typed_item(line);
    if (typed.value.size() > line.size()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    read_every_item(data[0], text);
    check_plain_integer(text);
    clean_as_typed_line(text);
    return 0;
}
