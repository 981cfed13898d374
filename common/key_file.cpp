#include "common/key_file.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "common/common_messages.h"
#include "common/number_text.h"
#include "common/text_items.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/whole_file.h"

namespace common {

namespace {

constexpr int k_line_count = static_cast<int>(picture::k_line_count);

// A key file is the user's secret: nobody else may read it, whatever mode
// an old key of that name had.
constexpr mode_t k_key_file_mode = 0600;
constexpr std::string_view k_line_end = "\r\n";

// Whether an integer item's text is a whole number as a key holds it: a
// sign at most, then decimal digits, nothing else but the TABs, LFs and 0x00
// bytes the reader passes over at its ends. "abc" or an empty item reads
// as 0, "5x" as 5: such a key was damaged, not written.
bool is_whole_number(std::string_view text) {
    constexpr std::string_view k_passed_over("\t\n\0", 3);
    const std::size_t first = text.find_first_not_of(k_passed_over);
    if (first == std::string_view::npos) {
        return false;
    }
    text = text.substr(first, text.find_last_not_of(k_passed_over) - first + 1);
    if (text.front() == '-' || text.front() == '+') {
        text.remove_prefix(1);
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads the tables and notes the first item that makes the key unsound.
class KeyReading {
public:
    explicit KeyReading(TextItemReader& reader) : m_reader(reader) { m_first_index.fill(-1); }

    void read_flags(KeyTable& flags) {
        for (int n = 0; n < k_line_count; ++n) {
            flags[n] = read("mirror flag", n);
            if (!m_damage && flags[n] != 0 && flags[n] != 1) {
                note(std::to_string(flags[n]) + "; a mirror flag is 0 or 1");
            }
        }
    }

    void read_permutation(KeyTable& permutation) {
        for (int n = 0; n < k_line_count; ++n) {
            permutation[n] = read("line permutation entry", n);
            if (!m_damage && check_range(permutation[n])) {
                int& first = m_first_index[permutation[n]];
                if (first >= 0) {
                    note(std::to_string(permutation[n]) + ", as entry " + std::to_string(first) +
                         " is; each value stands once");
                }
                first = n;
            }
        }
    }

    void read_inverse(KeyTable& inverse, const KeyTable& permutation) {
        for (int v = 0; v < k_line_count; ++v) {
            inverse[v] = read("inverse permutation entry", v);
            // The line permutation is a permutation by now: an inverse entry
            // that undoes it at every place is one too.
            if (!m_damage && check_range(inverse[v]) && permutation[inverse[v]] != v) {
                note(std::to_string(inverse[v]) + ", but line permutation entry " + std::to_string(inverse[v]) +
                     " is " + std::to_string(permutation[inverse[v]]) + ", not " + std::to_string(v) +
                     "; the inverse permutation undoes the line permutation");
            }
        }
    }

    std::optional<std::string> damage() && { return std::move(m_damage); }

private:
    std::int16_t read(std::string_view entry_name, int index) {
        const std::int16_t value = m_reader.read_integer();
        m_entry_name = entry_name;
        m_index = index;
        if (!m_damage && !is_whole_number(m_reader.integer_text())) {
            note("\"" + std::string(m_reader.integer_text()) + "\", which is no whole number");
        }
        return value;
    }

    bool check_range(int value) {
        if (value >= 0 && value < k_line_count) {
            return true;
        }
        note(std::to_string(value) + "; entries are 0 to 767");
        return false;
    }

    void note(std::string what) {
        // Put into words only once: a sound key costs no text.
        if (!m_damage) {
            m_damage = "item " + std::to_string(m_reader.item_number()) + " on line " +
                       std::to_string(m_reader.item_line()) + ", " + std::string(m_entry_name) + " " +
                       std::to_string(m_index) + ", is " + what;
        }
    }

    TextItemReader& m_reader;
    std::string_view m_entry_name;
    int m_index = 0;
    std::optional<std::string> m_damage;
    std::array<int, k_line_count> m_first_index{};
};

}  // namespace

KeyFileWriter::KeyFileWriter(const platform::ResolvedPath& path)
    : m_file(path, k_key_file_mode, std::string(messages::k_writing_key_file), platform::ReplacedMode::new_mode) {}

void KeyFileWriter::write_line(std::string_view text) {
    m_buffer += text;
    m_buffer += k_line_end;
}

void KeyFileWriter::write_number(int value) { m_buffer += number_text(value); }

void KeyFileWriter::close() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_file.write(m_buffer);
    m_buffer.clear();
    m_file.commit();
}

namespace {

// Reads `text` as the key generator lays a key file out, byte for byte: the
// four fixed lines, each table's 768 numbers of one to three digits written
// " n " one after the other, and CR LF between. Anything after the last
// number is never read (the text item rules stop there too). Only a sound
// key is taken: nothing when the text is laid out otherwise or the key is
// not sound, for the text item rules to read it and say what is wrong. A
// station's keys are read this way about fifty times faster.
class GeneratedLayout {
public:
    explicit GeneratedLayout(std::string_view text) : m_text(text) {}

