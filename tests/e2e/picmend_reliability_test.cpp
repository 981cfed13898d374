// The restorer under faults: a full disk, signals in the middle of a run, a
// second run in the same directory. Each must report, end with the right
// status, and lose nothing that existed before.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/palette_png.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/virtual_x_server.h"

namespace {

using namespace test_support::restore_names;

// Brings picmend to a fault and then compares the files on disk with those recorded before the
// run. A test prepares its fixture first, records it with snapshot where it needs to, and only
// then starts the program, since files made later would be missing from the record. Tests that
// need a fault at a known moment run PICMEND_STOPPING_PATH with PICMEND_TEST_STOP_AT: the process
// stops itself, the test changes its surroundings, and SIGCONT lets it go on. The record maps full
// paths to whole contents and holds regular files, not directories.
std::map<fs::path, std::string> snapshot(const fs::path& root) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[entry.path()] = read_file(entry.path());
        }
    }
    return files;
}

// Works in one direction: it reports recorded files that are gone or differ, and says nothing of
// new ones, which expect_no_stray_files looks for. A missing file ends this helper, so the paths
// after it are not compared, but the calling test goes on.
void expect_nothing_lost(const std::map<fs::path, std::string>& before) {
    for (const auto& [path, bytes] : before) {
        ASSERT_TRUE(fs::exists(path)) << path << " was lost";
        EXPECT_EQ(read_file(path), bytes) << path << " was changed";
    }
}

// Looks at the entries directly inside the directory, without descending. Subdirectories pass
// whether or not they were there before, so a test that cares about TMP has to check it
// separately.
void expect_no_stray_files(const fs::path& directory, const std::map<fs::path, std::string>& before) {
    for (const auto& entry : fs::directory_iterator(directory)) {
        EXPECT_TRUE(before.contains(entry.path()) || entry.is_directory())
            << "left behind: " << entry.path();
    }
}

TEST(PicmendReliability, DiskFullUnderAFileSizeLimit) {
    struct Case {
        std::string_view name;
        // The limit picks the stage that fails. With 100, a line file of 320 bytes cannot be
        // completed; with 200,000, line files fit and the picture of 245,778 bytes does not.
        unsigned long limit_bytes;  // a line file is 320 bytes, the picture 245,778
    };
    const Case cases[] = {{"while writing line files", 100}, {"while writing the output picture", 200000}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        fixture.prepare_restore(fixture.work());
        auto before = snapshot(fixture.root());
        test_support::ProcessOptions options;
        // A file size limit holds for each file by itself, so the 768 line files, 245,760 bytes
        // together, do not run into the limit of 200,000 as a group.
        options.file_size_limit = test.limit_bytes;
        auto result = fixture.run_picmend(options);
        EXPECT_EQ(result.exit_status, 255);
        // With a start position of 0, rfind can match at index 0 alone, so this asks whether the
        // output begins with the message. Text printed before it would fail the check.
        EXPECT_EQ(result.standard_output.rfind("\nDisk full in picmend", 0), 0u) << result.standard_output;
        expect_nothing_lost(before);
        expect_no_stray_files(fixture.work(), before);
    }
}

