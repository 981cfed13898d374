// A program started without a standard stream keeps that stream's number
// from the files it opens.
#include "platform/host/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

TEST(StandardStreams, AClosedStreamStaysUnusableAndItsNumberGoesToNoFile) {
    test_support::ScopedTempDir temp;
    const std::string file = (temp.path() / "OUT.TGA").string();
    for (int stream : {0, 1, 2}) {
        SCOPED_TRACE(stream);
        // The stream is closed in a child, so the test runner keeps its own standard streams for
        // the next round and for its report.
        int result = file_test_support::run_in_child([&] {
            close(stream);
            platform::reserve_standard_streams();
            // open() returns the lowest free number: with 1 closed and nothing reserved, this file
            // would become descriptor 1 and receive whatever is printed.
            int opened = open(file.c_str(), O_RDWR | O_CREAT, 0644);
            if (opened <= 2) {
                return 1;  // the file took a standard stream's number
            }
            char byte = 'x';
            // Cleared first, so that an EBADF left by an earlier call cannot pass for this one's.
            errno = 0;
            // Each stream is used in its normal direction, 0 for reading, 1 and 2 for writing.
            // EBADF is also what a closed descriptor gives.
            bool fails = stream == 0 ? read(stream, &byte, 1) < 0 : write(stream, &byte, 1) < 0;
            return fails && errno == EBADF ? 0 : 2;
        }, false);
        EXPECT_EQ(result, 0);
    }
}

TEST(StandardStreams, OpenStreamsAreLeftAsTheyAre) {
    int result = file_test_support::run_in_child([] {
        int before = fcntl(1, F_GETFL);
        platform::reserve_standard_streams();
        return fcntl(1, F_GETFL) == before ? 0 : 1;
    }, false);
    EXPECT_EQ(result, 0);
}

}  // namespace
