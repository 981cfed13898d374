// The DOS file system's own changes and its held directory: one holder at a
// time, files reached through the held descriptor and never through a link.
#include "platform/dos/dos_file_system.h"

#include <gtest/gtest.h>

#include "platform/core/dos_error.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using file_test_support::ScopedCurrentDirectory;
using platform::DosFileSystem;
using platform::NewNameCase;
using test_support::read_file;
using test_support::write_file;

// A temporary host tree that serves as drive C, with c/TMP as the directory the tests hold. The
// members are initialised in the order they are declared, so temp has to come first: c and work
// are both made inside it.
struct Drive {
    test_support::ScopedTempDir temp;
    fs::path c = temp.make_directory("c");
    fs::path work = temp.make_directory("c/TMP");
    // Only C is mapped. The map is built anew for each call, so two file systems on one Drive
    // share the host directory but not a map object.
    platform::DriveMap drives() const {
        platform::DriveMap map;
        map.set('C', c);
        return map;
    }
};

TEST(DosFileSystem, OneRunAtATimeHoldsADirectory) {
    Drive drive;
    // The process has to stand in the work directory before a file system first asks where it is,
    // since hold_current_directory takes no path.
    ScopedCurrentDirectory current(drive.work);
    DosFileSystem first(drive.drives());
    DosFileSystem second(drive.drives());
    ASSERT_NE(first.hold_current_directory("holding"), nullptr);
    // A directory that another holder has is an ordinary outcome, reported as a null result and
    // not as an exception. It leaves second usable: the same call succeeds below once first lets
    // go, while first still exists.
    EXPECT_EQ(second.hold_current_directory("holding"), nullptr);
    first.release_held_directory();
    EXPECT_NE(second.hold_current_directory("holding"), nullptr);
}

TEST(DosFileSystem, AHeldDirectoryIsNeverALink) {
    Drive drive;
    // C:\LINK and C:\TMP are the same directory on the host, so only the way in differs. Holding
    // must be refused for the route, not for the directory itself.
    fs::create_directory_symlink(drive.work, drive.c / "LINK");
    ScopedCurrentDirectory current(drive.c / "LINK");
    DosFileSystem file_system(drive.drives());
    // Entered through the link, as "CD LINK" would.
    ASSERT_EQ(file_system.change_directory(file_system.resolve("C:\\LINK", NewNameCase::as_given)).value(), 0);
    // ADD_FAILURE is reached only when nothing was thrown. It records the failure without throwing
    // a DosError, so the handler below cannot swallow it.
    try {
        file_system.hold_current_directory("holding");
        ADD_FAILURE() << "held through a link";
    } catch (const platform::DosError& error) {
        // The message is compared whole, because it is the text DOS users know. The detail holds
        // more than the reason, so it is only searched.
        EXPECT_EQ(error.message_text(), "Path/File access error");
        EXPECT_NE(error.detail().find("a symbolic link"), std::string::npos) << error.detail();
    }
}

TEST(DosFileSystem, FilesOfTheHeldDirectoryAreNeverOpenedThroughALink) {
    Drive drive;
    write_file(drive.c / "PRECIOUS.TGA", "the user's picture");
    // The link has the name of a file in the held directory but leads to a picture outside it.
    // Opening it for writing and following the link would change the picture.
    fs::create_symlink(drive.c / "PRECIOUS.TGA", drive.work / "LIGNE0.IMG");
    ScopedCurrentDirectory current(drive.work);
    DosFileSystem file_system(drive.drives());
    ASSERT_NE(file_system.hold_current_directory("holding"), nullptr);
    // Resolving stands outside the try block, so a name that is a link must still resolve without
    // an exception. The refusal is expected from the open that follows.
    platform::ResolvedPath line = file_system.resolve("LIGNE0.IMG", NewNameCase::upper);
    try {
        platform::ByteFile file = file_system.open_byte_file(line, platform::ByteAccess::read_write_create, "writing");
        ADD_FAILURE() << "opened through the link";
    } catch (const platform::DosError& error) {
        EXPECT_NE(error.detail().find("a symbolic link"), std::string::npos) << error.detail();
    }
    // The thrown error alone would not show that the target was left as it was, so its content is
    // read back too.
    EXPECT_EQ(read_file(drive.c / "PRECIOUS.TGA"), "the user's picture");
}

