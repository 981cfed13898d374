// picshuffle as a user runs it: key files in their text form, pictures as
// files in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "tests/support/control_bytes.h"
#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/special_files.h"
#include "tests/support/tools_fixtures.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;
using tools_fixtures::byte_at;
using tools_fixtures::line_offset;

// The options that choose the direction: shuffling, and restoring.
const std::vector<std::string> k_directions[] = {{}, {"--restore"}};

// GoogleTest builds a new fixture object for each TEST_F, so the tests share no files and may
// count what lies in the directory. The tests hand picshuffle bare names such as "K.KEY" and look
// for the results under m_directory, so the program has to run with that directory as its working
// directory.
class Picshuffle : public testing::Test {
protected:
    // Runs the program to its end and returns its exit status with standard output and standard
    // error kept apart. Tests that need a further process option, such as another user or a file
    // size limit, build their ProcessOptions themselves instead of calling this.
    test_support::ProcessResult run(std::vector<std::string> arguments) {
        return test_support::run_process(test_support::program_path("picshuffle"),
                                         test_support::tool_options(m_directory.path(), std::move(arguments)));
    }
    // The bytes of the name are taken as they are, control bytes included, and a name may lead
    // into a subdirectory ("keys/...") once the test has made that directory.
    fs::path path(std::string_view name) const { return m_directory.path() / std::string(name); }
    void write(std::string_view name, std::string_view bytes) const { write_file(path(name), bytes); }

    test_support::ScopedTempDir m_directory;
};

