/*
 * Splits a text held in memory into items on request, with one cursor, m_position, that only moves
 * forward. Each read goes through start_item(), which counts the item, skips blanks and throws
 * when nothing is left; the read then takes the item and consumes the separator behind it. The
 * offsets of the item last read are kept for item_line() and integer_text(). Typed lines need no
 * reader: clean_typed_item() applies similar rules to a single line.
 */
#include "common/text_items.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "common/common_messages.h"
#include "common/item_number.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace common {

namespace {

constexpr char k_blank = ' ';
constexpr std::string_view k_blank_or_tab = " \t";
constexpr char k_quote = '"';
constexpr char k_comma = ',';
constexpr char k_carriage_return = '\r';
constexpr char k_line_feed = '\n';
constexpr char k_end_of_text = '\x1A';

// The line of `position`, counted from 1; CR LF, CR alone and LF alone each
// end a line.
std::size_t line_number(std::string_view text, std::size_t position) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        // In a CR LF pair only the LF counts, so the pair adds one line and a position on its LF
        // still belongs to the line it ends.
        if (text[i] == k_line_feed || (text[i] == k_carriage_return &&
                                       (i + 1 >= text.size() || text[i + 1] != k_line_feed))) {
            ++line;
        }
    }
    return line;
}

// The value of a quoted string: everything up to the closing quote, which
// is not part of it, or up to the end; 0x00 bytes are dropped.
std::string quoted_value(std::string_view text) {
    std::string value;
    for (char c : text.substr(0, text.find(k_quote))) {
        if (c != '\0') {
            value += c;
        }
    }
    return value;
}

}  // namespace

TextItemReader::TextItemReader(std::string text, std::string operation, const platform::ResolvedPath& file)
    : TextItemReader(std::move(text), std::move(operation), std::string()) {
    // Replaces the empty source set by the other constructor. The lambda holds its own copies, so
    // `file` need not outlive the reader, and the path is put into words only when an error asks
    // for it.
    m_source = [dos = file.dos, host = file.host.native(), typed = file.typed] {
        return typed.empty() ? platform::describe_path(dos, host) : typed;
    };
}

TextItemReader::TextItemReader(std::string text, std::string operation, std::string source)
    : m_text(std::move(text)), m_operation(std::move(operation)),
      m_source([source = std::move(source)] { return source; }) {
    // Nothing after a 0x1A is text.
    if (const auto end = m_text.find(k_end_of_text); end != std::string::npos) {
        // The marker goes too, so the size of m_text is the one end that the reading code has to
        // test.
        m_text.resize(end);
    }
}

bool TextItemReader::has_lf_only_line_ends() const {
    for (std::size_t at = m_text.find(k_line_feed); at != std::string::npos; at = m_text.find(k_line_feed, at + 1)) {
        if (at == 0 || m_text[at - 1] != k_carriage_return) {
            return true;
        }
    }
    return false;
}

std::size_t TextItemReader::item_line() const {
    return line_number(m_text, m_item_start);
}

std::string_view TextItemReader::integer_text() const {
    // start_item() sets both offsets alike and only read_integer() moves the end, so this is empty
    // after a string item. The view points into m_text and must not outlive the reader.
    return std::string_view(m_text).substr(m_item_start, m_item_end - m_item_start);
}

void TextItemReader::start_item() {
    // Counted before the end is tested, so that the error names the item asked for: after two
    // items it says "before item 3".
    ++m_item_number;
    // TABs are not skipped here; read_string() trims them from unquoted items itself.
    while (m_position < m_text.size() && m_text[m_position] == k_blank) {
        ++m_position;
    }
    m_item_start = m_position;
    m_item_end = m_position;
    // Only a cursor at the very end fails. In "a,,b" the second string starts at a comma and reads
    // as empty, while "a," has no second item.
    if (m_position >= m_text.size()) {
        std::string detail = m_source() + ": the text ends before item " + std::to_string(m_item_number);
        if (has_lf_only_line_ends()) {
            detail += messages::k_lf_only_line_ends;
        }
        throw platform::DosError(platform::messages::k_input_past_end, m_operation, std::move(detail));
    }
}

// An item that ended at a blank or a closing quote: blanks up to the
// separator are skipped, then a comma, or a CR with one LF after it, is
// consumed. Anything else begins the next item.
void TextItemReader::end_item_after_blank() {
    while (m_position < m_text.size() && m_text[m_position] == k_blank) {
        ++m_position;
    }
    if (m_position >= m_text.size()) {
        return;
    }
    if (m_text[m_position] == k_comma) {
        // One separator at most is taken: after "1 ,,2" the cursor stands on the second comma, and
        // after "1 2" on the 2.
        ++m_position;
    } else if (m_text[m_position] == k_carriage_return) {
        ++m_position;
        if (m_position < m_text.size() && m_text[m_position] == k_line_feed) {
            ++m_position;
        }
    }
}

