/*
 * Builds test pictures and key files from the layout rules alone, and stages a run of the restorer
 * with them. A picture is an 18-byte header and 256 rows of 960 bytes, in which three lines of 320
 * bytes are interleaved byte by byte. The key fixture holds a permutation with its inverse and the
 * reversal flags; the shuffle applies them, and the restore fixture writes picture, key and
 * configuration to a temporary directory before the program is run there.
 */
#include "tests/support/picture_fixture.h"

#include <algorithm>

namespace test_support {

KeyFixture KeyFixture::identity() {
    KeyFixture key;
    std::array<int, k_lines> permutation{};
    for (int n = 0; n < k_lines; ++n) {
        permutation[n] = n;
    }
    key.set_permutation(permutation);
    return key;
}

void KeyFixture::set_permutation(const std::array<int, k_lines>& permutation) {
    perm = permutation;
    for (int n = 0; n < k_lines; ++n) {
        // For example, perm[0] = 767 gives inv[767] = 0. The values must be 0 to 767, each once: a
        // duplicate would leave some entry of inv with its earlier value.
        inv[perm[n]] = n;
    }
}

namespace {

std::string numbers(const std::array<int, k_lines>& values) {
    std::string text;
    for (int value : values) {
        text += value < 0 ? "-" : " ";
        text += std::to_string(value < 0 ? -value : value);
        text += " ";
    }
    return text;
}

}  // namespace

std::string KeyFixture::file_text() const {
    // The literal is split after \x82 because a hex escape takes in all hex digits that follow,
    // and the c of the next word is one.
    return std::string(" Clef de cryptage pour SSTV TESSELOR version 4.0\r\n") + " Clef de second niveau:\r\n" +
           numbers(flags) + "\r\n" + " Clef de premier niveau:\r\n" + numbers(perm) + "\r\n" +
           "Clef de decryptage (fonction r\x82" "ciproque) :\r\n" + numbers(inv);
}

std::string distinct_picture() {
    std::string picture(k_picture_bytes, '\0');
    for (int i = 0; i < 18; ++i) {
        picture[i] = static_cast<char>(0xA0 + i);
    }
    for (int row = 0; row < 256; ++row) {
        for (int x = 0; x < 320; ++x) {
            for (int plane = 0; plane < 3; ++plane) {
                int line = 3 * row + plane;
                // Since 13 * 256 is a multiple of 256, bytes x and x + 256 of a line would be
                // equal without the x >> 3 term, which sets them 32 apart.
                picture[18 + 960 * row + 3 * x + plane] = static_cast<char>((line * 7 + x * 13 + (x >> 3)) & 0xFF);
            }
        }
    }
    return picture;
}

std::string picture_line(std::string_view picture, int line_index) {
    int row = line_index / 3;
    int plane = line_index % 3;
    std::string line(k_line_bytes, '\0');
    for (int x = 0; x < k_line_bytes; ++x) {
        line[x] = picture[18 + 960 * row + 3 * x + plane];
    }
    return line;
}

std::string shuffle_picture(std::string_view picture, const KeyFixture& key) {
    // Starting from a copy carries the header over unchanged. Lines are read from the untouched
    // input, so a line already placed cannot spoil one still to be moved.
    std::string shuffled(picture.substr(0, k_picture_bytes));
    for (int n = 0; n < k_lines; ++n) {
        std::string line = picture_line(picture, n);
        if (key.flags[n] == 1) {
            std::reverse(line.begin(), line.end());
        }
        int target = key.perm[n];
        for (int x = 0; x < k_line_bytes; ++x) {
            shuffled[18 + 960 * (target / 3) + 3 * x + target % 3] = line[x];
        }
    }
    return shuffled;
}

RestoreFixture::RestoreFixture() {
    m_drive_c = m_temp.make_directory("c");
    m_work = m_temp.make_directory("work");
}

void RestoreFixture::write_configuration(std::string_view input, std::string_view output, std::string_view key,
                                         std::string_view line_end) {
    std::string text;
    for (int line = 1; line <= 14; ++line) {
        switch (line) {
        case 8: text += input; break;
        case 11: text += output; break;
        case 14: text += key; break;
        default: text += "item" + std::to_string(line); break;
        }
        text += line_end;
    }
    write_file(m_drive_c / "mixolane.004", text);
}

std::string RestoreFixture::prepare_restore(const std::filesystem::path& output_directory) {
    KeyFixture key = KeyFixture::identity();
    std::array<int, 768> permutation = key.perm;
    std::reverse(permutation.begin(), permutation.end());
    key.set_permutation(permutation);
    key.flags[3] = 1;
    std::string picture = distinct_picture();
    write_file(m_work / "IN.TGA", shuffle_picture(picture, key));
    write_file(m_work / "PERSO.KEY", key.file_text());
    write_file(output_directory / "OUT.TGA", "old output");
    write_configuration("IN.TGA", (output_directory / "OUT.TGA").string(), "PERSO.KEY");
    return picture;
}

ProcessResult RestoreFixture::run_picmend(ProcessOptions options) const {
    // try_emplace keeps a value the test has already put in the options, so a test can choose
    // another drive or video setting.
    options.environment.try_emplace("DOS_DRIVE_C", m_drive_c.string());
    options.environment.try_emplace("PICMEND_VIDEO", "headless");
    if (options.working_directory.empty()) {
        options.working_directory = m_work;
    }
    return run_process(program_path("picmend"), options);
}

}  // namespace test_support
