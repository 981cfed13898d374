// The restorer end to end: the real picmend in a temporary start directory
// with a temporary drive C, checked on the files it leaves.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/picture_fixture.h"

namespace {

using namespace test_support::restore_names;

// Writes key and shuffled picture, runs picmend, expects exit 0.
std::string restore(RestoreFixture& fixture, const KeyFixture& key, const std::string& shuffled) {
    // The three file names are fixed; leaves_no_work_files below accepts just these, so a new name
    // here has to be added there.
    write_file(fixture.work() / "IN.TGA", shuffled);
    write_file(fixture.work() / "PERSO.KEY", key.file_text());
    fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
    auto result = fixture.run_picmend();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    // A missing output comes back as an empty string, so the caller's comparison fails in the
    // ordinary way.
    return fs::exists(fixture.work() / "OUT.TGA") ? read_file(fixture.work() / "OUT.TGA") : std::string();
}

// Directories count too, so a TMP that was not removed is reported. It stops at the first
// unexpected entry, and the failure names that one alone.
bool leaves_no_work_files(const RestoreFixture& fixture) {
    for (const auto& entry : fs::directory_iterator(fixture.work())) {
        std::string name = entry.path().filename().string();
        if (name != "IN.TGA" && name != "OUT.TGA" && name != "PERSO.KEY") {
            ADD_FAILURE() << "left behind: " << name;
            return false;
        }
    }
    return true;
}

TEST(PicmendRestore, HandComputedSwapOfFirstAndLastLineWithMirror) {
    RestoreFixture fixture;
    KeyFixture key = KeyFixture::identity();
    std::array<int, 768> permutation = key.perm;
    std::swap(permutation[0], permutation[767]);
    key.set_permutation(permutation);
    key.flags[0] = 1;
    std::string picture = test_support::distinct_picture();

    // Shuffled by hand: line 767 (plane 2 of row 255) holds line 0 (plane 0
    // of row 0) reversed, and line 0 holds line 767 as it was.
    std::string shuffled = picture;
    for (int x = 0; x < 320; ++x) {
        // The header takes 18 bytes, a row 960 and a pixel 3. For x = 0, byte 18 + 244,800 + 2 =
        // 244,820 receives byte 18 + 957 = 975, the first plane of the last pixel in row 0. The
        // next statement copies the other way without reversing: byte 18 receives byte 244,820.
        shuffled[18 + 960 * 255 + 3 * x + 2] = picture[18 + 3 * (319 - x)];
        shuffled[18 + 3 * x] = picture[18 + 960 * 255 + 3 * x + 2];
    }
    // Checks the helper shuffle_picture against the layout worked out by hand. Other tests build
    // their input with that helper, and an error shared by helper and program would cancel out
    // there.
    EXPECT_EQ(shuffled, test_support::shuffle_picture(picture, key));

    std::string restored = restore(fixture, key, shuffled);
    EXPECT_EQ(restored.size(), picture.size());
    EXPECT_TRUE(restored == picture);
    EXPECT_EQ(read_file(fixture.work() / "IN.TGA"), shuffled) << "the input picture is only read";
    EXPECT_TRUE(leaves_no_work_files(fixture));
}

TEST(PicmendRestore, RandomKeyRoundTrip) {
    RestoreFixture fixture;
    // The fixed seed repeats the same case from run to run with a given standard library. The
    // generator's numbers are laid down by the standard, but how std::shuffle uses them is not.
    std::mt19937 random(20261224);
    std::array<int, 768> permutation{};
    for (int n = 0; n < 768; ++n) {
        // Starting from 0 to 767 in order and then shuffling keeps each index exactly once, which
        // a permutation needs; drawing 768 random indices would give duplicates.
        permutation[n] = n;
    }
    std::shuffle(permutation.begin(), permutation.end(), random);
    KeyFixture key;
    key.set_permutation(permutation);
    for (int& flag : key.flags) {
        flag = static_cast<int>(random() % 2);
    }
    std::string picture(test_support::k_picture_bytes, '\0');
    // The 18 header bytes are random too, so this also checks that they are copied unchanged.
    // Whatever the program says about such a header goes unchecked, as restore looks at the exit
    // status and the output file.
    for (char& byte : picture) {
        byte = static_cast<char>(random());
    }
    std::string restored = restore(fixture, key, test_support::shuffle_picture(picture, key));
    EXPECT_TRUE(restored == picture);
}

TEST(PicmendRestore, IdentityKeyGivesTheInput) {
    RestoreFixture fixture;
    std::string picture = test_support::distinct_picture();
    EXPECT_TRUE(restore(fixture, KeyFixture::identity(), picture) == picture);
    // A new picture gets the mode of any new file: 0666 less the umask.
    mode_t mask = umask(0);
    // The umask can be read only by setting it, so the old value is put back at once.
    umask(mask);
    // With a umask of 022 this expects 0644. No OUT.TGA existed before, so its mode cannot have
    // been taken over from an older file.
    EXPECT_EQ(static_cast<mode_t>(fs::status(fixture.work() / "OUT.TGA").permissions()), 0666 & ~mask);
}

TEST(PicmendRestore, AllFlagsOneMirrorsEveryRowKeepingPixelByteOrder) {
    RestoreFixture fixture;
    KeyFixture key = KeyFixture::identity();
    key.flags.fill(1);
    std::string picture = test_support::distinct_picture();
    std::string restored = restore(fixture, key, picture);
    ASSERT_EQ(restored.size(), picture.size());
    for (int row = 0; row < 256; ++row) {
        for (int x = 0; x < 320; ++x) {
            for (int plane = 0; plane < 3; ++plane) {
                // Each plane of a row is a line of its own, so mirroring moves whole pixels and
                // keeps the order of their three bytes: x = 0 gets the pixel of x = 319, plane by
                // plane. Reversing the 960 bytes of a row as one piece would exchange planes 0 and
                // 2. ASSERT stops at the first wrong byte instead of reporting thousands.
                ASSERT_EQ(restored[18 + 960 * row + 3 * x + plane], picture[18 + 960 * row + 3 * (319 - x) + plane])
                    << "row " << row << " x " << x << " plane " << plane;
            }
        }
    }
}

TEST(PicmendRestore, FlagsOtherThanOneChangeNothing) {
    RestoreFixture fixture;
    KeyFixture key = KeyFixture::identity();
    for (int n = 0; n < 768; ++n) {
        // Even lines get 2 and odd ones -1. A test for "not zero" would mirror them all, so the
        // unchanged picture shows that exactly 1 is needed.
        key.flags[n] = n % 2 == 0 ? 2 : -1;
    }
    std::string picture = test_support::distinct_picture();
    EXPECT_TRUE(restore(fixture, key, picture) == picture);
}

// A key damaged in a way the DOS reader takes is used as it read it, and
// one line on standard error names its first bad item and that item's line.
TEST(PicmendRestore, ADamagedKeyIsUsedAsReadWithAWarning) {
    struct Case {
        std::string_view name;
        std::function<std::string()> key_text;
        // Holds just the part that differs between rows; the check below adds the file's name, its
        // path and the closing words.
        std::string_view warning;  // after "is damaged: "; empty: none
    };
    auto identity_text_with = [](std::string_view after, std::string_view from, std::string_view to) {
        std::string text = KeyFixture::identity().file_text();
        // Replaces the first match of `from` that follows the heading `after`. The blanks in " 1 "
        // keep it from matching inside 10 or 21. If either text is missing, find gives npos and
        // replace throws, so a changed key format cannot turn this into a test of a sound key.
        return text.replace(text.find(from, text.find(after)), from.size(), to);
    };
    const Case cases[] = {
        {"a sound key", [] { return KeyFixture::identity().file_text(); }, ""},
        {"a mirror flag of 2",
         [] {
             KeyFixture key = KeyFixture::identity();
             // The message counts flags from 0 but items from 1: flag 4 as item 7 puts flag 0 at
             // item 3 and flag 767 at item 770. In the next row, entry 1 as item 773 puts entry 0
             // at 772, which leaves one item between the two lists.
             key.flags[4] = 2;
             return key.file_text();
         },
         "item 7 on line 3, mirror flag 4, is 2; a mirror flag is 0 or 1"},
        {"letters in the line permutation, which the inverse overwrites",
         [&] { return identity_text_with("premier niveau", " 1 ", " abc "); },
         "item 773 on line 5, line permutation entry 1, is \"abc\", which is no whole number"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        const std::string picture = test_support::distinct_picture();
        write_file(fixture.work() / "IN.TGA", picture);
        write_file(fixture.work() / "PERSO.KEY", test.key_text());
        fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
        const auto result = fixture.run_picmend();
        EXPECT_EQ(result.exit_status, 0) << result.standard_error;
        // The same picture is expected from each row: a flag of 2 does not mirror, and the damaged
        // permutation entry is replaced from the inverse.
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
        if (test.warning.empty()) {
            // A sound key must print nothing at all, so other messages on standard error fail here
            // as well.
            EXPECT_EQ(result.standard_error, "");
        } else {
            EXPECT_EQ(result.standard_error, "picmend: the key file PERSO.KEY (" +
                                                 (fixture.work() / "PERSO.KEY").string() + ") is damaged: " +
                                                 std::string(test.warning) + "; it is used as read\n");
        }
    }
}

TEST(PicmendRestore, TheFlagAtTheNewIndexDecides) {
    RestoreFixture fixture;
    KeyFixture key = KeyFixture::identity();
    std::array<int, 768> inverse = key.inv;
    std::swap(inverse[5], inverse[9]);  // inv[5] = 9, inv[9] = 5
    key.inv = inverse;
    key.perm = inverse;  // a swap is its own inverse
    // Old and new index differ for both moved lines, and just one of their flags is set. If the
    // old index decided, the line that came from 9 would be mirrored instead, and both comparisons
    // below would fail.
    key.flags[9] = 1;    // decides for the line that came from index 5
    std::string shuffled = test_support::distinct_picture();
    // The input is not shuffled from a known picture: its lines are compared directly with where
    // they arrive, so neither shuffle_picture nor a round trip is involved.
    std::string restored = restore(fixture, key, shuffled);
    std::string from_five = test_support::picture_line(shuffled, 5);
    std::reverse(from_five.begin(), from_five.end());
    EXPECT_EQ(test_support::picture_line(restored, 9), from_five);
    EXPECT_EQ(test_support::picture_line(restored, 5), test_support::picture_line(shuffled, 9));
}

TEST(PicmendRestore, FirstPlaneOfFirstRowMovesToLastPlaneOfLastRow) {
    RestoreFixture fixture;
    KeyFixture key = KeyFixture::identity();
    std::array<int, 768> inverse = key.inv;
    std::swap(inverse[0], inverse[767]);
    key.inv = inverse;
    key.perm = inverse;
    std::string shuffled = test_support::distinct_picture();
    std::string restored = restore(fixture, key, shuffled);
    // Guards the indexing below: a missing or short output is an empty or short string, and
    // reading past its end would be undefined.
    ASSERT_EQ(restored.size(), shuffled.size());
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(restored[18 + 960 * 255 + 3 * x + 2], shuffled[18 + 3 * x]) << x;
    }
}

// A short input is restored as the program reads a picture, zeros past the
// end, and said; an empty one is refused (see the failures' table).
TEST(PicmendRestore, PictureSizes) {
    struct Case {
        std::string_view name;
        std::size_t input_bytes;
        std::string_view warning;  // on standard error
    };
    // Black lines are counted by whole rows of three lines. One missing byte therefore costs the
    // last row's 3 lines, and 5,000 bytes leave 256 - 5 = 251 rows, or 753 lines. The 182 bytes
    // present of the sixth row are still restored, although its lines are in that count.
    const Case cases[] = {
        {"header only", 10, "picmend: the input picture holds 10 of 245,778 bytes: 768 lines restored black\n"},
        // 5 whole rows of 960 bytes after the header: 15 lines whole.
        {"short", 5000, "picmend: the input picture holds 5,000 of 245,778 bytes: 753 lines restored black\n"},
        {"one byte short", 245'777,
         "picmend: the input picture holds 245,777 of 245,778 bytes: 3 lines restored black\n"},
        {"whole", 245'778, ""},
        {"long with footer", 300000, ""},
    };
    std::string full = test_support::distinct_picture();
    // The bytes past the picture are 0x55 and not zero, so a footer that found its way into the
    // output would show.
    full.resize(300000, '\x55');
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        std::string input = full.substr(0, test.input_bytes);
        write_file(fixture.work() / "IN.TGA", input);
        write_file(fixture.work() / "PERSO.KEY", KeyFixture::identity().file_text());
        fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
        auto result = fixture.run_picmend();
        EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
        EXPECT_EQ(result.standard_error, test.warning);
        // Bytes the input lacks read as zeros; bytes past the picture are dropped.
        std::string expected = input.substr(0, test_support::k_picture_bytes);
        // For 5,000 bytes of input this appends 240,778 zeros; for the long input nothing is left
        // to add.
        expected.resize(test_support::k_picture_bytes, '\0');
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == expected);
    }
}

