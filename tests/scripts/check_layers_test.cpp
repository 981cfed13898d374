// scripts/check-layers on a copy of the project's sources: it passes the tree
// as it is, and fails, naming the file and the line, once one include is
// added against the rules of the rooms.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// The folders the script reads, copied from the source tree.
constexpr std::string_view k_checked[] = {"common", "platform", "picmend", "permforge",
                                          "tools",  "bench",    "fuzz",    "tests"};

// Gives each test its own copy of the checked folders, since GoogleTest builds a new fixture
// object for every test. Tests may therefore edit or add files freely without touching the real
// sources or each other.
class CheckLayers : public testing::Test {
protected:
    // The destination folders do not exist yet, so fs::copy creates them. It throws when a folder
    // is missing or cannot be read, which fails the test before the script runs on an incomplete
    // tree.
    CheckLayers() {
        for (std::string_view folder : k_checked) {
            fs::copy(fs::path(PICMEND_SOURCE_DIR) / folder, m_tree.path() / folder, fs::copy_options::recursive);
        }
    }

    // The script itself is run from the real source tree, as its folder is not among those copied;
    // --root points it at the copy.
    test_support::ProcessResult check() const {
        test_support::ProcessOptions options;
        options.arguments = {"--root", m_tree.path().string()};
        return test_support::run_process(fs::path(PICMEND_SOURCE_DIR) / "scripts" / "check-layers", options);
    }

    // `relative` must not start with a slash: joining an absolute path would discard the copy's
    // root and name a file outside it.
    fs::path path(std::string_view relative) const { return m_tree.path() / relative; }

private:
    test_support::ScopedTempDir m_tree;
};

std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// This is also the baseline for the tests below: they expect a failure to come from their one
// change, which is true only if the unchanged copy passes.
TEST_F(CheckLayers, TheTreeAsItIsKeepsTheRules) {
    const auto result = check();
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_NE(result.standard_output.find("keep the rules"), std::string::npos) << result.standard_output;
}

TEST_F(CheckLayers, AnIncludeAgainstARuleFailsNamingFileAndLine) {
    struct Case {
        std::string_view file;
        std::string_view include;
        bool keeps_the_rules;
    };
    // Several cases come in pairs that mark where a rule ends: the presenter is allowed from
    // picshuffle but not from picconv, and a backend header from the video tests but not from
    // fuzz. The no_such_file.h case names a room that common may use, so it must fail because the
    // file is absent.
    const Case cases[] = {
        {"common/key_file.h", "platform/dos/drive_map.h", false},                    // common: core and host only
        {"platform/core/cp437.h", "platform/host/host_io.h", false},                 // core: nothing of ours
        {"platform/host/host_io.cpp", "platform/dos/byte_file.h", false},            // host: core only
        {"platform/dos/drive_map.h", "platform/video/vga_screen.h", false},          // dos, console and video
        {"platform/console/console.cpp", "platform/dos/byte_file.h", false},         // never use each other
        {"platform/video/display.cpp", "platform/console/console.h", false},
        {"platform/video/vga_screen.h", "platform/video/backends/x_connection.h", false},
        {"tools/picshuffle/restore.h", "platform/video/vga_screen.h", false},        // the tools: no screen,
        {"tools/picconv/main.cpp", "platform/dos/dos_file_system.h", false},         // no DOS machine
        {"tools/libraries/key_recognition/key_choice.h", "tools/picshuffle/restore.h", false},
        {"tools/libraries/picture_io/png_rgb.h", "tools/libraries/key_recognition/key_choice.h", false},
        {"picmend/run_state.h", "platform/console/console.h", false},
        {"picmend/run_state.h", "permforge/key_name.h", false},
        {"permforge/key_generation.h", "platform/video/display.h", false},
        {"fuzz/fuzz_splash.cpp", "platform/video/backends/x_connection.h", false},   // no backends when fuzzing
        {"tests/common/key_file_test.cpp", "platform/dos/drive_map.h", false},       // a room's tests: its rules
        {"common/key_file.h", "platform/host/no_such_file.h", false},
        {"tools/picshuffle/restore.h", "platform/host/host_io.h", true},
        {"tools/libraries/key_recognition/key_choice.h", "common/shuffle_key.h", true},
        {"picmend/run_state.h", "platform/video/vga_screen.h", true},
        {"permforge/key_generation.h", "platform/console/console.h", true},
        {"tests/platform/video/display_test.cpp", "platform/video/backends/x_connection.h", true},
        // picshuffle shows pictures through the presenter, and nothing else of video.
        {"tools/picshuffle/main.cpp", "platform/video/presenter/picture_presenter.h", true},
        {"tools/picshuffle/main.cpp", "platform/video/display.h", false},
        {"tools/picshuffle/main.cpp", "platform/video/backends/sdl_library.h", false},
        {"tools/picconv/main.cpp", "platform/video/presenter/picture_presenter.h", false},
        {"tools/libraries/picture_io/png_rgb.h", "platform/video/presenter/picture_presenter.h", false},
        {"platform/video/backends/display_select.cpp", "platform/video/presenter/picture_presenter.h", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.file) + " including " + std::string(test.include));
        // The include goes at the end so that no existing line moves. This relies on the file
        // ending with a line end; otherwise the directive would be joined to its last line.
        const std::string original = read_file(path(test.file));
        write_file(path(test.file), original + "#include \"" + std::string(test.include) + "\"\n");
        const auto result = check();
        // The file is put back before any expectation is checked and before the `continue` below,
        // so each case starts from the unmodified tree and reports just its own include.
        write_file(path(test.file), original);

        if (test.keeps_the_rules) {
            EXPECT_EQ(result.exit_status, 0) << result.standard_error;
            continue;
        }
        EXPECT_EQ(result.exit_status, 1);
        // The added line is the one after the original's last, so 40 lines in common/key_file.h
        // would make this start with "common/key_file.h:41: includes".
        const std::string where = std::string(test.file) + ":" + std::to_string(line_count(original) + 1) +
                                  ": includes \"" + std::string(test.include) + "\"";
        EXPECT_NE(result.standard_error.find(where), std::string::npos) << result.standard_error;
        EXPECT_EQ(line_count(result.standard_error), 2u) << result.standard_error;  // the one problem and the count
    }
}

TEST_F(CheckLayers, PlatformHoldsOnlyRooms) {
    // The file includes nothing, so no include rule can be broken and the failure must come from
    // its place directly under platform. The expected message accordingly has no line number.
    write_file(path("platform/stray.h"), "#pragma once\n");
    const auto result = check();
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.standard_error.find("platform/stray.h: lies in no room"), std::string::npos)
        << result.standard_error;
}

}  // namespace
