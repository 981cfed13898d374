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

constexpr int k_lines = 768;
constexpr std::size_t k_picture_bytes = 18 + 256 * 960;

// The 768 numbers of the value line that follows the `line`-th CR LF.
std::array<int, k_lines> numbers_after_line(const std::string& key, int line) {
    std::size_t at = 0;
    for (int skipped = 0; skipped < line; ++skipped) {
        at = key.find("\r\n", at) + 2;
    }
    std::array<int, k_lines> numbers{};
    const char* text = key.c_str() + at;
    for (int& number : numbers) {
        char* end = nullptr;
        number = static_cast<int>(std::strtol(text, &end, 10));
        text = end;
    }
    return numbers;
}

std::size_t offset(int line, int x) {
    return 18 + 960 * static_cast<std::size_t>(line / 3) + 3 * static_cast<std::size_t>(x) + line % 3;
}

}  // namespace

int main() {
    const std::string key = read_all("PERSO.KEY");
    const auto flags = numbers_after_line(key, 2);
    const auto inverse = numbers_after_line(key, 6);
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
    int output = open("OUT.TGA.new", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    must(output >= 0 && write(output, restored.data(), restored.size()) == static_cast<ssize_t>(restored.size()),
         "OUT.TGA.new");
    must(fdatasync(output) == 0 && close(output) == 0, "output flush");
    must(rename("OUT.TGA.new", "OUT.TGA") == 0, "OUT.TGA");
    int directory = open(".", O_RDONLY | O_DIRECTORY);
    must(directory >= 0 && fsync(directory) == 0 && close(directory) == 0, "directory sync");
    return 0;
}
