// Temporary files beside a file to be replaced: unnamed where the file system
// allows, else named of one exact pattern; locked by their writer, so that
// only the stale ones of killed writers are removed.
#include "platform/host/temporary_file.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/host/host_io.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using file_test_support::names_in;
using platform::FileDescriptor;
using platform::TemporaryFile;
using test_support::read_file;
using test_support::write_file;

struct Directory {
    test_support::ScopedTempDir temp;
    FileDescriptor fd{open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
};

// Whether someone holds `path` locked (another open file of it cannot lock it).
bool is_locked(const fs::path& path) {
    FileDescriptor other(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return flock(other.get(), LOCK_EX | LOCK_NB) != 0;
}

TEST(TemporaryFile, TheNamePatternIsExact) {
    struct Case {
        std::string_view name;
        bool matches;
    };
    const Case cases[] = {
        {".OUT.TGA.Ab12Cd", true},
        {".OUT.TGA.zzzzzz", true},
        {".OUT.TGA.Ab12C", false},      // five characters
        {".OUT.TGA.Ab12Cde", false},    // seven
        {".OUT.TGA.Ab-2Cd", false},     // not a letter or digit
        {"OUT.TGA.Ab12Cd", false},      // no leading dot
        {".out.tga.Ab12Cd", false},     // another file's, in another case
        {".OUT.TGA", false},
        {".OUT.TGAXAb12Cd", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(platform::is_temporary_name_for(test.name, "OUT.TGA"), test.matches);
    }
}

TEST(TemporaryFile, IsUnnamedAndLockedWhileWrittenThenNamedOfThePattern) {
    Directory directory;
    platform::Result<TemporaryFile> opened = platform::open_temporary_file(directory.fd.get(), "OUT.TGA", 0640);
    ASSERT_EQ(opened.error().value(), 0);
    TemporaryFile& file = *opened;
    EXPECT_TRUE(file.name.empty());
    EXPECT_TRUE(names_in(directory.temp.path()).empty());
    ASSERT_FALSE(platform::write_all(file.fd.get(), "picture"));
    ASSERT_EQ(platform::name_temporary_file(directory.fd.get(), "OUT.TGA", file).value(), 0);
    EXPECT_TRUE(platform::is_temporary_name_for(file.name, "OUT.TGA")) << file.name;
    EXPECT_EQ(names_in(directory.temp.path()), std::vector<std::string>{file.name});
    fs::path named = directory.temp.path() / file.name;
    EXPECT_EQ(read_file(named), "picture");
    EXPECT_EQ(fs::status(named).permissions(), fs::perms(0640));
    EXPECT_TRUE(is_locked(named)) << "its writer holds it";
}

TEST(TemporaryFile, ANamedOneIsOfThePatternLockedAndOfItsMode) {
    Directory directory;
    platform::Result<TemporaryFile> opened = platform::open_named_temporary_file(directory.fd.get(), "NAME.KEY", 0600);
    ASSERT_EQ(opened.error().value(), 0);
    TemporaryFile& file = *opened;
    EXPECT_TRUE(platform::is_temporary_name_for(file.name, "NAME.KEY")) << file.name;
    fs::path named = directory.temp.path() / file.name;
    EXPECT_EQ(fs::status(named).permissions(), fs::perms(0600));
    EXPECT_TRUE(is_locked(named));
}

TEST(TemporaryFile, OnlyStaleOnesOfTheExactPatternAreRemoved) {
    Directory directory;
    const fs::path& dir = directory.temp.path();
    for (std::string_view name : {".OUT.TGA.Stale1", ".OUT.TGA.stale2", ".OUT.TGA.Ab12C", ".OTHER.TGA.Stale3",
                                  "OUT.TGA", "OUT.TGA.Stale4"}) {
        write_file(dir / name, "x");
    }
    fs::create_directory(dir / ".OUT.TGA.Direct");
    // A live writer's file: another run is writing it now.
    platform::Result<TemporaryFile> opened = platform::open_named_temporary_file(directory.fd.get(), "OUT.TGA", 0644);
    ASSERT_EQ(opened.error().value(), 0);
    TemporaryFile& live = *opened;
    platform::remove_stale_temporary_files(directory.fd.get(), "OUT.TGA");
    std::vector<std::string> expected{".OTHER.TGA.Stale3", ".OUT.TGA.Ab12C", ".OUT.TGA.Direct", live.name,
                                      "OUT.TGA", "OUT.TGA.Stale4"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir), expected);
}

// A directory is listed once in a run: the first removal finds the stale
// temporaries of every target, later ones remove what it found, and a file
// that came after the listing waits for the next run.
TEST(TemporaryFile, ADirectoryIsListedOnceForEveryTarget) {
    Directory directory;
    const fs::path& dir = directory.temp.path();
    write_file(dir / ".A.TGA.Stale1", "x");
    write_file(dir / ".B.TGA.Stale2", "x");
    platform::remove_stale_temporary_files(directory.fd.get(), "A.TGA");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{".B.TGA.Stale2"}));
    write_file(dir / ".A.TGA.Later3", "x");
    write_file(dir / ".B.TGA.Later4", "x");
    platform::remove_stale_temporary_files(directory.fd.get(), "B.TGA");
    platform::remove_stale_temporary_files(directory.fd.get(), "A.TGA");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{".A.TGA.Later3", ".B.TGA.Later4"}));
}

// The caller's own temporary file is never taken for a stale one, even where
// the file system's locks do not hold it.
TEST(TemporaryFile, TheCallersOwnTemporaryIsNeverRemoved) {
    Directory directory;
    const fs::path& dir = directory.temp.path();
    write_file(dir / ".OUT.TGA.Mine12", "unlocked, as where flock does nothing");
    platform::remove_stale_temporary_files(directory.fd.get(), "OUT.TGA", ".OUT.TGA.Mine12");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{".OUT.TGA.Mine12"}));
}

}  // namespace
