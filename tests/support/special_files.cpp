/*
 * Creates device nodes, FIFOs and sockets, and puts into words what stands at a path. The makers
 * share one error path, which turns errno into an exception, while a path that lstat cannot reach
 * is described and not thrown.
 */
#include "tests/support/special_files.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/scoped_temp_dir.h"

namespace test_support {

namespace {

[[noreturn]] void fail(std::string_view what, const std::filesystem::path& path) {
    // errno must still hold the failed call's value here, so a caller that cleans up first has to
    // save and restore it.
    throw std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

void make_node(const std::filesystem::path& path, mode_t kind, dev_t device) {
    if (mknod(path.c_str(), kind | 0666, device) != 0) {
        fail("mknod (the test needs CAP_MKNOD)", path);
    }
}

}  // namespace

void make_character_device(const std::filesystem::path& path) {
    make_node(path, S_IFCHR, makedev(1, 3));
}

void make_block_device(const std::filesystem::path& path) {
    make_node(path, S_IFBLK, makedev(7, 0));
}

void make_fifo(const std::filesystem::path& path) {
    if (mkfifo(path.c_str(), 0666) != 0) {
        fail("mkfifo", path);
    }
}

void make_socket(const std::filesystem::path& path) {
    const std::string name = path.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating null must fit too: with Linux's 108-byte sun_path, a name of 107 bytes
    // passes and one of 108 throws.
    if (name.size() >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + name);
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        fail("socket", path);
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // close may overwrite errno, and the exception would then give the wrong reason.
        int error_number = errno;
        close(fd);
        errno = error_number;
        fail("bind", path);
    }
    // Closing the descriptor does not unlink the path, so the socket's entry stays in the
    // directory.
    close(fd);
}

std::string describe_entry(const std::filesystem::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return "nothing";
    }
    // Only a regular file is opened; opening a FIFO for reading would block until a writer came.
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return "regular file " + read_file(path);
    case S_IFDIR:
        return "directory";
    case S_IFLNK:
        return "symlink to " + std::filesystem::read_symlink(path).string();
    case S_IFIFO:
        return "FIFO";
    case S_IFCHR:
        return "character device";
    case S_IFBLK:
        return "block device";
    case S_IFSOCK:
        return "socket";
    default:
        return "other";
    }
}

}  // namespace test_support
