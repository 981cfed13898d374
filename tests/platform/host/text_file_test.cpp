// DOS text files: the bytes up to the physical end or the first 0x1A.
#include "platform/host/text_file.h"

#include <gtest/gtest.h>

#include "platform/core/dos_error.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::DosError;
using test_support::ScopedTempDir;
using test_support::write_file;

// Each host file gets the same DOS path, so the failure tests can look for the DOS name and the
// host name separately in one detail text.
platform::ResolvedPath path_of(const fs::path& host) {
    return file_test_support::resolved_path(host, "C:\\T.TXT");
}

TEST(TextFile, ReadsUpToTheEndOrTheFirstEndOfTextByte) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string text;
    };
    std::string long_text(40000, 'x');
    // The literals are split after \x1A because a hex escape takes every hex digit that follows:
    // "\x1ACD" would be one escape. The case with 0x00 gives its length, 3, since a plain C string
    // would end at the zero byte.
    const Case cases[] = {
        {"empty", "", ""},
        {"lines with CR LF", "Clef:\r\n 1 \r\n", "Clef:\r\n 1 \r\n"},
        {"0x1A ends the text", std::string("AB\x1A" "CD\x1A" "E"), "AB"},
        {"0x1A first", std::string("\x1A" "AB"), ""},
        {"0x00 and 0xFF are text", std::string("A\0\xFF", 3), std::string("A\0\xFF", 3)},
        {"long text", long_text, long_text},
        {"0x1A far into the file", long_text + "\x1A" + "rest", long_text},
    };
    ScopedTempDir temp;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        write_file(temp.path() / "T.TXT", test.bytes);
        EXPECT_EQ(platform::read_text_file(path_of(temp.path() / "T.TXT"), "reading"), test.text);
    }
}

TEST(TextFile, FailuresNameTheFile) {
    ScopedTempDir temp;
    fs::create_directory(temp.path() / "DIR");
    write_file(temp.path() / "SECRET.TXT", "secret");
    // Only the owner may read it, which is what makes it unreadable to the other user in the child
    // below.
    fs::permissions(temp.path() / "SECRET.TXT", fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        std::string_view name;
        fs::path host;
        std::string_view message;
        // Every string ends with an empty one, so a case that leaves this out does not check the
        // reason.
        std::string_view reason = {};  // the detail ends with it
    };
    // The last case uses a regular file as a directory, which must be told apart from a file that
    // is merely missing.
    const Case cases[] = {
        {"missing", temp.path() / "NONE.TXT", "File not found"},
        {"a directory", temp.path() / "DIR", "Path/File access error"},
        {"a file in the way", temp.path() / "SECRET.TXT" / "X", "Path not found", "not a directory"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            platform::read_text_file(path_of(test.host), "reading the key file");
            // Records a failure without throwing, so the handler below does not take it for the
            // expected error.
            ADD_FAILURE() << "read " << test.host;
        } catch (const DosError& error) {
            EXPECT_EQ(error.message_text(), test.message);
            EXPECT_EQ(error.operation(), "reading the key file");
            EXPECT_NE(error.detail().find("C:\\T.TXT"), std::string::npos) << error.detail();
            EXPECT_NE(error.detail().find(test.host.string()), std::string::npos) << error.detail();
            EXPECT_TRUE(error.detail().ends_with(test.reason)) << error.detail();
        }
    }
    // Root may read anything: the unreadable file is tried as nobody.
    int result = file_test_support::run_in_child([&] {
        // The child answers by its exit status: 0 for the right error, 1 if the file was read, 2
        // for a wrong message, 3 for a wrong reason.
        try {
            platform::read_text_file(path_of(temp.path() / "SECRET.TXT"), "reading");
            return 1;
        } catch (const DosError& error) {
            if (error.message_text() != "Path/File access error") {
                return 2;
            }
            return error.detail().ends_with(": permission denied") ? 0 : 3;
        }
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
