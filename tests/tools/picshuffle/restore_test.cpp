#include "tools/picshuffle/restore.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/dos_error.h"
#include "tests/support/line_moves.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tools/libraries/picture_io/jpeg_rgb.h"
#include "tools/libraries/tool_support/host_files.h"

namespace {

using tools_fixtures::line_offset;

const tools_fixtures::KeyedTransform restored = tools_fixtures::through_key(tools::restore_picture);

// The restorer's mapping, worked out by hand for each case: restored line
// inv[j] is shuffled line j, reversed when flag[inv[j]] = 1. Each case names
// where bytes of the shuffled input must land (output offset, input offset);
// every line the case does not move stays where it was.
TEST(RestorePicture, PutsEveryLineWhereTheInverseSendsIt) {
    const tools_fixtures::LineMoveCase cases[] = {
        {"identity key: the input unchanged", {}, {}, {}},
        {"flags other than 1 reverse nothing", {}, {{5, 2}, {6, -1}, {7, 0}}, {}},
        // inv[0] = 767: plane 0 of the first row goes to plane 2 of the last
        // (offset 18 + 960 * 255 + 2 = 244,820) as it was, flag[767] being 0;
        // inv[767] = 0 and flag[0] = 1: line 767 comes to line 0 reversed.
        {"first line to the last place, the last one back reversed",
         {{0, 767}},
         {{0, 1}},
         {{244'820, 18}, {244'820 + 3 * 319, 18 + 3 * 319}, {18, 244'820 + 3 * 319}, {18 + 3, 244'820 + 3 * 318},
          {18 + 3 * 319, 244'820}}},
        // inv[5] = 9 and inv[9] = 5 with flag[9] = 1: the flag at the new
        // index decides, so the line from 5 lands at 9 reversed and the line
        // from 9 lands at 5 as it was.
        {"the flag at the new index decides",
         {{5, 9}},
         {{9, 1}},
         {{line_offset(9, 0), line_offset(5, 319)}, {line_offset(9, 319), line_offset(5, 0)},
          {line_offset(5, 0), line_offset(9, 0)}, {line_offset(5, 319), line_offset(9, 319)}}},
        // inv[1] = 3, inv[3] = 1, flag[1] = 1: plane 1 of row 0 (offset 19)
        // becomes plane 0 of row 1 (offset 978), plane 0 of row 1 comes back
        // to plane 1 of row 0 reversed.
        {"lines cross planes and rows",
         {{1, 3}},
         {{1, 1}},
         {{978, 19}, {978 + 3 * 7, 19 + 3 * 7}, {19, 978 + 3 * 319}, {19 + 3 * 319, 978}}},
    };
    tools_fixtures::expect_line_moves(cases, restored);
}

// All flags 1 with the identity mirrors the picture left to right: pixel x
// of every row becomes pixel 319 - x, its three bytes in their order.
TEST(RestorePicture, AllFlagsSetMirrorsThePictureLeftToRight) {
    tools_fixtures::expect_mirrored_left_to_right(restored);
}

// The pipeline's ends: the picture the restorer gives is written as the
// output's name says, with the restorer's note; what refuses before the
// write is the outcome's refusal, the old output kept; a write that fails
// throws.
TEST(RestoreFile, WritesTheRestoredPictureOrGivesTheRefusal) {
    test_support::ScopedTempDir temp;
    const std::string shuffled = tools_fixtures::patterned_picture();
    test_support::write_file(temp.path() / "in.tga", shuffled);
    test_support::write_file(temp.path() / "short.tga", shuffled.substr(0, 1000));
    const auto path = [&temp](std::string_view name) { return tools::host_path((temp.path() / name).string()); };
    // Each line moved one place on, so that what is written shows the restorer ran.
    common::ShuffleKey next_line;
    for (std::size_t line = 0; line < tools_fixtures::k_lines; ++line) {
        next_line.destination[line] = static_cast<std::uint16_t>((line + 1) % tools_fixtures::k_lines);
    }
    const std::vector<std::uint8_t> restored = tools::restore_picture(
        std::span(reinterpret_cast<const std::uint8_t*>(shuffled.data()), shuffled.size()), next_line);
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view output;
        std::string_view refusal;  // its message text; "" for a restored picture
        bool reaches_restorer;
    };
    const Case cases[] = {
        {"restored", "in.tga", "out.tga", "", true},
        {"refused by the restorer", "in.tga", "refused.tga", "no key fits", true},
        {"another image format's name, before the input is read", "in.tga", "out.gif",
         "Unsupported output format", false},
        {"a short input", "short.tga", "out.tga", "Picture too short", false},
        {"no input", "missing.tga", "out.tga", "File not found", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test_support::write_file(temp.path() / test.output, "old");
        bool reached = false;
        const tools::RestoreOutcome outcome = tools::restore_file(
            {path(test.input), "the input picture", "a picture", tools::ShortInput::refuse},
            {path(test.output), "writing the restored picture"},
            [&](std::span<const std::uint8_t> picture, std::string_view name) {
                reached = true;
                EXPECT_EQ(name, "the input picture");
                if (test.output == "refused.tga") {
                    throw platform::DosError("no key fits", "");
                }
                return tools::RestoredPicture{tools::restore_picture(picture, next_line), "a note", {}};
            });
        EXPECT_EQ(reached, test.reaches_restorer);
        const std::string written = test_support::read_file(temp.path() / test.output);
        if (test.refusal.empty()) {
            EXPECT_FALSE(outcome.refusal.has_value());
            EXPECT_EQ(outcome.note, "a note");
            EXPECT_TRUE(written == std::string(restored.begin(), restored.end()));
        } else {
            ASSERT_TRUE(outcome.refusal.has_value());
            EXPECT_EQ(outcome.refusal->message_text(), test.refusal);
            EXPECT_EQ(written, "old");
        }
    }
    // A JPEG name: the restored picture's image as JPEG (quality 95, 4:4:4,
    // so it stays near the picture's bytes even for noise like this).
    const tools::RestoreOutcome as_jpeg =
        tools::restore_file({path("in.tga"), "the input picture", "a picture", tools::ShortInput::refuse},
                            {path("out.jpg"), "writing the restored picture"},
                            [&](std::span<const std::uint8_t> picture, std::string_view) {
                                return tools::RestoredPicture{tools::restore_picture(picture, next_line), "", {}};
                            });
    EXPECT_FALSE(as_jpeg.refusal.has_value());
    const std::string jpeg = test_support::read_file(temp.path() / "out.jpg");
    const tools::RgbImage decoded = tools::decode_jpeg(
        std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()), "out.jpg");
    const tools::RgbImage expected = tools::image_of_picture(restored, "restored");
    ASSERT_EQ(decoded.rgb.size(), expected.rgb.size());
    double squared_error = 0;
    for (std::size_t index = 0; index < expected.rgb.size(); ++index) {
        const double difference = static_cast<double>(decoded.rgb[index]) - static_cast<double>(expected.rgb[index]);
        squared_error += difference * difference;
    }
    RecordProperty("jpeg_rms_error", std::to_string(std::sqrt(squared_error / static_cast<double>(expected.rgb.size()))));
    EXPECT_LT(squared_error / static_cast<double>(expected.rgb.size()), 100.0);

    EXPECT_THROW(tools::restore_file({path("in.tga"), "the input picture", "a picture", tools::ShortInput::refuse},
                                     {path("no folder/out.tga"), "writing the restored picture"},
                                     [](std::span<const std::uint8_t> picture, std::string_view) {
                                         return tools::RestoredPicture{{picture.begin(), picture.end()}, "", {}};
                                     }),
                 platform::DosError);
}

}  // namespace
