// Which files a program may replace with its output: regular files and new
// names only, never a device, a FIFO, a socket or a directory, never a file
// the run needs, and only where this user may write.
#include "platform/host/output_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/core/dos_error.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/special_files.h"

namespace {

namespace fs = std::filesystem;
using platform::DosError;
using test_support::read_file;
using test_support::ScopedTempDir;
using test_support::write_file;

// The message text and detail of the refusal, or "no error".
struct Refusal {
    // The default stands for acceptance: refusal_of() returns an untouched Refusal when the check
    // does not throw.
    std::string message = "no error";
    std::string detail;
};

// A file the run keeps: its role and host path.
struct Kept {
    std::string_view role;
    fs::path host;
};

// Turns the outcome of the check into a value to compare. Only a DosError counts as a refusal;
// another exception passes through and fails the test. The files in kept are registered first,
// because the check compares the target with them.
Refusal refusal_of(const fs::path& target, std::initializer_list<Kept> kept = {}) {
    try {
        platform::ProtectedFiles protected_files;
        for (const Kept& file : kept) {
            protected_files.add(file.role, file.host);
        }
        platform::check_output_target(file_test_support::resolved_path(target, "OUT.TGA"), protected_files,
                                      "writing the output picture");
    } catch (const DosError& error) {
        return {error.message_text(), error.detail()};
    }
    return {};
}

TEST(OutputTarget, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
    struct Case {
        std::string_view name;
        // Creates at the given path the thing to be refused, along with whatever a link there
        // leads to.
        std::function<void(const fs::path&)> make;
        std::string_view says;
    };
    const Case cases[] = {
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "is a directory"},
        {"a FIFO", [](const fs::path& p) { test_support::make_fifo(p); }, "is a FIFO"},
        {"a socket", [](const fs::path& p) { test_support::make_socket(p); }, "is a socket"},
        {"a character device", [](const fs::path& p) { test_support::make_character_device(p); },
         "is a character device"},
        {"a block device", [](const fs::path& p) { test_support::make_block_device(p); },
         "is a block device"},
        {"a link to a FIFO",
         [](const fs::path& p) {
             // The FIFO lies beside the link, so the bare name "pipe" is enough to reach it.
             test_support::make_fifo(p.parent_path() / "pipe");
             fs::create_symlink("pipe", p);
         },
         "is a FIFO"},
        {"a chain of links to a character device",
         [](const fs::path& p) {
             test_support::make_character_device(p.parent_path() / "null");
             // The target leads to "hop" and that to "null", so following a single link would find
             // only another link and not the device.
             fs::create_symlink("null", p.parent_path() / "hop");
             fs::create_symlink("hop", p);
         },
         "is a character device"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScopedTempDir temp;
        fs::path target = temp.path() / "OUT.TGA";
        test.make(target);
        // The link cases put two or three names in the directory, so the listing is compared with
        // the one before the check and not with a fixed list.
        std::vector<std::string> before = file_test_support::names_in(temp.path());
        // Opening a FIFO just for writing waits for a reader, so a check that opened its target
        // could hang here.
        Refusal refusal = refusal_of(target);
        EXPECT_EQ(refusal.message, "Path/File access error");
        EXPECT_NE(refusal.detail.find(std::string(test.says)), std::string::npos) << refusal.detail;
        // The detail names the path as it was given, even where the kind of file named is that of
        // the end of a link.
        EXPECT_NE(refusal.detail.find(target.string()), std::string::npos) << refusal.detail;
        EXPECT_EQ(file_test_support::names_in(temp.path()), before) << "nothing is created";
    }
}

TEST(OutputTarget, RefusesAFileTheRunNeedsHoweverItIsNamed) {
    struct Case {
        std::string_view name;
        // Makes the other name where the case needs one, and returns the path to use as output.
        std::function<fs::path(const fs::path& directory)> output;  // given K.KEY in the directory
        bool refused;
    };
    const Case cases[] = {
        {"the same path", [](const fs::path& d) { return d / "K.KEY"; }, true},
        {"another spelling of the path", [](const fs::path& d) { return d / "sub" / ".." / "K.KEY"; }, true},
        {"a link to it",
         [](const fs::path& d) {
             // The two paths differ, so the key is recognised only if the link is followed.
             fs::create_symlink("K.KEY", d / "OUT.TGA");
             return d / "OUT.TGA";
         },
         true},
        {"a hard link to it",
         [](const fs::path& d) {
             // A hard link is a full name of the same file, with no link to follow. Comparing
             // paths cannot find it; the identity of the file itself has to match.
             fs::create_hard_link(d / "K.KEY", d / "OUT.TGA");
             return d / "OUT.TGA";
         },
         true},
        {"another file", [](const fs::path& d) {
             // A file that exists but is not the key stays replaceable: being there is no ground
             // for refusal.
             write_file(d / "OUT.TGA", "old picture");
             return d / "OUT.TGA";
         }, false},
        {"a new file", [](const fs::path& d) { return d / "OUT.TGA"; }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScopedTempDir temp;
        // Needed for the spelling "sub/../K.KEY": the host can only step back out of a directory
        // that exists.
        temp.make_directory("sub");
        write_file(temp.path() / "K.KEY", "the key");
        fs::path output = test.output(temp.path());
        Refusal refusal = refusal_of(output, {{"the key file", temp.path() / "K.KEY"}});
        EXPECT_EQ(refusal.message, test.refused ? "Path/File access error" : "no error");
        // The role given with the protected file appears in the detail, so the user learns which
        // file was in the way.
        if (test.refused) {
            EXPECT_NE(refusal.detail.find("the key file"), std::string::npos) << refusal.detail;
        }
        EXPECT_EQ(read_file(temp.path() / "K.KEY"), "the key");
    }
}

TEST(OutputTarget, TwoOutputsNotYetWrittenAreTheSameFileByTheirPath) {
    ScopedTempDir temp;
    fs::create_symlink("NEW.TGA", temp.path() / "LINK.TGA");  // dangling: NEW.TGA is not there yet
    // Neither file exists, so there is no file identity to compare. The link is followed to the
    // path NEW.TGA, and that path matches the protected one.
    EXPECT_EQ(refusal_of(temp.path() / "LINK.TGA", {{"the output picture", temp.path() / "NEW.TGA"}}).message,
              "Path/File access error");
    // The counterpart: two missing files under different paths are not taken for the same file.
    EXPECT_EQ(refusal_of(temp.path() / "OTHER.TGA", {{"the output picture", temp.path() / "NEW.TGA"}}).message,
              "no error");
}

TEST(OutputTarget, ADanglingLinkIsJudgedByWhereItLeads) {
    ScopedTempDir temp;
    // OUT.TGA leads to HOP, and HOP into a directory that does not exist. The temporary directory
    // itself is there, so a check that looked only beside OUT.TGA would find nothing wrong.
    fs::create_symlink(temp.path() / "NODIR" / "OUT.TGA", temp.path() / "HOP");
    fs::create_symlink("HOP", temp.path() / "OUT.TGA");
    Refusal refusal = refusal_of(temp.path() / "OUT.TGA");
    EXPECT_EQ(refusal.message, "Path not found");
    // NODIR appears in no path given to the check, only in the second link, so finding it shows
    // that the whole chain was followed.
    EXPECT_NE(refusal.detail.find("NODIR"), std::string::npos) << refusal.detail;
}

TEST(OutputTarget, WritabilityIsJudgedForThisUser) {
    struct Case {
        std::string_view name;
        std::string_view directory;  // below the temporary directory
        unsigned directory_mode;
        // nullopt means that the target does not exist yet.
        std::optional<unsigned> file_mode;
        std::string_view message;
    };
    // The modes 0644 and 0755 keep out writers other than the owner, so the refusals hold only if
    // the child runs as a user who does not own the files. A writable file in a closed directory
    // is refused too, because replacing a file by a move changes the directory.
    const Case cases[] = {
        {"a writable file", "open", 0777, 0666, "no error"},
        {"a new file in a writable directory", "open", 0777, std::nullopt, "no error"},
        {"a read-only file", "open", 0777, 0644, "Path/File access error"},
        {"a writable file in a read-only directory", "closed", 0755, 0666, "Path/File access error"},
        {"a new file in a read-only directory", "closed", 0755, std::nullopt, "Path/File access error"},
        {"a new file in a directory that does not exist", "open/NODIR", 0777, std::nullopt, "Path not found"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScopedTempDir temp;
        fs::path directory = temp.path() / test.directory;
        // For this case no directory is made at all, not even "open", so the target's parent is
        // missing.
        if (!test.directory.ends_with("NODIR")) {
            directory = temp.make_directory(test.directory);
        }
        fs::path target = directory / "OUT.TGA";
        if (test.file_mode) {
            write_file(target, "old");
            // Set after creation because the umask narrows the mode of a new file: under 022, 0666
            // would become 0644 and the writable case would be refused.
            chmod(target.c_str(), *test.file_mode);
        }
        // chmod() would have nothing to act on in the NODIR case.
        if (fs::exists(directory)) {
            chmod(directory.c_str(), test.directory_mode);
        }
        // A failed expectation in a child process would not reach the parent's test, so the
        // comparison is made in the child and handed back as its result, 0 for a match.
        int result = file_test_support::run_in_child(
            [&] { return refusal_of(target).message == test.message ? 0 : 1; });
        EXPECT_EQ(result, 0);
    }
}

}  // namespace
