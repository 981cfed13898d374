#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes. It is world-writable (mode 0777) so
// cases that run as an unprivileged user can work in it.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // A subdirectory, created (world-writable) if missing.
    std::filesystem::path make_directory(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

// Whole-file helpers for fixtures: bytes in, bytes out.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace test_support
