// Files that replace their target only when complete.
#include "platform/host/atomic_file.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "platform/core/dos_error.h"
#include "tests/support/error_message.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/unnamed_files_refused.h"

namespace {

namespace fs = std::filesystem;
using file_test_support::names_in;
using platform::AtomicFile;
using test_support::message_of;
using test_support::read_file;
using test_support::ScopedTempDir;
using test_support::write_file;

// The DOS name is OUT.TGA in every test, whatever the host file is called ("F" or "NEW.KEY" in
// some), so the tests vary the host path alone.
platform::ResolvedPath path_of(const fs::path& host) {
    return file_test_support::resolved_path(host, "OUT.TGA");
}

// The mode comes from stat(), which follows links: for a link this is the mode of the file it
// leads to. The mask drops the file type bits and keeps the permission, setuid, setgid and sticky
// bits. If stat() fails, the zeroed struct gives 0, which no test expects.
unsigned mode_of(const fs::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(AtomicFile, TargetIsUntouchedUntilCommit) {
    ScopedTempDir temp;
    fs::path target = temp.path() / "OUT.TGA";
    write_file(target, "old picture, longer than the new one");
    {
        AtomicFile file(path_of(target), 0644, "writing the output picture");
        file.write("new");
        // The offset lies two bytes past the end of "new", and a write at an offset does not move
        // the place where plain writes go on. So "new" fills bytes 0 to 2, "er" then fills the gap
        // at 3 and 4, and "!" stands at 5: "newer!".
        file.write_at(5, std::vector<std::uint8_t>{'!'});
        file.write("er");
        EXPECT_EQ(read_file(target), "old picture, longer than the new one");
        EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"OUT.TGA"})
            << "the temporary file has no name while it is written";
        file.commit();
    }
    // The old picture was longer than six bytes, so an exact match also shows that none of its
    // tail stays behind the new content.
    EXPECT_EQ(read_file(target), std::string("newer!", 6));
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"OUT.TGA"});
}

TEST(AtomicFile, WithoutCommitNothingIsLeft) {
    ScopedTempDir temp;
    fs::path target = temp.path() / "OUT.TGA";
    write_file(target, "old");
    {
        // The block ends the file's life without a commit, so the checks below see what the
        // destructor leaves.
        AtomicFile file(path_of(target), 0644, "writing");
        file.write("half a picture");
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"OUT.TGA"});
    {
        // Here no target existed before, so not even an empty NEW.KEY may appear in the directory.
        AtomicFile file(path_of(temp.path() / "NEW.KEY"), 0600, "writing");
        file.write("half a key");
    }
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"OUT.TGA"});
}

TEST(AtomicFile, ModesOfNewAndReplacedFiles) {
    struct Case {
        std::string_view name;
        // nullopt means that no file is there before the write.
        std::optional<unsigned> existing_mode;
        unsigned new_file_mode;
        unsigned expected;
        // With kept, the mode of an existing file wins over new_file_mode; with new_mode,
        // new_file_mode applies even then. For a file that did not exist the two make no
        // difference in these cases.
        platform::ReplacedMode replaced_mode = platform::ReplacedMode::kept;
    };
    const Case cases[] = {
        {"a new key file", std::nullopt, 0600, 0600},
        {"a new picture", std::nullopt, 0644, 0644},
        {"a new file is not narrowed by the umask", std::nullopt, 0660, 0660},
        {"an existing file keeps its mode", 0604, 0600, 0604},
        {"an existing group-writable file", 0664, 0644, 0664},
        {"a replaced key takes its own mode", 0666, 0600, 0600, platform::ReplacedMode::new_mode},
    };
    // This umask takes away group write and everything for others. A mode left to the umask would
    // turn 0644 and 0660 both into 0640, and the cases for new files would fail. The umask belongs
    // to the whole process, so it is put back after the loop for the tests that follow.
    mode_t previous_umask = umask(027);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScopedTempDir temp;
        fs::path target = temp.path() / "F";
        if (test.existing_mode) {
            write_file(target, "old");
            // chmod() is not subject to the umask, unlike the creation of the file, so the
            // existing file has exactly the mode of the case.
            chmod(target.c_str(), *test.existing_mode);
        }
        AtomicFile file(path_of(target), test.new_file_mode, "writing", test.replaced_mode);
        file.write("new");
        file.commit();
        EXPECT_EQ(mode_of(target), test.expected);
    }
    umask(previous_umask);
}

TEST(AtomicFile, SymlinkedTargetIsFollowed) {
    ScopedTempDir temp;
    fs::path real = temp.make_directory("pictures") / "real.tga";
    write_file(real, "old");
    // This differs from the 0644 handed to AtomicFile, so the mode check below can tell a kept
    // mode from a new one.
    chmod(real.c_str(), 0640);
    fs::path link = temp.path() / "OUT.TGA";
    // A relative link is resolved from the directory that holds the link, not from the current
    // directory.
    fs::create_symlink("pictures/real.tga", link);
    AtomicFile file(path_of(link), 0644, "writing");
    file.write("new");
    file.commit();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(mode_of(real), 0640u);
    // The replacement happens in the directory of the real file, and no temporary may stay there.
    EXPECT_EQ(names_in(temp.path() / "pictures"), std::vector<std::string>{"real.tga"});
}

