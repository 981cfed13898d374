// The watch as a systemd user service runs it: the unit's ExecStart line as
// it stands, the settings from the default configuration file, standard
// output a file (as the journal is no terminal), and the unit checked by
// systemd's own verifier.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <iterator>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tests/tools/picshuffle/picture_png.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

constexpr std::string_view k_systemd_analyze = "/usr/bin/systemd-analyze";

// The value of the unit's one `name=` line.
std::string unit_setting(const std::string& unit, std::string_view name) {
    std::istringstream lines(unit);
    std::string line;
    std::vector<std::string> values;
    while (std::getline(lines, line)) {
        if (line.starts_with(std::string(name) + "=")) {
            values.push_back(line.substr(name.size() + 1));
        }
    }
    EXPECT_EQ(values.size(), 1U) << name << " in\n" << unit;
    return values.empty() ? "" : values.front();
}

// A station's home: a key, the receive folder and the restored pictures'
// folder, and the watch's configuration where the unit's ExecStart looks
// for it.
class PicshuffleWatchService : public testing::Test {
protected:
    PicshuffleWatchService()
        : m_home(m_temp.make_directory("home")), m_unit(read_file(PICSHUFFLE_WATCH_UNIT)) {
        const auto [permutation, flags] = tools_fixtures::random_key(42);
        test_support::KeyFixture key;
        key.set_permutation(permutation);
        key.flags = flags;
        write_file(m_home / "PERSO.KEY", key.file_text());
        m_shuffled = test_support::shuffle_picture(read_file(PICMEND_SAMPLE_PICTURE), key);
        m_plain_png = tools_fixtures::png_of(read_file(PICMEND_SAMPLE_PICTURE));
        fs::create_directories(m_home / "sstv" / "rx");
        fs::create_directories(m_home / "sstv" / "restored");
        fs::create_directories(configuration().parent_path());
    }
    fs::path configuration() const { return m_home / ".config" / "picshuffle" / "watch.conf"; }

    // The unit's ExecStart run as it stands, by a shell that sends its
    // standard output to `lines` and leaves standard error on the terminal.
    test_support::ProcessOptions exec_start(const fs::path& lines) const {
        test_support::ProcessOptions options =
            test_support::tool_options(m_home, {"-c", "exec " + unit_setting(m_unit, "ExecStart") + " >" + lines.string()});
        options.environment["HOME"] = m_home.string();
        options.unset_environment = {"XDG_CONFIG_HOME"};
        return options;
    }

    test_support::ScopedTempDir m_temp;
    fs::path m_home;
    std::string m_unit;
    std::string m_shuffled;
    std::string m_plain_png;
};

