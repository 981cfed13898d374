#pragma once
// What the bare floor programs share: they stand beside the project's
// programs as the least a restore can do, so they use plain POSIX calls and
// none of the project's libraries, and end at the first failure.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace bare {

// Ends the program with the system's reason when `ok` is false.
inline void must(bool ok, const char* what) {
    if (!ok) {
        std::perror(what);
        std::exit(1);
    }
}

// The whole file at `path`.
inline std::string read_all(const char* path) {
    int fd = open(path, O_RDONLY);
    must(fd >= 0, path);
    std::string bytes;
    char buffer[65536];
    for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return bytes;
}

}  // namespace bare
