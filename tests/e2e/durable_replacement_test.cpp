// How the programs replace their outputs (picmend's picture, permforge's
// key) and what they leave: flushed before the move, the directory synced
// after, nothing left beside the target even when killed, and a clean-up
// that fails after a complete restore said on standard error. Host faults
// are injected into the real programs with strace.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/picture_fixture.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::read_file;
using test_support::RestoreFixture;
using test_support::write_file;

constexpr std::string_view k_old_output = "old output";

// The names in `directory` that are temporary files of a replacement.
std::vector<std::string> temporaries_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.find(".TGA.") != std::string::npos) {
            names.push_back(name);
        }
        if (name.starts_with(".") && name.find(".KEY.") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// Runs `program` under strace, which makes the system calls that `fault`
// names fail (strace's -e inject= syntax).
ProcessResult run_with_fault(const fs::path& program, std::string_view fault, ProcessOptions options) {
    options.arguments.insert(options.arguments.begin(),
                             {"-f", "-qq", "-o", "/dev/null", "-e", "inject=" + std::string(fault), program.string()});
    // A sanitizer build's leak check cannot run under a tracer.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    options.environment["ASAN_OPTIONS"] =
        std::string(sanitizer_options != nullptr ? sanitizer_options : "") + ":detect_leaks=0";
    return test_support::run_process("/usr/bin/strace", options);
}

ProcessOptions picmend_options(const RestoreFixture& fixture) {
    ProcessOptions options;
    options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()}, {"PICMEND_VIDEO", "headless"}};
    options.working_directory = fixture.work();
    return options;
}

ProcessOptions permforge_options(const fs::path& directory) {
    ProcessOptions options;
    options.environment = {{"DOS_DRIVE_C", directory.string()}};
    options.working_directory = directory;
    options.standard_input = "PERSO\n";
    return options;
}

// The same over an existing key: typed at a terminal, which asks before the
// key is replaced, and answered Y.
ProcessOptions permforge_replacing_options(const fs::path& directory) {
    ProcessOptions options = permforge_options(directory);
    options.standard_input = "PERSO\ny\n";
    options.standard_input_is_terminal = true;
    return options;
}

// What permforge writes to standard error before a report when standard
// input is a terminal: its prompt and its question.
const std::string k_permforge_asked =
    "Entrer le Nom du fichier clef (.KEY) a creer ( ex: PERSO ) : PERSO.KEY exists. Replace it (Y/N)? ";

TEST(DurableReplacement, AFailedFlushBeforeTheMoveIsFatalAndKeepsTheOldFile) {
    {
        SCOPED_TRACE("picmend");
        RestoreFixture fixture;
        fixture.prepare_restore(fixture.work());
        ProcessResult result =
            run_with_fault(test_support::program_path("picmend"), "fdatasync:error=EIO", picmend_options(fixture));
        EXPECT_EQ(result.exit_status, 255) << result.standard_output << result.standard_error;
        EXPECT_EQ(result.standard_output.rfind("\nPath/File access error in picmend: writing the output picture", 0),
                  0u)
            << result.standard_output;
        EXPECT_NE(result.standard_output.find("input/output error"), std::string::npos) << "the reason";
        EXPECT_EQ(read_file(fixture.work() / "OUT.TGA"), k_old_output);
        EXPECT_TRUE(temporaries_in(fixture.work()).empty());
        EXPECT_TRUE(fs::exists(fixture.work() / "TMP" / "LIGNE0.IMG")) << "a fatal error keeps the line files";
    }
    {
        SCOPED_TRACE("permforge");
        test_support::ScopedTempDir directory;
        write_file(directory.path() / "PERSO.KEY", "the old key");
        ProcessResult result = run_with_fault(test_support::program_path("permforge"), "fdatasync:error=EIO",
                                              permforge_replacing_options(directory.path()));
        EXPECT_EQ(result.exit_status, 255);
        EXPECT_EQ(result.standard_error.rfind(k_permforge_asked + "Path/File access error in permforge", 0), 0u)
            << result.standard_error;
        EXPECT_EQ(read_file(directory.path() / "PERSO.KEY"), "the old key");
        EXPECT_TRUE(temporaries_in(directory.path()).empty());
    }
}

