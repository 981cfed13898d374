#pragma once

// A drive C of a fuzz target's own: a temporary directory that the process
// makes once (under $TMPDIR) and removes at exit, for readers that only read
// files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/dos/dos_file_system.h"
#include "platform/dos/drive_map.h"

namespace fuzz {

class TemporaryDrive {
public:
    explicit TemporaryDrive(std::string_view target_name)
        : m_root(make_root(target_name)), m_file_system(drive_c_at(m_root)) {}
    ~TemporaryDrive() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    TemporaryDrive(const TemporaryDrive&) = delete;
    TemporaryDrive& operator=(const TemporaryDrive&) = delete;

    platform::DosFileSystem& file_system() { return m_file_system; }

    // Makes `bytes` the whole content of the file `name` in the drive's root
    // and returns its resolved path.
    platform::ResolvedPath file_holding(std::string_view name, const std::uint8_t* bytes, std::size_t size) {
        const std::filesystem::path host = m_root / std::string(name);
        const int file = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0) {
            std::abort();
        }
        for (std::size_t written = 0; written < size;) {
            const ssize_t count = write(file, bytes + written, size - written);
            if (count <= 0) {
                std::abort();
            }
            written += static_cast<std::size_t>(count);
        }
        close(file);
        return m_file_system.resolve("C:\\" + std::string(name), platform::NewNameCase::upper);
    }

private:
    static std::filesystem::path make_root(std::string_view target_name) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                              std::string(target_name) + ".XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern;
    }
    static platform::DriveMap drive_c_at(const std::filesystem::path& root) {
        platform::DriveMap drives;
        drives.set('C', root);
        return drives;
    }

    std::filesystem::path m_root;
    platform::DosFileSystem m_file_system;
};

}  // namespace fuzz
