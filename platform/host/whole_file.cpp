#include "platform/host/whole_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/file_descriptor.h"
#include "platform/host/host_io.h"

namespace platform {

namespace {

// Reads the whole file into a buffer of characters (text) or of bytes.
template <typename Buffer>
Buffer read_whole(const ResolvedPath& path, const std::string& operation) {
    auto failure = [&](int error_number) {
        return DosError(message_for_errno(error_number), operation,
                        detail_with_reason(describe_path(path), error_number), path.note);
    };
    // O_NONBLOCK: a FIFO in the way must not stall the open.
    FileDescriptor file(open(path.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.is_open()) {
        throw failure(errno);
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0) {
        throw failure(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw DosError(messages::k_path_file_access_error, operation,
                       describe_path(path) + (S_ISDIR(status.st_mode) ? " is a directory" : " is not a regular file"),
                       path.note);
    }
    // The size is a hint only: the file may grow or shrink while it is read.
    Buffer bytes(static_cast<std::size_t>(status.st_size) + 1, typename Buffer::value_type{});
    std::size_t held = 0;
    for (;;) {
        auto room = std::span(reinterpret_cast<std::uint8_t*>(bytes.data()) + held, bytes.size() - held);
        Result<std::size_t> count = read_fully_at(file.get(), held, room);
        if (!count) {
            throw failure(count.error().value());
        }
        held += *count;
        if (held < bytes.size()) {
            bytes.resize(held);
            return bytes;
        }
        bytes.resize(bytes.size() * 2);
    }
}

}  // namespace

std::string read_whole_file(const ResolvedPath& path, const std::string& operation) {
    return read_whole<std::string>(path, operation);
}

std::vector<std::uint8_t> read_whole_file_bytes(const ResolvedPath& path, const std::string& operation) {
    return read_whole<std::vector<std::uint8_t>>(path, operation);
}

}  // namespace platform
