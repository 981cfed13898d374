// picshuffle --restore --watch as an SSTV station runs it: a real receive
// folder watched through inotify, files written into it and moved in, the
// watch ended by a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/support/control_bytes.h"
#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tests/tools/picshuffle/picture_png.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::count_of;
using test_support::write_file;
using tools_fixtures::png_of;

// Waits until the watch has written `text` `count` times (false after 60 s).
bool wait_for(test_support::PtyProcess& watch, std::string_view text, std::size_t count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (count_of(watch.output(), text) < count) {
        if (std::chrono::steady_clock::now() > deadline || !watch.still_running_after(std::chrono::milliseconds(20))) {
            return count_of(watch.output(), text) >= count;
        }
    }
    return true;
}

// A key and the sample picture shuffled with it (by the restorer's mapping,
// written here), in a folder with a receive folder and a folder for the
// restored pictures.
class PicshuffleWatch : public testing::Test {
protected:
    PicshuffleWatch() : m_received(m_temp.make_directory("rx")), m_restored(m_temp.make_directory("out")) {
        const auto [permutation, flags] = tools_fixtures::random_key(42);
        test_support::KeyFixture key;
        key.set_permutation(permutation);
        key.flags = flags;
        write_file(m_temp.path() / "PERSO.KEY", key.file_text());
        m_plain = read_file(PICMEND_SAMPLE_PICTURE);
        m_shuffled = test_support::shuffle_picture(m_plain, key);
        m_plain_png = png_of(m_plain);
        m_shuffled_png = png_of(m_shuffled);
    }

    test_support::ProcessOptions options(std::vector<std::string> extra = {}) const {
        std::vector<std::string> arguments = {"--restore", "PERSO.KEY", "--watch", "rx", "--into", "out"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return test_support::tool_options(m_temp.path(), std::move(arguments));
    }
    // A file as an SSTV program saves it: written elsewhere, then moved in.
    void move_in(std::string_view name, std::string_view bytes) const {
        const fs::path outside = m_temp.path() / ("." + std::string(name) + ".part");
        write_file(outside, bytes);
        fs::rename(outside, m_received / std::string(name));
    }
    void expect_restored(std::string_view stem) const {
        EXPECT_TRUE(read_file(m_restored / (std::string(stem) + ".restored.png")) == m_plain_png) << stem;
    }

    test_support::ScopedTempDir m_temp;
    fs::path m_received;
    fs::path m_restored;
    std::string m_plain;
    std::string m_shuffled;
    std::string m_plain_png;
    std::string m_shuffled_png;  // as an SSTV program saves the received picture
};

TEST_F(PicshuffleWatch, RestoresFilesWrittenAndMovedIntoTheFolderUntilSigterm) {
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), options());
    ASSERT_TRUE(wait_for(watch, "picshuffle: watching rx")) << watch.output();
    write_file(m_received / "rx0001.tga", m_shuffled);
    move_in("rx0002.tga", m_shuffled + "TGA footer");
    write_file(m_received / "notes.txt", "73 de F4XYZ");
    move_in("rx0003.png", m_shuffled_png);
    ASSERT_TRUE(wait_for(watch, "rx0003.png -> out/rx0003.restored.png")) << watch.output();
    ASSERT_TRUE(wait_for(watch, "rx0002.tga -> out/rx0002.restored.png")) << watch.output();
    ASSERT_TRUE(wait_for(watch, "picshuffle: skipped notes.txt: Picture too short")) << watch.output();
    ASSERT_TRUE(wait_for(watch, "rx0001.tga -> out/rx0001.restored.png")) << watch.output();
    expect_restored("rx0001");
    expect_restored("rx0002");
    expect_restored("rx0003");

    // A rewritten file is restored again; the output is replaced.
    write_file(m_received / "rx0001.tga", m_plain);
    ASSERT_TRUE(wait_for(watch, "rx0001.tga -> out/rx0001.restored.png", 2)) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_EQ(count_of(result.standard_output, "rx0001.tga -> out/rx0001.restored.png"), 2u) << result.standard_output;
    EXPECT_NE(result.standard_output.find("picshuffle: stopped; 4 pictures restored, 1 file skipped"),
              std::string::npos)
        << result.standard_output;
    EXPECT_FALSE(read_file(m_restored / "rx0001.restored.png") == m_plain_png);
    EXPECT_EQ(read_file(m_received / "rx0002.tga"), m_shuffled + "TGA footer");
    EXPECT_EQ(read_file(m_received / "notes.txt"), "73 de F4XYZ");
}