TEST(DosFileSystem, ChangesInTheHeldDirectoryAreFoundAtOnce) {
    Drive drive;
    ScopedCurrentDirectory current(drive.work);
    DosFileSystem file_system(drive.drives());
    ASSERT_NE(file_system.hold_current_directory("holding"), nullptr);
    // The name does not exist yet, and NewNameCase::upper settles the spelling it will be created
    // with: ligne0.img becomes LIGNE0.IMG.
    platform::ResolvedPath line = file_system.resolve("ligne0.img", NewNameCase::upper);
    EXPECT_FALSE(line.exists);
    // The opened file is a temporary that is gone at the end of this statement, so the lookups and
    // the rename below run with no open file object left over.
    file_system.open_byte_file(line, platform::ByteAccess::read_write_create, "writing").write_at(0, std::array<std::uint8_t, 1>{7});
    // This is a third spelling, neither the one asked for before nor the one on the host. It
    // matches only if the listing of the held directory took in the new file and is compared
    // without regard to case.
    EXPECT_TRUE(file_system.resolve("Ligne0.Img", NewNameCase::upper).exists);
    EXPECT_EQ(file_system.rename_file(drive.work, "LIGNE0.IMG", "KIGNE5.IMG").value(), 0);
    EXPECT_FALSE(file_system.resolve("LIGNE0.IMG", NewNameCase::upper).exists);
    // The new name is found under the spelling given to rename_file, while the old one above has
    // to be gone from the same listing.
    EXPECT_EQ(file_system.resolve("kigne5.img", NewNameCase::upper).host, drive.work / "KIGNE5.IMG");
    // This file is written straight to the host, without telling the file system. The directory is
    // released before the rename, so the refusal has to come about without a hold.
    write_file(drive.work / "LIGNE1.IMG", "in the way");
    file_system.release_held_directory();
    // A host that tells case apart would see ligne1.img as a free name beside LIGNE1.IMG and let
    // the rename through. DOS names differ only by more than case, so the result has to be EEXIST.
    EXPECT_EQ(file_system.rename_file(drive.work, "KIGNE5.IMG", "ligne1.img").value(), EEXIST)
        << "a name in the way in another case";
    // The first removal succeeds only if the refused rename left KIGNE5.IMG in place. The second
    // shows that a missing file comes back as an error code and is not thrown.
    EXPECT_EQ(file_system.remove_file(drive.work, "KIGNE5.IMG").value(), 0);
    EXPECT_EQ(file_system.remove_file(drive.work, "KIGNE5.IMG").value(), ENOENT);
}

// A name alone is opened as resolve() finds it, whether the directory is
// held (its listing answers) or not (the host is asked), and whether it is
// given as a path or as a name made ready once (PlainName).
TEST(DosFileSystem, ANameAloneOpensTheFileThatResolvingItFinds) {
    struct Case {
        const char* name;
        NewNameCase new_name_case;
        const char* opened;  // the host name written to, or "" when the open fails
        // The expected message text, empty when the open has to succeed. The held directory has
        // its own column because a link is followed when the directory is not held and refused
        // when it is.
        const char* failure;
        const char* failure_when_held;
    };
    // AB.IMG matches both Ab.img and aB.img but equals neither, so there is no right file to pick.
    // The two rows for ligne1.img differ only in the case asked for a new name, and so create
    // LIGNE1.IMG and ligne1.img.
    const Case cases[] = {
        {"ligne0.img", NewNameCase::upper, "Ligne0.img", "", ""},  // the host's spelling of an existing file
        {"ligne1.img", NewNameCase::upper, "LIGNE1.IMG", "", ""},
        {"ligne1.img", NewNameCase::as_given, "ligne1.img", "", ""},
        {"AB.IMG", NewNameCase::upper, "", "Path/File access error", "Path/File access error"},  // neither exact
        {"LINK.IMG", NewNameCase::upper, "PRECIOUS.TGA", "", "Path/File access error"},  // held: never a link
        {"LIGNE*.IMG", NewNameCase::upper, "", "Bad file name", "Bad file name"},
    };
    for (bool plain : {false, true}) {
        for (bool held : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ", not held") +
                             (plain ? ", plain name" : ", path"));
                // Each round needs a fresh drive because the opens create files. With a shared
                // one, LIGNE1.IMG from the second row would be found by the third, which expects
                // to create ligne1.img.
                Drive drive;
                write_file(drive.work / "Ligne0.img", "x");
                write_file(drive.work / "Ab.img", "x");
                write_file(drive.work / "aB.img", "x");
                write_file(drive.c / "PRECIOUS.TGA", "the user's picture");
                fs::create_symlink(drive.c / "PRECIOUS.TGA", drive.work / "LINK.IMG");
                ScopedCurrentDirectory current(drive.work);
                DosFileSystem file_system(drive.drives());
                if (held) {
                    ASSERT_NE(file_system.hold_current_directory("holding"), nullptr);
                }
                // Stays empty when nothing is thrown, so one comparison after the handler covers
                // both success and refusal.
                std::string failure;
                // The PlainName and the parsed path are built inside the try block as well. A bad
                // name such as LIGNE*.IMG may therefore be refused while it is made ready or when
                // it is opened, and the test accepts either.
                try {
                    (plain ? file_system.open_plain_file_named(platform::PlainName(c.name), c.new_name_case,
                                                               platform::ByteAccess::read_write_create,
                                                               platform::FixedText{"writing"})
                           : file_system.open_byte_file_named(platform::parse_dos_path(c.name), c.new_name_case,
                                                              platform::ByteAccess::read_write_create, "writing"))
                        .write_at(0, std::array<std::uint8_t, 1>{'y'});
                } catch (const platform::DosError& error) {
                    failure = error.message_text();
                }
                EXPECT_EQ(failure, held ? c.failure_when_held : c.failure);
                if (failure.empty()) {
                    // The written file is looked for in the work directory first and then in the
                    // drive's root. For LINK.IMG the name is PRECIOUS.TGA, which is not in the
                    // work directory, so the link's target in the root is read.
                    fs::path opened = fs::exists(drive.work / c.opened) ? drive.work / c.opened : drive.c / c.opened;
                    // One byte was written at offset 0, so only the first character is compared;
                    // whatever the file held after it does not matter here.
                    EXPECT_EQ(read_file(opened).substr(0, 1), "y");
                    EXPECT_TRUE(file_system.resolve(c.name, NewNameCase::upper).exists) << "the listing knows the file";
                } else {
                    EXPECT_EQ(read_file(drive.c / "PRECIOUS.TGA"), "the user's picture");
                }
            }
        }
    }
}