    std::optional<KeyFileContents> read() {
        KeyFileContents contents;
        if (!line(k_key_title) || !line(k_mirror_heading) || !table(contents.mirror_flags) || !line_end() ||
            !line(k_permutation_heading) || !table(contents.line_permutation) || !line_end() ||
            !line(k_inverse_heading) || !table(contents.inverse_permutation)) {
            return std::nullopt;
        }
        std::array<bool, k_line_count> taken{};
        for (int n = 0; n < k_line_count; ++n) {
            const int flag = contents.mirror_flags[n];
            const int destination = contents.line_permutation[n];
            if ((flag != 0 && flag != 1) || destination >= k_line_count || taken[destination]) {
                return std::nullopt;
            }
            taken[destination] = true;
        }
        for (int v = 0; v < k_line_count; ++v) {
            const int line = contents.inverse_permutation[v];
            if (line >= k_line_count || contents.line_permutation[line] != v) {
                return std::nullopt;
            }
        }
        return contents;
    }

private:
    bool line(std::string_view fixed) { return take(fixed) && line_end(); }
    bool line_end() { return take(k_line_end); }
    bool take(std::string_view fixed) {
        if (m_text.substr(m_at, fixed.size()) != fixed) {
            return false;
        }
        m_at += fixed.size();
        return true;
    }
    bool table(KeyTable& values) {
        const char* at = m_text.data() + m_at;
        const char* const end = m_text.data() + m_text.size();
        const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
        for (std::int16_t& value : values) {
            // " n ": a blank, one to three digits, a blank. A key holds
            // 2,304 of them: each is read by looking at its bytes in place.
            if (end - at < 3 || at[0] != ' ' || digit(at[1]) > 9) {
                return false;
            }
            unsigned number = digit(at[1]);
            std::size_t length = 2;  // the blank and the digits so far
            while (length < 4 && end - at > static_cast<std::ptrdiff_t>(length) && digit(at[length]) <= 9) {
                number = 10 * number + digit(at[length]);
                ++length;
            }
            if (end - at <= static_cast<std::ptrdiff_t>(length) || at[length] != ' ') {
                return false;
            }
            value = static_cast<std::int16_t>(number);
            at += length + 1;
        }
        m_at = static_cast<std::size_t>(at - m_text.data());
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

std::optional<KeyFileContents> read_generated_key_text(std::string_view text) {
    return GeneratedLayout(text).read();
}

KeyFileContents read_key_file(const platform::ResolvedPath& path) {
    const std::string operation(messages::k_reading_key_file);
    std::string text = platform::read_whole_file(path, operation);
    if (std::optional<KeyFileContents> generated = read_generated_key_text(text)) {
        return *std::move(generated);
    }
    TextItemReader reader(std::move(text), operation, path);
    KeyFileContents contents;
    KeyReading reading(reader);
    reader.read_string();  // the title line
    reader.read_string();  // the heading of the mirror section
    reading.read_flags(contents.mirror_flags);
    reader.read_string();  // the heading of the line permutation section
    reading.read_permutation(contents.line_permutation);
    reader.read_string();  // the heading of the inverse permutation section
    reading.read_inverse(contents.inverse_permutation, contents.line_permutation);
    contents.damage = std::move(reading).damage();
    return contents;
}

namespace {

// The first entry of `inverse` that keeps it from being a permutation of 0 to
// 767, and why; nothing when it is one.
std::optional<std::pair<int, std::string>> first_bad_entry(const KeyTable& inverse) {
    std::array<int, k_line_count> first_index{};
    first_index.fill(-1);
    for (int index = 0; index < k_line_count; ++index) {
        const int value = inverse[index];
        std::string problem;
        if (value < 0 || value >= k_line_count) {
            problem = "is outside 0 to 767";
        } else if (first_index[value] >= 0) {
            problem = "repeats entry " + std::to_string(first_index[value]);
        } else {
            first_index[value] = index;
            continue;
        }
        return std::pair<int, std::string>(index, "(" + std::to_string(value) + ") " + problem);
    }
    return std::nullopt;
}

[[noreturn]] void refuse_inverse(std::string key_description, const std::pair<int, std::string>& bad) {
    throw platform::DosError(platform::messages::k_illegal_function_call, "checking the key file",
                             std::move(key_description) +
                                 ": its inverse permutation is no permutation of 0 to 767: entry " +
                                 std::to_string(bad.first) + " " + bad.second);
}

}  // namespace

void check_inverse_permutation(const KeyTable& inverse, std::string_view key_description) {
    if (auto bad = first_bad_entry(inverse)) {
        refuse_inverse(std::string(key_description), *bad);
    }
}

void check_inverse_permutation(const KeyTable& inverse, const platform::ResolvedPath& key) {
    if (auto bad = first_bad_entry(inverse)) {
        refuse_inverse(platform::describe_path(key), *bad);
    }
}

void refuse_damaged_key(const KeyFileContents& contents, const platform::ResolvedPath& key) {
    if (contents.damage) {
        throw platform::DosError(platform::messages::k_illegal_function_call, "checking the key file",
                                 platform::describe_path(key) + " is damaged: " + *contents.damage);
    }
}

}  // namespace common
