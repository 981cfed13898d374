#include "tools/tool_support/host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/file_descriptor.h"

namespace tools {

namespace {

[[noreturn]] void fail_with_errno(int error_number, const std::string& operation,
                                  const platform::ResolvedPath& path) {
    throw platform::DosError(platform::message_for_errno(error_number), operation,
                             platform::describe_path(path.dos, path.host.string()) + ": " +
                                 std::strerror(error_number));
}

}  // namespace

platform::ResolvedPath host_path(std::string_view argument) {
    platform::ResolvedPath path;
    // Messages show `dos` as code page 437 text, so keep the argument in that form.
    path.dos = platform::utf8_to_cp437(argument);
    const std::filesystem::path given{std::string(argument)};
    std::error_code error;
    path.host = std::filesystem::absolute(given, error);
    if (error) {
        path.host = given;
    }
    path.exists = std::filesystem::exists(path.host, error);
    return path;
}

FilePrefix read_file_prefix(const platform::ResolvedPath& path, std::uint64_t limit,
                            const std::string& operation) {
    const platform::FileDescriptor file(::open(path.host.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        fail_with_errno(errno, operation, path);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        fail_with_errno(errno, operation, path);
    }
    if (S_ISDIR(status.st_mode)) {
        fail_with_errno(EISDIR, operation, path);
    }
    // Read in chunks up to the limit and one byte beyond it, so a pipe works
    // as well as a regular file and a longer file is told apart.
    constexpr std::size_t k_chunk_bytes = 1 << 16;
    FilePrefix prefix;
    std::vector<std::uint8_t> chunk(k_chunk_bytes);
    while (true) {
        const std::uint64_t wanted = std::min<std::uint64_t>(k_chunk_bytes, limit - prefix.bytes.size() + 1);
        const ssize_t count = ::read(file.get(), chunk.data(), static_cast<std::size_t>(wanted));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail_with_errno(errno, operation, path);
        }
        if (count == 0) {
            break;
        }
        const auto taken = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), limit - prefix.bytes.size());
        prefix.bytes.insert(prefix.bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(taken));
        if (taken < static_cast<std::uint64_t>(count)) {
            prefix.longer = true;
            break;
        }
    }
    return prefix;
}

void write_file_atomically(const platform::ResolvedPath& path, std::span<const std::uint8_t> bytes,
                           const std::string& operation) {
    // A new file gets the mode an ordinary Linux tool gives it: 0666 less the umask.
    platform::replace_file(path, bytes, platform::ordinary_new_file_mode(), operation);
}

}  // namespace tools
