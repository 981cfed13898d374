// Whole files into memory: any size, whatever the file says its size is.
#include "platform/host/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/core/dos_error.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using file_test_support::resolved_path;

TEST(WholeFile, ReadsEveryByte) {
    test_support::ScopedTempDir temp;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) {
        // As 7 is odd, i * 7 runs through all 256 byte values before it repeats. At i = 150 it is
        // 1050, whose low byte is 0x1A: the byte that ends a DOS text must be read here like any
        // other.
        bytes += static_cast<char>(i * 7);
    }
    // The middle content gives its length, 3, so that the zero byte stays inside it; the empty one
    // must give an empty result and no error.
    for (std::string_view content : {std::string_view(), std::string_view("A\0B", 3), std::string_view(bytes)}) {
        // The trace shows the size, because the contents are not fit to print.
        SCOPED_TRACE(content.size());
        test_support::write_file(temp.path() / "F.BIN", content);
        EXPECT_EQ(platform::read_whole_file(resolved_path(temp.path() / "F.BIN", "F.BIN"), "reading"), content);
    }
}

// As bytes for a decoder: the same bytes, read into the buffer returned.
TEST(WholeFile, ReadsEveryByteAsBytes) {
    test_support::ScopedTempDir temp;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 200000; ++i) {
        // The same pattern as in the test above, so zero bytes and bytes above 127 occur
        // throughout.
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
    }
    for (const std::vector<std::uint8_t>& content :
         {std::vector<std::uint8_t>(), std::vector<std::uint8_t>{'A', 0, 'B'}, bytes}) {
        SCOPED_TRACE(content.size());
        // Built from a pair of iterators, the string keeps zero bytes and has the length of the
        // vector.
        test_support::write_file(temp.path() / "F.BIN", std::string(content.begin(), content.end()));
        EXPECT_EQ(platform::read_whole_file_bytes(resolved_path(temp.path() / "F.BIN", "F.BIN"), "reading"), content);
    }
}

// Files of the kernel's own say they hold nothing and yet have text.
TEST(WholeFile, ReadsPastTheSizeTheFileClaims) {
    struct stat status {};
    ASSERT_EQ(stat("/proc/self/status", &status), 0);
    // The premise of the test: the size is given as 0, so a reader that trusted st_size would
    // return an empty string.
    ASSERT_EQ(status.st_size, 0);
    std::string text = platform::read_whole_file(resolved_path("/proc/self/status", "/proc/self/status"), "reading");
    // A label from within the text shows that reading went on past the claimed size.
    EXPECT_NE(text.find("Umask:"), std::string::npos);
}

TEST(WholeFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
    test_support::ScopedTempDir temp;
    // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would wait for
    // ever, and the test would hang instead of failing.
    ASSERT_EQ(mkfifo((temp.path() / "FIFO").c_str(), 0600), 0);
    struct Case {
        std::string_view name;
        fs::path path;
        std::string_view message;
        // Looked for anywhere in the detail. An empty text is found in every string, so the
        // missing file is checked by its message alone.
        std::string_view detail;
    };
    const Case cases[] = {
        {"missing", temp.path() / "NONE", "File not found", ""},
        {"a directory", temp.path(), "Path/File access error", "is a directory"},
        {"a FIFO", temp.path() / "FIFO", "Path/File access error", "is not a regular file"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            platform::read_whole_file(resolved_path(test.path, "X"), "reading");
            ADD_FAILURE() << "read";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), test.message);
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
}

// The DOS text files (the run configuration, keys) are read whole: a
// failure names the file by its DOS path, C:\T.TXT here, and its host path
// `host`, and its detail ends with `detail_end`.
void expect_failure_naming_the_file(const fs::path& host, std::string_view message, std::string_view detail_end) {
    // Names the host path in failures, since the helper is called several times from one test.
    SCOPED_TRACE(host.string());
    try {
        platform::read_whole_file(resolved_path(host, "C:\\T.TXT"), "reading the key file");
        // Does not throw, so a read that succeeds is reported once and the handler is not entered.
        ADD_FAILURE() << "read " << host;
    } catch (const platform::DosError& error) {
        EXPECT_EQ(error.message_text(), message);
        EXPECT_EQ(error.operation(), "reading the key file");
        EXPECT_NE(error.detail().find("C:\\T.TXT"), std::string::npos) << error.detail();
        EXPECT_NE(error.detail().find(host.string()), std::string::npos) << error.detail();
        // An empty `detail_end` matches any detail.
        EXPECT_TRUE(error.detail().ends_with(detail_end)) << error.detail();
    }
}

TEST(WholeFile, FailuresNameTheFile) {
    test_support::ScopedTempDir temp;
    fs::create_directory(temp.path() / "DIR");
    test_support::write_file(temp.path() / "SECRET.TXT", "secret");
    // Readable by its owner alone, so that another user is refused.
    fs::permissions(temp.path() / "SECRET.TXT", fs::perms::owner_read | fs::perms::owner_write);
    expect_failure_naming_the_file(temp.path() / "NONE.TXT", "File not found", "");
    expect_failure_naming_the_file(temp.path() / "DIR", "Path/File access error", "");
    // A path that goes on below a regular file: the error is about the path, not about a missing
    // file as for NONE.TXT.
    expect_failure_naming_the_file(temp.path() / "SECRET.TXT" / "X", "Path not found", "not a directory");
    // Root may read anything: the unreadable file is tried as nobody.
    int result = file_test_support::run_in_child([&] {
        // Exit statuses of the child: 0 for the expected refusal, 1 if the file was read, 2 for
        // another message, 3 for a detail with another ending.
        try {
            platform::read_whole_file(resolved_path(temp.path() / "SECRET.TXT", "C:\\T.TXT"), "reading");
            return 1;
        } catch (const platform::DosError& error) {
            if (error.message_text() != "Path/File access error") {
                return 2;
            }
            return error.detail().ends_with(": permission denied") ? 0 : 3;
        }
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