// Waits until the file `lines` holds `text`, while `watch` runs.
bool wait_for_line(test_support::PtyProcess& watch, const fs::path& lines, std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && watch.still_running_after(std::chrono::milliseconds(20))) {
        if (fs::exists(lines) && read_file(lines).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(PicshuffleWatchService, ExecStartWatchesWithTheDefaultConfigurationAndWritesEachLineAtOnce) {
    write_file(configuration(),
               "# The station's watch\n"
               "watch = ~/sstv/rx\n"
               "into = ~/sstv/restored\n"
               "key = ~/PERSO.KEY\n"
               "existing = yes\n");
    write_file(m_home / "sstv" / "rx" / "rx0041.tga", m_shuffled);
    const fs::path lines = m_temp.path() / "journal.txt";
    test_support::PtyProcess watch("/bin/sh", exec_start(lines));
    const std::string restored = (m_home / "sstv" / "restored").string();
    // Each line is there while the watch goes on: written out at its end.
    ASSERT_TRUE(wait_for_line(watch, lines, "rx0041.tga -> " + restored + "/rx0041.restored.png\n"))
        << watch.output();
    write_file(m_home / "sstv" / ".rx0042.part", m_shuffled);
    fs::rename(m_home / "sstv" / ".rx0042.part", m_home / "sstv" / "rx" / "rx0042.tga");
    ASSERT_TRUE(wait_for_line(watch, lines, "rx0042.tga -> " + restored + "/rx0042.restored.png\n"))
        << watch.output();
    // systemctl stop sends SIGTERM.
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_THAT(result.standard_output,
                testing::HasSubstr("picshuffle: the watch's settings are those of " + configuration().string()));
    EXPECT_THAT(result.standard_output, testing::HasSubstr("picshuffle: stopped; 2 pictures restored, 0 files skipped"));
    EXPECT_EQ(read_file(lines), "rx0041.tga -> " + restored + "/rx0041.restored.png\n" + "rx0042.tga -> " +
                                    restored + "/rx0042.restored.png\n");
    EXPECT_TRUE(read_file(m_home / "sstv" / "restored" / "rx0042.restored.png") == m_plain_png);
}

// A malformed configuration is refused with its line and what is wrong,
// with an exit status the unit does not restart on: the service fails once
// and stays failed until the file is mended, not started again every 30 s.
TEST_F(PicshuffleWatchService, AMalformedConfigurationIsRefusedWithItsLineAndNotRestarted) {
    write_file(configuration(), "watch = ~/sstv/rx\ninto = ~/sstv/restored\nkey ~/PERSO.KEY\n");
    const fs::path lines = m_temp.path() / "journal.txt";
    const auto result = test_support::run_process("/bin/sh", exec_start(lines));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_THAT(result.standard_error,
                testing::StartsWith("picshuffle: " + configuration().string() +
                                    " line 3: no '=' in \"key ~/PERSO.KEY\": a line is 'name = value', a comment "
                                    "(#) or blank\n"));
    EXPECT_EQ(read_file(lines), "");

    EXPECT_EQ(unit_setting(m_unit, "Restart"), "on-failure");
    std::istringstream statuses(unit_setting(m_unit, "RestartPreventExitStatus"));
    const std::vector<std::string> kept{std::istream_iterator<std::string>(statuses), {}};
    EXPECT_THAT(kept, testing::Contains(std::to_string(result.exit_status)));
    // A failure that may pass (a full disk, the folder gone) is restarted:
    // its status is not among those.
    fs::remove_all(m_home / "sstv" / "rx");
    write_file(configuration(), "watch = ~/sstv/rx\ninto = ~/sstv/restored\nkey = ~/PERSO.KEY\n");
    const auto gone = test_support::run_process("/bin/sh", exec_start(lines));
    EXPECT_EQ(gone.exit_status, 1) << gone.standard_error;
    EXPECT_THAT(kept, testing::Not(testing::Contains(std::to_string(gone.exit_status))));
}

// systemd's verifier takes the unit as it stands (its ExecStart names the
// built program; its manual page is found) and refuses it once ExecStart
// names a program that is not there. It needs a runtime folder of its own.
TEST_F(PicshuffleWatchService, SystemdVerifiesTheUnit) {
    ASSERT_TRUE(fs::exists(k_systemd_analyze))
        << k_systemd_analyze << " is missing: scripts/ensure-packages installs the package systemd";
    const fs::path runtime = m_temp.make_directory("run");
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path manual = m_temp.make_directory("man/man1");
    fs::copy_file(fs::path(PICMEND_SOURCE_DIR) / "man" / "picshuffle.1", manual / "picshuffle.1");
    const auto verify = [&](const fs::path& unit) {
        test_support::ProcessOptions options;
        options.arguments = {"--user", "verify", unit.string()};
        options.environment = {{"XDG_RUNTIME_DIR", runtime.string()}, {"MANPATH", manual.parent_path().string()}};
        return test_support::run_process(k_systemd_analyze, options);
    };
    const auto verified = verify(PICSHUFFLE_WATCH_UNIT);
    EXPECT_EQ(verified.exit_status, 0) << verified.standard_output << verified.standard_error;
    EXPECT_EQ(verified.standard_output + verified.standard_error, "");

    std::string elsewhere = m_unit;
    const std::string program = test_support::program_path("picshuffle").string();
    elsewhere.replace(elsewhere.find(program), program.size(), (m_temp.path() / "none" / "picshuffle").string());
    const fs::path moved = m_temp.make_directory("units") / "picshuffle-watch.service";
    write_file(moved, elsewhere);
    const auto refused = verify(moved);
    EXPECT_NE(refused.exit_status, 0);
    EXPECT_THAT(refused.standard_output + refused.standard_error, testing::HasSubstr("is not executable"));
}

// The configuration the README shows, written as its commands write it,
// is taken: the watch starts with it and a signal ends it.
TEST_F(PicshuffleWatchService, TakesTheReadmesConfiguration) {
    const std::string readme = read_file(fs::path(PICMEND_SOURCE_DIR) / "README.md");
    const std::size_t section = readme.find("\n### The watch as a service\n");
    ASSERT_NE(section, std::string::npos);
    const std::string opening = "cat >~/.config/picshuffle/watch.conf <<'END'\n";
    const std::size_t start = readme.find(opening, section);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = readme.find("\nEND\n", start);
    ASSERT_NE(end, std::string::npos);
    write_file(configuration(), readme.substr(start + opening.size(), end + 1 - start - opening.size()));
    fs::create_directories(m_home / "restored");
    fs::create_directories(m_home / "keys");
    fs::copy_file(m_home / "PERSO.KEY", m_home / "keys" / "PERSO.KEY");

    const fs::path lines = m_temp.path() / "journal.txt";
    test_support::PtyProcess watch("/bin/sh", exec_start(lines));
    ASSERT_TRUE(watch.read_until("picshuffle: watching " + (m_home / "sstv" / "rx").string() +
                                 "; restored pictures go to " + (m_home / "restored").string()))
        << watch.output();
    watch.send_signal(SIGTERM);
    EXPECT_EQ(watch.wait().exit_status, 0) << watch.output();
}

// A configuration file named on the command line, its relative paths taken
// from its own folder wherever picshuffle starts; and the command lines
// --watch-config refuses.
TEST_F(PicshuffleWatchService, TakesANamedConfigurationAndRefusesOtherOptionsWithIt) {
    write_file(m_home / "sstv" / "station.conf", "watch = rx\ninto = restored\nkey = ../PERSO.KEY\n");
    test_support::ProcessOptions options =
        test_support::tool_options(m_temp.path(), {"--watch-config", (m_home / "sstv" / "station.conf").string()});
    test_support::PtyProcess watch(test_support::program_path("picshuffle"), options);
    ASSERT_TRUE(watch.read_until("picshuffle: watching " + (m_home / "sstv" / "rx").string() +
                                 "; restored pictures go to " + (m_home / "sstv" / "restored").string()))
        << watch.output();
    write_file(m_home / "sstv" / "rx" / "rx0043.tga", m_shuffled);
    ASSERT_TRUE(watch.read_until("rx0043.tga -> " + (m_home / "sstv" / "restored" / "rx0043.restored.png").string()))
        << watch.output();
    watch.send_signal(SIGINT);
    EXPECT_EQ(watch.wait().exit_status, 0) << watch.output();

    struct Case {
        std::vector<std::string> arguments;
        std::string_view problem;
    };
    const Case cases[] = {
        {{"--watch-config", "a.conf", "b.conf"}, "picshuffle: --watch-config takes one configuration file at most; 2 given\n"},
        {{"--watch-config", "--existing"},
         "picshuffle: --watch-config takes its settings from the file: give no other option\n"},
        {{"--watch-config", "--into", "out"},
         "picshuffle: --watch-config takes its settings from the file: give no other option\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto refused = test_support::run_process(test_support::program_path("picshuffle"),
                                                       test_support::tool_options(m_temp.path(), test.arguments));
        EXPECT_EQ(refused.exit_status, 2);
        EXPECT_THAT(refused.standard_error, testing::StartsWith(std::string(test.problem)));
    }
}

}  // namespace
