/*
 * Checks the key file writer and reader against a layout built here by plain string work. A Key
 * holds three tables; expected_file() turns them into bytes, and write_key() sends them through
 * KeyFileWriter, so the writer tests can compare the two. The reader tests mostly take
 * expected_file(), change a few bytes, store the text in the fixture's temporary drive C and read
 * it back. They tell three outcomes apart: a sound key, a key that is read but carries a `damage`
 * text, and a text that stops the reading with a DosError.
 */
#include "common/key_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/common_messages.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// The seven lines of a key file, written out here from its layout and
// independently of the writer.
const std::string k_title_line = " Clef de cryptage pour SSTV TESSELOR version 4.0\r\n";
const std::string k_mirror_heading_line = " Clef de second niveau:\r\n";
const std::string k_permutation_heading_line = " Clef de premier niveau:\r\n";
// The literal is split after \x82 because a hex escape takes every hex digit that follows, and the
// "c" of the next part is one.
const std::string k_inverse_heading_line = "Clef de decryptage (fonction r\x82" "ciproque) :\r\n";

// In a sound key each table has 768 entries and inverse[permutation[n]] is n.
struct Key {
    std::vector<int> flags, permutation, inverse;
};

// A key with distinct tables, so that a table read into the wrong place shows.
Key sample_key() {
    Key key{std::vector<int>(768), std::vector<int>(768), std::vector<int>(768)};
    for (int n = 0; n < 768; ++n) {
        key.flags[n] = n % 3 == 0 ? 1 : 0;
        // 5 and 768 have no common factor, so n * 5 + 1 meets each value from 0 to 767 once. It
        // wraps on the way: n = 153 gives 766 and n = 154 gives 771 - 768 = 3.
        key.permutation[n] = (n * 5 + 1) % 768;
    }
    for (int n = 0; n < 768; ++n) {
        // Filled by way of the permutation, so it undoes it by construction: permutation[0] is 1,
        // so inverse[1] is 0.
        key.inverse[key.permutation[n]] = n;
    }
    return key;
}

Key identity_key() {
    Key key{std::vector<int>(768, 0), std::vector<int>(768), std::vector<int>(768)};
    for (int n = 0; n < 768; ++n) {
        key.permutation[n] = n;
        key.inverse[n] = n;
    }
    return key;
}

// One value line: a blank, the digits, a blank, for each value in turn.
std::string value_line(const std::vector<int>& values) {
    // Neighbouring values end up with two blanks between them, one from each: " 1  0  0 ". Tests
    // that search for " 0 " or " 1 " rely on this.
    std::string line;
    for (int value : values) {
        line += ' ';
        line += std::to_string(value);
        line += ' ';
    }
    return line;
}

std::vector<std::string> expected_lines(const Key& key) {
    // The last value line has no line end, so the file ends with the blank after its last number.
    return {k_title_line,
            k_mirror_heading_line,
            value_line(key.flags) + "\r\n",
            k_permutation_heading_line,
            value_line(key.permutation) + "\r\n",
            k_inverse_heading_line,
            value_line(key.inverse)};
}

std::string expected_file(const Key& key) {
    std::string bytes;
    for (const std::string& line : expected_lines(key)) {
        bytes += line;
    }
    return bytes;
}

// Writes a key in the order the key generator does.
void write_key(const platform::ResolvedPath& path, const Key& key) {
    common::KeyFileWriter writer(path);
    writer.write_line(common::k_key_title);
    writer.write_line(common::k_mirror_heading);
    for (int flag : key.flags) {
        writer.write_number(flag);
    }
    // write_number() leaves the line open, so the empty line written here only supplies the CR LF
    // that ends the numbers. The inverse table gets none, in keeping with expected_lines().
    writer.write_line("");
    writer.write_line(common::k_permutation_heading);
    for (int value : key.permutation) {
        writer.write_number(value);
    }
    writer.write_line("");
    writer.write_line(common::k_inverse_heading);
    for (int value : key.inverse) {
        writer.write_number(value);
    }
    // Needed for the file to appear under its name: a writer destroyed before close() leaves the
    // target as it was.
    writer.close();
}

// Only a DosError is caught; any other exception goes on to GoogleTest and fails the test. Nothing
// is returned when the action runs through.
std::optional<platform::DosError> error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::DosError& error) {
        return error;
    }
    return std::nullopt;
}

