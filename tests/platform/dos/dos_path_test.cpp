// DOS paths onto host paths: drives, rooted and relative paths, case,
// code page 437 and every refusal.
#include "platform/dos/dos_file_system.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "platform/dos/byte_file.h"
#include "platform/core/dos_error.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using file_test_support::ScopedCurrentDirectory;
using platform::DosError;
using platform::DosFileSystem;
using platform::DriveMap;
using platform::NewNameCase;
using test_support::ScopedTempDir;
using test_support::write_file;

// A drive C with a few names in mixed case, a drive D nested inside it and a
// host directory outside every drive.
struct Drives {
    // Declared first because c and host are made inside it, and destroyed last for the same
    // reason.
    ScopedTempDir temp;
    fs::path c = temp.make_directory("c");
    fs::path host = temp.make_directory("host");

    Drives() {
        temp.make_directory("c/Sub");
        // This directory is below the root of C and also below that of D, so a path in it belongs
        // to two drives. The rows about the nested drive depend on that.
        temp.make_directory("c/nested/deep");
        write_file(c / "Sub" / "File.Txt", "file");
        // The bytes C3 A9 are the UTF-8 form of the letter that code page 437 writes as 82, which
        // lets a DOS name in that code page be matched against a host name.
        write_file(c / "Sub" / "Caf\xC3\xA9.txt", "cafe");
        write_file(c / "nested" / "deep" / "IN.TGA", "in");
        write_file(c / "ROOT.TXT", "root");
        write_file(host / "pic.tga", "pic");
    }
    // Returns a new file system for each call. D is set with a small letter and used as D: in the
    // tests, so the case of a drive letter must not matter.
    DosFileSystem file_system() const {
        DriveMap drives;
        drives.set('C', c);
        drives.set('d', c / "nested");
        return DosFileSystem(drives);
    }
};

