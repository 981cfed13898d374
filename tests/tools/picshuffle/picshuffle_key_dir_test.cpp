// picshuffle --restore --key-dir as a station with several correspondents
// runs it: photographs shuffled with one of the station's keys, sent
// through what the air does to them, and restored with the key the program
// finds itself; alone and in a watched receive folder.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "tests/support/picture_fixture.h"
#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/key_recognition/key_fingerprint.h"
#include "tools/libraries/picture_io/conversion.h"
#include "tools/picshuffle/restore.h"
#include "common/shuffle_key.h"
#include "bench/radio_channel/channel_effects.h"
#include "bench/radio_channel/photographs.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace {

namespace fs = std::filesystem;
namespace channel = tools::radio_channel;
using test_support::read_file;
using test_support::count_of;
using test_support::write_file;
using tools::RgbImage;
using common::ShuffleKey;
using Picture = std::vector<std::uint8_t>;

// Files are written and read as strings, while the picture functions take byte vectors. This and
// picture_of below copy every byte, zeros included, so a picture comes back unchanged from the
// round trip.
std::string text_of(const Picture& picture) { return std::string(picture.begin(), picture.end()); }

Picture picture_of(const std::string& text) { return Picture(text.begin(), text.end()); }

// The mean difference per byte of two pictures' lines, leaving out 8
// pixels at either end of a row, where a shift brought in black.
double mean_difference(const Picture& a, const Picture& b) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t row = 0; row < 256; ++row) {
        for (std::size_t x = 8; x < 312; ++x) {
            for (std::size_t plane = 0; plane < 3; ++plane) {
                // Skips the 18-byte header, then whole rows of 960 bytes, then pixels of 3 bytes:
                // row 1, x 8, plane 2 is byte 18 + 960 + 24 + 2 = 1004. With x from 8 to 311, a
                // row gives 912 bytes, and count can never be zero.
                const std::size_t at = 18 + row * 960 + x * 3 + plane;
                sum += std::abs(int{a.at(at)} - int{b.at(at)});
                ++count;
            }
        }
    }
    return sum / static_cast<double>(count);
}

// A station's key directory: five correspondents' keys and a file that is no
// key, in a temporary directory that also holds the pictures.
class PicshuffleKeyDirectory : public testing::Test {
protected:
    // Six keys are drawn for five names. The loop runs over the names, so the sixth key is written
    // to no file and serves as the one the station does not hold.
    PicshuffleKeyDirectory() : m_keys(tools::key_recognition::decoy_keys(6, 2026)) {
        const fs::path directory = m_temp.make_directory("keys");
        for (std::size_t index = 0; index < m_names.size(); ++index) {
            write_file(directory / m_names[index], tools_fixtures::key_file_text(m_keys[index]));
        }
        // Because of this file a run that reads the directory says on standard error that it
        // skipped something. The tests therefore look for the start or a part of that text and do
        // not compare it whole.
        write_file(directory / "README.txt", "One key a correspondent.\r\n");
    }

    // The program gets the temporary directory along with its arguments, so the tests can give
    // names such as keys or rx.tga without a path.
    test_support::ProcessResult run(std::vector<std::string> arguments) const {
        return test_support::run_process(test_support::program_path("picshuffle"),
                                         test_support::tool_options(m_temp.path(), std::move(arguments)));
    }

    // A key as picshuffle names it: its file name and its fingerprint.
    std::string named(std::size_t index) const {
        // The fingerprint is computed here from the drawn key, not read from the program's output,
        // so a match shows that the file was read as the same key.
        return m_names[index] + " " + tools::key_recognition::key_fingerprint(m_keys[index]);
    }
    // The key no file of the directory holds.
    const ShuffleKey& absent_key() const { return m_keys.back(); }

    test_support::ScopedTempDir m_temp;
    // Must stay one longer than m_names: keys 0 to 4 belong to the names with the same index, and
    // absent_key() takes the last. With as many names as keys, the absent key would be in the
    // directory.
    std::vector<ShuffleKey> m_keys;
    // Kept in alphabetical order, since the test of the flat picture expects index 0 to be the
    // first key by name.
    std::vector<std::string> m_names = {"DL1ABC.KEY", "F4XYZ.KEY", "G0AAA.KEY", "ON4BBB.KEY", "PA3CCC.KEY"};
};

