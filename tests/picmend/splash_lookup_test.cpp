/*
 * Checks how the name of a splash picture becomes a file on disk: which directories are tried, in
 * what order, and what is reported about the search. The fixture builds a temporary tree, makes
 * its work directory the current one and lets drive C stand for the tree's c directory. Its two
 * helpers run the same lookup and cut the host paths down to paths below the temporary directory;
 * one gives the file, the other the places tried. A test first writes files into the tree, then
 * calls a helper and compares.
 */
#include "picmend/splash_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/dos_error.h"
#include "platform/dos/drive_map.h"
#include "tests/support/scoped_temp_dir.h"

namespace picmend {
namespace {

namespace fs = std::filesystem;

// Drive C with the current directory C:\WORK, and an installed program in
// prefix/bin with its data in prefix/share/picmend.
class SplashLookup : public testing::Test {
protected:
    void SetUp() override {
        // Saved before the change: a process has a single current directory, so later tests would
        // otherwise start inside this test's tree.
        m_old_directory = fs::current_path();
        fs::current_path(work);
    }
    // Runs before the fixture's members are destroyed, so the process has left the tree by the
    // time temp goes.
    void TearDown() override { fs::current_path(m_old_directory); }

    // The drive map and the file system are built anew on each call, so nothing is carried over
    // when a test adds files between two lookups.
    std::optional<fs::path> find(std::string_view name) const {
        platform::DriveMap drives;
        drives.set('C', temp.path() / "c");
        platform::DosFileSystem file_system(drives);
        const auto found = find_splash_picture(name, file_system, bin).file;
        if (!found) {
            return std::nullopt;
        }
        EXPECT_TRUE(found->exists);
        // fs::relative resolves symbolic links in both paths, so the result does not depend on how
        // the temporary directory is reached.
        return fs::relative(found->host, temp.path());
    }
    // Where the lookup looked, relative to the temporary directory, and
    // whether it found the picture in the current directory.
    std::pair<std::vector<fs::path>, bool> places(std::string_view name) const {
        platform::DriveMap drives;
        drives.set('C', temp.path() / "c");
        platform::DosFileSystem file_system(drives);
        const auto result = find_splash_picture(name, file_system, bin);
        std::vector<fs::path> relative;
        for (const fs::path& place : result.places) {
            // Places where no file exists can be converted as well, because fs::relative accepts a
            // path whose last parts are missing.
            relative.push_back(fs::relative(place, temp.path()));
        }
        return {relative, result.in_current_directory};
    }

