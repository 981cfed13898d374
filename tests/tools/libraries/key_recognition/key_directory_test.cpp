/*
 * Tests the reading of a key directory and the choice of the key that restores a shuffled picture,
 * including the fingerprint shown beside the key's name. Files in a temporary directory go through
 * read_key_directory(), whose keys, names and notes are compared with what was written, or whose
 * DosError is checked. For the choice, a KeyDirectory is built in memory and a smooth picture is
 * shuffled with a key that is in it or not; refusal_of() turns the exception of choose_key() into
 * text that a pattern can match.
 */
#include "tools/libraries/key_recognition/key_directory.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <sstream>
#include <sys/stat.h>

#include "platform/core/dos_error.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/key_recognition/key_choice.h"
#include "tools/libraries/key_recognition/key_fingerprint.h"

namespace {

namespace fs = std::filesystem;
using test_support::write_file;
using common::ShuffleKey;
using tools::key_recognition::KeyDirectory;
using tools::key_recognition::key_fingerprint;
using tools::key_recognition::read_key_directory;

// Callers rely on the keys being different: the directory test expects three to be kept, and the
// choice test takes the fourth of four as one that the first three do not include.
std::vector<ShuffleKey> some_keys(std::size_t count) { return tools::key_recognition::decoy_keys(count, 31); }

TEST(KeyDirectory, ReadsEveryKeyInNameOrderAndSaysWhyEachOtherFileIsSkipped) {
    const test_support::ScopedTempDir temp;
    const fs::path keys = temp.make_directory("keys");
    const auto drawn = some_keys(3);
    // The same key is cut off after 5000 characters for short.KEY below, so that file fails for
    // its length and not for its contents.
    write_file(keys / "zulu.KEY", tools_fixtures::key_file_text(drawn[0]));
    write_file(keys / "ALPHA.KEY", tools_fixtures::key_file_text(drawn[1]));
    // Comes after ALPHA.KEY by name, so this file and not ALPHA.KEY is reported as the duplicate.
    write_file(keys / "copy.KEY", tools_fixtures::key_file_text(drawn[1]));
    write_file(keys / "Bravo.key", tools_fixtures::key_file_text(drawn[2]));
    write_file(keys / "notes.txt", "call signs and schedules\r\n");
    write_file(keys / "short.KEY", tools_fixtures::key_file_text(drawn[0]).substr(0, 5000));
    // Just past 1 MiB (1,048,576 bytes), by a single byte.
    write_file(keys / "huge.bin", std::string((1 << 20) + 1, ' '));
    // A FIFO without a writer blocks whoever opens it to read, so the reader must look at the file
    // type first or this test never ends.
    ASSERT_EQ(::mkfifo((keys / "pipe").c_str(), 0600), 0);
    // A subdirectory is expected to leave neither a key nor a note; the pattern for the notes has
    // no line for it.
    temp.make_directory("keys/old");

    std::ostringstream notes;
    const KeyDirectory found = read_key_directory(keys, notes);

    EXPECT_EQ(found.names, (std::vector<std::string>{"ALPHA.KEY", "Bravo.key", "zulu.KEY"}));
    ASSERT_EQ(found.keys.size(), 3U);
    // Checks that each key stayed with its name after sorting: drawn[1] was written as ALPHA.KEY
    // and drawn[0] as zulu.KEY.
    EXPECT_EQ(found.keys[0].destination, drawn[1].destination);
    EXPECT_EQ(found.keys[0].reversed, drawn[1].reversed);
    EXPECT_EQ(found.keys[2].destination, drawn[0].destination);
    // One line for each file skipped, in name order.
    EXPECT_THAT(notes.str(), testing::MatchesRegex("picshuffle: skipped copy\\.KEY: the same key as ALPHA\\.KEY\n"
                                                   "picshuffle: skipped huge\\.bin: too large for a key file\n"
                                                   "picshuffle: skipped notes\\.txt: not a key: [^\n]+\n"
                                                   "picshuffle: skipped pipe: not a regular file\n"
                                                   "picshuffle: skipped short\\.KEY: not a key: Input past end "
                                                   "of file[^\n]+\n"));
}

TEST(KeyDirectory, FailsWithoutAKey) {
    struct Case {
        std::string_view name;
        std::string_view directory;  // beneath the temporary directory
        std::string_view message;
        std::string_view detail;
    };
    // The first two cases share a message, so the detail, which starts with the last part of the
    // path, tells a missing directory from a plain file.
    const Case cases[] = {
        {"no such directory", "missing", "Path not found", "missing does not exist"},
        {"a file, not a directory", "file", "Path not found", "file is no directory"},
        {"nothing in it reads as a key", "empty", "File not found", "reads as a sound key"},
    };
    const test_support::ScopedTempDir temp;
    temp.make_directory("empty");
    // Despite its name the directory holds one file, so this covers files that are all skipped
    // rather than a listing with no entries.
    write_file(temp.path() / "empty" / "readme.txt", "no keys here");
    write_file(temp.path() / "file", tools_fixtures::key_file_text(some_keys(1)[0]));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::ostringstream notes;
        try {
            read_key_directory(temp.path() / test.directory, notes);
            // Adds a failure without throwing, so the handler below does not run for it and the
            // loop goes on to the next case.
            ADD_FAILURE() << "no failure";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), test.message);
            EXPECT_THAT(error.detail(), testing::HasSubstr(std::string(test.detail)));
        }
    }
}

