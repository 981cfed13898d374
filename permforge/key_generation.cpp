#include "permforge/key_generation.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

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
    resolve_key_file();
    if (!confirm_replacement()) {
        return RunOutcome::key_kept;
    }
    create_key_file();
    clear_question();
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
    std::optional<std::string> redone;  // the last line typed again, if any
    for (;;) {
        std::optional<std::string> line = m_console.read_line();
        if (!line) {
            // After "Redo from start" the input's end is no missing name:
            // say what was wrong with the line it took.
            const std::string why =
                !redone ? std::string()
                : redone->find(',') != std::string::npos
                    ? "the line \"" + *redone + "\" held a comma, which ends a name (Redo from start), and "
                    : "the line \"" + *redone + "\" held text after its closing quote (Redo from start), and ";
            throw platform::DosError(platform::messages::k_input_past_end, std::string(messages::k_reading_key_name),
                                     redone ? "from standard input: " + why + "no further line came"
                                            : "from standard input, which ended before a name was typed");
        }
        common::TypedItem item = common::clean_typed_item(*line);
        if (!item.extra_text) {
            typed_name = std::move(item.value);
            break;
        }
        redone = std::move(*line);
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

void KeyGeneration::resolve_key_file() {
    const platform::DosPath dos_path = platform::parse_dos_path(m_name + std::string(messages::k_key_extension));
    m_key_path = m_files.resolve(dos_path, platform::NewNameCase::as_given, messages::k_creating_key_file);
}

bool KeyGeneration::key_file_exists() const {
    if (!m_key_path.exists) {
        return false;
    }
    struct stat status {};
    if (stat(m_key_path.host.c_str(), &status) == 0) {
        // A directory, a device, a FIFO or a socket is no key to lose:
        // create_key_file() refuses to replace it.
        return S_ISREG(status.st_mode);
    }
    const int error_number = errno;
    if (error_number == ENOENT || error_number == ENOTDIR) {
        return false;  // a link to nothing: no key stands there yet
    }
    // Whether a key is there cannot be told: never take it for absent.
    throw platform::DosError(platform::message_for_errno(error_number), std::string(messages::k_creating_key_file),
                             platform::detail_with_reason(platform::describe_path(m_key_path), error_number));
}

std::string KeyGeneration::existing_key_detail() const {
    // The existing file's DOS name: the typed path with the host's spelling
    // of its last name, which may differ in case.
    const std::string& typed = m_key_path.dos;
    const std::size_t separator = typed.find_last_of("\\/:");
    const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
    const std::string existing =
        typed.substr(0, name_start) + platform::utf8_to_cp437(m_key_path.host.filename().string());
    std::string detail = existing == typed
                             ? platform::describe_path(m_key_path) + " exists"
                             : platform::cp437_to_utf8(typed) + " exists as " +
                                   platform::describe_path(existing, m_key_path.host.native());
    return detail + ", and standard input is no terminal to ask whether to replace it: a key is replaced only when "
                    "the user answers Y";
}

bool KeyGeneration::confirm_replacement() {
    if (!key_file_exists()) {
        return true;
    }
    if (!m_console.can_ask()) {
        throw platform::DosError(platform::messages::k_file_already_exists, std::string(messages::k_writing_key_file),
                                 existing_key_detail());
    }
    // Asked on the row after the name, in the prompt's colours: the question
    // in 7, the answer in 10.
    const platform::ConsoleModel& screen = m_console.screen();
    const std::uint64_t first_row = screen.scrolled_rows() + static_cast<std::uint64_t>(screen.cursor_row());
    m_console.set_colour(k_text_colour, k_background);
    m_console.write_text(m_key_path.dos + std::string(messages::k_replace_question), LineEnd::none);
    m_console.set_colour(k_value_colour, k_background);
    const std::optional<std::string> answer = m_console.read_answer();
    // The answer ended its row: the question took the rows up to the cursor's.
    m_question_rows.emplace(first_row, screen.scrolled_rows() + static_cast<std::uint64_t>(screen.cursor_row()) - 1);
    return answer == "Y" || answer == "y";
}

void KeyGeneration::create_key_file() {
    // DOS refuses to replace a read-only file; the atomic move alone would
    // not. A device or a FIFO is no key file either.
    platform::check_output_target(m_key_path, platform::ProtectedFiles(),
                                  std::string(messages::k_creating_key_file));
    m_key_file.emplace(m_key_path);
    m_key_file->write_line(common::k_key_title);
    m_key_file->write_line(common::k_mirror_heading);
}

void KeyGeneration::clear_question() {
    if (!m_question_rows) {
        return;
    }
    // The draw writes its rows from row 2 on, over the question's: the
    // question goes first, so that no end of it stays beside a shorter row.
    const std::uint64_t scrolled = m_console.screen().scrolled_rows();
    m_console.set_colour(k_text_colour, k_background);
    for (std::uint64_t row = std::max(m_question_rows->first, scrolled + 1); row <= m_question_rows->second; ++row) {
        m_console.set_cursor(static_cast<int>(row - scrolled), 1);
        m_console.write_text(std::string(platform::k_console_columns, ' '), LineEnd::none);
    }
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
