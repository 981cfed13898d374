#include "permforge/key_generation.h"

#include <cmath>

#include "common/number_text.h"
#include "common/text_items.h"
#include "permforge/key_name.h"
#include "permforge/permforge_messages.h"
#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/output_target.h"

namespace permforge {

namespace {

constexpr int k_line_count = static_cast<int>(common::picture::k_line_count);
constexpr int k_text_colour = 7;    // light grey: headings
constexpr int k_value_colour = 10;  // light green: the typed name and the percentages
constexpr int k_background = 0;

using platform::LineEnd;

}  // namespace

KeyGeneration::KeyGeneration(platform::Console& console, platform::RandomSource& random,
                             platform::DosFileSystem& files)
    : m_console(console), m_random(random), m_files(files) {}

RunOutcome KeyGeneration::run() {
    clear_screen();
    fill_value_pool();
    write_prompt();
    read_name();
    create_key_file();
    draw_permutation();
    if (!check_duplicates()) {
        close_key_file();
        return RunOutcome::check_failed;
    }
    write_mirror_flags();
    if (!check_presence_and_write_permutation()) {
        close_key_file();
        return RunOutcome::check_failed;
    }
    search_inverse();
    close_key_file();
    return RunOutcome::complete;
}

void KeyGeneration::clear_screen() {
    m_console.clear_screen();
}

void KeyGeneration::fill_value_pool() {
    for (int k = 0; k < k_pool_size; ++k) {
        m_pool[k] = k;
    }
}

void KeyGeneration::write_prompt() {
    m_console.set_colour(k_text_colour, k_background);
    m_console.write_text(messages::k_prompt, LineEnd::none);
}

void KeyGeneration::read_name() {
    m_console.set_colour(k_value_colour, k_background);
    std::string typed_name;  // UTF-8, as typed and cleaned
    for (;;) {
        std::optional<std::string> line = m_console.read_line();
        if (!line) {
            throw platform::DosError(platform::messages::k_input_past_end, std::string(messages::k_reading_key_name),
                                     "from standard input, which ended before a name was typed");
        }
        common::TypedItem item = common::clean_typed_item(*line);
        if (!item.extra_text) {
            typed_name = std::move(item.value);
            break;
        }
        // The prompt is not written again: the new line is typed right here.
        m_console.write_text(messages::k_redo_from_start, LineEnd::line_end);
    }
    std::optional<std::string> problem;
    if (std::optional<std::string_view> outside = platform::first_character_outside_cp437(typed_name)) {
        problem = "it holds " + std::string(*outside) + std::string(platform::messages::k_outside_cp437);
    } else {
        m_name = platform::utf8_to_cp437(typed_name);
        problem = key_name_problem(m_name);
    }
    if (problem) {
        throw platform::DosError(platform::messages::k_bad_file_name, std::string(messages::k_checking_key_name),
                                 "\"" + typed_name + std::string(messages::k_key_extension) + "\": " + *problem);
    }
}

void KeyGeneration::create_key_file() {
    const platform::DosPath dos_path = platform::parse_dos_path(m_name + std::string(messages::k_key_extension));
    const platform::ResolvedPath path =
        m_files.resolve(dos_path, platform::NewNameCase::as_given, messages::k_creating_key_file);
    // DOS refuses to replace a read-only file; the atomic move alone would
    // not. A device or a FIFO is no key file either.
    platform::check_output_target(path, {}, std::string(messages::k_creating_key_file));
    m_key_file.emplace(path);
    m_key_file->write_line(common::k_key_title);
    m_key_file->write_line(common::k_mirror_heading);
}

int KeyGeneration::draw_whole_number(int scale, int highest) {
    double product = scale * m_random.next();
    // A source outside [0, 1) would reach past the tables.
    if (!(product >= 0.0 && product < highest + 1.0)) {
        throw platform::DosError(platform::messages::k_illegal_function_call, std::string(messages::k_drawing_random_number),
                                 "the random source gave a number outside [0, 1)");
    }
    return static_cast<int>(std::floor(product));
}

void KeyGeneration::draw_permutation() {
    for (int i = 1; i <= k_line_count; ++i) {
        m_console.set_colour(k_text_colour, k_background);
        m_console.set_cursor(2, 1);
        m_console.write_text(messages::k_draw_progress, LineEnd::none);
        show_percentage(i, LineEnd::line_end);
        int m = draw_whole_number(k_line_count + 1 - i, k_line_count);
        m_permutation[i - 1] = m_pool[m];
        // Close the gap the drawn value leaves: everything after it moves
        // down one place. The highest index read is 769 - i.
        for (int k = 0; k <= k_line_count - i; ++k) {
            if (m_pool[k] == m_permutation[i - 1]) {
                m_draw_flag = true;
            }
            if (m_draw_flag) {
                m_pool[k] = m_pool[k + 1];
            }
        }
        m_draw_flag = false;
    }
}

bool KeyGeneration::check_duplicates() {
    for (int i = 0; i < k_line_count; ++i) {
        for (int j = 0; j < i; ++j) {
            m_console.set_colour(k_text_colour, k_background);
            m_console.set_cursor(3, 1);
            m_console.write_text(messages::k_duplicate_progress, LineEnd::none);
            show_percentage(i, LineEnd::line_end);
            m_console.set_colour(k_text_colour, k_background);
            if (m_permutation[i] == m_permutation[j]) {
                m_console.write_text(messages::k_duplicate_found, LineEnd::none);
                m_console.write_text(common::number_text(i), LineEnd::none);
                m_console.write_text(common::number_text(j), LineEnd::line_end);
                return false;
            }
        }
    }
    return true;
}

void KeyGeneration::write_mirror_flags() {
    for (int n = 0; n < k_line_count; ++n) {
        m_key_file->write_number(draw_whole_number(2, 1));
    }
    m_key_file->write_line("");
    m_key_file->write_line(common::k_permutation_heading);
}

bool KeyGeneration::check_presence_and_write_permutation() {
    for (int v = 0; v < k_line_count; ++v) {
        for (int j = 0; j < k_line_count; ++j) {
            m_console.set_colour(k_text_colour, k_background);
            if (m_permutation[j] == v) {
                m_console.set_cursor(4, 1);
                m_console.write_text(messages::k_presence_progress, LineEnd::none);
                show_percentage(v, LineEnd::none);
                m_presence_flag = true;
                m_console.set_colour(k_text_colour, k_background);
            }
        }
        if (!m_presence_flag) {
            m_console.write_text(messages::k_value_missing, LineEnd::line_end);
            return false;
        }
        m_presence_flag = false;
        m_key_file->write_number(m_permutation[v]);
    }
    m_key_file->write_line("");
    m_key_file->write_line(common::k_inverse_heading);
    return true;
}

void KeyGeneration::search_inverse() {
    for (int v = 0; v < k_line_count; ++v) {
        m_console.set_cursor(5, 1);
        m_console.set_colour(k_text_colour, k_background);
        m_console.write_text(messages::k_inverse_progress, LineEnd::none);
        show_percentage(v, LineEnd::line_end);
        for (int k = 0; k < k_line_count; ++k) {
            if (m_permutation[k] == v) {
                m_key_file->write_number(k);
                break;
            }
        }
    }
}

void KeyGeneration::close_key_file() {
    m_key_file->close();
}

void KeyGeneration::show_percentage(int x, LineEnd line_end) {
    m_console.set_colour(k_value_colour, k_background);
    m_console.write_text(common::number_text(progress_percentage(x)), LineEnd::none);
    m_console.write_text(messages::k_percent_sign, line_end);
}

}  // namespace permforge