// Three photographs of the installed wallpaper package, each through what
// the air does, restored with the key that shuffled it; and with a key the
// station does not hold, refused.
TEST_F(PicshuffleKeyDirectory, FindsTheKeyOfPhotographsThroughNoiseJpegAndShift) {
    // The name does more than label a failure: the checks below choose their branch by it, so a
    // name changed in the table has to be changed there too.
    struct Condition {
        std::string_view name;
        std::function<RgbImage(const RgbImage&)> effect;
    };
    // The fixed seed makes the noise the same on each run of the test. The effect holds the engine
    // by reference, so each call goes on in its sequence and no two receptions share their noise;
    // one more call early on changes the noise of those after it.
    std::mt19937 engine(3);
    const Condition conditions[] = {
        {"clean", [](const RgbImage& image) { return image; }},
        {"noise of sigma 25", [&engine](const RgbImage& image) { return channel::with_noise(image, 25, engine); }},
        {"JPEG quality 50, 4:2:0",
         [](const RgbImage& image) { return channel::through_jpeg(image, 50, channel::Chroma::subsampled_420); }},
        {"shifted by 2 pixels",
         [](const RgbImage& image) { return channel::with_rows_shifted(image, [](std::size_t) { return 2; }); }},
    };
    const auto photographs = channel::photographs_in(channel::k_photograph_directory);
    ASSERT_GE(photographs.size(), 9U);  // the first, fifth and ninth are used
    for (std::size_t photo = 0; photo < 3; ++photo) {
        // The loop takes photographs 0, 4 and 8 and a different one of the pictures made from
        // each: picture 0 of the first, 1 of the second, 2 of the third.
        const Picture plain =
            tools::encode_tga(channel::pictures_of_photograph(photographs[photo * 4])[photo]);
        // Gives keys 1, 3 and 0 for the three photographs (the last from 5 % 5), so the right key
        // is not always in the same place of the directory.
        const std::size_t key_index = (photo * 2 + 1) % m_names.size();
        for (const Condition& condition : conditions) {
            SCOPED_TRACE(photographs[photo * 4].filename().string() + ", " + std::string(condition.name));
            // The effect is applied to the shuffled picture, as that is what goes over the air;
            // the key has to be found from lines already noisy, compressed or shifted.
            const Picture received =
                channel::received_picture(common::shuffle_picture(plain, m_keys[key_index]), condition.effect);
            write_file(m_temp.path() / "rx.tga", text_of(received));
            const auto restored = run({"--restore", "--key-dir", "keys", "rx.tga", "out.tga"});
            EXPECT_EQ(restored.exit_status, 0) << restored.standard_error;
            EXPECT_THAT(restored.standard_output,
                        testing::MatchesRegex("restored with " + named(key_index) + " \\(margin [0-9.]+\\)\n"));
            EXPECT_THAT(restored.standard_error,
                        testing::StartsWith("picshuffle: skipped README.txt: not a key: "));
            // What the right key gives when the lines are only moved, with no aligning. It is the
            // exact result expected for three conditions and the one to beat for the shifted one.
            const Picture exact = tools::restore_picture(received, m_keys[key_index]);
            if (condition.name == "shifted by 2 pixels") {
                // Every row moved right: sampled 2 pixels early, and undone
                // before the lines are moved (to a tenth or two of a pixel
                // in the smooth parts of a photograph).
                EXPECT_THAT(restored.standard_error,
                            testing::ContainsRegex("\npicshuffle: aligned: (1\\.[89]|2\\.[01]) px early[^\n]*\n$"));
                const Picture aligned = picture_of(read_file(m_temp.path() / "out.tga"));
                // The quotient leaves room for what interpolating between pixels loses, yet an
                // output that was not aligned would equal exact and fail.
                EXPECT_LT(mean_difference(aligned, plain), mean_difference(exact, plain) / 3);
            } else {
                // Noise and JPEG damage must not be taken for a shift: the program has to say
                // nothing of aligning, and its output must be the plain moving of the lines, byte
                // for byte.
                EXPECT_THAT(restored.standard_error, testing::Not(testing::HasSubstr("aligned")));
                EXPECT_TRUE(picture_of(read_file(m_temp.path() / "out.tga")) == exact);
            }
            // Without damage on the way, shuffling and restoring cancel out and the first
            // photograph comes back whole.
            if (condition.name == "clean") {
                EXPECT_TRUE(picture_of(read_file(m_temp.path() / "out.tga")) == plain);
            }
            // Needed for the refusal below, which checks that no output exists; the file left by
            // this restore would make that check fail.
            fs::remove(m_temp.path() / "out.tga");

            // The same photograph and condition with the absent key, so that only the key differs
            // between the picture restored and the one refused.
            const Picture foreign =
                channel::received_picture(common::shuffle_picture(plain, absent_key()), condition.effect);
            write_file(m_temp.path() / "foreign.tga", text_of(foreign));
            const auto refused = run({"--restore", "--key-dir", "keys", "foreign.tga", "out.tga"});
            EXPECT_EQ(refused.exit_status, 1);
            EXPECT_EQ(refused.standard_output, "");
            // The pattern starts with a newline because the line about README.txt comes first, and
            // ends at the end of the text, so the refusal must be the last line. The two numbers
            // are left open.
            EXPECT_THAT(refused.standard_error,
                        testing::ContainsRegex("\npicshuffle: no key fits: best [A-Z0-9]+\\.KEY \\([0-9.]+\\), "
                                               "next [A-Z0-9]+\\.KEY \\([0-9.]+\\)\n$"));
            EXPECT_FALSE(fs::exists(m_temp.path() / "out.tga"));
        }
    }
}

