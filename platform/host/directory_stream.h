#pragma once

#include <dirent.h>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// One name in a host directory.
struct DirectoryEntry {
    std::string name;           // as the host spells it
    bool is_directory = false;  // a directory itself, not a link to one
};

// The names of a host directory, read one after the other ("." and ".."
// left out). The stream is closed when the object goes.
class DirectoryStream {
public:
    // Opens the directory at `path`; is_open() tells whether it could be,
    // error() why not.
    explicit DirectoryStream(const std::filesystem::path& path);
    // Reads the directory that the descriptor `directory_fd` refers to, from
    // its start; the descriptor itself stays open and its own.
    static DirectoryStream of_descriptor(int directory_fd);
    ~DirectoryStream();
    DirectoryStream(DirectoryStream&& other) noexcept;
    DirectoryStream& operator=(DirectoryStream&&) = delete;
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    bool is_open() const { return m_stream != nullptr; }
    // The next entry, or nothing at the end or on a read error.
    std::optional<DirectoryEntry> next();
    // The error that kept the directory from being opened or read, if any.
    std::error_code error() const { return m_error; }

private:
    DirectoryStream() = default;

    DIR* m_stream = nullptr;
    std::error_code m_error;
};

}  // namespace platform
