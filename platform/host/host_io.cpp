/*
 * Transfers whole buffers by repeating the system call on what is left. write_all() moves the
 * descriptor's own position, while the two positioned functions leave it alone and check offsets
 * before any transfer.
 */
#include "platform/host/host_io.h"

#include <cerrno>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// Offsets arrive unsigned; keeping them within this limit ensures the casts to off_t never turn
// negative.
constexpr std::uint64_t k_largest_offset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

}  // namespace

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno_code(errno);
        }
        if (count == 0) {
            return errno_code(ENOSPC);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

std::error_code write_fully_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // Subtracting avoids a sum that could wrap around: at 10 below the limit, 10 bytes pass and 11
    // give EFBIG, with nothing written.
    if (offset > k_largest_offset || bytes.size() > k_largest_offset - offset) {
        return errno_code(EFBIG);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno_code(errno);
        }
        if (count == 0) {
            return errno_code(ENOSPC);
        }
        done += static_cast<std::size_t>(count);
    }
    return {};
}

Result<std::size_t> read_fully_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset >= k_largest_offset) {
        return std::size_t{0};  // nothing lies beyond the largest offset
    }
    // Unlike a write, a read reaching past the limit is shortened, not refused.
    if (out.size() > k_largest_offset - offset) {
        out = out.first(static_cast<std::size_t>(k_largest_offset - offset));
    }
    std::size_t count = 0;
    while (count < out.size()) {
        ssize_t got = pread(fd, out.data() + count, out.size() - count, static_cast<off_t>(offset + count));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno_code(errno);
        }
        // End of file: the caller gets a count smaller than `out`, not an error.
        if (got == 0) {
            break;
        }
        count += static_cast<std::size_t>(got);
    }
    return count;
}

}  // namespace platform