// A tiny tmpfs of our own, where the system lets us mount one (root does).
class TinyFileSystem {
public:
    // A failed mount does not throw; it is kept in m_mounted, so that the test can skip where
    // mounting is denied. The directory is created either way and then is an ordinary one.
    TinyFileSystem(const fs::path& where, std::string_view size) : m_where(where) {
        fs::create_directories(where);
        // For a size of 64k the mount options read "size=64k,mode=0777". The mode lets users other
        // than root write there too.
        std::string options = "size=" + std::string(size) + ",mode=0777";
        m_mounted = mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TinyFileSystem() {
        if (m_mounted) {
            // MNT_DETACH takes the mount out of the directory tree at once, even if something
            // still holds a file in it open. A plain unmount would fail as busy in that case and
            // leave the mount behind.
            umount2(m_where.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }

private:
    fs::path m_where;
    bool m_mounted = false;
};

TEST(PicmendReliability, DiskFullOnARealFullFileSystem) {
    if (geteuid() != 0) {
        // The file size limit case above shows the same fault to every user.
        GTEST_SKIP() << "mounting a tmpfs needs root; the file size limit test covers this fault";
    }
    struct Case {
        std::string_view name;
        bool start_directory_on_tmpfs;  // else the output picture's directory is
    };
    const Case cases[] = {{"while writing line files", true}, {"while writing the output picture", false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        fs::path small = fixture.root() / "small";
        // The sizes are below what each stage writes: 768 line files of 320 bytes make 245,760
        // bytes against 65,536, and the picture has 245,778 against 131,072. Being declared after
        // the fixture, the mount is destroyed before it, so the directory is an ordinary one again
        // when the fixture goes.
        TinyFileSystem tiny(small, test.start_directory_on_tmpfs ? "64k" : "128k");
        if (!tiny.mounted()) {
            // A container may deny even root its mounts; the file size limit
            // test above shows the same fault everywhere.
            GTEST_SKIP() << "could not mount a tmpfs here (" << std::strerror(errno)
                         << "); the file size limit test covers this fault";
        }
        fs::path output_directory = test.start_directory_on_tmpfs ? fixture.root() : small;
        // Must come after the mount: files written into the directory earlier would be hidden
        // beneath the tmpfs and the run would not find them.
        fixture.prepare_restore(output_directory);
        fs::path start = fixture.work();
        if (test.start_directory_on_tmpfs) {
            // The input of 245,778 bytes would not fit into 64k, so it stays outside the tmpfs and
            // the configuration names it by its absolute path. The key is copied to the new start
            // directory because the configuration names it without a directory.
            fs::copy(fixture.work() / "IN.TGA", fixture.root() / "IN.TGA");
            fs::copy(fixture.work() / "PERSO.KEY", small / "PERSO.KEY");
            fixture.write_configuration((fixture.root() / "IN.TGA").string(), (output_directory / "OUT.TGA").string(),
                                        "PERSO.KEY");
            start = small;
        }
        // Recorded after the copies above, so that they count as files that have to survive and
        // not as strays.
        auto before = snapshot(fixture.root());
        test_support::ProcessOptions options;
        options.working_directory = start;
        auto result = fixture.run_picmend(options);
        EXPECT_EQ(result.exit_status, 255);
        EXPECT_EQ(result.standard_output.rfind("\nDisk full in picmend", 0), 0u) << result.standard_output;
        expect_nothing_lost(before);
        expect_no_stray_files(output_directory, before);
    }
}

TEST(PicmendReliability, SignalDuringTheRenamingCleansUpAndEndsWithThatSignal) {
    struct Case {
        std::string_view video;
        int signal_number;
    };
    // The three kinds of display differ in what has to be undone when a signal comes, so the
    // clean-up is checked under each of them.
    const Case cases[] = {{"terminal", SIGTERM}, {"terminal", SIGINT}, {"window", SIGTERM},
                          {"window", SIGINT},    {"headless", SIGTERM}, {"headless", SIGHUP}};
    // One server can serve the whole table because no row here takes it away; the lost display
    // test below needs a new one per row.
    test_support::VirtualXServer x_server;
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.video) + " " + strsignal(test.signal_number));
        RestoreFixture fixture;
        std::string picture = fixture.prepare_restore(fixture.work());
        auto before = snapshot(fixture.root());
        test_support::ProcessOptions options;
        // This assignment replaces the whole environment map, so drive C has to be named here as
        // well.
        options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                               {"PICMEND_VIDEO", std::string(test.video)},
                               {"PICMEND_TERMINAL_GRAPHICS", "symbols"},
                               {"PICMEND_TEST_STOP_AT", "renaming"}};
        if (test.video == "window") {
            // A window that did not open would end the run with the VGA
            // message before it could stop.
            options.environment["DISPLAY"] = x_server.name();
        }
        options.working_directory = fixture.work();
        // The program needs a pseudo-terminal here: PICMEND_VIDEO=terminal is refused when
        // standard output is not a terminal, and the terminal's settings are examined after the
        // run.
        test_support::PtyProcess run(PICMEND_STOPPING_PATH, options);
        ASSERT_TRUE(run.wait_until_stopped()) << "picmend did not stop in the renaming stage. Output: " << run.output();
        // Shows that a renamed line file exists at the moment of the stop, so the clean-up has
        // KIGNE files to remove and not just LIGNE ones.
        EXPECT_TRUE(fs::exists(fixture.work() / "TMP" / "KIGNE767.IMG")) << "stopped after the first rename";
        // The order matters. A signal sent to a stopped process stays pending and acts once the
        // process continues; with SIGCONT first, the run could finish before the signal arrived.
        run.send_signal(test.signal_number);
        run.send_signal(SIGCONT);
        auto result = run.wait();
        // The process must be ended by the signal itself. An ordinary exit with some status would
        // hide from a parent, such as a shell, that the run was interrupted.
        EXPECT_EQ(result.signal, test.signal_number) << result.standard_output;
        EXPECT_FALSE(fs::exists(fixture.work() / "TMP")) << "the line files and TMP are removed";
        // Runs only after the check above has failed, to name the files that kept TMP alive.
        if (fs::exists(fixture.work() / "TMP")) {
            for (const auto& entry : fs::directory_iterator(fixture.work() / "TMP")) {
                ADD_FAILURE() << "left in TMP: " << entry.path().filename();
            }
        }
        EXPECT_TRUE(run.terminal_is_canonical_with_echo());
        if (test.video == "terminal") {
            const std::string& out = result.standard_output;
            // Takes the last switch to the alternate screen and looks for the way back from there
            // on. An earlier pair of enter and leave therefore cannot hide a last one that was
            // left open.
            std::size_t entered = out.rfind("\x1b[?1049h");
            ASSERT_NE(entered, std::string::npos) << "the alternate screen was used";
            EXPECT_NE(out.find("\x1b[?1049l", entered), std::string::npos) << "and left";
            EXPECT_NE(out.find("\x1b[?25h", entered), std::string::npos) << "the cursor is shown again";
        }
        expect_nothing_lost(before);
        expect_no_stray_files(fixture.work(), before);

        // A second, undisturbed run with the same files shows that the interrupted one left
        // nothing, such as a held lock or a half-written picture, that gets in the way.
        auto again = fixture.run_picmend();
        EXPECT_EQ(again.exit_status, 0) << again.standard_output;
        // The pictures are compared inside EXPECT_TRUE because EXPECT_EQ would print both strings
        // of 245,778 bytes on failure.
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
    }
}