TEST(DosPath, ResolvesDrivesRootsAndRelativePaths) {
    struct Case {
        std::string_view name;
        std::string_view current;  // below the temporary directory
        std::string dos;
        NewNameCase new_name_case;
        std::string_view host;     // below the temporary directory
        bool exists;
    };
    Drives drives;
    // An absolute host path that no drive's root holds. Read as a DOS path it is rooted, and with
    // the current directory outside every drive there is no drive root to put in front of it.
    const std::string outside = drives.host.string();
    // With c/nested/deep as the current directory, \DEEP\in.tga could start from C or from D. D
    // has the longer root, so the result is c/nested/deep/IN.TGA and not a path below c/DEEP. In
    // the last row only the ASCII letters are put in upper case: bytes 82 and 8A become their
    // UTF-8 forms and stay small, while t and txt become T and TXT.
    const Case cases[] = {
        {"drive, any case", "host", "C:\\SUB\\FILE.TXT", NewNameCase::as_given, "c/Sub/File.Txt", true},
        {"forward slashes", "host", "c:/sub/file.txt", NewNameCase::as_given, "c/Sub/File.Txt", true},
        {"drive without backslash is taken from the root", "c/Sub", "C:ROOT.TXT", NewNameCase::as_given,
         "c/ROOT.TXT", true},
        {"drive without backslash, not from the current directory", "c/Sub", "C:FILE.TXT", NewNameCase::upper,
         "c/FILE.TXT", false},
        {"relative to the current directory", "c/Sub", "file.txt", NewNameCase::as_given, "c/Sub/File.Txt", true},
        {"rooted on the current drive", "c/Sub", "\\ROOT.TXT", NewNameCase::as_given, "c/ROOT.TXT", true},
        {"rooted on the nested drive, longest root wins", "c/nested/deep", "\\DEEP\\in.tga",
         NewNameCase::as_given, "c/nested/deep/IN.TGA", true},
        {"nested drive by letter", "host", "D:\\deep\\IN.TGA", NewNameCase::as_given, "c/nested/deep/IN.TGA",
         true},
        {"rooted outside every drive is a host path", "host", outside + "/pic.tga", NewNameCase::as_given,
         "host/pic.tga", true},
        {"dot and dot-dot", "c/Sub", ".\\..\\Sub\\.\\File.Txt", NewNameCase::as_given, "c/Sub/File.Txt", true},
        {"dot-dot stops at the drive root", "c/Sub", "..\\..\\..\\..\\SUB\\FILE.TXT", NewNameCase::as_given,
         "c/Sub/File.Txt", true},
        {"dot-dot stops at the nested drive's root", "host", "D:\\..\\..\\deep\\IN.TGA", NewNameCase::as_given,
         "c/nested/deep/IN.TGA", true},
        {"the drive root itself", "host", "C:\\", NewNameCase::as_given, "c", true},
        {"a new name as given", "c/Sub", "New.Txt", NewNameCase::as_given, "c/Sub/New.Txt", false},
        {"a new name in upper case", "c/Sub", "new.txt", NewNameCase::upper, "c/Sub/NEW.TXT", false},
        {"an existing name keeps its spelling", "c/Sub", "FILE.TXT", NewNameCase::upper, "c/Sub/File.Txt", true},
        {"long names and blanks", "c/Sub", "a long name.jpeg", NewNameCase::as_given, "c/Sub/a long name.jpeg",
         false},
        {"a colon past the drive letter is part of a name", "c/Sub", "at 10:15.txt", NewNameCase::as_given,
         "c/Sub/at 10:15.txt", false},
        {"code page 437 becomes UTF-8", "c/Sub", "CAF\x82.TXT", NewNameCase::as_given,
         "c/Sub/Caf\xC3\xA9.txt", true},
        {"a new code page 437 name", "c/Sub", "\x82t\x8A.txt", NewNameCase::upper,
         "c/Sub/\xC3\xA9T\xC3\xA8.TXT", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each row starts in its own directory, and a file system keeps the one it took, so both
        // are made anew in every round. The guard is declared first, so the file system is gone
        // before the directory is put back.
        ScopedCurrentDirectory current(drives.temp.path() / test.current);
        // The file system takes the process's current directory once.
        DosFileSystem file_system = drives.file_system();
        platform::ResolvedPath resolved = file_system.resolve(test.dos, test.new_name_case);
        // The DOS form comes back exactly as it was given, with its case, slashes and dots. Only
        // the host form is worked out.
        EXPECT_EQ(resolved.dos, test.dos);
        // The expected path is built on the canonical temporary directory, because the resolved
        // one has no links left in its root even where the system's temporary directory is reached
        // through one.
        EXPECT_EQ(resolved.host, fs::canonical(drives.temp.path()) / test.host);
        EXPECT_EQ(resolved.exists, test.exists);
    }
}

TEST(DosPath, RefusesWithTheDosMessage) {
    struct Case {
        std::string_view name;
        std::string dos;
        std::string_view message;
        std::string detail;  // the detail holds this
    };
    Drives drives;
    // ReadMe.TXT matches both files made here when case is ignored and equals neither, so choosing
    // one would be a guess. Having the two side by side needs a host file system that tells case
    // apart.
    fs::create_directory(drives.c / "Amb");
    write_file(drives.c / "Amb" / "readme.txt", "lower");
    write_file(drives.c / "Amb" / "README.txt", "mixed");
    // The control character is written as two literals because a hex escape takes in every hex
    // digit after it: joined up, \x01B would be the single byte 1B. In the row for two cases
    // README.txt is named before readme.txt although it was made second, so the order does not
    // follow creation.
    const Case cases[] = {
        {"empty path", "", "Bad file name or number", "empty"},
        {"star", "C:\\A*.TXT", "Bad file name", "wildcard"},
        {"question mark", "A?.TXT", "Bad file name", "wildcard"},
        {"double quote", "A\"B", "Bad file name", ""},
        {"less than", "A<B", "Bad file name", ""},
        {"greater than", "A>B", "Bad file name", ""},
        {"bar", "A|B", "Bad file name", ""},
        {"control character", "A\x01" "B", "Bad file name", "control"},
        {"tab", "A\tB", "Bad file name", "control"},
        {"drive without mapping", "Q:\\X.TXT", "Device unavailable", "DOS_DRIVE_Q is unset"},
        {"mapping to a missing directory", "E:\\X.TXT", "Device unavailable",
         "DOS_DRIVE_E names " + (drives.temp.path() / "gone").string() + ", which does not exist"},
        {"mapping to a file", "F:\\X.TXT", "Device unavailable", "which is not a directory"},
        {"missing directory", "C:\\NODIR\\X.TXT", "Path not found", "NODIR"},
        {"a file in the way", "C:\\SUB\\FILE.TXT\\X", "Path not found", "not a directory"},
        {"a name in two cases, neither exact", "C:\\AMB\\ReadMe.TXT", "Path/File access error",
         "\"README.txt\" and \"readme.txt\""},
        {"a directory name in two cases", "C:\\AMB\\ReadMe.TXT\\X", "Path/File access error", "readme.txt"},
    };
    // Setting a drive to a missing directory or to a file is accepted here, and the refusal comes
    // only when a path on that drive is resolved. Q is left out to stand for a drive without a
    // mapping.
    DriveMap map;
    map.set('C', drives.c);
    map.set('E', drives.temp.path() / "gone");
    map.set('F', drives.c / "ROOT.TXT");
    DosFileSystem file_system(map);
    // Names without a drive, such as A?.TXT, are taken from this directory. It is on a working
    // drive, so the name is the only thing wrong with them.
    ScopedCurrentDirectory current(drives.c);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            file_system.resolve(test.dos, NewNameCase::upper);
            ADD_FAILURE() << "resolved " << test.dos;
        } catch (const DosError& error) {
            EXPECT_EQ(error.message_text(), test.message);
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
}

TEST(DosPath, ExactSpellingWinsOverOtherCases) {
    Drives drives;
    write_file(drives.c / "readme.txt", "lower");
    write_file(drives.c / "README.txt", "mixed");
    DosFileSystem file_system = drives.file_system();
    ScopedCurrentDirectory current(drives.c);
    // Each name matches both files when case is ignored, which would be refused as ambiguous if
    // neither were exact. NewNameCase::upper has no effect, since both names exist.
    for (std::string_view name : {"readme.txt", "README.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(file_system.resolve(name, NewNameCase::upper).host.filename(), name);
    }
}

// The listing behind case-insensitive lookups must follow every change of the
// directory, ours and other processes' alike.
TEST(DosPath, LookupsFollowChangesOfTheDirectory) {
    Drives drives;
    DosFileSystem file_system = drives.file_system();
    ScopedCurrentDirectory current(drives.c / "Sub");
    // This first look has to come before the file is made: it gives the file system a listing
    // without LATER.TXT, which would then be out of date.
    EXPECT_FALSE(file_system.resolve("later.txt", NewNameCase::upper).exists);
    // The write follows so closely that the directory's time may not have moved on since the look.
    // A listing trusted for an unchanged time alone could still report the file as missing.
    write_file(drives.c / "Sub" / "LATER.TXT", "made at once after the look");
    platform::ResolvedPath found = file_system.resolve("later.txt", NewNameCase::upper);
    EXPECT_TRUE(found.exists);
    EXPECT_EQ(found.host.filename(), "LATER.TXT");

    // Only the case changes, so the old name would still match without regard to case. The lookup
    // must give the spelling now on the host, or opening the path would fail there.
    fs::rename(drives.c / "Sub" / "LATER.TXT", drives.c / "Sub" / "Later.txt");
    EXPECT_EQ(file_system.resolve("LATER.TXT", NewNameCase::upper).host.filename(), "Later.txt");
    fs::remove(drives.c / "Sub" / "Later.txt");
    platform::ResolvedPath gone = file_system.resolve("later.txt", NewNameCase::upper);
    EXPECT_FALSE(gone.exists);
    // With the file gone, the name is treated as a new one again and takes the upper case asked
    // for, not the spelling Later.txt that was last seen.
    EXPECT_EQ(gone.host.filename(), "LATER.TXT");
}

// Our own changes go into the held listing at once; a change by another
// process after them must still be seen.
TEST(DosPath, OwnChangesAndLaterOnesAreBothSeen) {
    Drives drives;
    DosFileSystem file_system = drives.file_system();
    ScopedCurrentDirectory current(drives.c / "Sub");
    platform::ResolvedPath created = file_system.resolve("line0.img", NewNameCase::upper);
    ASSERT_FALSE(created.exists);
    // The file is opened from the resolved path alone, with no call on file_system, and yet the
    // next lookup there has to know about it. The temporary is gone at the end of the statement.
    platform::ByteFile(created, platform::ByteAccess::read_write_create, "writing");
    // NewNameCase::as_given would keep Line0.Img for a new name. The expected LINE0.IMG therefore
    // shows that the existing file was found and its spelling used.
    platform::ResolvedPath again = file_system.resolve("Line0.Img", NewNameCase::as_given);
    EXPECT_TRUE(again.exists);
    EXPECT_EQ(again.host.filename(), "LINE0.IMG");
    // An entry added for our own change has to carry the right kind too, not just the name.
    EXPECT_FALSE(again.is_directory);

    // Past the clock tick of our change, as a user's shell would come later.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // Renamed directly on the host, as another process would do it. The entry added for our own
    // file must not outlive this: the old name has to vanish and the new one appear as line1.img.
    fs::rename(drives.c / "Sub" / "LINE0.IMG", drives.c / "Sub" / "line1.img");
    EXPECT_FALSE(file_system.resolve("LINE0.IMG", NewNameCase::upper).exists);
    EXPECT_EQ(file_system.resolve("LINE1.IMG", NewNameCase::upper).host.filename(), "line1.img");
}

TEST(DosPath, DriveCDefaultsToTheUsersDataDirectory) {
    struct Case {
        std::string_view name;
        // No value means that the variable is unset, which is not the same state as set but empty.
        // The last row checks that both lead to the default.
        std::optional<std::string> drive_c;
        std::optional<std::string> data_home;
        std::string_view root;  // below the temporary directory
        bool is_default;
    };
    ScopedTempDir temp;
    const std::string base = temp.path().string();
    const Case cases[] = {
        {"DOS_DRIVE_C names the root", base + "/mine", std::nullopt, "mine", false},
        {"unset: XDG_DATA_HOME", std::nullopt, base + "/data", "data/dos/c", true},
        {"unset without XDG_DATA_HOME: HOME", std::nullopt, std::nullopt, "home/.local/share/dos/c", true},
        {"a relative XDG_DATA_HOME is ignored", std::nullopt, "relative/data", "home/.local/share/dos/c", true},
        {"empty: as unset", "", std::nullopt, "home/.local/share/dos/c", true},
    };
    // The guards are made anew in each round and put the environment back at its end, so no row
    // sees the variables of the one before.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        file_test_support::ScopedEnvironment drive_c("DOS_DRIVE_C", test.drive_c);
        file_test_support::ScopedEnvironment data_home("XDG_DATA_HOME", test.data_home);
        // HOME is set below the temporary directory in every row, so the default never depends on
        // the account that runs the test. With XDG_DATA_HOME unset the root becomes
        // home/.local/share/dos/c.
        file_test_support::ScopedEnvironment home("HOME", base + "/home");
        DriveMap drives = DriveMap::from_environment();
        // None of these directories is created, so reading the environment must give the root
        // without asking whether it exists.
        EXPECT_EQ(drives.root('c'), temp.path() / test.root);
        EXPECT_EQ(drives.drive_c_is_default(), test.is_default);
    }
}

TEST(DosPath, MissingDefaultDriveCNamesItsVariableAndDirectory) {
    ScopedTempDir temp;
    file_test_support::ScopedEnvironment drive_c("DOS_DRIVE_C", std::nullopt);
    file_test_support::ScopedEnvironment data_home("XDG_DATA_HOME", std::nullopt);
    // HOME is an existing directory, but .local/share/dos/c is never made in it. That leaves the
    // missing default root as the only thing wrong.
    file_test_support::ScopedEnvironment home("HOME", temp.path().string());
    // Both objects must be built without complaint, as this is outside the try block; a missing
    // drive C matters only once a path on it is used.
    DosFileSystem file_system(DriveMap::from_environment());
    try {
        file_system.resolve("c:\\mixolane.004", NewNameCase::as_given);
        ADD_FAILURE() << "drive C resolved without its directory";
    } catch (const DosError& error) {
        EXPECT_EQ(error.message_text(), "Device unavailable");
        // The whole text is compared, since it tells the user what to do. It begins with the path
        // as typed and gives the default in its short form with ~, but the mkdir command has the
        // full path so that it can be run as it stands.
        EXPECT_EQ(error.detail(), "c:\\mixolane.004: DOS_DRIVE_C is unset; drive C defaults to "
                                  "~/.local/share/dos/c, which does not exist: create it (mkdir -p " +
                                      (temp.path() / ".local/share/dos/c").string() + ") or set DOS_DRIVE_C");
    }
}

TEST(DosPath, DriveVariablesAndDrivesHoldingADirectory) {
    EXPECT_EQ(DriveMap::variable_name('c'), "DOS_DRIVE_C");
    EXPECT_EQ(DriveMap::variable_name('Z'), "DOS_DRIVE_Z");
    DriveMap drives;
    // These paths are only compared as text and need not exist on the machine that runs the test.
    drives.set('c', "/srv/dos/c");
    drives.set('D', "/srv/dos/c/games");
    drives.set('E', "/srv/dos/c/games/");
    // Setting an empty path takes the mapping away again. Otherwise E would stand for the same
    // directory as D, and the rows for games would have two roots of equal rank.
    drives.set('E', "");
    EXPECT_FALSE(drives.root('E'));
    struct Case {
        std::string_view directory;
        std::optional<char> drive;
    };
    // A root holds a directory only where whole names match: /srv/dos/cgames begins with the text
    // /srv/dos/c but is not below it, so it has no drive. /srv/dos/c/games/doom is below both
    // roots, and the longer one gives D.
    const Case cases[] = {
        {"/srv/dos/c", 'C'},
        {"/srv/dos/c/work", 'C'},
        {"/srv/dos/c/games", 'D'},
        {"/srv/dos/c/games/doom", 'D'},
        {"/srv/dos/cgames", std::nullopt},
        {"/home/me", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.directory);
        EXPECT_EQ(drives.drive_holding(test.directory), test.drive);
    }
}

TEST(DosPath, KnowsAPathThatBeginsWithADrive) {
    struct Case {
        std::string_view path;
        bool drive;
    };
    // A drive is one ASCII letter with a colon right after it, and nothing more is needed: Z:
    // counts, while 1: does not. Byte 82 is a letter in code page 437 but still no drive, and a
    // colon further on, as in NAME:, is part of a name.
    const Case cases[] = {
        {"C:\\K.KEY", true}, {"c:NAME", true}, {"Z:", true}, {"C", false}, {"", false},
        {"1:NAME", false}, {"\x82:NAME", false}, {"\\C:", false}, {"NAME:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::starts_with_drive(c.path), c.drive);
    }
}

}  // namespace
