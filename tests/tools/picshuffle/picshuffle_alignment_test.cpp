// picshuffle --restore of a picture whose receiver sampled it late: the
// error found, undone before the lines are moved, and said in one line;
// --exact moves the lines as they came.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "bench/radio_channel/channel_effects.h"
#include "bench/radio_channel/photographs.h"
#include "common/shuffle_key.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/picture_io/conversion.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/picture_io/tga_picture.h"
#include "tools/picshuffle/restore.h"

namespace {

namespace fs = std::filesystem;
namespace channel = tools::radio_channel;
using test_support::read_file;
using test_support::write_file;
using Picture = std::vector<std::uint8_t>;

Picture picture_of(const std::string& text) { return Picture(text.begin(), text.end()); }

// The mean difference per byte of two pictures, leaving out 8 pixels at
// either end of a row, where a shift brought in black.
double mean_difference(const Picture& a, const Picture& b) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t row = 0; row < 256; ++row) {
        // The offsets come from an 18-byte header, rows of 320 pixels at 3 bytes (960), and 24
        // bytes left out at each end. That leaves bytes 24 to 935, so 912 a row and 233,472 in
        // all. A picture too short for this makes at() throw.
        for (std::size_t at = 18 + row * 960 + 24; at < 18 + row * 960 + 936; ++at) {
            sum += std::abs(int{a.at(at)} - int{b.at(at)});
            ++count;
        }
    }
    return sum / static_cast<double>(count);
}

// Holds one photograph plain, then shuffled and received 3 pixels late, and that reception again
// as a PNG image. Each test runs the program in the temporary folder that holds K.KEY and compares
// its output with the plain picture or with what restore_picture alone makes of the reception.
class PicshuffleAlignment : public testing::Test {
protected:
    // The photograph is taken with at(2), so with fewer than three installed the construction
    // throws instead of reading past the list.
    PicshuffleAlignment()
        : m_key(tools::key_recognition::decoy_keys(1, 77)[0]),
          m_plain(tools::encode_tga(channel::pictures_of_photograph(
              channel::photographs_in(channel::k_photograph_directory).at(2))[0])) {
        write_file(m_temp.path() / "K.KEY", tools_fixtures::key_file_text(m_key));
        // Every row moved 3 pixels left, as a receiver that samples 3
        // pixels late draws it.
        m_received = channel::received_picture(common::shuffle_picture(m_plain, m_key), [](const tools::RgbImage& image) {
            return channel::with_rows_shifted(image, [](std::size_t) { return -3; });
        });
        m_received_png = tools::picture_to_png(m_received, "the received picture");
    }

    test_support::ProcessResult run(std::vector<std::string> arguments) const {
        return test_support::run_process(test_support::program_path("picshuffle"),
                                         test_support::tool_options(m_temp.path(), std::move(arguments)));
    }

    // Decoded to picture bytes, so a comparison is one of pixels and does not depend on how the
    // PNG file was compressed.
    Picture restored_png(const fs::path& path) const {
        return tools::picture_from_file(picture_of(read_file(path)), "the restored image", path.string(), {}).bytes;
    }

    test_support::ScopedTempDir m_temp;
    common::ShuffleKey m_key;
    Picture m_plain;
    Picture m_received;
    Picture m_received_png;
};

TEST_F(PicshuffleAlignment, UndoesAReceiversLateSyncAndSaysSo) {
    write_file(m_temp.path() / "rx.png", std::string(m_received_png.begin(), m_received_png.end()));
    const auto aligned = run({"--restore", "K.KEY", "rx.png", "out.png"});
    ASSERT_EQ(aligned.exit_status, 0) << aligned.standard_error;
    EXPECT_EQ(aligned.standard_error, "picshuffle: aligned: 3.0 px late\n");
    EXPECT_EQ(aligned.standard_output, "");
    // This moves the lines and leaves the 3 pixels in, which makes it the measure for both runs:
    // the aligned output must differ from the plain picture by less than a quarter as much, and
    // the output of --exact must equal it byte for byte.
    const Picture exact = tools::restore_picture(m_received, m_key);
    EXPECT_LT(mean_difference(restored_png(m_temp.path() / "out.png"), m_plain), mean_difference(exact, m_plain) / 4);

    const auto as_they_came = run({"--restore", "--exact", "K.KEY", "rx.png", "exact.png"});
    ASSERT_EQ(as_they_came.exit_status, 0) << as_they_came.standard_error;
    EXPECT_EQ(as_they_came.standard_error, "");
    EXPECT_TRUE(restored_png(m_temp.path() / "exact.png") == exact);
}