// Takes the window of `program` away from the X server as xkill does: the
// server closes the connection of the client that owns it.
void kill_window_client(const test_support::VirtualXServer& server, std::string_view program) {
    test_support::ProcessOptions options;
    options.environment["DISPLAY"] = server.name();
    options.arguments = {"-root", "-tree"};
    std::string tree = test_support::run_process("/usr/bin/xwininfo", options).standard_output;
    // xwininfo prints a window's name in quotes, and searching with the quotes keeps a longer name
    // that merely contains this one from matching.
    std::size_t name = tree.find("\"" + std::string(program) + "\"");
    ASSERT_NE(name, std::string::npos) << "no window of " << program << " in\n" << tree;
    // The id stands before the name on the same line, so the search runs backwards from the name.
    // From a line such as 0x400001 "picmend": the first 0x to the left is found, and the text up
    // to the next space, 0x400001, goes to xkill.
    std::size_t id = tree.rfind("0x", name);
    ASSERT_NE(id, std::string::npos);
    options.arguments = {"-id", tree.substr(id, tree.find(' ', id) - id)};
    ASSERT_EQ(test_support::run_process("/usr/bin/xkill", options).exit_status, 0);
}

// The display goes away in the middle of a restore (the X server ended, the
// window was killed): a fatal report instead of Xlib ending the program, no
// wait for a key that cannot come, the screenshot written, no temporary
// output left.
TEST(PicmendReliability, ADisplayLostDuringTheRunIsAFatalReport) {
    struct Case {
        std::string_view name;
        std::function<void(test_support::VirtualXServer&)> lose;
    };
    const Case cases[] = {
        {"the X server ends", [](test_support::VirtualXServer& server) { server.stop(); }},
        {"the window is killed",
         [](test_support::VirtualXServer& server) {
             // The window is looked up by the file name of the program, here the stopping build's,
             // not by a fixed "picmend".
             kill_window_client(server, fs::path(PICMEND_STOPPING_PATH).filename().string());
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Made anew for each row, since the first row ends its server and the second needs a
        // living one.
        test_support::VirtualXServer x_server;
        RestoreFixture fixture;
        fixture.prepare_restore(fixture.work());
        auto before = snapshot(fixture.root());
        fs::path screenshot = fixture.root() / "screen.png";
        test_support::ProcessOptions options;
        options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                               {"PICMEND_VIDEO", "window"},
                               {"PICMEND_SCREENSHOT", screenshot.string()},
                               {"DISPLAY", x_server.name()},
                               {"PICMEND_TEST_STOP_AT", "renaming"}};
        options.working_directory = fixture.work();
        test_support::PtyProcess run(PICMEND_STOPPING_PATH, options);
        ASSERT_TRUE(run.wait_until_stopped()) << run.output();
        test.lose(x_server);
        run.send_signal(SIGCONT);
        // The time limit turns a program that waits for a key into a failed check instead of a
        // hanging test; nobody types anything here.
        auto result = run.wait(std::chrono::seconds(20));
        ASSERT_FALSE(result.timed_out) << "waited for a key: " << result.standard_output;
        // Signal 0 with status 255 means that the program ended by its own fatal exit and was not
        // killed when the connection broke.
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exit_status, 255) << result.standard_output;
        const std::string& out = result.standard_output;
        EXPECT_NE(out.find("Device unavailable in picmend: showing the picture: the display was lost"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("Hit any key"), std::string::npos) << out;
        EXPECT_TRUE(run.terminal_is_canonical_with_echo());
        EXPECT_EQ(test_support::read_indexed_png(screenshot).width, 320) << "the screenshot is written";
        expect_nothing_lost(before);
        expect_no_stray_files(fixture.work(), before);
    }
}

// Once the picture is restored, losing the display during the hold changes
// nothing: the run has succeeded.
TEST(PicmendReliability, ADisplayLostAfterTheRestoreLeavesItStanding) {
    test_support::VirtualXServer x_server;
    RestoreFixture fixture;
    std::string picture = fixture.prepare_restore(fixture.work());
    test_support::ProcessOptions options;
    options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                           {"PICMEND_VIDEO", "window"},
                           {"PICMEND_HOLD", "60"},
                           {"DISPLAY", x_server.name()}};
    options.working_directory = fixture.work();
    test_support::PtyProcess run(test_support::program_path("picmend"), options);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Both conditions are needed. Before the run has made TMP it is absent as well, but OUT.TGA
    // does not yet hold the picture; once the picture is there, the removal of TMP may still be
    // going on.
    while ((fs::exists(fixture.work() / "TMP") || read_file(fixture.work() / "OUT.TGA") != picture) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loop also ends at its deadline, so this tells a finished restore from one that took too
    // long.
    ASSERT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture) << "the restore did not finish";
    // The display must go away during the hold. If the program had already ended, stopping the
    // server would test nothing.
    ASSERT_TRUE(run.still_running_after(std::chrono::milliseconds(200))) << "holding the final screen";
    x_server.stop();
    auto result = run.wait(std::chrono::seconds(20));
    ASSERT_FALSE(result.timed_out) << "held on after the display was lost";
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
}

