/*
 * Checks how a late or early start of the receiver is found, undone and put into words. One signed
 * count of rows runs through all of it: positive for late, negative for early, 0 for no shift. The
 * undoing is tested on numbered rows, the finding on shuffled photographs sent through a simulated
 * channel and on pictures that hold too little to judge by.
 */
#include "tools/libraries/key_recognition/start_offset.h"

#include <gtest/gtest.h>

#include <vector>

#include "bench/radio_channel/channel_effects.h"
#include "bench/radio_channel/photographs.h"
#include "common/picture_layout.h"
#include "tools/libraries/key_recognition/decoy_keys.h"
#include "tools/libraries/picture_io/picture_io.h"

namespace tools::key_recognition {
namespace {

namespace picture = common::picture;
namespace channel = tools::radio_channel;

TEST(StartOffset, MovesEveryRowBackToWhereItWasSentAndLeavesTheRowsNeverReceivedZero) {
    // Every byte of stored row r is r mod 250 + 1, the header 0xee.
    std::vector<std::uint8_t> received(picture::k_file_bytes, 0xee);
    // Adding 1 keeps 0 out of the received rows, so a 0 after the shift can only mark a row never
    // received. Values repeat from row 250 on: row 253 holds 253 mod 250 + 1 = 4, as row 3 does.
    for (std::size_t row = 0; row < picture::k_height; ++row) {
        std::fill_n(received.begin() + static_cast<std::ptrdiff_t>(18 + row * 960), 960,
                    static_cast<std::uint8_t>(row % 250 + 1));
    }
    const auto row_of = [](const std::vector<std::uint8_t>& bytes, std::size_t row) {
        return int{bytes[18 + row * 960 + 500]};
    };
    // Two rows late: stored row r was received as row r - 2; the first two
    // rows stored are the last two sent, never received.
    const std::vector<std::uint8_t> late = with_start_undone(received, 2);
    EXPECT_EQ(late[0], 0xee);
    EXPECT_EQ(row_of(late, 0), 0);
    EXPECT_EQ(row_of(late, 1), 0);
    EXPECT_EQ(row_of(late, 2), 1);
    EXPECT_EQ(row_of(late, 255), 4);  // row 253's
    const std::vector<std::uint8_t> early = with_start_undone(received, -3);
    EXPECT_EQ(row_of(early, 0), 4);
    EXPECT_EQ(row_of(early, 252), 6);  // row 255's
    EXPECT_EQ(row_of(early, 253), 0);
    EXPECT_EQ(row_of(early, 255), 0);
}

TEST(StartOffset, FindsHowManyRowsLateOrEarlyTheReceiverStarted) {
    const common::ShuffleKey key = decoy_keys(1, 31)[0];
    const auto photographs = channel::photographs_in(channel::k_photograph_directory);
    // Index 6 needs at least seven photographs in the directory.
    for (const std::size_t photo : {std::size_t{0}, std::size_t{6}}) {
        // Shuffled before the channel shifts it, so the rows fit together again only with both the
        // shift and the key undone.
        const std::vector<std::uint8_t> sent =
            common::shuffle_picture(picture_of_image(channel::pictures_of_photograph(photographs.at(photo))[0]), key);
        for (const int rows_late : {0, 1, 2, -3, 8, -8}) {
            const std::vector<std::uint8_t> received = channel::received_picture(
                sent, [rows_late](const RgbImage& image) { return channel::with_late_start(image, rows_late); });
            EXPECT_EQ(find_start_offset(ReceivedLines(received), key), rows_late) << photo << ": " << rows_late;
        }
    }
}

TEST(StartOffset, FindsNoneWhereTheRowsTellNothing) {
    const common::ShuffleKey key = decoy_keys(1, 32)[0];
    // A flat picture, and one of a few lines with the rest an empty canvas.
    std::vector<std::uint8_t> flat(picture::k_file_bytes, 90);
    // The 1000 bytes filled below cover stored row 0 (960 bytes) and 40 bytes of row 1.
    std::vector<std::uint8_t> mostly_empty(picture::k_file_bytes, 0);
    for (std::size_t i = 18; i < 1018; ++i) {
        mostly_empty[i] = static_cast<std::uint8_t>(i * 37 % 251);
    }
    // 0 is also the answer for a start on time, so the return value alone does not tell the two
    // apart.
    EXPECT_EQ(find_start_offset(ReceivedLines(flat), key), 0);
    EXPECT_EQ(find_start_offset(ReceivedLines(mostly_empty), key), 0);
}

TEST(StartOffset, SaysHowManyRowsLateOrEarly) {
    EXPECT_EQ(describe_start(0), "");
    EXPECT_EQ(describe_start(2), "started 2 rows late");
    EXPECT_EQ(describe_start(1), "started 1 row late");
    EXPECT_EQ(describe_start(-3), "started 3 rows early");
}

}  // namespace
}  // namespace tools::key_recognition