class KeyFile : public testing::Test {
protected:
    // A file in the root of drive C ("C:\\NAME.KEY"), as the DOS file system
    // hands it over.
    platform::ResolvedPath resolve(std::string_view dos_path) const {
        // Dropping three characters removes "C:\", so only names directly in the root work here.
        return file_test_support::resolved_path(host(dos_path.substr(3)), std::string(dos_path));
    }
    std::filesystem::path host(std::string_view name) const { return m_drive_c.path() / name; }

    // GoogleTest makes a new fixture object for each test, so every test starts with a directory
    // of its own; one of them counts the files in it.
    test_support::ScopedTempDir m_drive_c;
};

TEST_F(KeyFile, WriterWritesTheLayoutByteForByte) {
    const Key key = sample_key();
    write_key(resolve("C:\\SAMPLE.KEY"), key);
    const std::string bytes = test_support::read_file(host("SAMPLE.KEY"));

    EXPECT_EQ(bytes, expected_file(key));
    // The flags are one digit each: 768 * 3 + 2 for the line end is 2306. A permutation has 10
    // values of one digit, 90 of two and 668 of three, which is 2194 digits, plus 1536 blanks:
    // 3730, and 3732 with a line end.
    EXPECT_EQ(bytes.size(), 9913u);
    EXPECT_EQ(bytes.substr(0, 2), " C");
    EXPECT_EQ(bytes.back(), ' ');
    // The reader treats 0x1A as the end of the text, so a writer that added one would change what
    // the file holds.
    EXPECT_EQ(bytes.find('\x1A'), std::string::npos);

    // Split at CR LF: the seven lines and their lengths with the line end.
    const std::size_t lengths[] = {50, 25, 2306, 26, 3732, 44, 3730};
    std::size_t start = 0;
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::size_t end = bytes.find("\r\n", start);
        // The seventh line has no CR LF, so its length runs to the end of the bytes.
        const std::size_t actual = end == std::string::npos ? bytes.size() - start : end + 2 - start;
        EXPECT_EQ(actual, length);
        start += actual;
    }
    // Equal only if nothing follows the seventh line.
    EXPECT_EQ(start, bytes.size());
}

TEST_F(KeyFile, IdentityKeyHasEqualPermutationLinesAndZeroFlags) {
    write_key(resolve("C:\\IDENTITY.KEY"), identity_key());
    const std::string bytes = test_support::read_file(host("IDENTITY.KEY"));
    ASSERT_EQ(bytes.size(), 9913u);

    std::string zeros;
    for (int n = 0; n < 768; ++n) {
        zeros += std::string("\x20\x30\x20", 3);
    }
    EXPECT_EQ(bytes.substr(75, 2306), zeros + "\r\n");
    const std::string line_5 = bytes.substr(75 + 2306 + 26, 3730);
    const std::string line_7 = bytes.substr(bytes.size() - 3730);
    EXPECT_EQ(line_5, line_7);
    EXPECT_EQ(line_5.substr(0, 12), " 0  1  2  3 ");
    EXPECT_EQ(line_5.substr(3730 - 10), " 766  767 ");
}

TEST_F(KeyFile, WriterCreatesOwnerOnlyFilesAndReplacesOnlyOnClose) {
    const std::filesystem::path target = host("PERSO.KEY");
    // Longer than a key file's 9913 bytes, so writing over it in place without cutting it would
    // leave some of the x's behind and show in the comparison further down.
    test_support::write_file(target, std::string(20000, 'x'));
    {
        common::KeyFileWriter writer(resolve("C:\\PERSO.KEY"));
        writer.write_line(common::k_key_title);
        // Destroyed without close(): the old key stays, and nothing is left beside it.
    }
    EXPECT_EQ(test_support::read_file(target), std::string(20000, 'x'));
    // One entry means that only the old key is there and no half-written file stayed beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_drive_c.path()),
                            std::filesystem::directory_iterator()),
              1);

    write_key(resolve("C:\\PERSO.KEY"), sample_key());
    EXPECT_EQ(test_support::read_file(target), expected_file(sample_key()));

    write_key(resolve("C:\\NEW.KEY"), sample_key());
    struct stat status {};
    ASSERT_EQ(::stat(host("NEW.KEY").c_str(), &status), 0);
    // Checked on a name that did not exist before, so there was no older file whose mode could
    // have been kept.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(KeyFile, WriterClosedEarlyLeavesTheShortFile) {
    common::KeyFileWriter writer(resolve("C:\\SHORT.KEY"));
    writer.write_line(common::k_key_title);
    writer.write_line(common::k_mirror_heading);
    writer.close();
    // A second close() must neither throw nor change the file.
    writer.close();
    EXPECT_EQ(test_support::read_file(host("SHORT.KEY")), k_title_line + k_mirror_heading_line);
}