std::string TextItemReader::read_string() {
    start_item();
    const std::string_view text(m_text);

    // Between quotes, commas and line ends are data: "a,b",c with its quotes gives a,b and leaves
    // the cursor on the c.
    if (text[m_position] == k_quote) {
        const std::size_t value_start = m_position + 1;
        const std::size_t closing = text.find(k_quote, value_start);
        std::string value = quoted_value(text.substr(value_start));
        if (closing == std::string_view::npos) {
            // Without a closing quote the value is the whole rest of the text, so the next read
            // finds the end.
            m_position = text.size();
        } else {
            m_position = closing + 1;
            end_item_after_blank();
        }
        return value;
    }

    // The item runs to a comma or a CR. An LF inside does not end it and is
    // dropped, and so is a CR right after such an LF: that pair does not end
    // the item either.
    std::string item;
    // Set only while the character just before was an LF. The bytes ab LF CR cd CR LF therefore
    // give abcd: the first CR is dropped, the second ends the item.
    bool after_line_feed = false;
    for (; m_position < text.size(); ++m_position) {
        const char c = text[m_position];
        if (c == k_line_feed) {
            after_line_feed = true;
            continue;
        }
        if (c == k_carriage_return && after_line_feed) {
            after_line_feed = false;
            continue;
        }
        after_line_feed = false;
        if (c == k_comma || c == k_carriage_return) {
            break;
        }
        // A 0x00 is dropped from the value but has already cleared the flag, so a CR behind LF and
        // 0x00 does end the item.
        if (c != '\0') {
            item += c;
        }
    }
    if (m_position < text.size()) {
        const bool carriage_return = text[m_position] == k_carriage_return;
        ++m_position;
        // The LF goes with its CR. Left behind, it would become part of the next item's text in
        // read_integer(), which does not stop at an LF.
        if (carriage_return && m_position < text.size() && text[m_position] == k_line_feed) {
            ++m_position;
        }
    }

    const std::size_t first = item.find_first_not_of(k_blank_or_tab);
    if (first == std::string::npos) {
        return {};
    }
    // A quote behind a TAB is found only here, after the item was cut at its comma: TAB "a,b"
    // gives a, and the next item is b with the closing quote.
    if (item[first] == k_quote) {
        return quoted_value(std::string_view(item).substr(first + 1));
    }
    // Trailing blanks go; trailing TABs stay.
    const std::size_t last = item.find_last_not_of(k_blank);
    // The character at `first` is neither blank nor TAB, so `last` exists and is not before it.
    return item.substr(first, last - first + 1);
}

std::int16_t TextItemReader::read_integer() {
    start_item();
    const std::string_view text(m_text);
    const std::size_t item_start = m_position;
    // A TAB or an LF does not stop the scan and is handed on as part of the number's text.
    while (m_position < text.size() && text[m_position] != k_blank && text[m_position] != k_comma &&
           text[m_position] != k_carriage_return) {
        ++m_position;
    }
    m_item_end = m_position;
    const auto value = item_number_value(text.substr(item_start, m_position - item_start));
    if (!value) {
        // This call throws, so `value` holds a number from here on.
        fail_overflow(item_start);
    }
    if (m_position < text.size()) {
        if (text[m_position] == k_blank) {
            // A blank may stand before the real separator: in "7 , 8" the comma is consumed here
            // too, so that it does not start an item of its own.
            end_item_after_blank();
        } else {
            const bool carriage_return = text[m_position] == k_carriage_return;
            ++m_position;
            if (carriage_return && m_position < text.size() && text[m_position] == k_line_feed) {
                ++m_position;
            }
        }
    }
    return *value;
}

void TextItemReader::fail_overflow(std::size_t item_start) const {
    throw platform::DosError(platform::messages::k_overflow, m_operation,
                             m_source() + ": item " + std::to_string(m_item_number) + " on line " +
                                 std::to_string(line_number(m_text, item_start)) +
                                 " is a number outside -32768 to 32767");
}

TypedItem clean_typed_item(std::string_view typed_line) {
    // Bytes 0x00 are dropped, as from any string item.
    std::string without_nul;
    std::remove_copy(typed_line.begin(), typed_line.end(), std::back_inserter(without_nul), '\0');
    const std::string_view line(without_nul);
    TypedItem typed;
    const std::size_t first = line.find_first_not_of(k_blank_or_tab);
    if (first == std::string_view::npos) {
        // A line of nothing but blanks and TABs gives an empty value without extra text.
        return typed;
    }
    if (line[first] == k_quote) {
        const std::size_t closing = line.find(k_quote, first + 1);
        // Typing "A,B" x with the quotes gives A,B and sets extra_text because of the x. An
        // unclosed quote takes the rest of the line, and nothing can follow it.
        typed.value = std::string(line.substr(first + 1, closing == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : closing - first - 1));
        typed.extra_text = closing != std::string_view::npos &&
                           line.find_first_not_of(k_blank_or_tab, closing + 1) !=
                               std::string_view::npos;
        return typed;
    }
    const std::size_t comma = line.find(k_comma, first);
    // Without a comma the count is npos, which substr() cuts to the end of the line.
    const std::string_view name = line.substr(first, comma == std::string_view::npos ? comma : comma - first);
    const std::size_t last = name.find_last_not_of(k_blank);
    // `last` is npos only when the line starts with a comma, as in ",x": the value is then empty
    // and extra_text is set.
    typed.value = std::string(name.substr(0, last == std::string_view::npos ? 0 : last + 1));
    typed.extra_text = comma != std::string_view::npos;
    return typed;
}

}  // namespace common