// As an SSTV program saves what it receives: a JPEG image; the restored
// picture written as a PNG image because its name says so.
TEST_F(PicshuffleKeyDirectory, TakesAJpegImageAndWritesAPngImageByName) {
    const auto photographs = channel::photographs_in(channel::k_photograph_directory);
    const RgbImage photograph = channel::pictures_of_photograph(photographs[2])[1];
    const Picture shuffled = common::shuffle_picture(tools::encode_tga(photograph), m_keys[3]);
    // JPEG loses detail, so the restored picture cannot be compared with the photograph. The
    // expected one is made further down by decoding these same bytes and moving their lines with
    // key 3.
    const auto jpeg = tools::encode_jpeg(tools::image_of_picture(shuffled, "shuffled"), 75,
                                           channel::Chroma::subsampled_420);
    write_file(m_temp.path() / "rx.jpg", std::string(jpeg.begin(), jpeg.end()));
    const auto restored = run({"--restore", "--key-dir", "keys", "rx.jpg", "out.png"});
    EXPECT_EQ(restored.exit_status, 0) << restored.standard_error;
    EXPECT_THAT(restored.standard_output, testing::StartsWith("restored with " + named(3) + " (margin "));
    const Picture received = tools::picture_from_file(jpeg, "rx.jpg", "rx.jpg", {}).bytes;
    // Compares whole PNG files, not pixels, so it also expects the program to encode its output as
    // picture_to_png does.
    EXPECT_TRUE(picture_of(read_file(m_temp.path() / "out.png")) ==
                tools::picture_to_png(tools::restore_picture(received, m_keys[3]), "expected"));
}

TEST_F(PicshuffleKeyDirectory, KeepsTheOldOutputWhenNoKeyFits) {
    const Picture foreign = common::shuffle_picture(picture_of(read_file(PICMEND_SAMPLE_PICTURE)), absent_key());
    write_file(m_temp.path() / "foreign.tga", text_of(foreign));
    // Any text would do, as the old output is never read as a picture. If the program opened its
    // output before it had found a key, this text would be lost.
    write_file(m_temp.path() / "out.tga", "the picture restored yesterday");
    const auto refused = run({"--restore", "--key-dir", "keys", "foreign.tga", "out.tga"});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_THAT(refused.standard_error, testing::HasSubstr("picshuffle: no key fits: best "));
    EXPECT_EQ(read_file(m_temp.path() / "out.tga"), "the picture restored yesterday");
}

