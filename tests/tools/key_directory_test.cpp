/*
 * Tests how a directory of key files is read and how a key is then chosen for a shuffled picture.
 * The directory tests write real files into a temporary directory and compare the keys, names and
 * notes that read_key_directory() gives, or the DosError it throws. The choice test fills a
 * KeyDirectory by hand, shuffles a smooth picture with a known key and checks which key
 * choose_key() names, or how it words its refusal.
 */
#include "tools/key_recognition/key_directory.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <sstream>
#include <sys/stat.h>

#include "platform/dos_error.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/tools/fixtures.h"
#include "tools/key_recognition/decoy_keys.h"
#include "tools/key_recognition/key_choice.h"

namespace {

namespace fs = std::filesystem;
using test_support::write_file;
using tools::ShuffleKey;
using tools::key_recognition::KeyDirectory;
using tools::key_recognition::read_key_directory;

// The key file text of a key, written from the file's layout.
std::string key_file_of(const ShuffleKey& key) {
    // Copies the key line by line into the fixture, the reversal as a flag of 0 or 1; both flags
    // and permutation must be in place before file_text() is called.
    test_support::KeyFixture fixture;
    std::array<int, test_support::k_lines> permutation{};
    for (std::size_t n = 0; n < permutation.size(); ++n) {
        fixture.flags[n] = key.reversed[n] ? 1 : 0;
        permutation[n] = key.destination[n];
    }
    fixture.set_permutation(permutation);
    return fixture.file_text();
}

// The tests need these keys to differ from one another: two equal ones would be reported as
// copies, and a key meant to be absent could be found.
std::vector<ShuffleKey> some_keys(std::size_t count) { return tools::key_recognition::decoy_keys(count, 31); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A newline at the end of the text adds no empty last line: "a\nb\n" gives two lines.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(KeyDirectory, ReadsEveryKeyInNameOrderAndSaysWhyEachOtherFileIsSkipped) {
    const test_support::ScopedTempDir temp;
    const fs::path keys = temp.make_directory("keys");
    // The files are written out of name order, zulu first, so that the order of the result cannot
    // come from the order of writing.
    const auto drawn = some_keys(3);
    write_file(keys / "zulu.KEY", key_file_of(drawn[0]));
    write_file(keys / "ALPHA.KEY", key_file_of(drawn[1]));
    // Holds the same key as ALPHA.KEY, which comes before it by name and is therefore the one
    // kept.
    write_file(keys / "copy.KEY", key_file_of(drawn[1]));
    write_file(keys / "Bravo.key", key_file_of(drawn[2]));
    write_file(keys / "notes.txt", "call signs and schedules\r\n");
    write_file(keys / "short.KEY", key_file_of(drawn[0]).substr(0, 5000));
    // One byte more than 1 MiB, 1,048,577 in all, to be refused for its size.
    write_file(keys / "huge.bin", std::string((1 << 20) + 1, ' '));
    // Nobody writes to this pipe, so a plain open for reading would block and hang the test; it
    // has to be recognised by its file type.
    ASSERT_EQ(::mkfifo((keys / "pipe").c_str(), 0600), 0);
    temp.make_directory("keys/old");

    std::ostringstream notes;
    const KeyDirectory found = read_key_directory(keys, notes);

    EXPECT_EQ(found.names, (std::vector<std::string>{"ALPHA.KEY", "Bravo.key", "zulu.KEY"}));
    ASSERT_EQ(found.keys.size(), 3U);
    // Keys and names run in parallel: index 0 is ALPHA.KEY with drawn[1], index 2 is zulu.KEY with
    // drawn[0].
    EXPECT_EQ(found.keys[0].destination, drawn[1].destination);
    EXPECT_EQ(found.keys[0].reversed, drawn[1].reversed);
    EXPECT_EQ(found.keys[2].destination, drawn[0].destination);
    // ElementsAre allows no further lines, so the subdirectory old must be passed over without a
    // note.
    EXPECT_THAT(lines_of(notes.str()),
                testing::ElementsAre("picshuffle: skipped copy.KEY: the same key as ALPHA.KEY",
                                     "picshuffle: skipped huge.bin: too large for a key file",
                                     testing::StartsWith("picshuffle: skipped notes.txt: not a key: "),
                                     "picshuffle: skipped pipe: not a regular file",
                                     testing::StartsWith("picshuffle: skipped short.KEY: not a key: Input past end of file")));
}

TEST(KeyDirectory, FailsWithoutAKey) {
    struct Case {
        std::string_view name;
        std::string_view directory;  // beneath the temporary directory
        std::string_view message;
        std::string_view detail;
    };
    const Case cases[] = {
        {"no such directory", "missing", "Path not found", "is no directory"},
        {"a file, not a directory", "file", "Path not found", "is no directory"},
        {"nothing in it reads as a key", "empty", "File not found", "reads as a key"},
    };
    const test_support::ScopedTempDir temp;
    temp.make_directory("empty");
    write_file(temp.path() / "empty" / "readme.txt", "no keys here");
    // The file holds a proper key, so the refusal can only be due to its not being a directory.
    write_file(temp.path() / "file", key_file_of(some_keys(1)[0]));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::ostringstream notes;
        try {
            read_key_directory(temp.path() / test.directory, notes);
            // Reached only if the call returns normally. An exception of another type is not
            // caught here and fails the test as well.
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
    for (std::size_t n = 0; n < tools_fixtures::k_lines; ++n) {
        for (std::size_t x = 0; x < 320; ++x) {
            const double value = 128 + 90 * std::sin(static_cast<double>(x) / 40.0 + static_cast<double>(n / 3) / 30.0 +
                                                     static_cast<double>(n % 3));
            picture[tools_fixtures::line_offset(n, x)] = static_cast<std::uint8_t>(value);
        }
    }
    return picture;
}

TEST(ChooseKey, NamesTheKeyWithItsMarginOrTheBestAndNextThatDidNotFit) {
    KeyDirectory directory;
    directory.keys = some_keys(3);
    directory.names = {"ALPHA.KEY", "BRAVO.KEY", "CHARLIE.KEY"};
    const tools::key_recognition::KeyRecogniser recogniser;
    const auto plain = smooth_picture();

    // choose_key() needs no namespace here, because its arguments belong to tools::key_recognition
    // and the compiler looks there too.
    const auto chosen = choose_key(recogniser, tools::shuffle_picture(plain, directory.keys[1]), directory);
    EXPECT_EQ(chosen.index, 1U);
    EXPECT_THAT(chosen.description, testing::MatchesRegex("restored with BRAVO\\.KEY \\(margin [0-9]+\\.[0-9]\\)"));

    // The fourth of four keys is not among the three in the directory, so none of them can restore
    // the picture.
    const ShuffleKey absent = some_keys(4)[3];
    try {
        choose_key(recogniser, tools::shuffle_picture(plain, absent), directory);
        ADD_FAILURE() << "a key was chosen";
    } catch (const platform::DosError& error) {
        // The pattern leaves open which two keys come first and second, as with wrong keys that
        // depends on the scores alone.
        EXPECT_THAT(error.what(), testing::MatchesRegex("no key fits: best [A-Z]+\\.KEY \\([0-9]+\\.[0-9][0-9]\\), "
                                                        "next [A-Z]+\\.KEY \\([0-9]+\\.[0-9][0-9]\\)"));
    }

    // With a single key there is no second to compare with, and the message must name a random key
    // instead.
    KeyDirectory alone;
    alone.keys = {directory.keys[0]};
    alone.names = {"ALPHA.KEY"};
    try {
        choose_key(recogniser, tools::shuffle_picture(plain, absent), alone);
        ADD_FAILURE() << "a key was chosen";
    } catch (const platform::DosError& error) {
        EXPECT_THAT(error.what(), testing::MatchesRegex("no key fits: best ALPHA\\.KEY \\([0-9.]+\\), "
                                                        "next a random key \\([0-9.]+\\)"));
    }

    // With every byte 77, moving or reversing lines changes nothing, so no key can stand out. The
    // first is expected, not a refusal.
    const std::vector<std::uint8_t> flat(tools_fixtures::k_picture_bytes, 77);
    const auto flat_choice = choose_key(recogniser, flat, directory);
    EXPECT_EQ(flat_choice.index, 0U);
    EXPECT_EQ(flat_choice.description, "restored with ALPHA.KEY (a flat picture: every key restores it alike)");
}

}  // namespace