    // Must stay ahead of the three directories: members are initialised in the order of
    // declaration, and their initialisers call temp.
    test_support::ScopedTempDir temp;
    fs::path work = temp.make_directory("c/WORK");
    fs::path bin = temp.make_directory("prefix/bin");
    fs::path share = temp.make_directory("prefix/share/picmend");

private:
    fs::path m_old_directory;
};

// A dot in the directory part counts too: PICS.OLD\PICTURE gets no extension although its last
// part has none.
TEST(SplashFileName, AppendsGifOnlyToANameWithoutAnyDot) {
    EXPECT_EQ(splash_file_name("mixolane.DAT"), "mixolane.DAT");
    EXPECT_EQ(splash_file_name("PICTURE"), "PICTURE.GIF");
    EXPECT_EQ(splash_file_name("PICS.OLD\\PICTURE"), "PICS.OLD\\PICTURE");
}

TEST_F(SplashLookup, TakesTheCurrentDirectoryThenTheProgramsThenItsShareDirectory) {
    struct Case {
        const char* what;
        // A trailing "=" asks for an empty file; a name without either mark gets the bytes GIF89a.
        std::vector<std::string> files;  // below the temporary directory; "dir:" makes a directory
        std::optional<fs::path> found;
    };
    const Case cases[] = {
        {"everywhere: the current directory wins",
         {"c/WORK/mixolane.DAT", "prefix/bin/mixolane.DAT", "prefix/share/picmend/mixolane.DAT"},
         fs::path("c/WORK/mixolane.DAT")},
        {"beside the program before its share directory",
         {"prefix/bin/mixolane.DAT", "prefix/share/picmend/mixolane.DAT"}, fs::path("prefix/bin/mixolane.DAT")},
        {"in the share directory alone", {"prefix/share/picmend/mixolane.DAT"},
         fs::path("prefix/share/picmend/mixolane.DAT")},
        {"nowhere", {}, std::nullopt},
        {"an empty file in the current directory is there all the same",
         {"c/WORK/mixolane.DAT=", "prefix/bin/mixolane.DAT"}, fs::path("c/WORK/mixolane.DAT")},
        {"a directory of that name is no file", {"dir:c/WORK/mixolane.DAT", "prefix/bin/mixolane.DAT"},
         fs::path("prefix/bin/mixolane.DAT")},
        {"any case in the current directory", {"c/WORK/MIXOLANE.DAT"}, fs::path("c/WORK/MIXOLANE.DAT")},
        {"any case beside the program", {"prefix/bin/Mixolane.dat"}, fs::path("prefix/bin/Mixolane.dat")},
        {"another name is not taken", {"prefix/bin/mixolane.GIF", "c/WORK/mixolane"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one tree, so leftovers would answer for the next case. The directories
        // themselves stay, since work is the current directory.
        for (const fs::path& place : {work, bin, share}) {
            for (const auto& entry : fs::directory_iterator(place)) {
                fs::remove_all(entry.path());
            }
        }
        // A copy, because the "=" mark is cut off it below.
        for (std::string file : c.files) {
            if (file.starts_with("dir:")) {
                fs::create_directories(temp.path() / file.substr(4));
            } else if (file.ends_with("=")) {
                file.pop_back();
                test_support::write_file(temp.path() / file, "");
            } else {
                test_support::write_file(temp.path() / file, "GIF89a");
            }
        }
        EXPECT_EQ(find("mixolane.DAT"), c.found);
    }
}

// PICTURE becomes PICTURE.GIF before the search, so the file beside the program with exactly the
// name asked for is passed over.
TEST_F(SplashLookup, ANameWithoutADotIsLookedForWithGif) {
    test_support::write_file(bin / "PICTURE", "GIF89a");
    EXPECT_EQ(find("PICTURE"), std::nullopt);
    test_support::write_file(share / "PICTURE.GIF", "GIF89a");
    EXPECT_EQ(find("PICTURE"), fs::path("prefix/share/picmend/PICTURE.GIF"));
}

// The copy in prefix/bin/PICS is bait: it must not be found in any of the three steps, neither
// while C:\WORK\PICS is missing, nor while it is empty, nor once it holds the file.
TEST_F(SplashLookup, ANameWithADirectoryIsLookedForOnlyWhereItSays) {
    temp.make_directory("prefix/bin/PICS");
    test_support::write_file(bin / "PICS" / "mixolane.DAT", "GIF89a");
    // As with any DOS path, a directory on the way that does not exist fails.
    EXPECT_THROW(find("PICS\\mixolane.DAT"), platform::DosError);
    temp.make_directory("c/WORK/PICS");
    EXPECT_EQ(find("PICS\\mixolane.DAT"), std::nullopt);
    test_support::write_file(work / "PICS" / "mixolane.DAT", "GIF89a");
    EXPECT_EQ(find("PICS\\mixolane.DAT"), fs::path("c/WORK/PICS/mixolane.DAT"));
}

// The places looked at, in order, for a report that the picture is found
// nowhere; a file found in the current directory is said to be there.
TEST_F(SplashLookup, SaysWhereItLooked) {
    const std::vector<fs::path> everywhere = {"c/WORK/mixolane.DAT", "prefix/bin/mixolane.DAT",
                                              "prefix/share/picmend/mixolane.DAT"};
    EXPECT_EQ(places("mixolane.DAT"), std::pair(everywhere, false));
    test_support::write_file(bin / "mixolane.DAT", "GIF89a");
    // The search ends at the program's directory, so the share directory is not among the places:
    // two of the three remain.
    EXPECT_EQ(places("mixolane.DAT"), std::pair(std::vector<fs::path>(everywhere.begin(), everywhere.begin() + 2), false));
    // The place carries the spelling on disk, not the one asked for, and the content "stray" shows
    // that the lookup goes by name without looking inside.
    test_support::write_file(work / "Mixolane.dat", "stray");
    EXPECT_EQ(places("mixolane.DAT"), std::pair(std::vector<fs::path>{"c/WORK/Mixolane.dat"}, true));
}

// Covers a name with a dot and one without; fs::is_empty on a directory means that it has no
// entries.
TEST_F(SplashLookup, CreatesNoFile) {
    EXPECT_EQ(find("mixolane.DAT"), std::nullopt);
    EXPECT_EQ(find("PICTURE"), std::nullopt);
    for (const fs::path& place : {work, bin, share}) {
        EXPECT_TRUE(fs::is_empty(place)) << place;
    }
}

}  // namespace
}  // namespace picmend