TEST_F(PicshuffleKeyDirectory, RestoresAFlatPictureWithTheFirstKeyByName) {
    // Every pixel byte is the same, so neither moving nor mirroring lines changes the picture and
    // no key can stand out. The first 18 bytes are the header, set to zero apart from the pixels.
    Picture flat(tools_fixtures::k_picture_bytes, 0x80);
    std::fill_n(flat.begin(), 18, std::uint8_t{0});
    write_file(m_temp.path() / "grey.tga", text_of(flat));
    const auto restored = run({"--restore", "--key-dir", "keys", "grey.tga", "out.tga"});
    EXPECT_EQ(restored.exit_status, 0) << restored.standard_error;
    // Compared whole: the remark about the flat picture stands where the margin would be, and the
    // key named is the one at index 0.
    EXPECT_EQ(restored.standard_output, "restored with " + named(0) + " (a flat picture: every key restores it alike)\n");
    EXPECT_TRUE(picture_of(read_file(m_temp.path() / "out.tga")) == flat);
}

TEST_F(PicshuffleKeyDirectory, RefusesCommandLinesAndDirectoriesItCannotUse) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_status;
        std::string_view message;  // part of standard error
    };
    // The input, an empty key directory and both watch folders exist, so that each case below
    // fails for the reason it names and not for a missing file.
    write_file(m_temp.path() / "in.tga", read_file(PICMEND_SAMPLE_PICTURE));
    m_temp.make_directory("nokeys");
    m_temp.make_directory("rx");
    m_temp.make_directory("out");
    // Exit status 2 stands for a command line that is refused as written, 1 for one that is
    // accepted and then meets a directory or an output it cannot use.
    const Case cases[] = {
        {{"--key-dir", "keys", "in.tga", "out.tga"}, 2, "picshuffle: --key-dir restores: give --restore with it"},
        {{"--restore", "--key-dir=", "in.tga", "out.tga"}, 2,
         "picshuffle: --key-dir needs a directory, the one that holds the keys"},
        {{"--restore", "--key-dir", "keys", "F4XYZ.KEY", "in.tga", "out.tga"}, 2,
         "picshuffle: too many operands: 2 expected, 3 given"},
        {{"--restore", "--key-dir", "keys", "in.tga"}, 2, "picshuffle: missing operand: 2 expected, 1 given"},
        {{"--restore", "--key-dir", "keys", "keys/F4XYZ.KEY", "--watch", "rx", "--into", "out"}, 2,
         "picshuffle: --watch with --key-dir takes no operand; 1 given"},
        {{"--restore", "--key-dir", "missing", "in.tga", "out.tga"}, 1,
         "picshuffle: Path not found (reading the keys in a key directory): missing does not exist\n"},
        {{"--restore", "--key-dir", "in.tga", "in.tga", "out.tga"}, 1,
         "picshuffle: Path not found (reading the keys in a key directory): in.tga is no directory\n"},
        {{"--restore", "--key-dir", "nokeys", "in.tga", "out.tga"}, 1,
         "picshuffle: File not found (reading the keys in a key directory): no file in "},
        {{"--restore", "--key-dir", "keys", "in.tga", "keys/F4XYZ.KEY"}, 1,
         "picshuffle: Path/File access error (writing the restored picture)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        const auto result = run(test.arguments);
        EXPECT_EQ(result.exit_status, test.exit_status);
        EXPECT_THAT(result.standard_error, testing::HasSubstr(std::string(test.message)));
        // This holds for the last case too, where the picture can be restored but not written: the
        // line that names the key must not appear for an output that was refused.
        EXPECT_EQ(result.standard_output, "");
    }
    // The last case names this key file as its output, so its text must be what the constructor
    // wrote.
    EXPECT_EQ(read_file(m_temp.path() / "keys" / "F4XYZ.KEY"), tools_fixtures::key_file_text(m_keys[1]));
    EXPECT_FALSE(fs::exists(m_temp.path() / "out.tga"));
}

