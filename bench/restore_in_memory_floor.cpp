// The bare cost of restoring a picture in memory, for comparison with
// picshuffle --restore: read the key's mirror flags and inverse table, read
// the shuffled picture, move and mirror its lines, write the result beside
// its place, flush it and move it there, then sync the directory (a durable
// replacement, as picshuffle makes it); nothing else (no checks, no
// messages). Run in a directory that holds the shuffled picture IN.TGA and
// the key PERSO.KEY; writes OUT.TGA.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bare_files.h"

namespace {

using bare::must;
using bare::read_all;
using bare::key_numbers_after_line;

constexpr int k_lines = 768;
constexpr std::size_t k_picture_bytes = 18 + 256 * 960;

std::size_t offset(int line, int x) {
    return 18 + 960 * static_cast<std::size_t>(line / 3) + 3 * static_cast<std::size_t>(x) + line % 3;
}

}  // namespace

int main() {
    const std::string key = read_all("PERSO.KEY");
    const auto flags = key_numbers_after_line(key, 2);
    const auto inverse = key_numbers_after_line(key, 6);
    std::string shuffled = read_all("IN.TGA");
    shuffled.resize(k_picture_bytes);
    std::string restored = shuffled;
    for (int line = 0; line < k_lines; ++line) {
        const int target = inverse[line];
        const bool mirrored = flags[target] == 1;
        for (int x = 0; x < 320; ++x) {
            restored[offset(target, x)] = shuffled[offset(line, mirrored ? 319 - x : x)];
        }
    }
    bare::replace_durably("OUT.TGA", restored.data(), restored.size());
    return 0;
}