TEST(AtomicFile, TheHostPathIsFixedAtConstruction) {
    ScopedTempDir temp;
    fs::path target = temp.path() / "OUT.TGA";
    file_test_support::ScopedCurrentDirectory current(temp.path());
    AtomicFile file(path_of(target), 0644, "writing");
    // The change of directory has to come after the construction and before the writes and the
    // commit: only then would a path looked up late, or a temporary made in the current directory,
    // show up in TMP.
    fs::current_path(temp.make_directory("TMP"));
    file.write("picture");
    file.commit();
    EXPECT_EQ(read_file(target), "picture");
    EXPECT_TRUE(fs::is_empty(temp.path() / "TMP"));
}

// Root may replace anything: the permission checks run as nobody.
TEST(AtomicFile, AFatalSignalRemovesTheTemporaryFile) {
    ScopedTempDir temp;
    fs::path target = temp.path() / "OUT.TGA";
    // The signal ends the process that raises it, so this runs in a child and the parent looks at
    // the directory afterwards.
    int result = file_test_support::run_in_child([&] {
        platform::install_signal_cleanup();
        AtomicFile file(path_of(target), 0644, "writing");
        file.write("half");
        // Death by a signal does not unwind the stack, so the destructor of the file does not run;
        // the removal has to come from the cleanup installed above. The return after this line is
        // there for the lambda's result and is not reached.
        raise(SIGTERM);
        return 0;
    }, false);
    // A death by signal is reported as 300 plus the signal's number. Exit codes end at 255, so the
    // two cannot be confused.
    EXPECT_EQ(result, 300 + SIGTERM) << "the signal ends the child";
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(AtomicFile, AShortWriteIsDiskFull) {
    ScopedTempDir temp;
    fs::path target = temp.path() / "OUT.TGA";
    write_file(target, "old");
    // The size limit and the ignored signal hold for a whole process, and an unprivileged process
    // cannot raise a lowered hard limit again, so both are set in a child.
    int result = file_test_support::run_in_child([&] {
        // By default SIGXFSZ ends a process that writes beyond its size limit. Ignored, it lets
        // the write call return, so that the error can be seen.
        std::signal(SIGXFSZ, SIG_IGN);
        // Of the 100 bytes written below, 64 fit under this limit. The kernel takes those and
        // refuses the other 36, which must be told as a full disk.
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        AtomicFile file(path_of(target), 0644, "writing the output picture");
        return message_of([&] { file.write(std::string(100, 'x')); }) == "Disk full" ? 0 : 1;
    }, false);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"OUT.TGA"});
}

TEST(AtomicFile, RefusesADirectoryAndAMissingDirectory) {
    ScopedTempDir temp;
    fs::path directory = temp.make_directory("OUT.TGA");
    // The temporary object gets no write and no commit, so the refusal has to come from the
    // constructor, before a program has produced any output.
    EXPECT_EQ(message_of([&] { AtomicFile(path_of(directory), 0644, "writing"); }), "Path/File access error");
    EXPECT_EQ(message_of([&] { AtomicFile(path_of(temp.path() / "NODIR" / "OUT.TGA"), 0644, "writing"); }),
              "Path not found");
}

// Killed writers of earlier runs left named temporaries, as on a file
// system without unnamed files: the next file written there removes them,
// but never one a live writer holds. (In a child process: the filter that
// refuses unnamed files cannot be lifted.)
TEST(AtomicFile, StaleTemporariesBesideTheTargetAreRemoved) {
    ScopedTempDir temp;
    // Names of the pattern end in six characters after ".OUT.TGA.": "Killed" and "Living" have
    // six, "notmine" has seven and so is left alone.
    write_file(temp.path() / ".OUT.TGA.Killed", "216978 bytes of a killed run");
    write_file(temp.path() / ".OUT.TGA.notmine", "a user's file of another pattern");
    int live = open((temp.path() / ".OUT.TGA.Living").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock is what marks a temporary as held by a live writer. It belongs to this open file
    // description, so another open of the same file finds it locked, even in a child that
    // inherited the descriptor.
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    // The statement must end in an exit, since a death test fails when its statement simply
    // returns. The commit comes before the exit because std::exit() does not destroy local
    // objects.
    EXPECT_EXIT(
        {
            test_support::refuse_unnamed_files();
            AtomicFile file(path_of(temp.path() / "OUT.TGA"), 0644, "writing");
            file.write("new");
            file.commit();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Closing releases the lock, so this must wait until the child has finished; earlier,
    // ".OUT.TGA.Living" would look like a leftover.
    close(live);
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{".OUT.TGA.Living", ".OUT.TGA.notmine", "OUT.TGA"}));
}

// Where the temporary is unnamed while it is written, nothing is left to
// look for: the target's directory is not listed, so even a file of the
// pattern (which only a kill in the instant of the move leaves) stays.
TEST(AtomicFile, WithUnnamedTemporariesTheDirectoryIsNotListed) {
    ScopedTempDir temp;
    write_file(temp.path() / ".OUT.TGA.Killed", "216978 bytes of a killed run");
    AtomicFile file(path_of(temp.path() / "OUT.TGA"), 0644, "writing");
    file.write("new");
    file.commit();
    // The same leftover that the test before sees removed stays here, as nothing refuses unnamed
    // files in this process.
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{".OUT.TGA.Killed", "OUT.TGA"}));
}

}  // namespace
