// Feeds arbitrary bytes to the key file reader as a key file. The reader only
// reads files, so every input is written to one file of a temporary drive C
// that the process makes once (under $TMPDIR) and removes at exit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/key_file.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"

namespace {

namespace fs = std::filesystem;

class TemporaryDrive {
public:
    TemporaryDrive() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_key_file.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_root = pattern;
        platform::DriveMap drives;
        drives.set('C', m_root);
        const platform::DosFileSystem file_system(drives);
        m_key = file_system.resolve("C:\\FUZZ.KEY", platform::NewNameCase::upper);
    }
    ~TemporaryDrive() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    TemporaryDrive(const TemporaryDrive&) = delete;
    TemporaryDrive& operator=(const TemporaryDrive&) = delete;

    // Makes `bytes` the whole content of the key file.
    const platform::ResolvedPath& key_holding(const std::uint8_t* bytes, std::size_t size) const {
        const int file = open(m_key.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
        return m_key;
    }

private:
    fs::path m_root;
    platform::ResolvedPath m_key;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TemporaryDrive drive;
    try {
        common::read_key_file(drive.key_holding(data, size));
    } catch (const platform::DosError&) {
        // "Input past end of file" and "Overflow" are the reader's refusals.
    }
    return 0;
}