// A line file of the held directory names the file it opened, under the
// spelling found, even after the listing's entry has been renamed.
TEST(DosFileSystem, AFileOfTheHeldDirectoryNamesTheFileItOpenedAfterARename) {
    struct Case {
        const char* host;   // the file on the host
        const char* asked;  // the name opened
    };
    // In each row the file's own spelling and the name asked for meet in a different way. In the
    // last, neither LIGNE1.IMG as asked nor its upper case is on the host, so only a comparison
    // without case finds Ligne1.img.
    const Case cases[] = {
        {"LIGNE1.IMG", "LIGNE1.IMG"},  // the exact spelling
        {"LIGNE1.IMG", "ligne1.img"},  // the name's upper case
        {"Ligne1.img", "LIGNE1.IMG"},  // another spelling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " opened as " + c.asked);
        Drive drive;
        write_file(drive.work / c.host, "x");
        ScopedCurrentDirectory current(drive.work);
        DosFileSystem file_system(drive.drives());
        ASSERT_NE(file_system.hold_current_directory("holding"), nullptr);
        const platform::PlainName name(c.asked);
        platform::ByteFile file = file_system.open_plain_file_named(
            name, NewNameCase::upper, platform::ByteAccess::read_write_create, platform::FixedText{"reading"});
        // The file is closed on purpose: reading it afterwards must fail, and the error text is
        // how the test gets at the names the file object kept.
        file.close();
        // The result converts to true on an error, hence ASSERT_FALSE. From here on the listing
        // knows only KIGNE9.IMG, so a name looked up late would come out wrong.
        ASSERT_FALSE(file_system.rename_file(file_system.current_directory(), c.host, "KIGNE9.IMG"));
        try {
            std::array<std::uint8_t, 1> byte{};
            file.read_at(0, byte);
            ADD_FAILURE();
        } catch (const platform::DosError& error) {
            // The name as asked comes first and the host path in brackets: for the second row
            // ligne1.img (.../c/TMP/LIGNE1.IMG) is not open. The directory is made canonical
            // because the temporary path may itself run through a link.
            EXPECT_EQ(error.detail(), std::string(c.asked) + " (" + fs::canonical(drive.work).string() + "/" +
                                          c.host + ") is not open");
        }
    }
}

TEST(DosFileSystem, TheCurrentDirectoryIsTakenOnceAndChangedByItsOwnCd) {
    Drive drive;
    ScopedCurrentDirectory current(drive.c);
    DosFileSystem file_system(drive.drives());
    EXPECT_EQ(file_system.current_directory(), fs::canonical(drive.c));
    ASSERT_EQ(file_system.change_directory(file_system.resolve("tmp", NewNameCase::as_given)).value(), 0);
    // The directory was asked for as tmp but is kept under the host's spelling, TMP.
    EXPECT_EQ(file_system.current_directory(), fs::canonical(drive.c) / "TMP");
    EXPECT_EQ(fs::current_path(), fs::canonical(drive.work)) << "the process follows";
    // A missing last name still resolves, because it might be a new file; it is change_directory
    // that reports ENOENT. A name that exists but is a file gives ENOTDIR below.
    EXPECT_EQ(file_system.change_directory(file_system.resolve("NONE", NewNameCase::as_given)).value(), ENOENT);
    write_file(drive.work / "FILE", "x");
    EXPECT_EQ(file_system.change_directory(file_system.resolve("FILE", NewNameCase::as_given)).value(), ENOTDIR);
    // Neither failed change may move the current directory, so it is still the one set by the
    // first.
    EXPECT_EQ(file_system.current_directory(), fs::canonical(drive.c) / "TMP");
}

}  // namespace