// The line that says which key restored the picture is what the run is
// for: an output that cannot take it (a full disk) makes the run fail.
TEST_F(PicshuffleKeyDirectory, ALineThatCannotBeWrittenIsAFailure) {
    const Picture sample = picture_of(read_file(PICMEND_SAMPLE_PICTURE));
    write_file(m_temp.path() / "f4xyz.tga", text_of(common::shuffle_picture(sample, m_keys[1])));
    test_support::ProcessOptions options =
        test_support::tool_options(m_temp.path(), {"--restore", "--key-dir", "keys", "f4xyz.tga", "out.tga"});
    // Only the standard output is full. The picture goes to a file in the temporary directory, so
    // the failure comes from the line alone.
    options.standard_output = test_support::StandardOutput::full_device;
    const auto result = test_support::run_process(test_support::program_path("picshuffle"), options);
    EXPECT_EQ(result.exit_status, 1);
    // The message quotes the lost line. Its margin is not known beforehand, so the text is checked
    // in two parts, one on each side of the number.
    EXPECT_THAT(result.standard_error,
                testing::HasSubstr("picshuffle: Disk full (writing to standard output): the line \"restored with " +
                                   named(1) + " (margin "));
    EXPECT_THAT(result.standard_error, testing::HasSubstr("\" was not written: no space left on device\n"));
    // The help that cannot be shown fails too.
    options.arguments = {"--help"};
    // The options still carry the full output from above; only the arguments were replaced. No
    // line is quoted this time, so the message can be compared whole.
    const auto help = test_support::run_process(test_support::program_path("picshuffle"), options);
    EXPECT_EQ(help.exit_status, 1);
    EXPECT_EQ(help.standard_error, "picshuffle: Disk full (writing to standard output): no space left on device\n");
}

// A damaged key of the directory (a flag of 2, which the DOS reader takes)
// is skipped with one line that names its first bad item: a picture
// shuffled with that key is no one's, the others' pictures restore; a
// directory of damaged keys alone holds no key.
TEST_F(PicshuffleKeyDirectory, SkipsADamagedKeyWithOneLine) {
    const fs::path damaged_directory = m_temp.make_directory("damaged");
    std::string damaged = tools_fixtures::key_file_text(absent_key());
    // The first heading that ends in niveau: stands above the mirror flags. The text searched for
    // is 9 characters long with its line end, so adding 9 gives the first character of the line
    // below it.
    const std::size_t first_flag = damaged.find("niveau:\r\n") + 9;
    // Three characters replace three, so the length of the file and the place of every other
    // number stay the same and the flag is the one thing wrong.
    damaged.replace(first_flag, 3, " 2 ");
    write_file(m_temp.path() / "keys" / "ODD.KEY", damaged);
    write_file(damaged_directory / "ODD.KEY", damaged);
    const Picture sample = picture_of(read_file(PICMEND_SAMPLE_PICTURE));
    // Shuffled with the sound form of the damaged key. Were ODD.KEY used in spite of its flag,
    // this picture might find a match; with it skipped, none of the five others fits.
    write_file(m_temp.path() / "odd.tga", text_of(common::shuffle_picture(sample, absent_key())));
    write_file(m_temp.path() / "f4xyz.tga", text_of(common::shuffle_picture(sample, m_keys[1])));
    const std::string skipped =
        "picshuffle: skipped ODD.KEY: a damaged key, not used: item 3 on line 3, mirror flag 0, is 2; a mirror "
        "flag is 0 or 1\n";

    const auto others = run({"--restore", "--key-dir", "keys", "f4xyz.tga", "out.tga"});
    EXPECT_EQ(others.exit_status, 0) << others.standard_error;
    // Counted rather than searched for, so that a second line about the same file would fail the
    // test.
    EXPECT_EQ(count_of(others.standard_error, skipped), 1U) << others.standard_error;
    EXPECT_THAT(others.standard_output, testing::HasSubstr("restored with " + named(1)));

    const auto own = run({"--restore", "--key-dir", "keys", "odd.tga", "odd-out.tga"});
    EXPECT_EQ(own.exit_status, 1);
    EXPECT_THAT(own.standard_error, testing::HasSubstr(skipped));
    EXPECT_THAT(own.standard_error, testing::HasSubstr("picshuffle: no key fits: best "));
    EXPECT_FALSE(fs::exists(m_temp.path() / "odd-out.tga"));

    // Here the damaged key is the only file, so the run ends while reading the directory and
    // before any key is compared with the picture.
    const auto alone = run({"--restore", "--key-dir", "damaged", "odd.tga", "odd-out.tga"});
    EXPECT_EQ(alone.exit_status, 1);
    EXPECT_THAT(alone.standard_error,
                testing::HasSubstr("picshuffle: File not found (reading the keys in a key directory): no file in "
                                   "damaged reads as a sound key (1 damaged key skipped)\n"));
}