// perm[0] = 767 and flag[0] = 1: the shuffled line 767 (plane 2 of row 255,
// offset 18 + 960 * 255 + 2 = 244,820) is input line 0 (offset 18) reversed,
// and line 767 of the input lands at line 0 as it was. The key file's own
// inverse table is what counts.
TEST_F(Picshuffle, WritesTheShuffledPictureForTheKey) {
    auto permutation = tools_fixtures::identity_table();
    std::swap(permutation[0], permutation[767]);
    auto flags = tools_fixtures::filled_table(0);
    flags[0] = 1;
    write("K.KEY", tools_fixtures::key_file_text(flags, permutation));
    const std::string input = tools_fixtures::patterned_picture();
    write("IN.TGA", input);

    const auto result = run({"K.KEY", "IN.TGA", "OUT.TGA"});
    // ASSERT, not EXPECT: after a failed run there may be no output to read, and the comparisons
    // below would only bury the program's own message.
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, "");
    const std::string output = read_file(path("OUT.TGA"));
    // 18 header bytes and 256 rows of 960 bytes: 18 + 245,760 = 245,778. A row holds three
    // interleaved planes of 320 bytes, which makes 768 lines.
    ASSERT_EQ(output.size(), 245'778u);
    EXPECT_EQ(output.substr(0, 18), input.substr(0, 18));
    for (std::size_t x = 0; x < 320; ++x) {
        // The offsets are written out instead of taken from line_offset, so these two lines are
        // checked without that helper. For x = 0 output byte 244,820 must equal input byte 18 +
        // 957 = 975; for x = 319 the last byte of the file, 245,777, must equal input byte 18.
        ASSERT_EQ(byte_at(output, 244'820 + 3 * x), byte_at(input, 18 + 3 * (319 - x))) << x;
        ASSERT_EQ(byte_at(output, 18 + 3 * x), byte_at(input, 244'820 + 3 * x)) << x;
    }
    // Every other line stays where it was.
    for (std::size_t n = 1; n < 767; ++n) {
        for (std::size_t x = 0; x < 320; ++x) {
            ASSERT_EQ(byte_at(output, line_offset(n, x)), byte_at(input, line_offset(n, x))) << n << " " << x;
        }
    }
}

// A random key undone by a restorer written here from the mapping the
// restorer applies: restored line n = shuffled line perm[n], reversed when
// flag[n] = 1. The restored picture is the input, byte for byte.
TEST_F(Picshuffle, ARandomKeyIsUndoneByTheRestorersMapping) {
    // Mind the order: random_key gives the permutation first and the flags second, while
    // key_file_text takes the flags first.
    const auto [permutation, flags] = tools_fixtures::random_key(99);
    write("RANDOM.KEY", tools_fixtures::key_file_text(flags, permutation));
    const std::string input = tools_fixtures::patterned_picture();
    write("IN.TGA", input);

    const auto result = run({"RANDOM.KEY", "IN.TGA", "OUT.TGA"});
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    const std::string shuffled = read_file(path("OUT.TGA"));
    ASSERT_EQ(shuffled.size(), input.size());
    // Guards the check at the end: if the key moved nothing, a program that merely copied its
    // input would pass that one too.
    EXPECT_NE(shuffled, input);
    // Starting from a copy of the shuffled file carries its 18 header bytes over. The loop
    // overwrites the 768 lines but not the header, so the final comparison also proves that
    // picshuffle left the header alone.
    std::string restored = shuffled;
    for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
        for (std::size_t x = 0; x < 320; ++x) {
            // The flag is looked up by the restored line n, not by the shuffled line it is read
            // from. With flag[n] = 1, restored position 0 is read from position 319 of shuffled
            // line perm[n].
            const std::size_t from_x = flags[n] == 1 ? 319 - x : x;
            restored[line_offset(n, x)] = shuffled[line_offset(static_cast<std::size_t>(permutation[n]), from_x)];
        }
    }
    // Compared inside EXPECT_TRUE so that a failure does not print two pictures of 245,778 bytes
    // each.
    EXPECT_TRUE(restored == input);
}

// What picshuffle makes of inputs of other lengths, shuffling or restoring
// (with the identity key both give the input back).
TEST_F(Picshuffle, TakesExactlyOnePictureFromTheInput) {
    write("ID.KEY", tools_fixtures::key_file_text(tools_fixtures::filled_table(0), tools_fixtures::identity_table()));
    const std::string picture = tools_fixtures::patterned_picture();
    struct Case {
        std::string_view name;
        std::string input;
        std::vector<std::string> options;
        int exit_status;
        std::string expected_output;  // for exit status 0
        std::string_view message;     // for a refusal, on standard error
    };
    // The footer case adds 26 bytes that must not reach the output. In the padded cases zero bytes
    // make up what is missing: 244,778 after an input of 1000 bytes, and the whole picture, header
    // included, after an empty one.
    const Case cases[] = {
        {"exact picture", picture, {}, 0, picture, ""},
        {"TGA footer dropped", picture + std::string(26, 'F'), {}, 0, picture, ""},
        {"short input refused", picture.substr(0, 1000), {}, 1, "",
         "picshuffle: Picture too short (reading the input picture): "},
        {"empty input refused", "", {}, 1, "", "holds 0 bytes; a picture holds 245778"},
        {"short input padded", picture.substr(0, 1000), {"--pad"}, 0,
         picture.substr(0, 1000) + std::string(245'778 - 1000, '\0'), ""},
        {"empty input padded", "", {"--pad"}, 0, std::string(245'778, '\0'), ""},
    };
    for (const auto& direction : k_directions) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.name) + testing::PrintToString(direction));
            // The output of the run before must go: a stale picture could pass for a success, and
            // would fail the check that a refusal creates no output.
            fs::remove(path("OUT.TGA"));
            write("IN.TGA", test.input);
            // Direction and options go before the three operands. A copy is extended, since
            // k_directions is shared with other tests.
            std::vector<std::string> arguments = direction;
            arguments.insert(arguments.end(), test.options.begin(), test.options.end());
            arguments.insert(arguments.end(), {"ID.KEY", "IN.TGA", "OUT.TGA"});
            const auto result = run(arguments);
            EXPECT_EQ(result.exit_status, test.exit_status) << result.standard_error;
            if (test.exit_status == 0) {
                EXPECT_TRUE(read_file(path("OUT.TGA")) == test.expected_output);
            } else {
                EXPECT_NE(result.standard_error.find(test.message), std::string::npos) << result.standard_error;
                EXPECT_FALSE(fs::exists(path("OUT.TGA")));
            }
        }
    }
}

// Refusals leave an existing output as it was and report on standard error,
// shuffling or restoring.
TEST_F(Picshuffle, RefusesBadKeysAndFilesWithStatusOne) {
    auto repeated = tools_fixtures::identity_table();
    // Entries 10 and 11 now both hold 11, and 10 is missing. Both values are within 0 to 767, so a
    // range check alone would take this key.
    repeated[10] = 11;
    auto out_of_range = tools_fixtures::identity_table();
    // 768 is the first value past the range, placed in the last entry so that the check has to
    // reach the end of the table.
    out_of_range[767] = 768;
    const auto flags = tools_fixtures::filled_table(0);
    const auto identity = tools_fixtures::identity_table();
    // The third argument sets the inverse table apart from the permutation. The permutation stays
    // a good one here, so a refusal can come only from reading the inverse table itself.
    write("REPEAT.KEY", tools_fixtures::key_file_text(flags, identity, repeated));
    write("RANGE.KEY", tools_fixtures::key_file_text(flags, identity, out_of_range));
    write("SHORT.KEY", " Clef de cryptage pour SSTV TESSELOR version 4.0\r\n Clef de second niveau:\r\n");
    write("GOOD.KEY", tools_fixtures::key_file_text(flags, identity));
    // Damaged keys that the DOS reader takes: a flag of 2 or -1 (flag 5 is
    // item 8, on line 3), letters where line permutation entry 2 stands.
    for (const auto& [name, flag] : {std::pair{"FLAG2.KEY", 2}, std::pair{"NEGATIVE.KEY", -1}}) {
        // A fresh copy for each key, so that the good flags used for the other keys stay
        // untouched.
        auto odd_flags = flags;
        odd_flags[5] = flag;
        write(name, tools_fixtures::key_file_text(odd_flags, identity));
    }
    std::string letters = tools_fixtures::key_file_text(flags, identity);
    // The inner search finds the heading of the line permutation and the outer one the first " 2 "
    // after it, which in an identity table is entry 2. The blanks around "abc" are kept, so the
    // word stands as one item and the numbering of the items does not shift.
    letters.replace(letters.find(" 2 ", letters.find("premier niveau")), 3, " abc ");
    write("LETTERS.KEY", letters);
    write("IN.TGA", tools_fixtures::patterned_picture());
    fs::create_directory(path("DIR"));
    struct Case {
        std::string_view name;
        std::vector<std::string> arguments;
        std::string_view message;
    };
    const Case cases[] = {
        {"repeated inverse entry", {"REPEAT.KEY", "IN.TGA", "OUT.TGA"},
         "picshuffle: Illegal function call (checking the key file): REPEAT.KEY"},
        {"inverse entry out of range", {"RANGE.KEY", "IN.TGA", "OUT.TGA"},
         "RANGE.KEY is damaged: item 2308 on line 7, inverse permutation entry 767, is 768; entries are 0 to 767"},
        {"a mirror flag of 2", {"FLAG2.KEY", "IN.TGA", "OUT.TGA"},
         "picshuffle: Illegal function call (checking the key file): FLAG2.KEY is damaged: item 8 on line 3, "
         "mirror flag 5, is 2; a mirror flag is 0 or 1\n"},
        {"a mirror flag of -1", {"NEGATIVE.KEY", "IN.TGA", "OUT.TGA"},
         "NEGATIVE.KEY is damaged: item 8 on line 3, mirror flag 5, is -1; a mirror flag is 0 or 1\n"},
        {"letters among the numbers", {"LETTERS.KEY", "IN.TGA", "OUT.TGA"},
         "LETTERS.KEY is damaged: item 774 on line 5, line permutation entry 2, is \"abc\", which is no whole "
         "number\n"},
        {"key file ends early", {"SHORT.KEY", "IN.TGA", "OUT.TGA"}, "picshuffle: Input past end of file"},
        {"no key file", {"NONE.KEY", "IN.TGA", "OUT.TGA"}, "picshuffle: File not found"},
        {"no input", {"GOOD.KEY", "NONE.TGA", "OUT.TGA"}, "picshuffle: File not found"},
        {"input is a directory", {"GOOD.KEY", "DIR", "OUT.TGA"},
         "picshuffle: Path/File access error (reading the input picture): DIR is a directory\n"},
        {"output directory missing", {"GOOD.KEY", "IN.TGA", "NOWHERE/OUT.TGA"}, "picshuffle: Path not found ("},
    };
    for (const auto& direction : k_directions) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.name) + testing::PrintToString(direction));
            // Written anew before each run, so that a case that did damage the output fails alone
            // and does not spoil the cases after it.
            write("OUT.TGA", "old");
            std::vector<std::string> arguments = direction;
            arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
            const auto result = run(arguments);
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_NE(result.standard_error.find(test.message), std::string::npos) << result.standard_error;
            EXPECT_EQ(read_file(path("OUT.TGA")), "old");
            EXPECT_EQ(result.standard_output, "");
        }
    }
}

