// The bare cost of a restore's file work, for comparison with picmend: the
// same creates, writes, renames, reads and deletes on the same 768 line files,
// and the same durable replacement of the output picture (flushed before the
// move, its directory synced after), with nothing else (no DOS names, no
// display, no checks). Run in a directory that holds the shuffled picture
// IN.TGA and the key PERSO.KEY.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bare_files.h"

namespace {

using bare::must;
using bare::read_all;

std::string name(const char* stem, int line) {
    return std::string(stem) + std::to_string(line) + ".IMG";
}

}  // namespace

int main() {
    std::string key = read_all("PERSO.KEY");  // the key is read as a whole, like the restorer does
    int input = open("IN.TGA", O_RDONLY);
    must(input >= 0, "IN.TGA");
    must(mkdir("TMP", 0777) == 0 || errno == EEXIST, "TMP");
    must(chdir("TMP") == 0, "TMP");

    std::array<unsigned char, 960> row{};
    std::array<std::array<unsigned char, 320>, 3> planes{};
    for (int r = 0; r < 256; ++r) {
        must(pread(input, row.data(), row.size(), 18 + 960L * r) >= 0, "read");
        for (int x = 0; x < 320; ++x) {
            for (int p = 0; p < 3; ++p) {
                planes[p][x] = row[3 * x + p];
            }
        }
        for (int p = 0; p < 3; ++p) {
            int fd = open(name("LIGNE", 3 * r + p).c_str(), O_RDWR | O_CREAT, 0666);
            must(fd >= 0 && pwrite(fd, planes[p].data(), 320, 0) == 320, "write line");
            close(fd);
        }
    }
    close(input);
    for (int line = 0; line < 768; ++line) {
        must(rename(name("LIGNE", line).c_str(), name("KIGNE", 767 - line).c_str()) == 0, "rename");
    }
    for (int line = 0; line < 768; ++line) {
        must(rename(name("KIGNE", line).c_str(), name("LIGNE", line).c_str()) == 0, "rename back");
    }
    std::array<unsigned char, 320> bytes{};
    for (int line = 0; line < 768; ++line) {
        int fd = open(name("LIGNE", line).c_str(), O_RDWR | O_CREAT, 0666);
        must(fd >= 0 && pread(fd, bytes.data(), 320, 0) == 320, "mirror");
        if (line % 2 == 1) {
            must(pwrite(fd, bytes.data(), 320, 0) == 320, "mirror write");
        }
        close(fd);
    }
    int output = open("../OUT.TGA.new", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    must(output >= 0 && pwrite(output, row.data(), 18, 0) == 18, "output");
    for (int r = 0; r < 256; ++r) {
        for (int p = 0; p < 3; ++p) {
            int fd = open(name("LIGNE", 3 * r + p).c_str(), O_RDWR | O_CREAT, 0666);
            must(fd >= 0 && pread(fd, planes[p].data(), 320, 0) == 320, "read line");
            close(fd);
        }
        for (int x = 0; x < 320; ++x) {
            for (int p = 0; p < 3; ++p) {
                row[3 * x + p] = planes[p][x];
            }
        }
        must(pwrite(output, row.data(), 960, 18 + 960L * r) == 960, "output row");
    }
    // A durable replacement: the picture on the disk before it takes the old
    // one's place, and the directory synced once it has.
    must(fdatasync(output) == 0, "output flush");
    close(output);
    must(rename("../OUT.TGA.new", "../OUT.TGA") == 0, "output rename");
    int start = open("..", O_RDONLY | O_DIRECTORY);
    must(start >= 0 && fsync(start) == 0, "directory sync");
    close(start);
    for (int line = 0; line < 768; ++line) {
        unlink(name("LIGNE", line).c_str());
    }
    must(chdir("..") == 0 && rmdir("TMP") == 0, "clean-up");
    return key.empty() ? 1 : 0;
}