// Pictures of two correspondents dropped into the receive folder are each
// restored with that correspondent's key; one shuffled with a key the
// station does not hold is one line, and the watch goes on.
TEST_F(PicshuffleKeyDirectory, RestoresEachCorrespondentsPicturesWithTheirKeyInAWatchedFolder) {
    const fs::path received = m_temp.make_directory("rx");
    m_temp.make_directory("out");
    const Picture sample = picture_of(read_file(PICMEND_SAMPLE_PICTURE));
    const auto photographs = channel::photographs_in(channel::k_photograph_directory);
    const Picture photograph = tools::encode_tga(channel::pictures_of_photograph(photographs[1])[0]);

    test_support::PtyProcess watch(
        test_support::program_path("picshuffle"),
        test_support::tool_options(m_temp.path(), {"--restore", "--key-dir", "keys", "--watch", "rx", "--into", "out"}));
    ASSERT_TRUE(watch.read_until("picshuffle: watching rx")) << watch.output();
    EXPECT_THAT(watch.output(), testing::HasSubstr("picshuffle: skipped README.txt: not a key: "));

    // Each picture is dropped in only after the line about the one before it was read, so the
    // lines come in a known order and each wait can match its own picture.
    write_file(received / "f4xyz-1.tga", text_of(common::shuffle_picture(sample, m_keys[1])));
    ASSERT_TRUE(watch.read_until("f4xyz-1.tga -> out/f4xyz-1.restored.png (restored with " + named(1) + " (margin "))
        << watch.output();
    // The noise is drawn into a picture kept in a variable, because the same bytes are needed at
    // the end to work out the expected result.
    std::mt19937 engine(8);
    const Picture noisy = channel::received_picture(common::shuffle_picture(photograph, m_keys[4]), [&engine](const RgbImage& image) {
        return channel::with_noise(image, 10, engine);
    });
    write_file(received / "pa3ccc-1.tga", text_of(noisy));
    ASSERT_TRUE(watch.read_until("pa3ccc-1.tga -> out/pa3ccc-1.restored.png (restored with " + named(4) + " (margin "))
        << watch.output();
    write_file(received / "unknown.tga", text_of(common::shuffle_picture(sample, absent_key())));
    ASSERT_TRUE(watch.read_until("picshuffle: skipped unknown.tga: no key fits: best ")) << watch.output();
    // Comes after the refused picture on purpose: its line shows that the watch went on.
    write_file(received / "f4xyz-2.tga", text_of(common::shuffle_picture(photograph, m_keys[1])));
    ASSERT_TRUE(watch.read_until("f4xyz-2.tga -> out/f4xyz-2.restored.png (restored with " + named(1) + " (margin "))
        << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    // The arrow stands in the line of a restored picture, not in that of a skipped one, so three
    // arrows agree with the three pictures of the closing line.
    EXPECT_EQ(count_of(result.standard_output, " -> "), 3U) << result.standard_output;
    EXPECT_THAT(result.standard_output, testing::HasSubstr("stopped; 3 pictures restored, 1 file skipped"));

    auto png_of = [](const Picture& picture) { return tools::picture_to_png(picture, "expected"); };
    // The two pictures of key 1 came without loss and must give back the originals. The noisy one
    // is compared below with its own reception after the lines were moved, as its noise stays in.
    EXPECT_TRUE(picture_of(read_file(m_temp.path() / "out" / "f4xyz-1.restored.png")) == png_of(sample));
    EXPECT_TRUE(picture_of(read_file(m_temp.path() / "out" / "f4xyz-2.restored.png")) == png_of(photograph));
    EXPECT_TRUE(picture_of(read_file(m_temp.path() / "out" / "pa3ccc-1.restored.png")) ==
                png_of(tools::restore_picture(noisy, m_keys[4])));
    EXPECT_FALSE(fs::exists(m_temp.path() / "out" / "unknown.restored.png"));
}