// Paths come from the command line and names from directories other
// programs fill: in every line picshuffle writes, their control bytes show
// as the glyphs a DOS screen has for them (ESC as "\u2190", BEL "\u2022", LF
// "\u25d9"), so that none acts on the terminal or splits the line.
TEST_F(Picshuffle, ControlBytesInPathsNeverReachTheTerminal) {
    const auto identity = tools_fixtures::identity_table();
    write("GOOD.KEY", tools_fixtures::key_file_text(tools_fixtures::filled_table(0), identity));
    std::string top_first = read_file(PICMEND_SAMPLE_PICTURE);
    top_first[17] = 0x20;  // the descriptor: top row first
    // A \x escape in C++ takes in as many hexadecimal digits as follow it. Here "[" ends it; a
    // name going on with a letter from a to f or a digit would need the literal split in two.
    write("top\x1b[2J.tga", top_first);
    fs::create_directory(path("keys"));
    // This name reaches picshuffle through the listing of the --key-dir folder and not through the
    // command line, so it tests the second way in for control bytes.
    write("keys/bad\x1b]0;owned\x07.KEY", "no key");
    struct Case {
        std::vector<std::string> arguments;
        int exit_status;
        std::string_view message;  // part of standard error
    };
    // The cases cover an error of the run (status 1), a bad command line (status 2), a warning on
    // a run that succeeds (status 0) and a note on a skipped key file. The last case needs no
    // IN.TGA, which this test does not write: the folder's one file is no key, and the run ends
    // with status 1.
    const Case cases[] = {
        {{"GOOD.KEY", "in\x1b[2J\x1b]0;x\x07\n.tga", "OUT.TGA"}, 1,
         "picshuffle: File not found (reading the input picture): in\u2190[2J\u2190]0;x\u2022\u25d9.tga"},
        {{"--\x1b[31mfast", "GOOD.KEY", "IN.TGA", "OUT.TGA"}, 2, "picshuffle: unknown option '--\u2190[31mfast'\n"},
        {{"GOOD.KEY", "top\x1b[2J.tga", "OUT.TGA"}, 0, "picshuffle: warning: top\u2190[2J.tga stores its top row first"},
        {{"--restore", "--key-dir", "keys", "IN.TGA", "OUT.TGA"}, 1,
         "picshuffle: skipped bad\u2190]0;owned\u2022.KEY: not a key: "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto result = run(test.arguments);
        EXPECT_EQ(result.exit_status, test.exit_status);
        EXPECT_NE(result.standard_error.find(test.message), std::string::npos) << result.standard_error;
        // The search above proves the glyphs in one message; this looks through the whole of
        // standard error, so a raw control byte in another line fails the test too.
        EXPECT_EQ(test_support::stray_control_bytes(result.standard_error), "") << result.standard_error;
    }
}

// A write-protected output is refused before any work, as a user who may not
// replace it (root would ignore the protection).
TEST_F(Picshuffle, RefusesAWriteProtectedOutput) {
    write("GOOD.KEY", tools_fixtures::key_file_text(tools_fixtures::filled_table(0), tools_fixtures::identity_table()));
    write("IN.TGA", tools_fixtures::patterned_picture());
    write("OUT.TGA", "old");
    // On POSIX systems a rename over a file asks for write permission on its directory, not on the
    // file. A program that replaces its output by renaming would therefore get no error from this
    // mode alone.
    fs::permissions(path("OUT.TGA"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    test_support::ProcessOptions options = test_support::tool_options(m_directory.path(), {"GOOD.KEY", "IN.TGA", "OUT.TGA"});
    options.as_unprivileged_user = true;
    const auto result = test_support::run_process(test_support::program_path("picshuffle"), options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.standard_error.find("picshuffle: Path/File access error"), std::string::npos)
        << result.standard_error;
    EXPECT_EQ(read_file(path("OUT.TGA")), "old");
}

// An output naming the key would destroy it, and a key is irreplaceable; an
// output that is no regular file is no picture.
TEST_F(Picshuffle, RefusesAnOutputThatIsTheKeyOrNoRegularFile) {
    const std::string key = tools_fixtures::key_file_text(tools_fixtures::filled_table(0), tools_fixtures::identity_table());
    write("GOOD.KEY", key);
    write("IN.TGA", tools_fixtures::patterned_picture());
    // The link's target is relative to the link's own directory. Its name differs from the key's,
    // so comparing the names as typed would not find that both lead to the same file.
    fs::create_symlink("GOOD.KEY", path("LINK.TGA"));
    // Opening a FIFO for writing normally waits until a reader opens it, so a program that went
    // ahead and opened this output could hang instead of reporting.
    test_support::make_fifo(path("PIPE.TGA"));
    test_support::make_character_device(path("NULL.TGA"));
    struct Case {
        std::string_view output;
        std::string_view says;
    };
    const Case cases[] = {
        {"GOOD.KEY", "is the key file"},
        {"LINK.TGA", "is the key file"},
        {"PIPE.TGA", "is a FIFO"},
        {"NULL.TGA", "is a character device"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.output);
        const auto result = run({"GOOD.KEY", "IN.TGA", std::string(test.output)});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.standard_error.find("picshuffle: Path/File access error"), std::string::npos)
            << result.standard_error;
        EXPECT_NE(result.standard_error.find(test.says), std::string::npos) << result.standard_error;
    }
    EXPECT_EQ(read_file(path("GOOD.KEY")), key);
    // An output put in place by a rename would turn the FIFO or the device into a regular file, so
    // the kind of each entry is checked as well as the refusal.
    EXPECT_EQ(test_support::describe_entry(path("PIPE.TGA")), "FIFO");
    EXPECT_EQ(test_support::describe_entry(path("NULL.TGA")), "character device");
    // The five are GOOD.KEY, IN.TGA, LINK.TGA, PIPE.TGA and NULL.TGA. A test that adds a file to
    // the setup must raise the number.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_directory.path()), fs::directory_iterator()), 5)
        << "nothing was created";
}

// A disk that fills up (here a file size limit) fails the run with "Disk
// full", shuffling or restoring: the old output stays and no temporary file.
TEST_F(Picshuffle, AFullDiskLeavesTheOldOutput) {
    write("GOOD.KEY", tools_fixtures::key_file_text(tools_fixtures::filled_table(0), tools_fixtures::identity_table()));
    write("IN.TGA", tools_fixtures::patterned_picture());
    for (const auto& direction : k_directions) {
        SCOPED_TRACE(testing::PrintToString(direction));
        write("OUT.TGA", "old");
        test_support::ProcessOptions options = test_support::tool_options(m_directory.path(), direction);
        options.arguments.insert(options.arguments.end(), {"GOOD.KEY", "IN.TGA", "OUT.TGA"});
        // Less than the 245,778 bytes of a picture, so writing fails partway through. The limit is
        // set for the picshuffle process; the key and the input were written by the test
        // beforehand.
        options.file_size_limit = 100'000;
        const auto result = test_support::run_process(test_support::program_path("picshuffle"), options);
        EXPECT_EQ(result.exit_status, 1);
        // rfind with position 0 can match only at the start of the text, so the message has to
        // come first on standard error.
        EXPECT_EQ(result.standard_error.rfind("picshuffle: Disk full", 0), 0u) << result.standard_error;
        EXPECT_EQ(read_file(path("OUT.TGA")), "old");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_directory.path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives its entries in no specified order, so the names are sorted
        // before they are compared. The exact list shows a leftover file under whatever name it
        // has.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"GOOD.KEY", "IN.TGA", "OUT.TGA"}));
    }
}

// Looks at the directory after one run that succeeds and one that is refused. The order matters:
// the first run makes the OUT.TGA that the list at the end expects, and the second must leave both
// the input and the list as they were.
TEST_F(Picshuffle, ATemporaryOutputNeverStays) {
    write("GOOD.KEY", tools_fixtures::key_file_text(tools_fixtures::filled_table(0), tools_fixtures::identity_table()));
    write("IN.TGA", tools_fixtures::patterned_picture());
    ASSERT_EQ(run({"GOOD.KEY", "IN.TGA", "OUT.TGA"}).exit_status, 0);
    ASSERT_EQ(run({"GOOD.KEY", "IN.TGA", "IN.TGA"}).exit_status, 1);  // its own input: refused
    EXPECT_EQ(read_file(path("IN.TGA")), tools_fixtures::patterned_picture());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_directory.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GOOD.KEY", "IN.TGA", "OUT.TGA"}));
}

TEST_F(Picshuffle, AnswersHelpVersionAndBadCommandLines) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_status;
        std::string_view standard_output;  // part of it
        std::string_view standard_error;   // part of it
    };
    // An empty expected part is found in whatever text there is, so "" means that the case does
    // not look at that stream. None of the named files exists: status 2, not the 1 of a missing
    // file, shows that the command line is judged before a file is opened.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: picshuffle [--fit] [--pad] KEYFILE INPUT OUTPUT", ""},
        {{"--help"}, 0, "       picshuffle --restore [--exact] [--pad] KEYFILE INPUT OUTPUT\n", ""},
        {{"--help"}, 0, "       picshuffle --restore [--exact] KEYFILE --watch DIR --into OUTDIR\n", ""},
        {{"--version"}, 0, "picshuffle ", ""},
        {{}, 2, "", "picshuffle: missing operand"},
        {{"K.KEY", "IN.TGA"}, 2, "", "Usage: picshuffle [--fit] [--pad] KEYFILE INPUT OUTPUT"},
        {{"K.KEY", "IN.TGA", "OUT.TGA", "MORE"}, 2, "", "picshuffle: too many operands"},
        {{"--fast", "K.KEY", "IN.TGA", "OUT.TGA"}, 2, "", "picshuffle: unknown option '--fast'"},
        {{"--exact", "K.KEY", "IN.TGA", "OUT.TGA"}, 2, "", "picshuffle: --exact restores: give --restore with it"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto result = run(test.arguments);
        EXPECT_EQ(result.exit_status, test.exit_status);
        EXPECT_NE(result.standard_output.find(test.standard_output), std::string::npos) << result.standard_output;
        EXPECT_NE(result.standard_error.find(test.standard_error), std::string::npos) << result.standard_error;
        // For a bad command line the usage and the message belong on standard error, and the empty
        // expected part above would not notice text on standard output.
        if (test.exit_status == 2) {
            EXPECT_EQ(result.standard_output, "");
        }
    }
    // -h is --help, as with picmend and permforge.
    const auto short_help = run({"-h"});
    EXPECT_EQ(short_help.exit_status, 0);
    EXPECT_EQ(short_help.standard_output, run({"--help"}).standard_output);
    EXPECT_NE(short_help.standard_output.find("  -h, --help      show this help and exit\n"), std::string::npos);
}