// A picture that changes slowly down and along its rows, each plane its own
// way, as photographs do.
std::vector<std::uint8_t> smooth_picture() {
    std::vector<std::uint8_t> picture(tools_fixtures::k_picture_bytes, 0);
    // Each row of the picture is three lines, one for each plane: n = 4 is row 1, plane 1.
    for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
        for (std::size_t x = 0; x < 320; ++x) {
            // The result stays within 128 plus or minus 90, that is 38 to 218, and fits a byte.
            // Dividing x by 40 and the row by 30 keeps neighbouring pixels close in value, while a
            // shuffled picture loses that likeness between lines.
            const double value = 128 + 90 * std::sin(static_cast<double>(x) / 40.0 + static_cast<double>(n / 3) / 30.0 +
                                                     static_cast<double>(n % 3));
            picture[tools_fixtures::line_offset(n, x)] = static_cast<std::uint8_t>(value);
        }
    }
    return picture;
}

// The words with which choose_key() refused, or "" when it chose a key.
std::string refusal_of(const tools::key_recognition::KeyRecogniser& recogniser, const std::vector<std::uint8_t>& picture,
                       const KeyDirectory& directory) {
    // Only a DosError counts as a refusal; other exceptions pass through and fail the test. The
    // empty string for a chosen key matches none of the patterns used below, so a wrong choice
    // fails there.
    try {
        choose_key(recogniser, picture, directory);
    } catch (const platform::DosError& error) {
        return error.what();
    }
    return "";
}

TEST(ChooseKey, NamesTheKeyWithItsMarginOrTheBestAndNextThatDidNotFit) {
    KeyDirectory directory;
    directory.keys = some_keys(3);
    directory.names = {"ALPHA.KEY", "BRAVO.KEY", "CHARLIE.KEY"};
    const tools::key_recognition::KeyRecogniser recogniser;
    const auto plain = smooth_picture();

    const auto chosen = choose_key(recogniser, common::shuffle_picture(plain, directory.keys[1]), directory);
    EXPECT_EQ(chosen.index, 1U);
    // The fingerprint becomes part of the pattern as it is, so it must hold no characters with a
    // special meaning in a regular expression. The margin may be any number with one decimal.
    EXPECT_THAT(chosen.description, testing::MatchesRegex("restored with BRAVO\\.KEY " + key_fingerprint(directory.keys[1]) + " \\(margin [0-9]+\\.[0-9]\\)"));

    const ShuffleKey absent = some_keys(4)[3];
    EXPECT_THAT(refusal_of(recogniser, common::shuffle_picture(plain, absent), directory),
                testing::MatchesRegex("no key fits: best [A-Z]+\\.KEY \\([0-9]+\\.[0-9][0-9]\\), "
                                      "next [A-Z]+\\.KEY \\([0-9]+\\.[0-9][0-9]\\)"));

    // Without a second key the score of a random key takes the place of the next best, so even a
    // lone key can be refused.
    KeyDirectory alone;
    alone.keys = {directory.keys[0]};
    alone.names = {"ALPHA.KEY"};
    EXPECT_THAT(refusal_of(recogniser, common::shuffle_picture(plain, absent), alone),
                testing::MatchesRegex("no key fits: best ALPHA\\.KEY \\([0-9.]+\\), next a random key \\([0-9.]+\\)"));

    // All bytes are equal, so every order of the lines gives the same picture; the choice falls on
    // index 0, and the description gives the reason in place of a margin.
    const std::vector<std::uint8_t> flat(tools_fixtures::k_picture_bytes, 77);
    const auto flat_choice = choose_key(recogniser, flat, directory);
    EXPECT_EQ(flat_choice.index, 0U);
    EXPECT_EQ(flat_choice.description, "restored with ALPHA.KEY " + key_fingerprint(directory.keys[0]) + " (a flat picture: every key restores it alike)");
}

}  // namespace