// picmend restores whatever header the input has and copies it, as the DOS
// program did; a TGA header that describes another layout than the
// picture's is said on standard error, one line, and changes nothing else.
TEST(PicmendRestore, AHeaderOfAnotherLayoutIsCopiedAndSaid) {
    // The length of 18 has to be given, because the text begins with a zero byte and would
    // otherwise be taken as empty. Sizes are stored low byte first: 0x40 0x01 is 320, 0x00 0x01 is
    // 256, and 0x18 is 24 bits a pixel.
    const std::string picture_header("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x01\x00\x01\x18\x00", 18);
    // Changes one byte in a copy, so the rows stay independent of each other. Offset 0 is the
    // length of the image id, 16 the bits a pixel, and 17 the descriptor, where 0x20 means that
    // the top row comes first.
    const auto with = [&picture_header](std::size_t offset, char value) {
        std::string header = picture_header;
        header[offset] = value;
        return header;
    };
    const std::string another_layout = "picmend: the input picture's header describes a TGA file of ";
    const std::string rest = ", not a picture (320 x 256 pixels, 24 bits a pixel, true colour, uncompressed, with no "
                             "image id or colour map): its bytes are restored as a picture's, the header copied as "
                             "it is\n";
    struct Case {
        std::string_view name;
        std::string header;
        std::string warning;
    };
    // The first three rows must stay silent: row order is no part of the layout check, and bytes
    // that do not form a TGA header are not described as one. In the 640 x 512 row, 0x80 0x02 is
    // 640 and 0x00 0x02 is 512.
    const Case cases[] = {
        {"the picture's header", picture_header, ""},
        {"the picture's header, top row first", with(17, 0x20), ""},
        {"18 bytes that are no TGA header", test_support::distinct_picture().substr(0, 18), ""},
        {"32 bits a pixel", with(16, 32), another_layout + "320 x 256 pixels, 32 bits a pixel, true colour" + rest},
        {"an image id", with(0, 7),
         another_layout + "320 x 256 pixels, 24 bits a pixel, true colour, an image id of 7 bytes" + rest},
        {"640 x 512",
         std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x02\x00\x02\x18\x00", 18),
         another_layout + "640 x 512 pixels, 24 bits a pixel, true colour" + rest},
    };
    // The distinct picture without its own 18 bytes, so each header put before it gives a file of
    // exactly 245,778 bytes and no warning about the size mixes in.
    const std::string rows = test_support::distinct_picture().substr(18);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        const std::string input = test.header + rows;
        write_file(fixture.work() / "IN.TGA", input);
        write_file(fixture.work() / "PERSO.KEY", KeyFixture::identity().file_text());
        fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
        const auto result = fixture.run_picmend();
        EXPECT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
        EXPECT_EQ(result.standard_error, test.warning);
        EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == input);
    }
}