// A path is named once, as it was typed: not again as an absolute path, nor
// in code page 437; its control bytes and bytes of no UTF-8 character show
// as the safe glyphs every line of picshuffle uses.
TEST_F(Picshuffle, NamesAPathOnceAsItWasTyped) {
    write("GOOD.KEY", tools_fixtures::key_file_text(tools_fixtures::filled_table(0), tools_fixtures::identity_table()));
    write("IN.TGA", tools_fixtures::patterned_picture());
    // The folder exists, so in the two cases that use it only the last part of the path is
    // missing.
    fs::create_directory(path("rx"));
    struct Case {
        std::vector<std::string> arguments;
        std::string_view standard_error;
    };
    // Byte 0xff cannot occur in UTF-8 and shows as U+FFFD, while 0x01 shows as its code page 437
    // glyph U+263A. The Cyrillic letters and the euro sign are valid UTF-8 and must come through
    // unchanged.
    const Case cases[] = {
        {{"GOOD.KEY", "rx/\u043d\u0435\u0442 \u20ac.png", "OUT.png"},
         "picshuffle: File not found (reading the input picture): rx/\u043d\u0435\u0442 \u20ac.png\n"},
        {{"GOOD.KEY", "rx/bad\xff\x01.tga", "OUT.tga"},
         "picshuffle: File not found (reading the input picture): rx/bad\ufffd\u263a.tga\n"},
        {{"GOOD.KEY", "IN.TGA", "nowhere/OUT.tga"},
         "picshuffle: Path not found (writing the output picture): nowhere/OUT.tga: the directory nowhere does not "
         "exist\n"},
        {{"NONE.KEY", "IN.TGA", "OUT.tga"},
         "picshuffle: File not found (reading the key file): NONE.KEY\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto result = run(test.arguments);
        EXPECT_EQ(result.exit_status, 1);
        // The whole of standard error is compared, not a part of it: a second mention of the path,
        // in whatever form, would make the text differ.
        EXPECT_EQ(result.standard_error, test.standard_error);
    }
}

}  // namespace