// With --existing the files already in the folder are restored too, each
// once, and what comes later as well; SIGINT ends the watch as SIGTERM does.
TEST_F(PicshuffleWatch, RestoresTheFilesAlreadyThereOnceWithExisting) {
    write_file(m_received / "old1.tga", m_shuffled);
    write_file(m_received / "old2.tga", m_shuffled);
    write_file(m_received / ".hidden.tga", m_shuffled);
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), options({"--existing"}));
    ASSERT_TRUE(wait_for(watch, "old2.tga -> out/old2.restored.png")) << watch.output();
    move_in("new.tga", m_shuffled);
    ASSERT_TRUE(wait_for(watch, "new.tga -> out/new.restored.png")) << watch.output();
    watch.send_signal(SIGINT);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_EQ(count_of(result.standard_output, " -> "), 3u) << result.standard_output;
    EXPECT_EQ(count_of(result.standard_output, "old1.tga -> out/old1.restored.png"), 1u) << result.standard_output;
    EXPECT_NE(result.standard_output.find("stopped; 3 pictures restored, 0 files skipped"), std::string::npos)
        << result.standard_output;
    for (std::string_view stem : {"old1", "old2", "new"}) {
        expect_restored(stem);
    }
    EXPECT_FALSE(fs::exists(m_restored / ".hidden.restored.png"));

    // Without --existing the files already there stay as they are.
    test_support::PtyProcess second(test_support::program_path("picshuffle"), options());
    ASSERT_TRUE(wait_for(second, "picshuffle: watching rx")) << second.output();
    second.send_signal(SIGTERM);
    const auto second_result = second.wait();
    EXPECT_EQ(second_result.exit_status, 0);
    EXPECT_NE(second_result.standard_output.find("stopped; 0 pictures restored, 0 files skipped"), std::string::npos)
        << second_result.standard_output;
}

// A burst of files, as when a station's pictures are copied in at once:
// none is lost.
TEST_F(PicshuffleWatch, TakesABurstOfAHundredFilesWithoutLoss) {
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), options());
    ASSERT_TRUE(wait_for(watch, "picshuffle: watching rx")) << watch.output();
    for (int index = 0; index < 100; ++index) {
        const std::string name = "burst" + std::to_string(index) + ".tga";
        if (index % 2 == 0) {
            write_file(m_received / name, m_shuffled);
        } else {
            move_in(name, m_shuffled);
        }
    }
    ASSERT_TRUE(wait_for(watch, ".restored.png", 100)) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.standard_output.find("stopped; 100 pictures restored, 0 files skipped"), std::string::npos)
        << result.standard_output;
    for (int index = 0; index < 100; ++index) {
        expect_restored("burst" + std::to_string(index));
    }
}

// A signal in the middle of a burst ends the watch after the picture in
// progress: every restored picture it counts is there and whole, and no
// temporary file stays.
TEST_F(PicshuffleWatch, ASignalInABurstFinishesThePictureInProgress) {
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), options());
    ASSERT_TRUE(wait_for(watch, "picshuffle: watching rx")) << watch.output();
    for (int index = 0; index < 100; ++index) {
        write_file(m_received / ("burst" + std::to_string(index) + ".tga"), m_shuffled);
    }
    ASSERT_TRUE(wait_for(watch, ".restored.png", 5)) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0);
    const std::size_t lines = count_of(result.standard_output, ".restored.png\r\n");
    EXPECT_NE(result.standard_output.find("stopped; " + std::to_string(lines) + " pictures restored"),
              std::string::npos)
        << result.standard_output;
    std::size_t outputs = 0;
    for (const auto& entry : fs::directory_iterator(m_restored)) {
        ++outputs;
        EXPECT_TRUE(read_file(entry.path()) == m_plain_png) << entry.path();
    }
    EXPECT_EQ(outputs, lines);
}

