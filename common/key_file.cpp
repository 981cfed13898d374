#include "common/key_file.h"

#include <optional>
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

void read_table(TextItemReader& reader, KeyTable& table) {
    for (std::int16_t& entry : table) {
        entry = reader.read_integer();
    }
}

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

KeyFileContents read_key_file(const platform::ResolvedPath& path) {
    const std::string operation(messages::k_reading_key_file);
    TextItemReader reader(platform::read_whole_file(path, operation), operation, path);
    KeyFileContents contents;
    reader.read_string();  // the title line
    reader.read_string();  // the heading of the mirror section
    read_table(reader, contents.mirror_flags);
    reader.read_string();  // the heading of the line permutation section
    read_table(reader, contents.permutation_table);
    reader.read_string();  // the heading of the inverse permutation section
    // The inverse permutation overwrites the line permutation: only it is used.
    read_table(reader, contents.permutation_table);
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

}  // namespace common
