/*
 * Runs the key generation inside the test process, with scripted lines, answers and random numbers
 * in place of a user and chance, and compares screens and key files with expectations worked out
 * here. The fixture moves into a temporary directory and maps drive C to it, so that typed names
 * land there. Its run() joins console, random source and file system and returns the outcome or
 * the error, the final screen, the recorded screens and the count of numbers drawn. A key already
 * in place needs a scripted answer, so loops that create keys remove the file or write it anew
 * between runs.
 */
#include "permforge/key_generation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/core/dos_error.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/test_console.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScriptedConsoleBackend;
using test_support::ScriptedRandomSource;

// The key file's bytes built straight from its layout, with nothing of the
// program's own: title, mirror heading, flags, permutation heading,
// permutation, inverse heading, inverse (no line end after the last).
std::string number(int value) {
    // A blank stands on both sides, so neighbours in a line are two blanks apart: 7 and 12 give "
    // 7  12 ", and a line of values ends in a blank.
    return " " + std::to_string(value) + " ";
}

std::string value_line(const std::vector<int>& values) {
    std::string line;
    for (int value : values) {
        line += number(value);
    }
    return line;
}

const std::string k_title_lines =
    " Clef de cryptage pour SSTV TESSELOR version 4.0\r\n"
    " Clef de second niveau:\r\n";
const std::string k_permutation_heading = " Clef de premier niveau:\r\n";
// The literal is split after \x82 because a hexadecimal escape takes in every hex digit that
// follows, and the c of "ciproque" is one.
const std::string k_inverse_heading = "Clef de decryptage (fonction r\x82" "ciproque) :\r\n";

std::string expected_key(const std::vector<int>& flags, const std::vector<int>& permutation) {
    // The inverse tells at which position a value stands: the permutation 2 0 1 gives inverse[2] =
    // 0, inverse[0] = 1, inverse[1] = 2, written as 1 2 0. The values must lie between 0 and size
    // - 1, since they serve as indexes without a check; the runs whose draw yields 768 therefore
    // build their expected bytes by hand.
    std::vector<int> inverse(permutation.size());
    for (std::size_t n = 0; n < permutation.size(); ++n) {
        inverse[static_cast<std::size_t>(permutation[n])] = static_cast<int>(n);
    }
    return k_title_lines + value_line(flags) + "\r\n" + k_permutation_heading + value_line(permutation) + "\r\n" +
           k_inverse_heading + value_line(inverse);
}

// Gives 768 values in even steps: counting(0, 1) is the identity 0 to 767, counting(767, -1) the
// reversed order 767 to 0.
std::vector<int> counting(int first, int step) {
    std::vector<int> values;
    for (int n = 0; n < 768; ++n) {
        values.push_back(first + step * n);
    }
    return values;
}

const std::string k_prompt = "Entrer le Nom du fichier clef (.KEY) a creer ( ex: PERSO ) : ";

// A run in a temporary current directory with a scripted console and random
// source.
class KeyGenerationTest : public ::testing::Test {
protected:
    // The old directory is noted before the move, because the current directory belongs to the
    // whole process and later tests would otherwise start in this one. Mapping drive C to the same
    // place lets the test look for the created files there.
    KeyGenerationTest() : m_old_directory(fs::current_path()) {
        fs::current_path(m_directory.path());
        m_drives.set('C', m_directory.path());
    }
    // The destructor's body runs before the members are destroyed, so the process has left the
    // temporary directory by the time m_directory goes.
    ~KeyGenerationTest() override { fs::current_path(m_old_directory); }

    // Either outcome or error is set after a run, never both: a DosError leaves outcome empty. The
    // other fields are filled in both cases, so a test can also check the screen and the draws of
    // a run that failed.
    struct Run {
        std::optional<permforge::RunOutcome> outcome;
        std::optional<std::string> error;  // the message text of a fatal error
        std::string error_detail;
        ScriptedConsoleBackend::Record record;
        platform::ConsoleModel screen;
        int drawn = 0;
    };

