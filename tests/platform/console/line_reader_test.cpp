/*
 * Checks how a line reader cuts the bytes of a file descriptor into lines, from files and from a
 * pipe. A line comes back without its line ending, and the end of input is an empty optional,
 * which keeps it apart from an empty line. The reader holds bytes beyond the current line for the
 * next call, so the same reader must serve successive reads of one descriptor.
 */
#include "platform/console/line_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/scoped_temp_dir.h"

namespace {

// Makes a fixed number of requests and does not stop at the end of input, so a caller can also see
// what a read past the end returns.
std::vector<std::optional<std::string>> read_all(std::string_view input, int requests) {
    test_support::ScopedTempDir directory;
    auto path = directory.path() / "input";
    test_support::write_file(path, input);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    platform::LineReader reader(fd);
    std::vector<std::optional<std::string>> lines;
    for (int i = 0; i < requests; ++i) {
        lines.push_back(reader.read_line());
    }
    close(fd);
    return lines;
}

TEST(LineReader, SplitsLinesAsTyped) {
    using Lines = std::vector<std::optional<std::string>>;
    struct Case {
        std::string_view name;
        std::string_view input;
        Lines expected;
    };
    const Case cases[] = {
        {"LF ends a line", "one\ntwo\n", {"one", "two", std::nullopt}},
        {"CR before LF dropped", "one\r\ntwo\r\n", {"one", "two", std::nullopt}},
        {"last line without LF counts", "one\ntwo", {"one", "two", std::nullopt}},
        {"last line ending in CR alone", "one\r", {"one", std::nullopt}},
        {"CR inside a line stays", "a\rb\n", {"a\rb", std::nullopt}},
        {"empty line", "\n\n", {"", "", std::nullopt}},
        {"empty input", "", {std::nullopt, std::nullopt}},
        {"blanks kept", "  x  \n", {"  x  ", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected list sets the number of requests. For the empty input that means two, which
        // shows that the end is reported again on a repeated read.
        EXPECT_EQ(read_all(c.input, static_cast<int>(c.expected.size())), c.expected);
    }
}

TEST(LineReader, KeepsLinesLongerThanOneReadAndCapsHugeOnes) {
    std::string long_line(10'000, 'n');
    auto lines = read_all(long_line + "\nafter\n", 2);
    EXPECT_EQ(lines[0], long_line);
    EXPECT_EQ(lines[1], "after");

    // Goes 5,000 bytes past the cap. The excess has to be consumed up to the line feed, or it
    // would come back as the second line instead of "after".
    std::string huge(platform::LineReader::k_longest_line + 5000, 'h');
    lines = read_all(huge + "\nafter\n", 2);
    ASSERT_TRUE(lines[0]);
    EXPECT_EQ(lines[0]->size(), platform::LineReader::k_longest_line);
    EXPECT_EQ(lines[1], "after") << "the rest of the long line is dropped, not taken as a line";
}

TEST(LineReader, ReadsFromAPipeLineByLine) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    platform::LineReader reader(fds[0]);
    ASSERT_EQ(write(fds[1], "first\nsec", 9), 9);
    // The write end is still open, so the reader must return as soon as it has a line, not wait
    // for the end. The "sec" already read has to be kept and joined with "ond".
    EXPECT_EQ(reader.read_line(), "first");
    ASSERT_EQ(write(fds[1], "ond\n", 4), 4);
    EXPECT_EQ(reader.read_line(), "second");
    // Closing the write end is what makes the next read report the end; with it open, that read
    // would block.
    close(fds[1]);
    EXPECT_EQ(reader.read_line(), std::nullopt);
    close(fds[0]);
}

}  // namespace
