/*
 * Checks how the watch's settings are read from text, where the settings file is looked for, and
 * what is said when it is refused. Parsing takes the text, the file's path and the home folder as
 * arguments, so most tests need neither a real file nor changes to the environment. Refusals
 * arrive as UsageError, with messages that begin with the file's path. Only the last test reads
 * from disk, in a temporary folder, and it covers both the refusals and a successful read.
 */
#include "tools/picshuffle/watch_configuration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tools/libraries/tool_support/command_line.h"

namespace {

namespace fs = std::filesystem;
using tools::parse_watch_configuration;
using tools::WatchSettings;

// The parsing tests never open this path. It serves as the base for relative paths in the settings
// and as the beginning of each refusal's message.
const fs::path k_file = "/home/op/.config/picshuffle/watch.conf";
constexpr std::string_view k_home = "/home/op";

TEST(WatchConfiguration, TakesEachSettingWithCommentsBlanksAndPathsFromHomeOrTheFilesFolder) {
    // The text mixes both line endings, leading spaces and a tab, an '=' without spaces, trailing
    // blanks, a setting commented out behind spaces, and a last line without a newline.
    const WatchSettings settings = parse_watch_configuration(
        "# The station's watch\r\n"
        "\n"
        "watch = ~/sstv/rx\r\n"
        "  into=/srv/restored  \n"
        "\tkey-dir = keys\n"
        "   # existing = no\n"
        "existing = yes\n"
        "exact = no",
        k_file, k_home);
    // The '~' gives way to the home folder, an absolute path stays as written, and the relative
    // "keys" is taken from the folder of k_file, /home/op/.config/picshuffle.
    EXPECT_EQ(settings.received, fs::path("/home/op/sstv/rx"));
    EXPECT_EQ(settings.restored, fs::path("/srv/restored"));
    EXPECT_EQ(settings.key_directory, fs::path("/home/op/.config/picshuffle/keys"));
    EXPECT_EQ(settings.key_file, std::nullopt);
    EXPECT_EQ(settings.existing, tools::ExistingFiles::restore);
    EXPECT_EQ(settings.alignment, tools::Alignment::undo_receiver_timing);

    const WatchSettings plain =
        parse_watch_configuration("watch = rx\ninto = out\nkey = ~/PERSO.KEY\nexact = yes\n", k_file, k_home);
    EXPECT_EQ(plain.key_file, fs::path("/home/op/PERSO.KEY"));
    EXPECT_EQ(plain.key_directory, std::nullopt);
    // The text has no 'existing' line, so this is the default: files already there are left alone.
    EXPECT_EQ(plain.existing, tools::ExistingFiles::leave);
    EXPECT_EQ(plain.alignment, tools::Alignment::exact);
}

TEST(WatchConfiguration, RefusesAMalformedFileWithTheLineAndWhatIsWrong) {
    const std::string head = "watch = rx\ninto = out\n";
    struct Case {
        std::string text;
        std::optional<std::string_view> home;
        // Everything after the file's path. It begins with " line N:" when one line is at fault,
        // and with ":" when a setting is missing from the file as a whole.
        std::string_view problem;
    };
    const Case cases[] = {
        {head + "key PERSO.KEY\n", k_home,
         " line 3: no '=' in \"key PERSO.KEY\": a line is 'name = value', a comment (#) or blank"},
        {head + "keys = PERSO.KEY\n", k_home,
         " line 3: unknown setting 'keys' (watch, into, key, key-dir, existing, exact)"},
        {head + "key =  \n", k_home, " line 3: 'key' has no value"},
        {head + "key = A.KEY\n# again\nkey = B.KEY\n", k_home, " line 5: 'key' given twice (first on line 3)"},
        {head + "key = A.KEY\nexisting = maybe\n", k_home, " line 4: 'existing' is \"maybe\": yes or no"},
        {head + "key = A.KEY\nexact = Yes\n", k_home, " line 4: 'exact' is \"Yes\": yes or no"},
        {"key = A.KEY\nwatch = ~/rx\n", std::nullopt,
         " line 2: \"~/rx\" begins with '~', but HOME names no absolute folder"},
        {head + "key-dir = keys\n\nkey = A.KEY\n", k_home,
         " line 5: 'key' and 'key-dir' do not go together: one key file, or a folder of keys"},
        {"into = out\nkey = A.KEY\n", k_home,
         ": no 'watch' setting, the folder the SSTV program saves its pictures into"},
        {"watch = rx\nkey = A.KEY\n", k_home, ": no 'into' setting, the folder for the restored pictures"},
        {head, k_home, ": no 'key' or 'key-dir' setting, the key file or the folder of keys"},
        {"", k_home, ": no 'watch' setting, the folder the SSTV program saves its pictures into"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        try {
            parse_watch_configuration(test.text, k_file, test.home);
            // Reached only when the parser returns normally, which means it accepted a text it had
            // to refuse.
            ADD_FAILURE() << "taken";
        } catch (const tools::UsageError& refusal) {
            EXPECT_EQ(refusal.what(), k_file.string() + std::string(test.problem));
        }
    }
}

// Both variables are passed in as values, with nullopt for an unset one, so the test does not
// depend on the environment it runs in. An absolute XDG_CONFIG_HOME wins and needs no home;
// otherwise the home folder must be absolute, or there is no place to look and UsageError is
// thrown.
TEST(WatchConfiguration, IsReadFromXdgConfigHomeOrHomesDotConfig) {
    struct Case {
        std::optional<std::string_view> xdg_config_home;
        std::optional<std::string_view> home;
        std::string_view file;  // empty: refused
    };
    const Case cases[] = {
        {"/cfg", "/home/op", "/cfg/picshuffle/watch.conf"},
        {std::nullopt, "/home/op", "/home/op/.config/picshuffle/watch.conf"},
        // An empty or relative XDG_CONFIG_HOME is to be ignored.
        {"", "/home/op", "/home/op/.config/picshuffle/watch.conf"},
        {"cfg", "/home/op", "/home/op/.config/picshuffle/watch.conf"},
        {"/cfg", std::nullopt, "/cfg/picshuffle/watch.conf"},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, "op", ""},
    };
    for (const Case& test : cases) {
        // The trace writes "(unset)" for a missing value, so that it can be told from an empty
        // one, which is a case of its own.
        SCOPED_TRACE(std::string(test.xdg_config_home.value_or("(unset)")) + " " +
                     std::string(test.home.value_or("(unset)")));
        if (test.file.empty()) {
            EXPECT_THROW(tools::default_watch_configuration(test.xdg_config_home, test.home), tools::UsageError);
        } else {
            EXPECT_EQ(tools::default_watch_configuration(test.xdg_config_home, test.home), fs::path(test.file));
        }
    }
}

TEST(WatchConfiguration, RefusesAFileItCannotRead) {
    test_support::ScopedTempDir temp;
    struct Case {
        fs::path file;
        std::string_view why;
    };
    const Case cases[] = {
        {temp.path() / "none.conf", "(no such file or directory)"},
        {temp.path(), "(a directory)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file.string());
        try {
            tools::read_watch_configuration(test.file, k_home);
            ADD_FAILURE() << "taken";
        } catch (const tools::UsageError& refusal) {
            // Only the beginning and the end are compared, so the test leaves open what stands
            // between the fixed wording and the reason.
            EXPECT_THAT(refusal.what(), testing::StartsWith(test.file.string() + ": the watch's configuration cannot be read "));
            EXPECT_THAT(refusal.what(), testing::EndsWith(std::string(test.why)));
        }
    }
    test_support::write_file(temp.path() / "watch.conf", "watch = rx\ninto = out\nkey = K.KEY\n");
    // The relative key is taken from the folder of the file that was read. No K.KEY is created
    // here, so reading the settings does not need the key file to exist.
    EXPECT_EQ(tools::read_watch_configuration(temp.path() / "watch.conf", k_home).key_file, temp.path() / "K.KEY");
}

}  // namespace