TEST_F(PicshuffleAlignment, FindsALateStartEvenAmongKeysAndRebuildsTheRowsNeverReceived) {
    // Started 2 rows late: the last 2 rows sent (6 lines) never came.
    const Picture late = channel::received_picture(common::shuffle_picture(m_plain, m_key), [](const tools::RgbImage& image) {
        return channel::with_late_start(image, 2);
    });
    write_file(m_temp.path() / "late.tga", std::string(late.begin(), late.end()));
    const auto restored = run({"--restore", "K.KEY", "late.tga", "out.tga"});
    ASSERT_EQ(restored.exit_status, 0) << restored.standard_error;
    // Each row of a picture carries three shuffled lines, so 2 rows make 6 here, and the 3 rows of
    // the early start below make 9.
    EXPECT_EQ(restored.standard_error, "picshuffle: started 2 rows late; 6 lines rebuilt\n");
    const Picture exact = tools::restore_picture(late, m_key);
    EXPECT_LT(mean_difference(picture_of(read_file(m_temp.path() / "out.tga")), m_plain),
              mean_difference(exact, m_plain) / 10);

    // Among keys: no key fits as received, the right one once the start is undone.
    const fs::path keys = m_temp.make_directory("keys");
    // A key from another draw, so the program has a wrong key to turn down beside K.KEY.
    write_file(keys / "A.KEY", tools_fixtures::key_file_text(tools::key_recognition::decoy_keys(1, 78)[0]));
    write_file(keys / "K.KEY", tools_fixtures::key_file_text(m_key));
    const Picture early = channel::received_picture(common::shuffle_picture(m_plain, m_key), [](const tools::RgbImage& image) {
        return channel::with_late_start(image, -3);
    });
    write_file(m_temp.path() / "early.tga", std::string(early.begin(), early.end()));
    const auto found = run({"--restore", "--key-dir", "keys", "early.tga", "found.tga"});
    ASSERT_EQ(found.exit_status, 0) << found.standard_error;
    EXPECT_THAT(found.standard_output, testing::MatchesRegex("restored with K\\.KEY [0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4} \\(margin [0-9.]+\\)\n"));
    EXPECT_EQ(found.standard_error, "picshuffle: started 3 rows early; 9 lines rebuilt\n");

    // A reception cut short: the last 40 rows sent are the receiver's black
    // canvas, far more than a fade; left as they came, and said.
    const Picture cut = channel::received_picture(common::shuffle_picture(m_plain, m_key), [](const tools::RgbImage& image) {
        tools::RgbImage short_one = image;
        // Row 216 starts at byte 216 * 320 * 3 = 207,360 of the pixels, so the fill blackens rows
        // 216 to 255, the 40 rows the message counts. The image handed in is const, hence the
        // copy.
        std::fill(short_one.rgb.begin() + 216 * 320 * 3, short_one.rgb.end(), std::uint8_t{0});
        return short_one;
    });
    write_file(m_temp.path() / "cut.tga", std::string(cut.begin(), cut.end()));
    const auto left = run({"--restore", "K.KEY", "cut.tga", "cut-out.tga"});
    ASSERT_EQ(left.exit_status, 0) << left.standard_error;
    EXPECT_EQ(left.standard_error, "picshuffle: 40 rows lost, left as received\n");
    // Equality with the plain moving of the lines shows that nothing was rebuilt or shifted.
    EXPECT_TRUE(picture_of(read_file(m_temp.path() / "cut-out.tga")) == tools::restore_picture(cut, m_key));
}

TEST_F(PicshuffleAlignment, AWatchSaysWhatItAlignedInThePicturesLine) {
    const fs::path received = m_temp.make_directory("rx");
    m_temp.make_directory("out");
    test_support::PtyProcess watch(
        test_support::program_path("picshuffle"),
        test_support::tool_options(m_temp.path(), {"--restore", "K.KEY", "--watch", "rx", "--into", "out"}));
    // Waiting for this line makes sure the program has come to its watch before a picture is
    // dropped in.
    ASSERT_TRUE(watch.read_until("picshuffle: watching rx")) << watch.output();
    write_file(received / "late.png", std::string(m_received_png.begin(), m_received_png.end()));
    ASSERT_TRUE(watch.read_until("late.png -> out/late.restored.png (aligned: 3.0 px late)")) << watch.output();
    const Picture exact_png = tools::picture_to_png(common::shuffle_picture(m_plain, m_key), "the sent picture");
    write_file(received / "whole.png", std::string(exact_png.begin(), exact_png.end()));
    // The terminal turns a newline into a carriage return and a newline. Found directly after the
    // file name, they also show that no remark in brackets follows for a picture that needed no
    // aligning.
    ASSERT_TRUE(watch.read_until("whole.png -> out/whole.restored.png\r\n")) << watch.output();
    watch.send_signal(SIGTERM);
    const auto result = watch.wait();
    EXPECT_EQ(result.exit_status, 0) << result.standard_output;
    // The sent picture reached the folder without loss, so the restored one must equal the plain
    // one exactly.
    EXPECT_TRUE(restored_png(m_temp.path() / "out" / "whole.restored.png") == m_plain);
}

}  // namespace
