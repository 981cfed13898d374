#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "common/picture_layout.h"
#include "platform/host/atomic_file.h"
#include "platform/core/dos_path.h"

namespace common {

using KeyTable = std::array<std::int16_t, picture::k_line_count>;

// The fixed texts of a key file, code page 437 (0x82 is é).
inline constexpr std::string_view k_key_title = " Clef de cryptage pour SSTV TESSELOR version 4.0";
inline constexpr std::string_view k_mirror_heading = " Clef de second niveau:";
inline constexpr std::string_view k_permutation_heading = " Clef de premier niveau:";
inline constexpr std::string_view k_inverse_heading = "Clef de decryptage (fonction r\x82" "ciproque) :";

// Writes a key file item by item in the order its layout gives. The file is
// created readable and writable by its owner only; its bytes go to a
// temporary file beside it and replace an existing key file of that name only
// on close(), so a fatal error leaves the old key untouched.
class KeyFileWriter {
public:
    explicit KeyFileWriter(const platform::ResolvedPath& path);
    // Writes the text's bytes, then CR LF.
    void write_line(std::string_view text);
    // Writes the value in number text form, with no line end.
    void write_number(int value);
    // Writes out everything and moves the file into place; appends nothing.
    // A second call does nothing.
    void close();

private:
    platform::AtomicFile m_file;
    std::string m_buffer;
    bool m_closed = false;
};

// The three tables of a key file as they were read, and whether the key is
// sound.
struct KeyFileContents {
    KeyTable mirror_flags{};
    KeyTable line_permutation{};
    KeyTable inverse_permutation{};
    // The first item, in file order, that keeps the key from being sound, in
    // words that name it, its table entry and its line: an item that is no
    // whole number, a flag other than 0 or 1, an entry outside 0 to 767 or
    // one that repeats another, an inverse entry that does not undo the line
    // permutation. Nothing for a sound key. The values are taken as read
    // whatever it says, as the DOS reader took them.
    std::optional<std::string> damage;
};

// Reads the 2308 items of a key file with the text item rules: two strings,
// 768 flags, a string, 768 permutation entries, a string, 768 inverse
// entries. Refuses no value, but says what makes the key unsound. "File not
// found" when there is no such file; "Input past end of file" and "Overflow"
// as the rules give them.
KeyFileContents read_key_file(const platform::ResolvedPath& path);

// The sound key in `text` when it is laid out exactly as the key generator
// writes a key file (its fixed lines, each number written " n "): what
// read_key_file() reads from such a file, at a fraction of the cost.
// Nothing for any other text, which read_key_file() reads by the text item
// rules (and a key that is not sound, whose damage those rules put into words).
std::optional<KeyFileContents> read_generated_key_text(std::string_view text);

// Checks that `inverse` is a permutation of 0 to 767, as a key must be to
// move every line to a place of its own. Fails with "Illegal function call",
// naming `key_description` and the first bad entry: one outside 0 to 767, or
// one that repeats an earlier entry's value.
void check_inverse_permutation(const KeyTable& inverse, std::string_view key_description);
// The same for the key file `key`, named by its DOS path and host path.
void check_inverse_permutation(const KeyTable& inverse, const platform::ResolvedPath& key);

// Refuses a damaged key (KeyFileContents::damage) with "Illegal function
// call", naming the key file `key` and what is wrong.
void refuse_damaged_key(const KeyFileContents& contents, const platform::ResolvedPath& key);

}  // namespace common