// The names in a receive folder come from other programs, and a picture's
// name perhaps from the air: its control bytes reach the terminal as the
// glyphs a DOS screen shows for them, never as escapes or line ends, and
// each line still says what became of which file.
TEST_F(PicshuffleWatch, ControlBytesInReceivedNamesNeverReachTheTerminal) {
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), options());
    ASSERT_TRUE(wait_for(watch, "picshuffle: watching rx")) << watch.output();
    move_in("rx\x1b[2J\x07\r\n.tga", m_shuffled);
    move_in("note\x1b]0;owned\x07\b.txt", "73");
    // ESC, BEL, CR, LF and BS as the glyphs a DOS screen shows for them.
    const std::string shown_stem = "rx\u2190[2J\u2022\u266a\u25d9";
    const std::string restored_line = shown_stem + ".tga -> out/" + shown_stem + ".restored.png\r\n";
    const std::string skipped_line = "picshuffle: skipped note\u2190]0;owned\u2022\u25d8.txt: Picture too short";
    ASSERT_TRUE(wait_for(watch, restored_line)) << watch.output();
    ASSERT_TRUE(wait_for(watch, skipped_line)) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(test_support::stray_control_bytes(result.standard_output), "") << result.standard_output;
    EXPECT_NE(result.standard_output.find("stopped; 1 picture restored, 1 file skipped"), std::string::npos)
        << result.standard_output;
    EXPECT_TRUE(read_file(m_restored / "rx\x1b[2J\x07\r\n.restored.png") == m_plain_png);
}

// More events than the kernel queues for a watch (its max_queued_events)
// while the watch is stopped: the kernel drops the rest, among them the
// event of a picture that came, and says it did; the watch then looks at
// the folder again and restores that picture. The noise is two hidden files
// closed after writing in turn (the kernel merges repeats of one event).
TEST_F(PicshuffleWatch, LostEventsAreMadeUpForByLookingAgain) {
    const std::string limit_text = read_file("/proc/sys/fs/inotify/max_queued_events");
    const std::size_t limit = std::stoul(limit_text);
    if (limit > 1'000'000) {
        GTEST_SKIP() << "max_queued_events is " << limit << ": too many events to provoke an overflow";
    }
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), options());
    ASSERT_TRUE(wait_for(watch, "picshuffle: watching rx")) << watch.output();
    watch.send_signal(SIGSTOP);
    ASSERT_TRUE(watch.wait_until_stopped());
    // Well past the limit, so that the queue is full whatever the kernel
    // merges or leaves out of the noise.
    for (std::size_t index = 0; index < limit + 1000; ++index) {
        write_file(m_received / (index % 2 == 0 ? ".noise0" : ".noise1"), "");
    }
    write_file(m_received / "late.tga", m_shuffled);
    watch.send_signal(SIGCONT);
    ASSERT_TRUE(wait_for(watch, "late.tga -> out/late.restored.png")) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.standard_output.find("picshuffle: the system dropped events of rx; looking at every file again"),
              std::string::npos)
        << result.standard_output;
    EXPECT_EQ(count_of(result.standard_output, " -> "), 1u) << result.standard_output;
    expect_restored("late");
}

// A fault of one received file is one line, and the watch goes on: here a
// name of 250 letters, whose restored picture's name is longer than a
// folder takes.
TEST_F(PicshuffleWatch, AFileThatCannotBeRestoredIsOneLineAndTheWatchGoesOn) {
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), options());
    ASSERT_TRUE(wait_for(watch, "picshuffle: watching rx")) << watch.output();
    const std::string long_name = std::string(250, 'a') + ".png";
    write_file(m_received / long_name, m_shuffled_png);
    ASSERT_TRUE(wait_for(watch, "picshuffle: skipped " + long_name + ": Bad file name (writing the restored picture of "))
        << watch.output();
    move_in("rx0002.png", m_shuffled_png);
    ASSERT_TRUE(wait_for(watch, "rx0002.png -> out/rx0002.restored.png")) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_NE(result.standard_output.find("file name too long\r\n"), std::string::npos) << result.standard_output;
    EXPECT_NE(result.standard_output.find("picshuffle: stopped; 1 picture restored, 1 file skipped"),
              std::string::npos)
        << result.standard_output;
    expect_restored("rx0002");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_restored), fs::directory_iterator()), 1);
}

// A restored picture that cannot be written (the disk is full, here a file
// size limit) ends the watch with the error, after its count: the received
// file stays, and no temporary file is left among the restored pictures.
TEST_F(PicshuffleWatch, AFullDiskEndsTheWatchWithTheError) {
    test_support::ProcessOptions limited = options();
    limited.file_size_limit = 1000;
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), limited);
    ASSERT_TRUE(wait_for(watch, "picshuffle: watching rx")) << watch.output();
    move_in("rx0001.tga", m_shuffled);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.standard_output.find("picshuffle: stopped; 0 pictures restored, 0 files skipped\r\n"
                                          "picshuffle: Disk full (writing the restored picture of rx0001.tga)"),
              std::string::npos)
        << result.standard_output;
    EXPECT_TRUE(fs::is_empty(m_restored));
    EXPECT_EQ(read_file(m_received / "rx0001.tga"), m_shuffled);
}