// Key file texts that read the same as the sample key.
TEST_F(KeyFile, ReaderToleratesOtherSeparators) {
    const Key key = sample_key();
    const std::vector<std::string> lines = expected_lines(key);
    // The values with `separator` between them, then `end`.
    auto joined = [](const std::vector<int>& values, std::string_view separator, std::string_view end) {
        std::string text;
        for (int value : values) {
            // The separator goes before each value but the first, so none stands at the start or
            // the end.
            text += text.empty() ? "" : separator;
            text += std::to_string(value);
        }
        return text + std::string(end);
    };
    struct Case {
        std::string_view what;
        std::string text;
    };
    // A key has 2308 items: three headings and the title aside, 768 for each table. Text after the
    // last one is not looked at, which the 99999 shows: read as a number, it would overflow.
    const Case cases[] = {
        {"as written", expected_file(key)},
        {"CR LF at the end", expected_file(key) + "\r\n"},
        {"blanks at the end", expected_file(key) + "    "},
        {"text after the last item", expected_file(key) + "\r\nmore text, 99999\r\n"},
        {"commas instead of blanks",
         lines[0] + lines[1] + joined(key.flags, ",", "\r\n") + lines[3] + joined(key.permutation, ",", "\r\n") +
             lines[5] + joined(key.inverse, ",", "")},
        {"one value a line",
         lines[0] + lines[1] + joined(key.flags, "\r\n", "\r\n") + lines[3] +
             joined(key.permutation, "\r\n", "\r\n") + lines[5] + joined(key.inverse, "\r\n", "\r\n")},
        {"more blanks between values",
         lines[0] + lines[1] + joined(key.flags, "   ", " \r\n") + lines[3] +
             joined(key.permutation, " \t", "\r\n") + lines[5] + joined(key.inverse, "  ", "  ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::write_file(host("K.KEY"), c.text);
        // These texts differ in form from the generator's, so the tables must come out right under
        // the general item rules as well.
        const common::KeyFileContents contents = common::read_key_file(resolve("C:\\K.KEY"));
        for (int n = 0; n < 768; ++n) {
            ASSERT_EQ(contents.mirror_flags[n], key.flags[n]) << n;
            ASSERT_EQ(contents.line_permutation[n], key.permutation[n]) << n;
            ASSERT_EQ(contents.inverse_permutation[n], key.inverse[n]) << n;
        }
        EXPECT_EQ(contents.damage, std::nullopt);
    }
}

// The quick reading takes the generator's layout alone, and a sound key
// alone: everything else is left to the text item rules (which the other
// tests check), so that a damaged key's item is still named.
TEST_F(KeyFile, GeneratedLayoutIsReadQuicklyAndNothingElse) {
    const Key key = sample_key();
    const std::vector<std::string> lines = expected_lines(key);
    const std::optional<common::KeyFileContents> quick = common::read_generated_key_text(expected_file(key));
    ASSERT_TRUE(quick.has_value());
    for (int n = 0; n < 768; ++n) {
        ASSERT_EQ(quick->mirror_flags[n], key.flags[n]) << n;
        ASSERT_EQ(quick->line_permutation[n], key.permutation[n]) << n;
        ASSERT_EQ(quick->inverse_permutation[n], key.inverse[n]) << n;
    }
    EXPECT_EQ(quick->damage, std::nullopt);
    EXPECT_TRUE(common::read_generated_key_text(expected_file(key) + "\r\nmore text\r\n").has_value());

    // `key` with one value changed, in the generator's layout.
    auto changed = [](Key base, std::vector<int> Key::*table, int index, int value) {
        (base.*table)[static_cast<std::size_t>(index)] = value;
        // `base` is a copy, so the caller's key stays sound for the next case. The pointer to
        // member chooses the table.
        return expected_file(base);
    };
    std::string four_digits = expected_file(key);
    // The value is still 0; only the number of digits differs from what the generator writes.
    four_digits.replace(four_digits.find(" 0 "), 3, " 0000 ");
    std::string comma = expected_file(key);
    // The blank replaced is the one that begins the next value. The general reader accepts commas,
    // the quick one must not.
    comma.replace(comma.find(" 0  "), 4, " 0 ,");
    const struct {
        std::string_view what;
        std::string text;
    } others[] = {
        {"a mirror flag of 2", changed(key, &Key::flags, 10, 2)},
        {"a line permutation entry twice", changed(key, &Key::permutation, 3, key.permutation[4])},
        {"an inverse entry that does not undo the permutation",
         changed(key, &Key::inverse, 7, key.inverse[8])},
        {"an entry outside 0 to 767", changed(key, &Key::inverse, 0, 768)},
        {"a negative entry", changed(key, &Key::permutation, 0, -1)},
        {"four digits", four_digits},
        {"a comma", comma},
        {"the last number cut short", expected_file(key).substr(0, expected_file(key).size() - 2)},
        {"a title of another case", " clef" + expected_file(key).substr(5)},
        {"LF line ends", lines[0].substr(0, lines[0].size() - 2) + "\n" + expected_file(key).substr(lines[0].size())},
        {"nothing", ""},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        // No value means that the quick reading declines, not that the key is bad: a text with a
        // comma is sound for read_key_file().
        EXPECT_FALSE(common::read_generated_key_text(other.text).has_value());
    }
}

TEST_F(KeyFile, ReaderTakesWhateverIntegersItFinds) {
    const Key key = sample_key();
    std::vector<std::string> lines = expected_lines(key);

    // An empty line where the flags begin: flag 0 reads as 0, every later item moves on.
    test_support::write_file(host("SHIFTED.KEY"), lines[0] + lines[1] + "\r\n" + lines[2] + lines[3] +
                                                      lines[4] + lines[5] + lines[6]);
    // The empty line is an item of its own, so flag n now holds what was written as flag n - 1.
    const common::KeyFileContents shifted = common::read_key_file(resolve("C:\\SHIFTED.KEY"));
    EXPECT_EQ(shifted.mirror_flags[0], 0);
    for (int n = 1; n < 768; ++n) {
        ASSERT_EQ(shifted.mirror_flags[n], key.flags[n - 1]) << n;
    }

    // Letters where a flag stands read as 0; values are not checked.
    std::string text = expected_file(key);
    // The search starts past the title and first heading and finds flag 0, which is 1 in the
    // sample key, so reading it as 0 is a visible change.
    text.replace(text.find(" 1 ", 75), 3, " abc ");
    text.replace(text.find(" 0 ", text.find(k_inverse_heading_line)), 3, " -123 ");
    test_support::write_file(host("ODD.KEY"), text);
    const common::KeyFileContents odd = common::read_key_file(resolve("C:\\ODD.KEY"));
    EXPECT_EQ(odd.mirror_flags[0], 0);
    EXPECT_EQ(odd.mirror_flags[3], 1);
    // permutation[0] is 1, so this is inverse entry 1, whose 0 is the first " 0 " after the
    // heading.
    EXPECT_EQ(odd.inverse_permutation[key.permutation[0]], -123);
}

// The reader takes every value as the DOS reader did, and names the first
// item, in file order, that keeps the key from being sound.
TEST_F(KeyFile, ReaderNamesTheFirstItemOfADamagedKey) {
    const std::string sound = expected_file(sample_key());
    // The value lines begin at these offsets: line 3 after the title and the
    // first heading, line 5 after line 3 and the second heading.
    const std::size_t flags_line = 50 + 25;
    const std::size_t permutation_line = flags_line + 2306 + 26;
    const std::size_t inverse_line = sound.find(k_inverse_heading_line) + k_inverse_heading_line.size();
    // The sound text with `from`, which stands at `at`, replaced by `to`.
    auto changed = [&sound](std::size_t at, std::string_view from, std::string_view to) {
        // Guards the offsets: if the layout moved, the case would fail here instead of damaging
        // some other item. An empty `from` turns the replacement into an insertion.
        EXPECT_EQ(sound.substr(at, from.size()), from);
        std::string text = sound;
        // replace() returns a reference to the local text, but a lambda's deduced return type
        // drops the reference, so the caller gets a copy that outlives it.
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string_view what;
        std::string text;
        std::string damage;
    };
    // sample_key(): flags 1 0 0 1 ..., perm[n] = 5n + 1 mod 768 (1, 6, 11 ...),
    // so inv[0] = 307 and inv[1] = 0.
    const Case cases[] = {
        {"a flag of 2", changed(flags_line, " 1 ", " 2 "),
         "item 3 on line 3, mirror flag 0, is 2; a mirror flag is 0 or 1"},
        {"a flag of -1", changed(flags_line + 3, " 0 ", "-1 "),
         "item 4 on line 3, mirror flag 1, is -1; a mirror flag is 0 or 1"},
        {"an empty line where the flags begin", changed(flags_line, "", "\r\n"),
         "item 3 on line 3, mirror flag 0, is \"\", which is no whole number"},
        {"letters among the numbers", changed(permutation_line, " 1 ", " abc "),
         "item 772 on line 5, line permutation entry 0, is \"abc\", which is no whole number"},
        {"a number with a letter after it", changed(inverse_line, " 307 ", " 307x "),
         "item 1541 on line 7, inverse permutation entry 0, is \"307x\", which is no whole number"},
        {"an entry past 767", changed(permutation_line, " 1 ", " 800 "),
         "item 772 on line 5, line permutation entry 0, is 800; entries are 0 to 767"},
        {"an entry that repeats another", changed(permutation_line + 3, " 6 ", " 1 "),
         "item 773 on line 5, line permutation entry 1, is 1, as entry 0 is; each value stands once"},
        {"two inverse entries swapped", changed(inverse_line, " 307  0 ", " 0  307 "),
         "item 1541 on line 7, inverse permutation entry 0, is 0, but line permutation entry 0 is 1, not 0; "
         "the inverse permutation undoes the line permutation"},
        {"a damaged flag before damaged letters",
         changed(flags_line, " 1 ", " 2 ").replace(permutation_line, 3, " abc "),
         "item 3 on line 3, mirror flag 0, is 2; a mirror flag is 0 or 1"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test_support::write_file(host("DAMAGED.KEY"), test.text);
        const common::KeyFileContents contents = common::read_key_file(resolve("C:\\DAMAGED.KEY"));
        // Damage does not throw. It comes back beside the tables, and when several items are bad
        // only the first in the file is named.
        EXPECT_EQ(contents.damage, test.damage);
    }
    // What the DOS reader made of the letters and of the flag of 2 stays.
    test_support::write_file(host("DAMAGED.KEY"), cases[8].text);
    // Case 8 has both a flag of 2 and letters, and is picked by its position, so a case added
    // before it would shift the index.
    const common::KeyFileContents taken = common::read_key_file(resolve("C:\\DAMAGED.KEY"));
    EXPECT_EQ(taken.mirror_flags[0], 2);
    EXPECT_EQ(taken.line_permutation[0], 0);
}

TEST_F(KeyFile, ReaderFailures) {
    const Key key = sample_key();
    const std::vector<std::string> lines = expected_lines(key);
    std::string lf_only;
    for (const std::string& line : lines) {
        // The last line has no CR LF to shorten and is kept as it is. With no CR LF left, the
        // whole text counts as the first item, hence the end before item 2.
        lf_only += line.ends_with("\r\n") ? line.substr(0, line.size() - 2) + "\n" : line;
    }
    std::string with_overflow = expected_file(key);
    with_overflow.replace(with_overflow.find(" 1 ", 75), 3, " 40000 ");
    std::string with_end_of_text = expected_file(key);
    with_end_of_text.insert(75 + 2306 + 26 + 100, 1, '\x1A');
    const std::string last_number = value_line({key.inverse[767]});
    // Cuts " 614 " off the end, since 614 * 5 + 1 is 767 more than a multiple of 768. Items 1 to
    // 2307 stay whole and only the last is missing.
    const std::string all_but_last = expected_file(key).substr(0, 9913 - last_number.size());

    struct Case {
        std::string_view what;
        std::string text;
        std::string_view message;
        std::string detail_end;
    };
    const Case cases[] = {
        {"lines end with LF alone", lf_only, platform::messages::k_input_past_end,
         "the text ends before item 2" + std::string(common::messages::k_lf_only_line_ends)},
        {"only the first two lines", lines[0] + lines[1], platform::messages::k_input_past_end,
         "the text ends before item 3"},
        {"2307 items", all_but_last, platform::messages::k_input_past_end, "the text ends before item 2308"},
        {"0x1A in line 5", with_end_of_text, platform::messages::k_input_past_end, ""},
        {"40000 as a flag", with_overflow, platform::messages::k_overflow,
         "item 3 on line 3 is a number outside -32768 to 32767"},
    };
    ASSERT_TRUE(expected_file(key).ends_with(last_number));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::write_file(host("BAD.KEY"), c.text);
        const auto error = error_of([&] { common::read_key_file(resolve("C:\\BAD.KEY")); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message_text(), c.message);
        EXPECT_EQ(error->operation(), common::messages::k_reading_key_file);
        EXPECT_NE(error->detail().find(host("BAD.KEY").string()), std::string::npos) << error->detail();
        // An empty `detail_end` fits any detail, so the 0x1A case leaves open which item is named.
        EXPECT_TRUE(error->detail().ends_with(c.detail_end)) << error->detail();
    }
}

TEST_F(KeyFile, MissingKeyFileIsNotFound) {
    const auto error = error_of([&] { common::read_key_file(resolve("C:\\NONE.KEY")); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message_text(), platform::messages::k_file_not_found);
}

}  // namespace
