// picshuffle's bash completion as bash runs it: the script sourced, the
// words of a command line given, and the completions it offers read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::write_file;

const fs::path k_completion = fs::path(PICMEND_SOURCE_DIR) / "tools" / "picshuffle" / "picshuffle.bash-completion";

// A station's folder: keys in two cases of name, pictures, notes, and
// folders of keys and of received pictures.
class PicshuffleCompletion : public testing::Test {
protected:
    PicshuffleCompletion() {
        for (const char* name : {"PERSO.KEY", "f4xyz.key", "rx.tga", "notes.txt", "keys/A.KEY", "keys/readme.txt"}) {
            fs::create_directories((m_temp.path() / name).parent_path());
            write_file(m_temp.path() / name, "");
        }
        fs::create_directory(m_temp.path() / "rx");
    }
    // What bash offers for the command line `words`, the last one being
    // completed, sorted, one a line; and how the completion is registered.
    test_support::ProcessResult complete(const std::string& words) const {
        test_support::ProcessOptions options;
        options.working_directory = m_temp.path();
        options.arguments = {"--norc", "--noprofile", "-c",
                             "source \"$0\" || exit 3\n"
                             "complete -p picshuffle\n"
                             "eval \"COMP_WORDS=($1)\"\n"
                             "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                             "_picshuffle\n"
                             "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort",
                             k_completion.string(), words};
        return test_support::run_process("/bin/bash", options);
    }
    test_support::ScopedTempDir m_temp;
};

TEST_F(PicshuffleCompletion, OffersOptionsAndKeyFilesWhereAKeyIsAsked) {
    struct Case {
        std::string words;  // as a shell would split them; '' is the word being begun
        std::string offered;
    };
    const Case cases[] = {
        {"picshuffle --re", "--restore\n"},
        {"picshuffle --f", "--fingerprint\n--fit\n"},
        {"picshuffle --watch-c", "--watch-config\n"},
        {"picshuffle --restore --e", "--exact\n--existing\n"},
        // The first operand is the key file: keys and the folders that may hold them.
        {"picshuffle ''", "PERSO.KEY\nf4xyz.key\nkeys\nrx\n"},
        {"picshuffle --restore ''", "PERSO.KEY\nf4xyz.key\nkeys\nrx\n"},
        {"picshuffle keys/", "keys/A.KEY\n"},
        // Then pictures, any file.
        {"picshuffle PERSO.KEY ''", "PERSO.KEY\nf4xyz.key\nkeys\nnotes.txt\nrx\nrx.tga\n"},
        {"picshuffle --restore PERSO.KEY rx.tga n", "notes.txt\n"},
        // Every operand of --fingerprint is a key file.
        {"picshuffle --fingerprint PERSO.KEY ''", "PERSO.KEY\nf4xyz.key\nkeys\nrx\n"},
        // Folders for the options that take one; with --key-dir no key file.
        {"picshuffle --restore --key-dir ''", "keys\nrx\n"},
        {"picshuffle --restore --key-dir keys ''", "PERSO.KEY\nf4xyz.key\nkeys\nnotes.txt\nrx\nrx.tga\n"},
        {"picshuffle --restore PERSO.KEY --watch r", "rx\n"},
        {"picshuffle --restore PERSO.KEY --watch rx --into ''", "keys\nrx\n"},
        {"picshuffle --watch-config ''", "PERSO.KEY\nf4xyz.key\nkeys\nnotes.txt\nrx\nrx.tga\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.words);
        const auto result = complete(test.words);
        ASSERT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(result.standard_output, "complete -o filenames -F _picshuffle picshuffle\n" + test.offered);
    }
}

TEST_F(PicshuffleCompletion, OffersEveryOptionOfTheHelp) {
    const auto offered = complete("picshuffle --");
    ASSERT_EQ(offered.exit_status, 0) << offered.standard_error;
    test_support::ProcessOptions options;
    options.arguments = {"--help"};
    const std::string help = test_support::run_process(test_support::program_path("picshuffle"), options).standard_output;
    // Each option the help lists in its table ("  --name ...", or
    // "  --name[=a|b]" for an option with values of its own).
    std::size_t listed = 0;
    for (std::size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1)) {
        const std::size_t start = at + 3;
        const std::string option = help.substr(start, help.find_first_of(" \n[", start) - start);
        EXPECT_THAT(offered.standard_output, testing::HasSubstr("\n" + option + "\n")) << option;
        ++listed;
    }
    EXPECT_GE(listed, 10U) << help;
}

}  // namespace