// Restored pictures' lines go to standard output, everything else to
// standard error, so a script can read one line a picture. The shell stops
// the watch once the first picture is written: the line is already out.
TEST_F(PicshuffleWatch, WritesOneLineAPictureOnStandardOutput) {
    // Files are taken in name order: the short one before the picture.
    write_file(m_received / "notes.txt", "short");
    write_file(m_received / "rx1.tga", m_shuffled);
    test_support::ProcessOptions shell = options();
    std::string command = "'" + test_support::program_path("picshuffle").string() + "'";
    for (const std::string& argument : shell.arguments) {
        command += " " + argument;
    }
    shell.arguments = {"-c", command + " --existing & until [ -e out/rx1.restored.png ]; do sleep 0.05; done; "
                                       "kill -TERM $!; wait $!"};
    const auto result = test_support::run_process("/bin/sh", shell);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, "rx1.tga -> out/rx1.restored.png\n");
    EXPECT_EQ(count_of(result.standard_error, "\n"), 3u) << result.standard_error;
    EXPECT_NE(result.standard_error.find("picshuffle: skipped notes.txt: Picture too short"), std::string::npos)
        << result.standard_error;
    EXPECT_NE(result.standard_error.find("picshuffle: stopped; 1 picture restored, 1 file skipped\n"),
              std::string::npos)
        << result.standard_error;
}

TEST_F(PicshuffleWatch, RefusesCommandLinesThatDoNotMakeAWatch) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_status;
        std::string_view message;  // part of standard error
    };
    const Case cases[] = {
        {{"PERSO.KEY", "--watch", "rx", "--into", "out"}, 2, "picshuffle: --watch restores: give --restore with it"},
        {{"--restore", "PERSO.KEY", "--watch", "rx"}, 2, "picshuffle: --watch needs --into OUTDIR"},
        {{"--restore", "PERSO.KEY", "IN.TGA", "OUT.TGA", "--into", "out"}, 2,
         "picshuffle: --into and --existing go with --watch"},
        {{"--restore", "PERSO.KEY", "IN.TGA", "OUT.TGA", "--existing"}, 2,
         "picshuffle: --into and --existing go with --watch"},
        {{"--restore", "--pad", "PERSO.KEY", "--watch", "rx", "--into", "out"}, 2,
         "picshuffle: --pad does not go with --watch"},
        {{"--restore", "PERSO.KEY", "IN.TGA", "OUT.TGA", "--watch", "rx", "--into", "out"}, 2,
         "picshuffle: --watch takes one operand, the key file; 3 given"},
        {{"--restore", "PERSO.KEY"}, 2, "picshuffle: missing operand: 3 expected, 1 given"},
        {{"--restore", "PERSO.KEY", "--watch", "rx", "--into", "rx"}, 1,
         "picshuffle: Path/File access error (watching a receive folder): the restored pictures' folder rx is "
         "the received pictures' folder rx"},
        {{"--restore", "PERSO.KEY", "--watch", "rx", "--into", "rx/inside"}, 1, " lies inside "},
        {{"--restore", "PERSO.KEY", "--watch", "missing", "--into", "out"}, 1,
         "picshuffle: Path not found (watching a receive folder): the received pictures' folder missing does not "
         "exist\n"},
        {{"--restore", "PERSO.KEY", "--watch", "rx", "--into", "missing"}, 1,
         "picshuffle: Path not found (watching a receive folder): the restored pictures' folder missing does not "
         "exist\n"},
        {{"--restore", "PERSO.KEY", "--watch", "PERSO.KEY", "--into", "out"}, 1,
         "the received pictures' folder PERSO.KEY is no directory\n"},
        {{"--restore", "NONE.KEY", "--watch", "rx", "--into", "out"}, 1, "picshuffle: File not found"},
    };
    fs::create_directory(m_received / "inside");
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        test_support::ProcessOptions run = options();
        run.arguments = test.arguments;
        const auto result = test_support::run_process(test_support::program_path("picshuffle"), run);
        EXPECT_EQ(result.exit_status, test.exit_status);
        EXPECT_NE(result.standard_error.find(test.message), std::string::npos) << result.standard_error;
        EXPECT_EQ(result.standard_output, "");
    }
}

}  // namespace