// PICMEND_SCREENSHOT=shot.png is taken from the start directory, although
// the run is in TMP when a fatal error comes in the middle of it.
TEST(PicmendReliability, ARelativeScreenshotPathIsTakenFromTheStartDirectory) {
    struct Case {
        std::string_view name;
        // An empty value means no limit. With 200,000 the output picture fails, while the
        // screenshot, written under the same limit, still has to fit.
        std::optional<unsigned long> file_size_limit;
        int exit_status;
    };
    const Case cases[] = {{"a complete restore", std::nullopt, 0},
                          {"disk full while writing the output picture", 200000, 255}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        fixture.prepare_restore(fixture.work());
        test_support::ProcessOptions options;
        options.environment["PICMEND_SCREENSHOT"] = "shot.png";
        options.file_size_limit = test.file_size_limit;
        auto result = fixture.run_picmend(options);
        EXPECT_EQ(result.exit_status, test.exit_status) << result.standard_output << result.standard_error;
        EXPECT_EQ(test_support::read_indexed_png(fixture.work() / "shot.png").width, 320);
        EXPECT_FALSE(fs::exists(fixture.work() / "TMP" / "shot.png"));
    }
}

// The screenshot's directory goes away during the run: the restore stands
// (exit 0), and standard error says that the screenshot was not written.
TEST(PicmendReliability, AScreenshotThatFailsAfterACompleteRestoreIsAWarning) {
    RestoreFixture fixture;
    std::string picture = fixture.prepare_restore(fixture.work());
    fs::path shots = fixture.root() / "shots";
    fs::create_directory(shots);
    test_support::ProcessOptions options;
    options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                           {"PICMEND_VIDEO", "headless"},
                           {"PICMEND_SCREENSHOT", (shots / "screen.png").string()},
                           {"PICMEND_TEST_STOP_AT", "renaming"}};
    options.working_directory = fixture.work();
    test_support::PtyProcess run(PICMEND_STOPPING_PATH, options);
    ASSERT_TRUE(run.wait_until_stopped()) << run.output();
    // Done while the program is stopped, so the directory existed at the start and is gone when
    // the screenshot is due. fs::remove takes only an empty directory, and nothing has been
    // written into it yet.
    fs::remove(shots);
    run.send_signal(SIGCONT);
    auto result = run.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    // The warning goes to standard error but is searched for in standard_output, since the
    // pseudo-terminal receives both streams.
    EXPECT_NE(result.standard_output.find(": the picture is restored, but Path/File access error in picmend: "
                                          "writing the screenshot"),
              std::string::npos)
        << result.standard_output;
    EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
    EXPECT_FALSE(fs::exists(fixture.work() / "TMP"));
}

