/*
 * Lays out a scene's pictures side by side and paints them, with an optional caption, into a frame
 * of packed RGB pixels. draw_scene takes its scale from fitting_scale, which measures the scene
 * with pictures_size from the largest scale down. Measuring and painting both take their list from
 * pictures_of and use the same gap, so the centring matches what is drawn. The two drawing helpers
 * test pixels against the frame before writing, so a scene too large even at scale 1 is cut.
 */
#include "platform/video/presenter/scene_frame.h"

#include <algorithm>
#include <string_view>

#include "platform/video/vga_font.h"

namespace platform {

namespace {

// A picture's place before any has come.
constexpr int k_empty_width = 320;
constexpr int k_empty_height = 256;

// The received picture stands left of the restored one, and only beside it: a received picture
// alone gives an empty list. The pointers lead into the scene, which must outlive them.
std::vector<const ShownPicture*> pictures_of(const PictureScene& scene) {
    std::vector<const ShownPicture*> pictures;
    if (scene.restored && scene.received) {
        pictures.push_back(&*scene.received);
    }
    if (scene.restored) {
        pictures.push_back(&*scene.restored);
    }
    return pictures;
}

void draw_picture(RgbFrame& frame, const ShownPicture& picture, int left, int top, int scale) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Three bytes a pixel and no padding between rows: in a picture 320 wide, pixel (2, 1)
            // starts at byte (320 + 2) * 3 = 966.
            const std::uint8_t* in = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            const std::uint32_t colour = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
            for (int row = 0; row < scale; ++row) {
                const int shown_y = top + y * scale + row;
                if (shown_y < 0 || shown_y >= frame.height) {
                    continue;
                }
                for (int column = 0; column < scale; ++column) {
                    const int shown_x = left + x * scale + column;
                    if (shown_x >= 0 && shown_x < frame.width) {
                        frame.pixels[static_cast<std::size_t>(shown_y) * frame.width + shown_x] = colour;
                    }
                }
            }
        }
    }
}

// One line of text in the VGA font from (left, top); a character outside
// ASCII shows as '?'; what passes the frame's right edge is cut.
void draw_text(RgbFrame& frame, std::string_view text, int left, int top) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        // A plain char may be signed; without the cast a byte from 0x80 up could pass the ASCII
        // test as a negative number. Each byte counts as a character, so a two-byte UTF-8 letter
        // shows as two '?'.
        const auto code = static_cast<unsigned char>(text[index]);
        const Glyph& glyph = vga_font_glyph(code < 0x80 ? code : '?');
        const int x0 = left + static_cast<int>(index) * k_glyph_size;
        for (int row = 0; row < k_glyph_size; ++row) {
            for (int column = 0; column < k_glyph_size; ++column) {
                const int x = x0 + column;
                const int y = top + row;
                if ((glyph[row] & (0x80 >> column)) != 0 && x >= 0 && x < frame.width && y >= 0 && y < frame.height) {
                    frame.pixels[static_cast<std::size_t>(y) * frame.width + x] = k_frame_text;
                }
            }
        }
    }
}

}  // namespace

std::pair<int, int> pictures_size(const PictureScene& scene, int scale) {
    const auto pictures = pictures_of(scene);
    if (pictures.empty()) {
        return {k_empty_width * scale, k_empty_height * scale};
    }
    int width = 0;
    int height = 0;
    for (const ShownPicture* picture : pictures) {
        width += picture->width * scale;
        height = std::max(height, picture->height * scale);
    }
    // One gap fewer than pictures: two of 320 columns at scale 2 take 1280 + 16 = 1296. The empty
    // list has returned above, so size() - 1 cannot wrap.
    width += k_picture_gap * scale * static_cast<int>(pictures.size() - 1);
    return {width, height};
}

int fitting_scale(const PictureScene& scene, int width, int height) {
    // One 320 x 256 picture needs 960 x 784 at scale 3 and 640 x 528 at scale 2, caption included,
    // so 800 x 600 gives 2.
    for (int scale = k_largest_picture_scale; scale > 1; --scale) {
        const auto [needed_width, needed_height] = pictures_size(scene, scale);
        if (needed_width <= width && needed_height + k_caption_height <= height) {
            return scale;
        }
    }
    return 1;
}

RgbFrame draw_scene(const PictureScene& scene, int width, int height, bool with_caption) {
    RgbFrame frame{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, k_frame_ground)};
    // fitting_scale sets the caption's rows aside in every case; adding them to the height cancels
    // that when no caption is drawn.
    const int scale = fitting_scale(scene, width, with_caption ? height : height + k_caption_height);
    const auto [shown_width, shown_height] = pictures_size(scene, scale);
    // Negative when the pictures are wider than the frame, which then cuts both sides about
    // equally.
    int left = (width - shown_width) / 2;
    const auto pictures = pictures_of(scene);
    for (const ShownPicture* picture : pictures) {
        draw_picture(frame, *picture, left, 0, scale);
        left += (picture->width + k_picture_gap) * scale;
    }
    if (pictures.empty() && !scene.message.empty()) {
        const int text_width = static_cast<int>(scene.message.size()) * k_glyph_size;
        // Centred down the empty picture's place, not the whole frame: row (256 - 8) / 2 = 124 at
        // scale 1. A message wider than the frame starts at column 0, so its beginning stays
        // readable.
        draw_text(frame, scene.message, std::max(0, (width - text_width) / 2), (shown_height - k_glyph_size) / 2);
    }
    if (with_caption) {
        draw_text(frame, scene.caption, k_glyph_size / 2, height - k_caption_height + (k_caption_height - k_glyph_size) / 2);
    }
    return frame;
}

}  // namespace platform