    // `answers`, when given, answer the questions a terminal would let the
    // run put; without them no question can be put.
    Run run(std::vector<std::string> lines, std::vector<double> numbers,
            std::optional<std::vector<std::optional<std::string>>> answers = std::nullopt) {
        // The backend writes into result.record while the run goes on, so result is declared first
        // and outlives the console that owns the backend.
        Run result;
        auto backend = std::make_unique<ScriptedConsoleBackend>(std::move(lines), result.record);
        // An absent list and a list holding an absent answer differ: without a list the run has no
        // way to ask, while {{std::nullopt}} lets it ask and then ends the input.
        if (answers) {
            backend->answer_questions(std::move(*answers));
        }
        platform::Console console(std::move(backend));
        // When the list runs out its last number is repeated, which is why {0.0} serves a run of
        // 1536 draws and {1.0, 0.0} means one 1.0 followed by zeros.
        ScriptedRandomSource random(std::move(numbers));
        platform::DosFileSystem files(m_drives);
        permforge::KeyGeneration generation(console, random, files);
        try {
            result.outcome = generation.run();
        } catch (const platform::DosError& error) {
            result.error = error.message_text();
            result.error_detail = error.detail();
        }
        // The screen is copied out here because the console ends with this function.
        result.screen = console.screen();
        result.drawn = random.drawn();
        return result;
    }

    fs::path path(std::string_view name) const { return m_directory.path() / name; }
    std::string key(std::string_view name) const { return test_support::read_file(path(name)); }
    std::vector<std::string> directory_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_directory.path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives its entries in no fixed order; sorting makes the list
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    test_support::ScopedTempDir m_directory;
    fs::path m_old_directory;
    platform::DriveMap m_drives;
};

TEST(ProgressPercentage, IsTheWholePartOfXOver767Times100) {
    struct Case {
        int x, expected;
    };
    // The values stand on both sides of a step: 7 / 767 is 0.91 % and gives 0, 8 / 767 is 1.04 %
    // and gives 1; 383 gives 49.93 and 384 gives 50.07. At 768 the quotient is 100.13 %, whose
    // whole part is still 100.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{7, 0}, Case{8, 1}, Case{383, 49}, Case{384, 50}, Case{766, 99},
                   Case{767, 100}, Case{768, 100}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(permforge::progress_percentage(c.x), c.expected);
    }
    for (int x = 0; x <= 768; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(permforge::progress_percentage(x), static_cast<int>(std::floor(x / 767.0 * 100.0)))
            << "agrees with the floating-point form everywhere it is used";
    }
}

TEST_F(KeyGenerationTest, ConstantSourcesGiveTheKeysTheyMust) {
    struct Case {
        std::string_view name;
        double number;
        std::vector<int> flags, permutation;
    };
    // With k values left a number u picks index floor(k * u). For 0 that is the smallest value
    // left, hence the identity. For 0.999 it is k - 1, the largest: 768 * 0.999 = 767.2 gives 767,
    // and with one value left 0.999 gives 0. Flags are 0 below 0.5 and 1 from there on.
    const Case cases[] = {
        {"always 0: identity, flags 0", 0.0, std::vector<int>(768, 0), counting(0, 1)},
        {"always 0.999: reversed, flags 1", 0.999, std::vector<int>(768, 1), counting(767, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run result = run({"MYKEY"}, {c.number});
        ASSERT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.outcome, permforge::RunOutcome::complete);
        std::string bytes = key("MYKEY.KEY");
        // The size is the same for any complete key: 149 bytes of headings and line ends, 768
        // flags of 3 bytes (2304), and twice 3730 bytes for the numbers 0 to 767, which have 2194
        // digits and 1536 blanks.
        EXPECT_EQ(bytes.size(), 9913u);
        EXPECT_EQ(bytes, expected_key(c.flags, c.permutation));
        EXPECT_EQ(result.drawn, 1536) << "768 numbers for the permutation, 768 for the flags";
        // The next case types the same name, and a key still there would end its run with an
        // error, as no answers are given.
        fs::remove(path("MYKEY.KEY"));
    }
}

TEST_F(KeyGenerationTest, EachDrawTakesTheMthSmallestValueNotYetDrawn) {
    // A fixed spread of numbers; the expectation follows the rule with a
    // sorted list of the values left.
    std::vector<double> numbers;
    // A fixed start value makes the sequence the same on every run. The unsigned 64-bit product
    // wraps around, which is well defined; the shift by 11 leaves 53 bits, which a double holds
    // exactly, and the factor 2 to the power -53 brings them into the range from 0 up to but not
    // including 1.
    std::uint64_t state = 12345;
    for (int n = 0; n < 1536; ++n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        numbers.push_back(static_cast<double>(state >> 11) * 0x1.0p-53);
    }
    std::vector<int> left = counting(0, 1);
    std::vector<int> permutation;
    for (int i = 1; i <= 768; ++i) {
        // At draw i there are 769 - i values left, so m runs from 0 to 768 - i and always hits an
        // element. For example, 0.5 at the first draw gives m = 384 and takes 384; at the second,
        // 767 * 0.5 = 383.5 gives 383. Erasing keeps the rest sorted, so left[m] stays the right
        // one by rank.
        auto m = static_cast<std::size_t>(std::floor((769 - i) * numbers[static_cast<std::size_t>(i - 1)]));
        permutation.push_back(left[m]);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(m));
    }
    std::vector<int> flags;
    for (int n = 0; n < 768; ++n) {
        // The flags use the second half of the numbers, after the whole permutation is drawn. A
        // number of exactly 0.5 gives 1.
        flags.push_back(numbers[static_cast<std::size_t>(768 + n)] < 0.5 ? 0 : 1);
    }
    Run result = run({"MIXED"}, numbers);
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(key("MIXED.KEY"), expected_key(flags, permutation));
}

