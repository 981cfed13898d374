// Feeds arbitrary bytes to the run configuration reader as "c:\mixolane.004".
// Drive C is a temporary directory that the process makes once (under
// $TMPDIR) and removes at exit; every input is written there as the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "picmend/run_configuration.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"

namespace {

namespace fs = std::filesystem;

fs::path make_drive_root() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_run_configuration.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

platform::DriveMap drive_c_at(const fs::path& root) {
    platform::DriveMap drives;
    drives.set('C', root);
    return drives;
}

class TemporaryDrive {
public:
    TemporaryDrive() : m_root(make_drive_root()), m_file_system(drive_c_at(m_root)) {}
    ~TemporaryDrive() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    TemporaryDrive(const TemporaryDrive&) = delete;
    TemporaryDrive& operator=(const TemporaryDrive&) = delete;

    // Makes `bytes` the whole run configuration.
    const platform::DosFileSystem& holding(const std::uint8_t* bytes, std::size_t size) const {
        const fs::path file_name = m_root / "mixolane.004";
        const int file = open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
        return m_file_system;
    }

private:
    fs::path m_root;
    platform::DosFileSystem m_file_system;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TemporaryDrive drive;
    try {
        picmend::read_run_configuration(drive.holding(data, size));
    } catch (const platform::DosError&) {
        // "Input past end of file" when the file holds fewer than 14 items.
    }
    return 0;
}