// A restored picture never replaces one of the station's keys, not even
// through a link in the folder of restored pictures: that picture is one
// line, the key stays, and the watch goes on.
TEST_F(PicshuffleKeyDirectory, AWatchNeverWritesOverAKeyOfTheDirectory) {
    const fs::path received = m_temp.make_directory("rx");
    const fs::path restored = m_temp.make_directory("out");
    // A relative link is followed from the folder it lies in, so from out it leads to the key in
    // keys. Its name is the one the watch gives to the restored form of f4xyz-1.tga, which makes
    // the link the output of that picture.
    fs::create_symlink("../keys/F4XYZ.KEY", restored / "f4xyz-1.restored.png");
    const Picture sample = picture_of(read_file(PICMEND_SAMPLE_PICTURE));

    test_support::PtyProcess watch(
        test_support::program_path("picshuffle"),
        test_support::tool_options(m_temp.path(), {"--restore", "--key-dir", "keys", "--watch", "rx", "--into", "out"}));
    ASSERT_TRUE(watch.read_until("picshuffle: watching rx")) << watch.output();
    write_file(received / "f4xyz-1.tga", text_of(common::shuffle_picture(sample, m_keys[1])));
    ASSERT_TRUE(watch.read_until("picshuffle: skipped f4xyz-1.tga: Path/File access error")) << watch.output();
    // The same picture with the same key under another name, for which no link exists. That it is
    // restored shows both that the watch goes on and that the key can still be used.
    write_file(received / "f4xyz-2.tga", text_of(common::shuffle_picture(sample, m_keys[1])));
    ASSERT_TRUE(watch.read_until("f4xyz-2.tga -> out/f4xyz-2.restored.png")) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    EXPECT_THAT(result.standard_output, testing::HasSubstr("is a key file")) << result.standard_output;
    // Compared with the text written by the constructor, so even a key file emptied or written in
    // part would be noticed.
    EXPECT_EQ(read_file(m_temp.path() / "keys" / "F4XYZ.KEY"), tools_fixtures::key_file_text(m_keys[1]));
}

// The watch takes the keys as the folder holds them when a picture comes:
// a correspondent's key added while it runs restores their pictures, and a
// key removed restores none.
TEST_F(PicshuffleKeyDirectory, AWatchTakesAKeyAddedOrRemovedWhileItRuns) {
    const fs::path received = m_temp.make_directory("rx");
    m_temp.make_directory("out");
    const Picture sample = picture_of(read_file(PICMEND_SAMPLE_PICTURE));

    test_support::PtyProcess watch(
        test_support::program_path("picshuffle"),
        test_support::tool_options(m_temp.path(), {"--restore", "--key-dir", "keys", "--watch", "rx", "--into", "out"}));
    ASSERT_TRUE(watch.read_until("picshuffle: watching rx")) << watch.output();
    // First shows that no key of the directory fits this picture, so its restoring later can only
    // come from the key added in between.
    write_file(received / "new-1.tga", text_of(common::shuffle_picture(sample, absent_key())));
    ASSERT_TRUE(watch.read_until("picshuffle: skipped new-1.tga: no key fits: best ")) << watch.output();

    // Has to be written before the picture below, since the keys are looked at when a picture
    // comes. In the other order the picture could be refused before its key is there.
    write_file(m_temp.path() / "keys" / "SP5NEW.KEY", tools_fixtures::key_file_text(absent_key()));
    write_file(received / "new-2.tga", text_of(common::shuffle_picture(sample, absent_key())));
    ASSERT_TRUE(watch.read_until("new-2.tga -> out/new-2.restored.png (restored with SP5NEW.KEY "))
        << watch.output();
    // Five keys from the constructor and the new one make six; README.txt is not counted. The
    // second "keys" in the message is the name of the folder.
    EXPECT_THAT(watch.output(), testing::HasSubstr("picshuffle: the keys of keys changed; 6 keys"));

    // The picture that follows was shuffled with exactly this key. A watch that still used the
    // keys read earlier would restore it.
    fs::remove(m_temp.path() / "keys" / "F4XYZ.KEY");
    write_file(received / "f4xyz-1.tga", text_of(common::shuffle_picture(sample, m_keys[1])));
    ASSERT_TRUE(watch.read_until("picshuffle: skipped f4xyz-1.tga: no key fits: best ")) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    // The one restored is new-2; the two skipped are new-1 and f4xyz-1. The counts also show that
    // new-1 was not taken up again once its key had arrived.
    EXPECT_THAT(result.standard_output, testing::HasSubstr("stopped; 1 picture restored, 2 files skipped"));
    EXPECT_TRUE(picture_of(read_file(m_temp.path() / "out" / "new-2.restored.png")) ==
                tools::picture_to_png(sample, "expected"));
}

}  // namespace