TEST(PicmendRestore, ExistingLongerOutputIsReplacedByTheWholePicture) {
    RestoreFixture fixture;
    // Longer than a picture by 54,222 bytes: writing over the old file without cutting it would
    // leave a tail of x, which the size check finds.
    write_file(fixture.work() / "OUT.TGA", std::string(300000, 'x'));
    std::string picture = test_support::distinct_picture();
    std::string restored = restore(fixture, KeyFixture::identity(), picture);
    EXPECT_EQ(restored.size(), test_support::k_picture_bytes);
    EXPECT_TRUE(restored == picture);
}

TEST(PicmendRestore, ReadOnlyInputIsReadNormally) {
    RestoreFixture fixture;
    std::string picture = test_support::distinct_picture();
    write_file(fixture.work() / "IN.TGA", picture);
    fs::permissions(fixture.work() / "IN.TGA", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    write_file(fixture.work() / "PERSO.KEY", KeyFixture::identity().file_text());
    fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
    test_support::ProcessOptions options;
    // Permission bits do not bind root, so under root the run would succeed even if the program
    // tried to open its input for writing.
    options.as_unprivileged_user = true;
    auto result = fixture.run_picmend(options);
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_TRUE(read_file(fixture.work() / "OUT.TGA") == picture);
}

TEST(PicmendRestore, CompleteRunInNonImgFileLeavesTmpInPlace) {
    RestoreFixture fixture;
    fs::path tmp = fixture.work() / "TMP";
    fs::create_directory(tmp);
    // A file that is not the program's own. It has to survive, and TMP with it, while the line
    // files beside it are removed.
    write_file(tmp / "NOTES.TXT", "mine");
    std::string picture = test_support::distinct_picture();
    EXPECT_TRUE(restore(fixture, KeyFixture::identity(), picture) == picture);
    EXPECT_EQ(read_file(tmp / "NOTES.TXT"), "mine");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp)) {
        left.push_back(entry.path().filename().string());
    }
    // Compares the whole listing, so a single line file left next to the notes fails.
    EXPECT_EQ(left, std::vector<std::string>{"NOTES.TXT"});
}

