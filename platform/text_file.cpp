/*
 * Loads a regular file into a string, up to the first end-of-text byte, and reports a failure to
 * open, examine or read it as a DosError naming the operation and the path. A small owner object
 * holds the descriptor, so it is closed on each return and each throw.
 */
#include "platform/text_file.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/dos_messages.h"

namespace platform {

namespace {

constexpr char k_end_of_text = 0x1A;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor number a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::string read_text_file(const ResolvedPath& path, std::string operation) {
    std::string description = describe_path(path.dos, path.host.string());
    auto failure = [&](int error_number) {
        return DosError(message_for_errno(error_number), operation, description);
    };
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging, so that the check for a
    // regular file below gets its turn.
    Descriptor file(open(path.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        throw failure(errno);
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0) {
        throw failure(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw DosError(messages::k_path_file_access_error, operation,
                       description + (S_ISDIR(status.st_mode) ? " is a directory" : " is not a regular file"));
    }
    std::string text;
    std::array<char, 16384> buffer{};
    for (;;) {
        ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw failure(errno);
        }
        if (count == 0) {
            return text;
        }
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
        // Without the byte, find() gives npos and substr() takes the whole chunk; from AB, 0x1A,
        // CD only AB is added.
        std::size_t end = chunk.find(k_end_of_text);
        text.append(chunk.substr(0, end));
        if (end != std::string_view::npos) {
            return text;  // nothing after the end-of-text byte is read
        }
    }
}

}  // namespace platform
