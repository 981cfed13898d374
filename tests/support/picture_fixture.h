#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"

namespace test_support {

inline constexpr int k_lines = 768;
inline constexpr int k_line_bytes = 320;
inline constexpr std::size_t k_picture_bytes = 18 + 256 * 960;

// Key tables as a test writes them down, for key files built independently
// of the programs' own writer.
struct KeyFixture {
    std::array<int, k_lines> flags{};
    std::array<int, k_lines> perm{};
    std::array<int, k_lines> inv{};

    // The identity permutation with every flag 0.
    static KeyFixture identity();
    // Sets perm and derives inv from it.
    void set_permutation(const std::array<int, k_lines>& permutation);
    // The seven-line key file text, built from its layout: CR LF line ends,
    // numbers as sign blank + digits + blank, no line end after the last line.
    std::string file_text() const;
};

// A picture where every byte tells where it came from, so that a line in the
// wrong place or the wrong direction shows: header bytes 0xA0 + i, and byte
// x of line n a mix of n and x.
std::string distinct_picture();
// Line n (plane p of row r, n = 3r + p) of a picture, 320 bytes.
std::string picture_line(std::string_view picture, int line_index);
// The shuffled picture for a key: line n of `picture` at line index perm[n],
// reversed when flags[n] is 1; computed straight from that rule.
std::string shuffle_picture(std::string_view picture, const KeyFixture& key);

// A drive C and a start directory in a fresh temporary directory, with the
// run configuration "c:\mixolane.004" written on demand.
class RestoreFixture {
public:
    RestoreFixture();

    const std::filesystem::path& drive_c() const { return m_drive_c; }
    const std::filesystem::path& work() const { return m_work; }
    std::filesystem::path root() const { return m_temp.path(); }

    // Writes the run configuration: 14 CR LF lines, the three paths on lines
    // 8, 11 and 14, other lines holding words without commas.
    void write_configuration(std::string_view input, std::string_view output, std::string_view key,
                             std::string_view line_end = "\r\n");
    // A restore ready to run: IN.TGA shuffled with PERSO.KEY (the reversed
    // permutation, line 3 mirrored), an old output OUT.TGA in
    // `output_directory` holding "old output", which a failed run must leave
    // as it was, and the configuration naming them. Returns the picture that
    // the run restores.
    std::string prepare_restore(const std::filesystem::path& output_directory);
    // Runs build/bin/picmend in the start directory, headless, with this drive C.
    ProcessResult run_picmend(ProcessOptions options = {}) const;

private:
    ScopedTempDir m_temp;
    std::filesystem::path m_drive_c;
    std::filesystem::path m_work;
};

}  // namespace test_support

// The names an end-to-end test of the restorer uses without their prefix:
// `using namespace test_support::restore_names;` in its unnamed namespace.
namespace test_support::restore_names {

namespace fs = std::filesystem;
using test_support::KeyFixture;
using test_support::read_file;
using test_support::RestoreFixture;
using test_support::write_file;

}  // namespace test_support::restore_names