TEST(DurableReplacement, ADirectoryThatCannotBeSyncedAfterTheMoveIsOneLineOnStandardError) {
    {
        SCOPED_TRACE("picmend");
        RestoreFixture fixture;
        std::string picture = fixture.prepare_restore(fixture.work());
        ProcessResult result =
            run_with_fault(test_support::program_path("picmend"), "fsync:error=EIO", picmend_options(fixture));
        EXPECT_EQ(result.exit_status, 0) << result.standard_output;
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
        std::vector<std::string> lines = lines_of(result.standard_error);
        ASSERT_EQ(lines.size(), 1u) << result.standard_error;
        EXPECT_EQ(lines[0].rfind("picmend: " + fixture.work().string() + " could not be synced after OUT.TGA", 0),
                  0u)
            << lines[0];
        EXPECT_FALSE(fs::exists(fixture.work() / "TMP"));
    }
    {
        SCOPED_TRACE("permforge");
        test_support::ScopedTempDir directory;
        ProcessResult result = run_with_fault(test_support::program_path("permforge"), "fsync:error=EIO",
                                              permforge_options(directory.path()));
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(fs::file_size(directory.path() / "PERSO.KEY"), 9913u);
        std::vector<std::string> lines = lines_of(result.standard_error);
        ASSERT_EQ(lines.size(), 1u) << result.standard_error;
        EXPECT_NE(lines[0].find("could not be synced after PERSO.KEY"), std::string::npos) << lines[0];
    }
}

// Killed in the middle of its run (here, stopped in the renaming stage):
// the unnamed output leaves nothing; TMP and its line files stay for the
// next run to remove, as after any fatal error.
TEST(DurableReplacement, AKilledRestoreLeavesNoTemporaryOutput) {
    RestoreFixture fixture;
    std::string picture = fixture.prepare_restore(fixture.work());
    ProcessOptions options = picmend_options(fixture);
    options.environment["PICMEND_TEST_STOP_AT"] = "renaming";
    test_support::PtyProcess run(PICMEND_STOPPING_PATH, options);
    ASSERT_TRUE(run.wait_until_stopped()) << run.output();
    run.send_signal(SIGKILL);
    EXPECT_EQ(run.wait().signal, SIGKILL);
    EXPECT_EQ(read_file(fixture.work() / "OUT.TGA"), k_old_output);
    EXPECT_TRUE(temporaries_in(fixture.work()).empty()) << temporaries_in(fixture.work()).front();
    EXPECT_TRUE(fs::exists(fixture.work() / "TMP" / "KIGNE767.IMG"));

    ProcessResult again = fixture.run_picmend();
    EXPECT_EQ(again.exit_status, 0) << again.standard_output;
    EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
    EXPECT_FALSE(fs::exists(fixture.work() / "TMP"));
}

// Killed at any moment, whole runs of both programs leave no temporary file.
TEST(DurableReplacement, RunsKilledAtAnyMomentLeaveNoTemporaryFile) {
    for (int delay_ms : {0, 3, 10, 25, 45, 70}) {
        SCOPED_TRACE(delay_ms);
        RestoreFixture fixture;
        fixture.prepare_restore(fixture.work());
        test_support::PtyProcess restore(test_support::program_path("picmend"), picmend_options(fixture));
        test_support::ScopedTempDir key_directory;
        ProcessOptions key_options = permforge_options(key_directory.path());
        key_options.standard_input.reset();
        test_support::PtyProcess generation(test_support::program_path("permforge"), key_options);
        generation.type("PERSO\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        restore.send_signal(SIGKILL);
        generation.send_signal(SIGKILL);
        restore.wait();
        generation.wait();
        EXPECT_TRUE(temporaries_in(fixture.work()).empty());
        EXPECT_TRUE(temporaries_in(key_directory.path()).empty());
        if (fs::exists(key_directory.path() / "PERSO.KEY")) {
            EXPECT_EQ(fs::file_size(key_directory.path() / "PERSO.KEY"), 9913u) << "a key is whole or absent";
        }
    }
}

// Runs picmend as on a file system without unnamed temporary files.
ProcessResult run_picmend_without_unnamed_files(const RestoreFixture& fixture) {
    ProcessOptions options = picmend_options(fixture);
    options.arguments = {test_support::program_path("picmend").string()};
    return test_support::run_process(PICMEND_UNNAMED_FILES_REFUSED_PATH, options);
}

// A file system without unnamed files leaves a named temporary behind a
// killed run: the next run removes it, but never one a live run holds.
TEST(DurableReplacement, TheNextRunRemovesStaleTemporariesOfItsOwnPatternOnly) {
    RestoreFixture fixture;
    std::string picture = fixture.prepare_restore(fixture.work());
    write_file(fixture.work() / ".OUT.TGA.Kill3d", "216,978 bytes of a killed run");
    write_file(fixture.work() / ".OUT.TGA.note", "a file of the user's");
    fs::path live = fixture.work() / ".OUT.TGA.Livin9";
    write_file(live, "another run is writing this");
    int held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ProcessResult result = run_picmend_without_unnamed_files(fixture);
    close(held);
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
    EXPECT_FALSE(fs::exists(fixture.work() / ".OUT.TGA.Kill3d"));
    EXPECT_TRUE(fs::exists(fixture.work() / ".OUT.TGA.note"));
    EXPECT_TRUE(fs::exists(live));
    std::vector<std::string> left = temporaries_in(fixture.work());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".OUT.TGA.Livin9", ".OUT.TGA.note"})) << "nothing of the run's own";
}

