// The run sequence with the platform pieces observed: the commands it gives
// the interpreter and the progress calls it makes, on a real temporary drive.
#include "picmend/run_state.h"

#include <filesystem>
#include <sstream>
#include <utility>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/dos/dos_command_interpreter.h"
#include "tests/support/picture_fixture.h"

namespace {

namespace fs = std::filesystem;

// Passes every command on to the real interpreter and keeps its text.
class RecordingInterpreter final : public platform::CommandInterpreter {
public:
    explicit RecordingInterpreter(platform::CommandInterpreter& real) : m_real(real) {}
    platform::CommandOutcome run(std::string_view command_line) override {
        // Kept before the command runs, so one that fails or throws is in the list too.
        commands.emplace_back(command_line);
        return m_real.run(command_line);
    }
    std::vector<std::string> commands;

private:
    platform::CommandInterpreter& m_real;
};

class RunStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old_directory = fs::current_path();
        // The configurations name their files without a directory, so the run has to start in the
        // work directory. The current directory belongs to the whole process, which is why
        // TearDown puts the old one back, before the fixture's members are destroyed.
        fs::current_path(m_fixture.work());
    }
    void TearDown() override { fs::current_path(m_old_directory); }

    test_support::RestoreFixture m_fixture;
    fs::path m_old_directory;
};

TEST_F(RunStateTest, GivesTheInterpreterExactlyTheRunsCommandsInOrder) {
    test_support::KeyFixture key = test_support::KeyFixture::identity();
    std::array<int, 768> permutation{};
    for (int n = 0; n < 768; ++n) {
        // 0 goes to 3, 1 to 8, and 153 wraps round to 0. Unlike the identity, this order differs
        // from its inverse, so a rename that used the wrong direction would show.
        permutation[n] = (n * 5 + 3) % 768;  // 5 is prime to 768: a permutation
    }
    key.set_permutation(permutation);
    test_support::write_file(m_fixture.work() / "IN.TGA", test_support::distinct_picture());
    test_support::write_file(m_fixture.work() / "K.KEY", key.file_text());
    m_fixture.write_configuration("IN.TGA", "OUT.TGA", "K.KEY");

    platform::DriveMap drives;
    drives.set('C', m_fixture.drive_c());
    platform::DosFileSystem file_system(drives);
    platform::DosCommandInterpreter real(file_system);
    RecordingInterpreter interpreter(real);
    platform::Display display(platform::make_headless_backend(), {});
    std::ostringstream text_screen;
    picmend::RunPieces pieces{file_system, interpreter, display, PICMEND_BIN_DIR, text_screen};
    // No real call has these values, so a run that never reports progress fails the check below.
    std::pair<int, int> last_progress{-1, -1};  // phase, line counter
    pieces.on_progress = [&](std::int16_t phase, std::int16_t counter) { last_progress = {phase, counter}; };
    std::vector<std::string> stages;
    std::size_t commands_at_stage = 0;
    pieces.on_stage = [&](std::string_view stage) {
        stages.emplace_back(stage);
        commands_at_stage = interpreter.commands.size();
    };
    picmend::RunState run(pieces);
    ASSERT_EQ(run.run(), 0) << text_screen.str();

    // The comparison is exact, letter case included: 2 commands, 768 renames, then 4 more. Each
    // line goes to a KIGNE name first because its final LIGNE name may still belong to a line not
    // yet renamed; the wildcard REN turns them all back once the LIGNE names are free.
    std::vector<std::string> expected = {"md tmp", "CD TMP"};
    for (int i = 0; i < 768; ++i) {
        expected.push_back("REN LIGNE" + std::to_string(i) + ".IMG KIGNE" + std::to_string(key.inv[i]) + ".IMG");
    }
    expected.insert(expected.end(), {"ren kign*.IMG lign*.IMG", "del *.img", "CD ..", "RD TMP"});
    EXPECT_EQ(interpreter.commands, expected);
    EXPECT_EQ(interpreter.commands[2], "REN LIGNE0.IMG KIGNE" + std::to_string(key.inv[0]) + ".IMG");
    // The last progress call is for row 255 of phase 3: 3 * 255 + 2 = 767.
    EXPECT_EQ(last_progress, std::make_pair(3, 767));
    EXPECT_EQ(stages, std::vector<std::string>{std::string(picmend::k_renaming_stage)});
    EXPECT_EQ(commands_at_stage, 3u) << "told right after the first rename";
    EXPECT_EQ(fs::current_path(), m_fixture.work());
    EXPECT_FALSE(fs::exists(m_fixture.work() / "TMP"));
}

TEST_F(RunStateTest, CallsTheProgressDisplayWhereEachStageIsDue) {
    test_support::write_file(m_fixture.work() / "IN.TGA", test_support::distinct_picture());
    test_support::write_file(m_fixture.work() / "K.KEY", test_support::KeyFixture::identity().file_text());
    m_fixture.write_configuration("IN.TGA", "OUT.TGA", "K.KEY");

    platform::DriveMap drives;
    drives.set('C', m_fixture.drive_c());
    platform::DosFileSystem file_system(drives);
    platform::DosCommandInterpreter interpreter(file_system);
    platform::Display display(platform::make_headless_backend(), {});
    std::ostringstream text_screen;
    struct Call {
        int phase;
        int line_counter;
        bool this_line_file_exists;  // in TMP, under its LIGNE name
        bool previous_line_file_exists;
    };
    std::vector<Call> calls;
    auto line_file_exists = [&](int line) {
        return line >= 0 && fs::exists(m_fixture.work() / "TMP" / ("LIGNE" + std::to_string(line) + ".IMG"));
    };
    picmend::RunPieces pieces{file_system, interpreter, display, PICMEND_BIN_DIR, text_screen};
    pieces.on_progress = [&](std::int16_t phase, std::int16_t counter) {
        // The files are looked up during the call, since TMP is gone when the run ends. For
        // counter 0 the previous line is -1, which counts as not existing.
        calls.push_back({phase, counter, line_file_exists(counter), line_file_exists(counter - 1)});
    };
    picmend::RunState run(pieces);
    ASSERT_EQ(run.run(), 0) << text_screen.str();

    // Phase 0 once; the split and the reassembly once a row, at the row's
    // third line, before its line file is written (split) or after the two
    // before it are read (reassembly); the renaming once a line.
    std::vector<Call> expected{{0, 0, false, false}};
    for (int row = 0; row < 256; ++row) {
        expected.push_back({1, 3 * row + 2, false, true});
    }
    for (int line = 0; line < 768; ++line) {
        // After the REN of line i, LIGNEi and the lines before it bear KIGNE names.
        expected.push_back({2, line, false, false});
    }
    // The line files have their LIGNE names again and are deleted only after the reassembly, so
    // both exist at every call.
    for (int row = 0; row < 256; ++row) {
        expected.push_back({3, 3 * row + 2, true, true});
    }
    // Stops here if the number of calls is not 1 + 256 + 768 + 256 = 1281, as the loop indexes
    // both lists together.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t index = 0; index < calls.size(); ++index) {
        SCOPED_TRACE("call " + std::to_string(index));
        EXPECT_EQ(calls[index].phase, expected[index].phase);
        EXPECT_EQ(calls[index].line_counter, expected[index].line_counter);
        EXPECT_EQ(calls[index].this_line_file_exists, expected[index].this_line_file_exists);
        EXPECT_EQ(calls[index].previous_line_file_exists, expected[index].previous_line_file_exists);
    }
}

}  // namespace