TEST_F(KeyGenerationTest, ACompleteRunLeavesTheProgressTable) {
    Run result = run({"MYKEY"}, {0.0});
    const platform::ConsoleModel& screen = result.screen;
    EXPECT_EQ(screen.row_text(1), k_prompt + "MYKEY");
    EXPECT_EQ(screen.row_text(2), "Generation d'une clef de cryptage : 100 %");
    EXPECT_EQ(screen.row_text(3), "Anti-bugger : 100 %");
    EXPECT_EQ(screen.row_text(4), "verification : 100 %");
    EXPECT_EQ(screen.row_text(5), "Calcul de la clef de d\x82" "cryptage :  100 %");
    EXPECT_EQ(screen.last_written_row(), 5);
    EXPECT_EQ(screen.cursor_row(), 6);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.foreground(), 10);
    EXPECT_EQ(screen.background(), 0);
    // Headings in 7, the typed name and the percentages in 10, all on 0.
    struct Cell {
        int row, column, foreground;
    };
    // The columns stand on both sides of a colour change. The prompt is 61 characters long, so the
    // name starts at 62; on row 2 the heading ends with its colon at 35, and the blank at 36
    // already has the colour of the percentage, which ends at 41.
    for (Cell c : {Cell{1, 1, 7}, Cell{1, 61, 7}, Cell{1, 62, 10}, Cell{2, 35, 7}, Cell{2, 36, 10}, Cell{2, 41, 10},
                   Cell{3, 13, 7}, Cell{3, 15, 10}, Cell{4, 14, 7}, Cell{4, 16, 10}, Cell{5, 34, 7}, Cell{5, 37, 10}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(screen.cell(c.row, c.column).foreground, c.foreground);
        EXPECT_EQ(screen.cell(c.row, c.column).background, 0);
    }
}