// Where temporary files are unnamed, a run leaves nothing behind it and has
// nothing to look for: the output's folder is not listed, so a file of the
// temporaries' pattern there (which only a kill in the instant of a move
// could leave) stays for a run where they are named.
TEST(DurableReplacement, WithUnnamedTemporariesTheOutputsFolderIsNotListed) {
    RestoreFixture fixture;
    std::string picture = fixture.prepare_restore(fixture.work());
    write_file(fixture.work() / ".OUT.TGA.Kill3d", "216,978 bytes of a killed run");
    ProcessResult result = fixture.run_picmend();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
    EXPECT_TRUE(fs::exists(fixture.work() / ".OUT.TGA.Kill3d"));
    result = run_picmend_without_unnamed_files(fixture);
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_FALSE(fs::exists(fixture.work() / ".OUT.TGA.Kill3d"));
}

TEST(DurableReplacement, AReplacedKeyIsItsOwnersOnly) {
    test_support::ScopedTempDir directory;
    write_file(directory.path() / "PERSO.KEY", "an old key, readable by all");
    chmod((directory.path() / "PERSO.KEY").c_str(), 0644);
    ProcessResult result = test_support::run_process(test_support::program_path("permforge"),
                                                     permforge_replacing_options(directory.path()));
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, k_permforge_asked);
    EXPECT_EQ(fs::file_size(directory.path() / "PERSO.KEY"), 9913u) << "replaced";
    struct stat status {};
    ASSERT_EQ(stat((directory.path() / "PERSO.KEY").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(DurableReplacement, ACleanUpThatFailsAfterTheRestoreIsSaid) {
    struct Case {
        std::string_view name;
        std::string_view fault;
        std::string_view said;
    };
    // The first unlinkat of a fresh run is the clean-up's first deletion; the
    // 769th its removal of TMP.
    const Case cases[] = {
        {"a line file that cannot be deleted", "unlinkat:error=EIO:when=1", "line files were left in"},
        {"TMP that cannot be removed", "unlinkat:error=EIO:when=769", "the work directory"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        std::string picture = fixture.prepare_restore(fixture.work());
        ProcessResult result =
            run_with_fault(test_support::program_path("picmend"), test.fault, picmend_options(fixture));
        EXPECT_EQ(result.exit_status, 0) << result.standard_output;
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
        std::vector<std::string> lines = lines_of(result.standard_error);
        ASSERT_EQ(lines.size(), 1u) << result.standard_error;
        EXPECT_NE(lines[0].find(test.said), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find((fixture.work() / "TMP").string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("input/output error"), std::string::npos) << lines[0];
    }
}

TEST(DurableReplacement, HostErrorsKeepTheirReasons) {
    struct Case {
        std::string_view name;
        std::string_view fault;
        std::string_view message;
        std::string_view said;
        std::string_view never_said;
    };
    // The second flock of a fresh run is the work directory's (the first is
    // the output's writer lock); renameat2 renames only line files.
    const Case cases[] = {
        {"a lock that fails for another reason than another run", "flock:error=ENOLCK:when=2",
         "Path/File access error", "could not be locked: no locks available", "in use"},
        {"a rename the host refuses", "renameat2:error=EACCES:when=1", "Path/File access error",
         "had no effect in " , "Duplicate file name"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        fixture.prepare_restore(fixture.work());
        ProcessResult result =
            run_with_fault(test_support::program_path("picmend"), test.fault, picmend_options(fixture));
        EXPECT_EQ(result.exit_status, 255);
        const std::string& out = result.standard_output;
        EXPECT_EQ(out.rfind("\n" + std::string(test.message), 0), 0u) << out;
        EXPECT_NE(out.find(test.said), std::string::npos) << out;
        EXPECT_EQ(out.find(test.never_said), std::string::npos) << out;
        EXPECT_EQ(read_file(fixture.work() / "OUT.TGA"), k_old_output);
    }
}

// Two runs started at once in one directory: each restores the picture, or
// is refused because the other holds the work directory; never another
// message.
TEST(DurableReplacement, TwoRunsAtTheSameInstantNeitherMixNorMisreport) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        RestoreFixture fixture;
        std::string picture = fixture.prepare_restore(fixture.work());
        auto first = std::async(std::launch::async, [&] { return fixture.run_picmend(); });
        auto second = std::async(std::launch::async, [&] { return fixture.run_picmend(); });
        for (ProcessResult result : {first.get(), second.get()}) {
            if (result.exit_status == 0) {
                continue;
            }
            EXPECT_EQ(result.exit_status, 255);
            EXPECT_EQ(result.standard_output.rfind("\nPermission denied in picmend", 0), 0u) << result.standard_output;
            EXPECT_NE(result.standard_output.find("in use by another run"), std::string::npos)
                << result.standard_output;
        }
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
        EXPECT_TRUE(temporaries_in(fixture.work()).empty());
    }
}

}  // namespace
