// Reading the names of host directories: from a path or from a held descriptor.
#include "platform/host/directory_stream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "platform/host/file_descriptor.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::DirectoryStream;
using test_support::ScopedTempDir;

// "NAME" for a file, "NAME/" for a directory, sorted.
std::vector<std::string> names_of(DirectoryStream& stream) {
    std::vector<std::string> names;
    // The loop ends at the first empty result. An unopened stream gives one too, so a caller who
    // must tell an empty directory from a failure has to look at error().
    while (std::optional<platform::DirectoryEntry> entry = stream.next()) {
        names.push_back(entry->name + (entry->is_directory ? "/" : ""));
    }
    // A directory is read in no promised order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

struct Fixture {
    ScopedTempDir temp;
    Fixture() {
        test_support::write_file(temp.path() / "LIGNE0.IMG", "line");
        temp.make_directory("SUB");
        // The link leads to a directory but is expected without the slash: an entry is judged by
        // itself, not by what it points to.
        fs::create_directory_symlink(temp.path() / "SUB", temp.path() / "LINK");
    }
    // Kept in the order names_of() gives: "LIGNE0.IMG" comes before "LINK" because G sorts before
    // N.
    const std::vector<std::string> expected{"LIGNE0.IMG", "LINK", "SUB/"};
};

TEST(DirectoryStream, ListsNamesWithoutDotsAndTellsDirectoriesFromLinks) {
    Fixture fixture;
    DirectoryStream stream(fixture.temp.path());
    ASSERT_TRUE(stream.is_open());
    EXPECT_EQ(names_of(stream), fixture.expected);
    // The end of the directory is no error, so the code stays 0 after the last name.
    EXPECT_EQ(stream.error().value(), 0);
}

TEST(DirectoryStream, ReadsAHeldDescriptorFromTheStartAndLeavesItOpen) {
    Fixture fixture;
    platform::FileDescriptor directory(open(fixture.temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A directory descriptor keeps its read position, and duplicates share it. Unless each stream
    // starts again from the beginning, the second pass would find no names.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        DirectoryStream stream = DirectoryStream::of_descriptor(directory.get());
        EXPECT_EQ(names_of(stream), fixture.expected);
    }
    // The number still belongs to the FileDescriptor above. Had a stream closed it, this call
    // would fail, and the owner would later close a number that is no longer its own.
    EXPECT_NE(fcntl(directory.get(), F_GETFD), -1);
}

TEST(DirectoryStream, ADirectoryThatCannotBeOpenedSaysWhy) {
    ScopedTempDir temp;
    struct Case {
        std::string_view name;
        fs::path path;
        int error;
    };
    test_support::write_file(temp.path() / "FILE", "x");
    const Case cases[] = {
        {"missing", temp.path() / "NONE", ENOENT},
        {"a file", temp.path() / "FILE", ENOTDIR},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DirectoryStream stream(test.path);
        EXPECT_FALSE(stream.is_open());
        EXPECT_EQ(stream.error().value(), test.error);
        // Asking an unopened stream for a name is allowed and gives none.
        EXPECT_FALSE(stream.next());
    }
    // A bad descriptor is told through error() like a bad path, not by an exception.
    EXPECT_EQ(DirectoryStream::of_descriptor(-1).error().value(), EBADF);
}

}  // namespace
