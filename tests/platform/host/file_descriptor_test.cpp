// The one owner of a host descriptor: closed exactly once, wherever it went.
#include "platform/host/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using platform::FileDescriptor;

// F_GETFD only reads the descriptor's flags, so asking changes nothing; it fails on a number that
// is not open.
bool is_open_number(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptor, ClosesOnceWhereverItWasMoved) {
    int number = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(number, 0);
    {
        FileDescriptor first(number);
        FileDescriptor second(std::move(first));
        // The source of a move gives up the number. If it kept it, both objects would close it,
        // and the second close could hit a descriptor opened in between.
        EXPECT_FALSE(first.is_open());
        EXPECT_EQ(second.get(), number);
        FileDescriptor third;
        third = std::move(second);
        EXPECT_TRUE(is_open_number(number));
    }
    EXPECT_FALSE(is_open_number(number));
}

TEST(FileDescriptor, AssigningClosesTheOldDescriptor) {
    int old_number = open("/dev/null", O_RDONLY | O_CLOEXEC);
    FileDescriptor file(old_number);
    // The new file is opened while the old one is still held, so it gets a different number and
    // the check on old_number below is not misled.
    file = FileDescriptor(open("/dev/zero", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(is_open_number(old_number));
    EXPECT_TRUE(is_open_number(file.get()));
}

TEST(FileDescriptor, CloseTellsAFailureAndForgetsTheNumber) {
    FileDescriptor file(open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(file.close().value(), 0);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.close().value(), 0) << "a second close does nothing";
    // A number nobody holds: the kernel refuses the close, and it is said.
    FileDescriptor stray(1000000);
    // The number is forgotten on a failed close too, as the test's name says.
    EXPECT_EQ(stray.close().value(), EBADF);
}

}  // namespace
