#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "common/key_file.h"
#include "common/picture_layout.h"
#include "platform/console/console.h"
#include "platform/dos/dos_file_system.h"
#include "platform/host/random_source.h"

namespace permforge {

// How a run ended, when no fatal error ended it.
enum class RunOutcome {
    complete,      // the key file holds a whole key
    check_failed,  // a check found a fault; the key file holds what came before it
    key_kept,      // a key of that name exists and the answer kept it: nothing was written
};

// The percentage shown for progress value `x`: the whole part of x / 767 * 100,
// computed exactly. 767 is the divisor in every phase, so 768 shows 100 too.
constexpr int progress_percentage(int x) {
    return x * 100 / (static_cast<int>(common::picture::k_line_count) - 1);
}

// permforge's key generation state: the value pool, the line permutation,
// the two flags, the name and the key file, with the platform pieces it was
// given. One run asks for a name, asks before it replaces a key of that
// name, draws a permutation and mirror flags, checks the permutation twice,
// computes its inverse and writes the key file.
// Failures the run cannot go on from throw platform::DosError.
class KeyGeneration {
public:
    KeyGeneration(platform::Console& console, platform::RandomSource& random,
                  platform::DosFileSystem& files);

    // The whole run, each phase once, in order.
    RunOutcome run();

    // The name as typed and cleaned, in code page 437 (a DOS name), once read.
    const std::string& name() const { return m_name; }

private:
    // The run's operations, in the order run() calls them.
    void clear_screen();
    void fill_value_pool();
    void write_prompt();
    void read_name();
    void resolve_key_file();
    bool confirm_replacement();
    void create_key_file();
    void clear_question();
    void draw_permutation();
    bool check_duplicates();
    void write_mirror_flags();
    bool check_presence_and_write_permutation();
    void search_inverse();
    void close_key_file();

    // Colour 10 on 0, then the percentage of `x` in number text form and "%".
    void show_percentage(int x, platform::LineEnd line_end);
    // Whether the key file's path names a key: a regular file, after links.
    bool key_file_exists() const;
    // Why an existing key is not replaced when standard input cannot be asked.
    std::string existing_key_detail() const;
    // The whole part of `scale` times the next random number.
    int draw_whole_number(int scale, int highest);

    static constexpr int k_pool_size = static_cast<int>(common::picture::k_line_count) + 1;

    platform::Console& m_console;
    platform::RandomSource& m_random;
    platform::DosFileSystem& m_files;
    std::array<int, k_pool_size> m_pool{};
    std::array<int, k_pool_size> m_permutation{};
    bool m_draw_flag = false;
    bool m_presence_flag = false;
    std::string m_name;
    platform::ResolvedPath m_key_path;
    // The rows the question and its answer took, counted from the top of
    // everything written (rows scrolled off included); nothing when no
    // question was put.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> m_question_rows;
    std::optional<common::KeyFileWriter> m_key_file;
};

}  // namespace permforge