TEST(PicmendReliability, ASecondRunInTheSameDirectoryIsRefused) {
    RestoreFixture fixture;
    fixture.prepare_restore(fixture.work());
    fs::path tmp = fixture.work() / "TMP";
    fs::create_directory(tmp);
    // Work files of the supposed first run, of both name kinds. A run that has TMP to itself
    // clears such files away, so their survival shows that the refusal comes before that clean-up.
    write_file(tmp / "LIGNE0.IMG", std::string(320, 'f'));
    write_file(tmp / "KIGNE5.IMG", std::string(320, 'g'));
    // This test is the first run: it holds the work directory's lock.
    int lock_fd = open(tmp.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock_fd, 0);
    // LOCK_NB makes a lock held elsewhere an immediate failure of this test instead of a wait
    // without end.
    ASSERT_EQ(flock(lock_fd, LOCK_EX | LOCK_NB), 0);
    auto before = snapshot(fixture.root());
    auto result = fixture.run_picmend();
    // Closing the descriptor releases the lock, so it must not move up before the run.
    close(lock_fd);
    EXPECT_EQ(result.exit_status, 255);
    EXPECT_EQ(result.standard_output.rfind("\nPermission denied in picmend", 0), 0u) << result.standard_output;
    EXPECT_NE(result.standard_output.find("TMP"), std::string::npos);
    expect_nothing_lost(before);
}

// A line file swapped for a symbolic link in the middle of a run (by
// another program, or a user's slip): line files are opened through TMP's
// own descriptor and never through a link, so the mirror stage, which would
// write the reversed line into the link's target, stops instead.
TEST(PicmendReliability, ALineFileSwappedForALinkIsNeverFollowed) {
    RestoreFixture fixture;
    KeyFixture key = KeyFixture::identity();
    key.flags[5] = 1;
    write_file(fixture.work() / "IN.TGA", test_support::shuffle_picture(test_support::distinct_picture(), key));
    write_file(fixture.work() / "PERSO.KEY", key.file_text());
    fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
    const std::string precious(320, 'p');
    write_file(fixture.root() / "PRECIOUS.TGA", precious);
    test_support::ProcessOptions options;
    options.environment = {{"DOS_DRIVE_C", fixture.drive_c().string()},
                           {"PICMEND_VIDEO", "headless"},
                           {"PICMEND_TEST_STOP_AT", "renaming"}};
    options.working_directory = fixture.work();
    test_support::PtyProcess run(PICMEND_STOPPING_PATH, options);
    ASSERT_TRUE(run.wait_until_stopped()) << run.output();
    fs::path line = fixture.work() / "TMP" / "LIGNE5.IMG";
    // Makes sure that the line file is already written at the stop. Were it not there yet, the
    // link would meet the writing of the line files and not the mirror stage.
    ASSERT_TRUE(fs::is_regular_file(line));
    fs::remove(line);
    fs::create_symlink(fixture.root() / "PRECIOUS.TGA", line);
    run.send_signal(SIGCONT);
    // On a terminal the fatal report waits for a key; one typed before the
    // wait takes raw keys would be flushed as typed ahead.
    EXPECT_TRUE(run.read_until("Hit any key")) << run.output();
    ASSERT_TRUE(run.wait_for_raw_mode());
    run.type("x");
    auto result = run.wait();
    EXPECT_EQ(result.exit_status, 255) << result.standard_output;
    EXPECT_NE(result.standard_output.find("Path/File access error in picmend: mirroring a line file"),
              std::string::npos)
        << result.standard_output;
    EXPECT_NE(result.standard_output.find("a symbolic link"), std::string::npos);
    EXPECT_EQ(read_file(fixture.root() / "PRECIOUS.TGA"), precious) << "the link's target is untouched";
    // This test sets up its files by hand and writes no OUT.TGA, so one found here could only come
    // from the run that had to stop.
    EXPECT_FALSE(fs::exists(fixture.work() / "OUT.TGA"));
}

}  // namespace