TEST_F(KeyGenerationTest, ChecksThatFailShowWhereAndKeepTheShortKey) {
    // Positions count from 0. At 5 the values 0 to 4 are gone and 763 * 1.0 = 763 lies one past
    // the last of the 763 left. At 12 it is 756 * 1.01 = 763.56, so 763, beyond the 757 real
    // values left, since the earlier 768 used none up. Both draws end at 768.
    std::vector<double> duplicate_at_12_and_5(14, 0.0);
    duplicate_at_12_and_5[5] = 1.0;    // the draw reaches past the values left: 768
    duplicate_at_12_and_5[12] = 1.01;  // and further, to another 768
    // The 767 draws at 0.999 take 767 down to 1, so only 0 is left for the last one, and 1 * 1.0 =
    // 1 passes over it. The closing 0.5 is repeated for the flags and makes them 1.
    std::vector<double> missing_0(767, 0.999);
    missing_0.push_back(1.0);  // the last draw takes 768 instead of 0
    missing_0.push_back(0.5);
    std::string flags_1 = value_line(std::vector<int>(768, 1)) + "\r\n";
    std::string flags_0 = value_line(std::vector<int>(768, 0)) + "\r\n";
    std::vector<int> first_767 = counting(-1, 1);  // 768 was drawn first, then 0 to 766
    // counting(-1, 1) is -1, 0, 1 and so on to 766. Replacing the first and dropping the last
    // leaves 768 followed by 0 to 765, the 767 values that reach the file before the check misses
    // 767.
    first_767[0] = 768;
    first_767.pop_back();

    struct Case {
        std::string_view name;
        std::vector<double> numbers;
        std::string row_3, row_4;
        std::string key;
        int drawn;
    };
    // The key's content shows how far each run came. A duplicate is found after 768 draws, before
    // the flags, so just the titles are there; the message gives the later position, then the
    // earlier. At position 12 the progress is 1200 / 767, shown as 1 %. A missing value is found
    // after the flags: 0 fails before a percentage is shown, while 767 fails after 766 has brought
    // it to 99 %, and the message follows on the same row.
    const Case cases[] = {
        {"768 drawn twice", {1.0, 1.002}, "Anti-bugger : 0 %", "erreur d\x82tect\x82" "e  1  0", k_title_lines, 768},
        {"equal values at 12 and 5", duplicate_at_12_and_5, "Anti-bugger : 1 %", "erreur d\x82tect\x82" "e  12  5",
         k_title_lines, 768},
        {"0 never drawn", missing_0, "Anti-bugger : 100 %", "Erreur d\x82tect\x82" "e ...",
         k_title_lines + flags_1 + k_permutation_heading, 1536},
        {"767 never drawn", {1.0, 0.0}, "Anti-bugger : 100 %", "verification : 99 %Erreur d\x82tect\x82" "e ...",
         k_title_lines + flags_0 + k_permutation_heading + value_line(first_767), 1536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run result = run({"SHORT"}, c.numbers);
        ASSERT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.outcome, permforge::RunOutcome::check_failed);
        EXPECT_EQ(result.screen.row_text(2), "Generation d'une clef de cryptage : 100 %");
        EXPECT_EQ(result.screen.row_text(3), c.row_3);
        EXPECT_EQ(result.screen.row_text(4), c.row_4);
        // Columns count from 1, so the length of the row is the column of its last character.
        EXPECT_EQ(result.screen.cell(4, c.row_4.size()).foreground, 7) << "the failure text is in colour 7";
        EXPECT_EQ(result.screen.cursor_row(), 5);
        EXPECT_EQ(result.screen.last_written_row(), 4);
        EXPECT_EQ(key("SHORT.KEY"), c.key);
        EXPECT_EQ(result.drawn, c.drawn);
        fs::remove(path("SHORT.KEY"));
    }
}