TEST(PicmendRestore, StaleLineFilesOfAnInterruptedRunDoNotCorruptTheNextOne) {
    RestoreFixture fixture;
    fs::path tmp = fixture.work() / "TMP";
    fs::create_directory(tmp);
    // Leftovers of both name kinds, two of them shorter than a line and one in lower case. Where
    // file names are case-sensitive, kigne700.img is another file than KIGNE700.IMG, so the
    // clean-up has to recognise it by more than the exact name.
    write_file(tmp / "KIGNE5.IMG", std::string(320, 'k'));
    write_file(tmp / "LIGNE9.IMG", std::string(200, 'l'));  // a killed run was writing it
    write_file(tmp / "kigne700.img", std::string(10, 'z'));
    KeyFixture key = KeyFixture::identity();
    std::array<int, 768> permutation = key.perm;
    // Line n changes places with 767 - n. As 768 is even, no line keeps its index, and so each one
    // is renamed past the stale files.
    std::reverse(permutation.begin(), permutation.end());
    key.set_permutation(permutation);
    std::string picture = test_support::distinct_picture();
    std::string restored = restore(fixture, key, test_support::shuffle_picture(picture, key));
    EXPECT_TRUE(restored == picture);
    // TMP was there before the run but held nothing except line files, so it goes too; a leftover
    // the program did not recognise would keep it in place.
    EXPECT_FALSE(fs::exists(tmp));
}

