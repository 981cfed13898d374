#pragma once
// What the bare floor programs share: they stand beside the project's
// programs as the least a restore can do, so they use plain POSIX calls and
// none of the project's libraries, and end at the first failure.

#include <array>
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

// The 768 numbers of the key file's value line that follows its `line`-th
// CR LF: line 2 holds the mirror flags, line 6 the inverse table.
inline std::array<int, 768> key_numbers_after_line(const std::string& key, int line) {
    std::size_t at = 0;
    for (int skipped = 0; skipped < line; ++skipped) {
        at = key.find("\r\n", at) + 2;
    }
    std::array<int, 768> numbers{};
    const char* text = key.c_str() + at;
    for (int& number : numbers) {
        char* end = nullptr;
        number = static_cast<int>(std::strtol(text, &end, 10));
        text = end;
    }
    return numbers;
}

// Replaces `path` with `bytes` durably, as the tools do: written beside it,
// flushed, moved into place, and the directory synced.
inline void replace_durably(const std::string& path, const void* bytes, std::size_t size) {
    const std::string beside = path + ".new";
    int output = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    must(output >= 0 && write(output, bytes, size) == static_cast<ssize_t>(size), beside.c_str());
    must(fdatasync(output) == 0 && close(output) == 0, "output flush");
    must(rename(beside.c_str(), path.c_str()) == 0, path.c_str());
    const std::size_t slash = path.rfind('/');
    const std::string directory_path = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int directory = open(directory_path.c_str(), O_RDONLY | O_DIRECTORY);
    must(directory >= 0 && fsync(directory) == 0 && close(directory) == 0, "directory sync");
}

}  // namespace bare
