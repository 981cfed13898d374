// How the presenter lays a scene out: the whole scale that fits, each
// picture pixel a square of that size, the received picture left of the
// restored one, the caption in its band in the VGA font.
#include "platform/video/presenter/scene_frame.h"

#include <gtest/gtest.h>

#include "platform/video/vga_font.h"

namespace {

using platform::PictureScene;
using platform::ShownPicture;

// A picture whose every pixel has its own colour: red x, green y, blue `tag`.
ShownPicture picture(int width, int height, std::uint8_t tag) {
    ShownPicture shown{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            shown.rgb.insert(shown.rgb.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), tag});
        }
    }
    return shown;
}

std::uint32_t colour(int x, int y, std::uint8_t tag) {
    return (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) << 8) | tag;
}

TEST(SceneFrame, TheScaleIsTheLargestWholeOneThatFits) {
    PictureScene one;
    one.restored = picture(320, 256, 1);
    PictureScene two = one;
    two.received = picture(320, 256, 2);
    struct Case {
        const PictureScene* scene;
        int width, height, scale;
    };
    // One picture at 3: 960 x (768 + 16); two at 2: (640 + 8) * 2 = 1296 wide.
    const Case cases[] = {
        {&one, 960, 784, 3}, {&one, 959, 784, 2}, {&one, 960, 783, 2}, {&one, 5000, 5000, 3},
        {&one, 100, 100, 1}, {&two, 1296, 528, 2}, {&two, 1295, 528, 1}, {&two, 1944, 784, 3},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(platform::fitting_scale(*test.scene, test.width, test.height), test.scale)
            << test.width << " x " << test.height;
    }
    EXPECT_EQ(platform::pictures_size(two, 2), std::make_pair(1296, 512));
    EXPECT_EQ(platform::pictures_size(PictureScene{}, 1), std::make_pair(320, 256));
}

TEST(SceneFrame, EachPixelIsASquareAndTheReceivedPictureStandsLeft) {
    PictureScene scene;
    scene.restored = picture(3, 2, 1);
    scene.received = picture(3, 2, 2);
    // At scale 3: (3 + 8 + 3) * 3 = 42 wide, 6 high, and the caption band.
    const platform::RgbFrame frame = platform::draw_scene(scene, 42, 6 + platform::k_caption_height, true);
    ASSERT_EQ(platform::fitting_scale(scene, 42, 6 + platform::k_caption_height), 3);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(frame.at(x, y), colour(x / 3, y / 3, 2)) << x << "," << y;
            EXPECT_EQ(frame.at(33 + x, y), colour(x / 3, y / 3, 1)) << x << "," << y;
        }
        for (int x = 9; x < 33; ++x) {
            EXPECT_EQ(frame.at(x, y), platform::k_frame_ground) << x << "," << y;
        }
    }
}

TEST(SceneFrame, TheCaptionIsDrawnInTheVgaFontInItsBand) {
    PictureScene scene;
    scene.restored = picture(40, 4, 1);
    scene.caption = "A";
    const int height = 4 + platform::k_caption_height;
    const platform::RgbFrame frame = platform::draw_scene(scene, 40, height, true);
    const platform::Glyph& glyph = platform::vga_font_glyph('A');
    // The glyph from 4 pixels in, centred in the band.
    const int top = height - platform::k_caption_height + 4;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const bool ink = (glyph[row] & (0x80 >> column)) != 0;
            EXPECT_EQ(frame.at(4 + column, top + row), ink ? platform::k_frame_text : platform::k_frame_ground)
                << column << "," << row;
        }
    }
    // Without the caption the pictures alone are drawn.
    const platform::RgbFrame bare = platform::draw_scene(scene, 40, 4, false);
    EXPECT_EQ(bare.at(39, 3), colour(39, 3, 1));
}

TEST(SceneFrame, AMessageStandsInTheMiddleBeforeAnyPicture) {
    PictureScene scene;
    scene.message = "waiting";
    const platform::RgbFrame frame = platform::draw_scene(scene, 320, 256 + platform::k_caption_height, true);
    int ink_rows_top = 256;
    int ink_rows_bottom = -1;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (frame.at(x, y) == platform::k_frame_text) {
                ink_rows_top = std::min(ink_rows_top, y);
                ink_rows_bottom = std::max(ink_rows_bottom, y);
                EXPECT_GE(x, (320 - 7 * 8) / 2);
                EXPECT_LT(x, (320 + 7 * 8) / 2);
            }
        }
    }
    EXPECT_GE(ink_rows_top, 124);
    EXPECT_LE(ink_rows_bottom, 131);
}

}  // namespace
