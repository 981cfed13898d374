#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/dos_path.h"

namespace common {

// Reads DOS text one item per request: string items
// and signed 16-bit integer items, separated by commas and line ends (CR or
// CR LF; an LF alone ends nothing), integers also by blanks. The text ends at
// its physical end or at the first 0x1A: this is the one place that cuts a
// DOS text there, so a file is read whole and handed over as it is. Errors
// name the item by its number
// (and an overflowing one by its line); an "Input past end of file" in a text
// with a line that ends with LF alone says that this is the cause.
class TextItemReader {
public:
    // `text` is the file's bytes; `operation` is what the reading is for
    // ("reading the key file") and `source` names the file in error details
    // (the DOS path and the host path).
    TextItemReader(std::string text, std::string operation, std::string source);
    // The same for the text of the file `file`, which errors name by its DOS
    // path and host path.
    TextItemReader(std::string text, std::string operation, const platform::ResolvedPath& file);

    // The next string item. "Input past end of file" when the text ends
    // before an item starts.
    std::string read_string();
    // The next integer item, rounded half to even. "Overflow" outside -32768
    // to 32767; "Input past end of file" when the text ends before an item.
    std::int16_t read_integer();

    // The text the items are read from: the bytes up to the first 0x1A.
    std::string_view text() const { return m_text; }

    // Whether some line of the text ends with LF alone, which ends no item:
    // lets a message say what to change.
    bool has_lf_only_line_ends() const;

    // The line, counted from 1, on which the item last read begins (CR LF,
    // CR alone and LF alone each end a line, as an editor shows them).
    std::size_t item_line() const;
    // The number of the item last read, counted from 1.
    std::size_t item_number() const { return m_item_number; }
    // The text of the integer item last read, from its first character to
    // the blank, comma or CR that ended it: what its value was read from.
    std::string_view integer_text() const;

private:
    void start_item();
    void end_item_after_blank();
    [[noreturn]] void fail_overflow(std::size_t item_start) const;

    std::string m_text;
    std::size_t m_position = 0;
    std::string m_operation;
    std::function<std::string()> m_source;  // puts the source into words for an error
    std::size_t m_item_number = 0;
    std::size_t m_item_start = 0;
    std::size_t m_item_end = 0;  // of the integer item last read
};

// A typed line cleaned as a string item is (bytes 0x00 dropped): the name,
// and whether anything other than blanks and tabs followed it (a comma, text
// after a closing quote), in which case the line is to be typed again ("Redo
// from start").
struct TypedItem {
    std::string value;
    bool extra_text = false;
};
TypedItem clean_typed_item(std::string_view line);

}  // namespace common