TEST_F(KeyGenerationTest, TheTypedLineIsCleanedAsAStringItem) {
    struct Case {
        std::string_view name;
        std::vector<std::string> lines;
        std::string file;  // created, or empty when the run must fail
        std::string_view error;
    };
    // Blanks and tabs around an unquoted name are dropped; inside quotes they belong to it, hence
    // the file " PERSO.KEY". A comma outside quotes, or text after the closing quote, rejects the
    // line and the next one is read, so the error then depends on whether another line comes. A
    // comma inside quotes passes this step and is refused later as a bad file name.
    const Case cases[] = {
        {"blanks around", {"   PERSO   "}, "PERSO.KEY", ""},
        {"tabs before", {"\t PERSO"}, "PERSO.KEY", ""},
        {"quoted", {"\"Perso\""}, "Perso.KEY", ""},
        {"quoted with blanks inside", {"\" PERSO\""}, " PERSO.KEY", ""},
        {"case kept", {"perso"}, "perso.KEY", ""},
        {"comma, then a good line", {"PER,SO", "PERSO"}, "PERSO.KEY", ""},
        {"text after the quote, then a good line", {"\"PER\" SO", "  KEY2"}, "KEY2.KEY", ""},
        {"comma, then the input ends", {"A,B"}, "", "Input past end of file"},
        {"nothing typed at all", {}, "", "Input past end of file"},
        {"Enter alone", {""}, "", "Bad file name"},
        {"blanks alone", {"   "}, "", "Bad file name"},
        {"an extension of its own", {"PERSO.KEY"}, "", "Bad file name"},
        {"a comma inside quotes", {"\"PER,SO\""}, "", "Bad file name"},
        {"nine characters", {"ABCDEFGHI"}, "", "Bad file name"},
        {"a directory that does not exist", {"NODIR\\PERSO"}, "", "Path not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run result = run(c.lines, {0.0});
        if (c.file.empty()) {
            EXPECT_EQ(result.error, std::string(c.error));
            EXPECT_EQ(directory_names(), std::vector<std::string>{}) << "nothing created";
            EXPECT_EQ(result.screen.row_text(2).find("Generation"), std::string::npos) << "nothing drawn";
        } else {
            EXPECT_EQ(result.error, std::nullopt);
            EXPECT_EQ(directory_names(), std::vector<std::string>{c.file});
            EXPECT_EQ(key(c.file).size(), 9913u);
            // Names are matched without regard to case, so a leftover PERSO.KEY would count as
            // existing for the cases that type Perso or perso.
            fs::remove(path(c.file));
        }
    }
}

TEST_F(KeyGenerationTest, ARefusedNameIsNamedInUtf8AndSaysWhy) {
    struct Case {
        std::string_view name;
        std::string typed;  // UTF-8, as a terminal sends it
        std::string detail;
    };
    // The detail quotes the name with the extension already added and in UTF-8 again, although the
    // check works on DOS names.
    const Case cases[] = {
        {"a wildcard", "\xC3\xA9T\xC3\xA9*", "\"\xC3\xA9T\xC3\xA9*.KEY\": it holds the wildcard *"},
        {"a character outside code page 437", "PRIX\xE2\x82\xAC",
         "\"PRIX\xE2\x82\xAC.KEY\": it holds \xE2\x82\xAC, a character outside code page 437, the character set of "
         "DOS names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run result = run({c.typed}, {0.0});
        EXPECT_EQ(result.error, "Bad file name");
        EXPECT_EQ(result.error_detail, c.detail);
        EXPECT_EQ(directory_names(), std::vector<std::string>{}) << "nothing created";
    }
}

TEST_F(KeyGenerationTest, RedoFromStartAsksAgainWithoutThePrompt) {
    Run result = run({"A,B", "\"C\" D", "MYKEY"}, {0.0});
    ASSERT_EQ(result.error, std::nullopt);
    const auto& reads = result.record.screens_at_reads;
    ASSERT_EQ(reads.size(), 3u);
    // Row texts carry no trailing blank, so the prompt is compared without its last character; the
    // cursor column, 62, shows that the blank was written.
    EXPECT_EQ(reads[0].row_text(1), k_prompt.substr(0, k_prompt.size() - 1));
    EXPECT_EQ(reads[0].cursor_column(), static_cast<int>(k_prompt.size()) + 1);
    // The third read comes after two rejected lines. Each left its echo and a "Redo from start"
    // row, which fill rows 1 to 4, and the new line starts at the left edge of row 5 with no
    // prompt before it.
    const platform::ConsoleModel& last = reads[2];
    EXPECT_EQ(last.row_text(1), k_prompt + "A,B");
    EXPECT_EQ(last.row_text(2), "Redo from start");
    EXPECT_EQ(last.row_text(3), "\"C\" D");
    EXPECT_EQ(last.row_text(4), "Redo from start");
    EXPECT_EQ(last.row_text(5), "");
    EXPECT_EQ(last.cursor_row(), 5);
    EXPECT_EQ(last.cursor_column(), 1);
    EXPECT_EQ(last.cell(3, 1).foreground, 10) << "the echo is in colour 10";
    EXPECT_EQ(key("MYKEY.KEY").size(), 9913u);
}

TEST_F(KeyGenerationTest, AnExistingKeyIsReplacedWhateverTheCaseOfItsNameOnceTheAnswerIsY) {
    test_support::write_file(path("Perso.key"), "old key");
    // The mode is wider than the one expected at the end, so keeping the old file's mode would be
    // noticed.
    chmod(path("Perso.key").c_str(), 0640);
    Run first = run({"PERSO"}, {0.0}, {{"y"}});
    ASSERT_EQ(first.error, std::nullopt);
    EXPECT_EQ(directory_names(), std::vector<std::string>{"Perso.key"});
    EXPECT_EQ(key("Perso.key"), expected_key(std::vector<int>(768, 0), counting(0, 1)));
    // The second run uses other numbers, so its key differs from the first and proves that the
    // file was really replaced again.
    Run second = run({"perso"}, {0.999}, {{"Y"}});
    ASSERT_EQ(second.error, std::nullopt);
    EXPECT_EQ(directory_names(), std::vector<std::string>{"Perso.key"});
    EXPECT_EQ(key("Perso.key"), expected_key(std::vector<int>(768, 1), counting(767, -1)));
    struct stat status{};
    stat(path("Perso.key").c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "a replaced key is its owner's only, whatever the old mode";
    ASSERT_EQ(second.record.screens_at_questions.size(), 1u);
    EXPECT_EQ(second.record.screens_at_questions[0].row_text(2), "perso.KEY exists. Replace it (Y/N)?")
        << "the key named as typed";
}

TEST_F(KeyGenerationTest, TheQuestionStandsOnTheRowAfterTheNameAndOnlyYOrYReplaces) {
    const std::string question = "PERSO.KEY exists. Replace it (Y/N)? ";
    const std::string asked = question.substr(0, question.size() - 1);  // a row's text has no trailing blank
    struct Case {
        std::string_view name;
        std::optional<std::string> answer;  // as the backend gives it
        permforge::RunOutcome outcome;
        std::string row_2;  // at the end
    };
    // The first character alone decides. A printable one is echoed after the question, so n and o
    // show there; the echo of a blank cannot be told from the row's end, and Enter or the escape
    // sequence of a cursor key shows nothing. An ended input counts as a refusal, not as an error.
    const Case cases[] = {
        {"y", "y", permforge::RunOutcome::complete, "Generation d'une clef de cryptage : 100 %"},
        {"Y", "Y", permforge::RunOutcome::complete, "Generation d'une clef de cryptage : 100 %"},
        {"the first character of a line", "yes", permforge::RunOutcome::complete,
         "Generation d'une clef de cryptage : 100 %"},
        {"n", "n", permforge::RunOutcome::key_kept, question + "n"},
        {"another letter", "o", permforge::RunOutcome::key_kept, question + "o"},
        {"a blank before the y", " y", permforge::RunOutcome::key_kept, asked},
        {"Enter alone", "\r", permforge::RunOutcome::key_kept, asked},
        {"a cursor key", "\x1b[A", permforge::RunOutcome::key_kept, asked},
        {"the input ended", std::nullopt, permforge::RunOutcome::key_kept, asked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::write_file(path("PERSO.KEY"), "the old key");
        Run result = run({"PERSO"}, {0.0}, {{c.answer}});
        ASSERT_EQ(result.error, std::nullopt) << result.error_detail;
        EXPECT_EQ(result.outcome, c.outcome);
        ASSERT_EQ(result.record.screens_at_questions.size(), 1u);
        const platform::ConsoleModel& asking = result.record.screens_at_questions[0];
        EXPECT_EQ(asking.row_text(1), k_prompt + "PERSO");
        EXPECT_EQ(asking.row_text(2), asked);
        EXPECT_EQ(asking.cursor_row(), 2);
        EXPECT_EQ(asking.cursor_column(), static_cast<int>(question.size()) + 1);
        EXPECT_EQ(asking.cell(2, 1).foreground, 7) << "the question in the prompt's colour";
        // This is the colour set for the text to come, not that of a cell: nothing has been typed
        // yet.
        EXPECT_EQ(asking.foreground(), 10) << "the answer in the name's";
        EXPECT_EQ(result.screen.row_text(2), c.row_2);
        if (c.outcome == permforge::RunOutcome::complete) {
            EXPECT_EQ(key("PERSO.KEY"), expected_key(std::vector<int>(768, 0), counting(0, 1)));
            EXPECT_EQ(result.screen.last_written_row(), 5);
        } else {
            EXPECT_EQ(key("PERSO.KEY"), "the old key");
            EXPECT_EQ(result.drawn, 0) << "nothing drawn";
            EXPECT_EQ(result.screen.last_written_row(), 2);
            EXPECT_EQ(result.screen.cursor_row(), 3) << "the answer ends its row";
            EXPECT_EQ(result.screen.cursor_column(), 1);
        }
        EXPECT_EQ(directory_names(), std::vector<std::string>{"PERSO.KEY"});
    }
}

// The draw writes its rows over the question's: a question longer than the
// progress row would otherwise leave its end beside it.
TEST_F(KeyGenerationTest, NoEndOfALongQuestionStaysBesideTheProgress) {
    struct Case {
        std::string_view name;
        std::string typed, file;
        int question_row;
    };
    // The prompt's 61 characters and a name of 17 make 78, which fits in 80 columns; with 25 they
    // make 86, so the name runs on to row 2 and the question moves to row 3. The questions are 47
    // and 55 characters long, longer than the 41 of the first progress row, so an end left over
    // would show.
    const Case cases[] = {
        {"on row 2", "KEYS\\WINTER\\F4XYZ", "KEYS/WINTER/F4XYZ.KEY", 2},
        {"after a name that took two rows", "KEYS\\CORRESPONDENTS\\F4XYZ", "KEYS/CORRESPONDENTS/F4XYZ.KEY", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run does not create directories; a missing one would end it with "Path not found".
        fs::create_directories(path(c.file).parent_path());
        test_support::write_file(path(c.file), "the old key");
        Run result = run({c.typed}, {0.0}, {{"y"}});
        ASSERT_EQ(result.error, std::nullopt) << result.error_detail;
        ASSERT_EQ(result.record.screens_at_questions.size(), 1u);
        EXPECT_EQ(result.record.screens_at_questions[0].row_text(c.question_row),
                  c.typed + ".KEY exists. Replace it (Y/N)?");
        EXPECT_EQ(result.screen.row_text(2), "Generation d'une clef de cryptage : 100 %");
        EXPECT_EQ(result.screen.row_text(3), "Anti-bugger : 100 %");
        EXPECT_EQ(result.screen.row_text(6), "");
        EXPECT_EQ(key(c.file).size(), 9913u);
    }
}

TEST_F(KeyGenerationTest, WithoutAWayToAskAnExistingKeyIsAFatalErrorAndKept) {
    test_support::write_file(path("PERSO.KEY"), "the old key");
    // No answers are passed, so the run cannot ask. It must then fail before the first draw rather
    // than take silence as a yes.
    Run result = run({"PERSO"}, {0.0});
    EXPECT_EQ(result.error, "File already exists");
    EXPECT_EQ(result.drawn, 0);
    EXPECT_TRUE(result.record.screens_at_questions.empty()) << "nothing asked";
    EXPECT_EQ(key("PERSO.KEY"), "the old key");
    EXPECT_EQ(directory_names(), std::vector<std::string>{"PERSO.KEY"});
}

TEST_F(KeyGenerationTest, ANewKeyFileIsForItsOwnerOnly) {
    Run result = run({"SECRET"}, {0.0});
    ASSERT_EQ(result.error, std::nullopt);
    struct stat status{};
    ASSERT_EQ(stat(path("SECRET.KEY").c_str(), &status), 0);
    // The mask removes the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(KeyGenerationTest, AFatalErrorLeavesAnExistingKeyUntouched) {
    test_support::write_file(path("PERSO.KEY"), "the old key");
    // A broken source fails the run after the key file was begun.
    std::vector<double> numbers(100, 0.0);
    // The first 100 draws succeed and the next one gets a value that is no number, so the run
    // stops in the middle of the permutation, after the replacement was confirmed.
    numbers.push_back(std::nan(""));
    Run result = run({"PERSO"}, numbers, {{"y"}});
    EXPECT_EQ(result.error, "Illegal function call");
    EXPECT_EQ(key("PERSO.KEY"), "the old key");
    EXPECT_EQ(directory_names(), std::vector<std::string>{"PERSO.KEY"}) << "no temporary file left behind";
}

}  // namespace