TEST(PicmendRestore, ConfigurationPathsAsALinuxUserWritesThem) {
    struct Case {
        std::string_view name;
        std::string input_on_disk;  // relative to the start directory
        std::string input_in_configuration;  // "@" stands for the start directory's host path
    };
    const Case cases[] = {
        {"absolute host path", "IN.TGA", "@/IN.TGA"},
        {"long name", "a shuffled picture of today.tga", "a shuffled picture of today.tga"},
        {"other letter case", "Shuffled.Tga", "SHUFFLED.TGA"},
        {"subdirectory with backslash", "pics/in.tga", "PICS\\IN.TGA"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        std::string picture = test_support::distinct_picture();
        // For a file directly in the start directory the parent already exists and this does
        // nothing; the subdirectory row needs pics to be made.
        fs::create_directories((fixture.work() / test.input_on_disk).parent_path());
        write_file(fixture.work() / test.input_on_disk, picture);
        write_file(fixture.work() / "PERSO.KEY", KeyFixture::identity().file_text());
        std::string input = test.input_in_configuration;
        // The path is not known when the table is written, since each row makes its own fixture.
        // Dropping the one character "@" keeps the slash, so "@/IN.TGA" becomes the start
        // directory's path followed by "/IN.TGA".
        if (input.starts_with("@")) {
            input = fixture.work().string() + input.substr(1);
        }
        // The output has a long name with a blank, and the key is named in lower case although the
        // file on disk is PERSO.KEY, so each row tests these two spellings as well.
        fixture.write_configuration(input, "restored picture.tga", "perso.key");
        auto result = fixture.run_picmend();
        EXPECT_EQ(result.exit_status, 0) << result.standard_output;
        // The new file must carry the name just as it was configured, neither cut to a DOS length
        // nor put into capitals.
        ASSERT_TRUE(fs::exists(fixture.work() / "restored picture.tga"));
        EXPECT_TRUE(read_file(fixture.work() / "restored picture.tga") == picture);
    }
}

}  // namespace
