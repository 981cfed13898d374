/*
 * Feeds hand-made GIF bytes to the splash reader and checks what reaches the screen, in what
 * order, and which message comes back when a picture is refused. One minimal picture serves as the
 * base, and most cases differ from it by a byte or two. The reader is tested first against a
 * recording target, which logs the calls and keeps the pixels and palette. After that the same
 * bytes go through real files and a display with a stand-alone backend, where the refusal turns
 * into one line of text. An empty optional means that the picture was shown.
 */
#include "picmend/splash_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "picmend/picmend_messages.h"
#include "platform/video/display.h"
#include "tests/support/scoped_temp_dir.h"

namespace picmend {
namespace {

// A minimal splash picture: 3 x 2 pixels at left 10, top 20, four colours.
// The image data holds the codes (3 bits, then 4 once entry 7 is made)
// clear 4, 0, 1, 3 | 3, 2, 1, end 5, so the rows are 0 1 3 and 3 2 1. The
// code 1 at bits 6 to 8 runs across the end of the first sub-block.
const std::vector<std::uint8_t> k_minimal_gif = {
    'G', 'I', 'F', '8', '9', 'a',  //  0: signature and version
    0x03, 0x00,                    //  6: logical screen width 3
    0x02, 0x00,                    //  8: logical screen height 2
    0x81,                          // 10: packed: global table flag, (0x81 AND 7) + 1 = 2 bits, 4 colours
    0x02,                          // 11: background colour index 2
    0x00,                          // 12: pixel aspect ratio
    0xFF, 0x80, 0x00,              // 13: colour 0 (255, 128, 0)
    0x00, 0x00, 0xFF,              // 16: colour 1 (0, 0, 255)
    0x00, 0x03, 0x04,              // 19: colour 2 (0, 3, 4)
    0xFF, 0xFF, 0xFF,              // 22: colour 3 (255, 255, 255)
    0x2C,                          // 25: image separator ","
    0x0A, 0x00,                    // 26: image left 10
    0x14, 0x00,                    // 28: image top 20
    0x03, 0x00,                    // 30: image width 3
    0x02, 0x00,                    // 32: image height 2
    0x00,                          // 34: packed: no local colour table, not interlaced
    0x02,                          // 35: LZW minimum code size 2
    0x01,                          // 36: first sub-block: 1 byte
    0x44,                          // 37: bits 0-7: 100 000 10 (codes 4, 0, first two bits of 1)
    0x03,                          // 38: next sub-block: 3 bytes
    0x36, 0x12, 0x05,              // 39: the rest of the codes
    0x00,                          // 42: block terminator
    0x3B,                          // 43: trailer
};

// Offsets from 0 into k_minimal_gif. The separator follows the 13 header bytes and four colours of
// 3 bytes, 13 + 12 = 25; the packed byte stands 9 bytes after it, at 34. A colour table of another
// size would move both.
constexpr std::size_t k_aspect_at = 12;
constexpr std::size_t k_separator_at = 25;
constexpr std::size_t k_image_packed_at = 34;

// The screen the minimal picture leaves: background 2, its six pixels.
struct ExpectedPixel {
    int x, y, colour;
};
// The order is x, y, colour; the picture's left 10 and top 20 are already added.
constexpr ExpectedPixel k_minimal_pixels[] = {{10, 20, 0}, {11, 20, 1}, {12, 20, 3},
                                              {10, 21, 3}, {11, 21, 2}, {12, 21, 1}};

// Works on a copy, so k_minimal_gif stays unchanged for the other tests. Passing the result of one
// call as the last argument of another changes two bytes.
std::vector<std::uint8_t> with_byte(std::size_t at, std::uint8_t value,
                                    std::vector<std::uint8_t> bytes = k_minimal_gif) {
    // at() throws on an offset past the end, so a wrong offset fails the test instead of writing
    // outside the vector.
    bytes.at(at) = value;
    return bytes;
}

// Records what the splash reader does to the display.
class RecordingTarget : public SplashTarget {
public:
    // The flag becomes the answer of set_graphics_mode; false plays a machine that cannot enter
    // the mode.
    explicit RecordingTarget(bool has_vga = true) : m_has_vga(has_vga) {}

    // Logged before the answer is given, so a refused attempt shows up in calls too.
    bool set_graphics_mode() override {
        calls.push_back("mode");
        return m_has_vga;
    }
    // Logs the corners and the colour as text, for example "fill 0,0 319,199 2", and also fills
    // the screen, so that both the order and the result can be checked.
    void fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour) override {
        calls.push_back("fill " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) +
                        "," + std::to_string(y2) + " " + std::to_string(colour));
        screen.fill_rectangle(x1, y1, x2, y2, colour);
    }
    void load_palette(const platform::Palette& registers) override {
        calls.push_back("palette");
        palette = registers;
    }
    void set_pixel(int x, int y, std::uint8_t colour) override {
        // A run of pixels makes a single entry, which keeps the log short; a call of another kind
        // in between would start a second "pixels" entry. back() needs an entry to be there
        // already, which the mode call supplies.
        if (calls.back() != "pixels") {
            calls.push_back("pixels");
        }
        screen.set_pixel(x, y, colour);
    }
    // Reports that no key was pressed, so the picture is not cut short by one.
    bool poll_key() override { return false; }

    std::vector<std::string> calls;
    platform::VgaScreen screen;
    platform::Palette palette{};

private:
    bool m_has_vga;
};

// Compares the six pixels by position, then counts the pixels of the whole screen that differ from
// background 2. The count catches stray pixels that the first loop would miss.
void expect_minimal_screen(const platform::VgaScreen& screen) {
    int drawn = 0;
    for (const auto& p : k_minimal_pixels) {
        EXPECT_EQ(screen.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
    for (int y = 0; y < platform::k_screen_height; ++y) {
        for (int x = 0; x < platform::k_screen_width; ++x) {
            // The comparison is made first and adds 1 or 0.
            drawn += screen.pixel(x, y) != 2;
        }
    }
    EXPECT_EQ(drawn, 5);  // the one pixel of colour 2 matches the background
}

// Red goes into the lowest byte, green into the next, blue into the third. (255, 128, 0) divides
// to 63, 32, 0, which gives 63 + 32 * 256 = 8255; a blue of 255 alone gives 63 * 65536 = 4128768.
TEST(SplashPalette, PacksEachComponentDividedByFourIntoItsOwnByte) {
    EXPECT_EQ(pack_palette_entry(255, 128, 0), 8255);
    EXPECT_EQ(pack_palette_entry(0, 0, 255), 4128768);
    struct Case {
        std::uint8_t byte;
        std::uint8_t component;
    };
    // The division drops the remainder: 3 gives 0, 4 gives 1, and 255 gives 63, the highest value
    // of a VGA palette component.
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{255, 63}}) {
        SCOPED_TRACE(int{c.byte});
        // Puts the same byte into red, green and blue in turn, so a component that lands in the
        // wrong place shows as a non-zero neighbour.
        const auto registers = palette_registers({pack_palette_entry(c.byte, 0, 0), pack_palette_entry(0, c.byte, 0),
                                                  pack_palette_entry(0, 0, c.byte)});
        EXPECT_EQ(registers[0], (platform::PaletteRegister{c.component, 0, 0}));
        EXPECT_EQ(registers[1], (platform::PaletteRegister{0, c.component, 0}));
        EXPECT_EQ(registers[2], (platform::PaletteRegister{0, 0, c.component}));
    }
}

// The log fixes the order: mode, a fill of the full 320 x 200 screen with background index 2 from
// byte 11, palette, pixels.
TEST(SplashReader, ShowsTheMinimalPictureFillingBeforeLoadingThePalette) {
    RecordingTarget target;
    EXPECT_EQ(show_splash_picture(k_minimal_gif, target), std::nullopt);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"mode", "fill 0,0 319,199 2", "palette", "pixels"}));
    expect_minimal_screen(target.screen);
    EXPECT_EQ(target.palette[0], (platform::PaletteRegister{63, 32, 0}));
    EXPECT_EQ(target.palette[1], (platform::PaletteRegister{0, 0, 63}));
    // Colour 2 is (0, 3, 4) in the file: 3 / 4 drops to 0 and 4 / 4 is 1.
    EXPECT_EQ(target.palette[2], (platform::PaletteRegister{0, 0, 1}));
    EXPECT_EQ(target.palette[3], (platform::PaletteRegister{63, 63, 63}));
    // The file defines four colours; the rest of the 256 registers must be loaded as black.
    for (std::size_t i = 4; i < 256; ++i) {
        EXPECT_EQ(target.palette[i], platform::PaletteRegister{}) << i;
    }
}

// Each case pairs a file with the exact message and reason expected. The last cases hold two
// faults at once and so fix the order of the checks: aspect ratio, separator, then the packed
// byte, in which the local table comes before interlacing.
TEST(SplashReader, RefusesWhatItCannotShowWithoutDrawing) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        SplashRefusal refusal;
    };
    std::vector<std::uint8_t> with_extension = k_minimal_gif;
    // A graphic control extension in front of the image descriptor.
    const std::uint8_t extension[] = {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The extension's 0x21 lands on byte 25, where the separator is expected, and the descriptor
    // moves 8 bytes on.
    with_extension.insert(with_extension.begin() + k_separator_at, std::begin(extension), std::end(extension));
    // Joins the common "bad file" message with the reason of the single case.
    const auto bad_file = [](std::string reason) {
        return SplashRefusal{std::string(messages::k_splash_bad_file), std::move(reason)};
    };
    // The common tail of the separator refusals; the cases put the byte they found in front of it.
    const std::string no_separator =
        ", not the image descriptor's 0x2C: an extension block stands before the image, or the file is no GIF "
        "picture";
    // Shared by two cases: packed byte 0x80 sets the local table bit alone, 0xC0 sets the
    // interlace bit 0x40 as well, and both give this refusal.
    const SplashRefusal local_colour_table{std::string(messages::k_splash_local_colormap),
                                           "the image has a colour table of its own"};
    // An empty file gets the "not found" message, while one cut off after 20 bytes is a bad file
    // and its reason gives the length.
    const Case cases[] = {
        {"an empty file", {}, {std::string(messages::k_splash_not_found), "the file is empty"}},
        {"a non-zero pixel aspect ratio", with_byte(k_aspect_at, 0x31),
         bad_file("byte 12, the pixel aspect ratio, is 0x31, not 0")},
        {"no image separator after the colour table", with_byte(k_separator_at, 0x3B),
         bad_file("byte 25 is 0x3B" + no_separator)},
        {"an extension block in front of the image", with_extension, bad_file("byte 25 is 0x21" + no_separator)},
        {"a colour table cut short: the separator reads as 0",
         std::vector<std::uint8_t>(k_minimal_gif.begin(), k_minimal_gif.begin() + 20),
         bad_file("the file ends after 20 bytes, before its image descriptor at byte 25")},
        {"a local colour table", with_byte(k_image_packed_at, 0x80), local_colour_table},
        {"an interlaced image", with_byte(k_image_packed_at, 0x40),
         {std::string(messages::k_splash_interlaced), "the image is stored interlaced"}},
        {"both: the local colour table is named", with_byte(k_image_packed_at, 0xC0), local_colour_table},
        {"the aspect ratio is checked before anything after it",
         with_byte(k_aspect_at, 0x01, with_byte(k_image_packed_at, 0xC0)),
         bad_file("byte 12, the pixel aspect ratio, is 0x01, not 0")},
        {"the separator is checked before the image's packed byte",
         with_byte(k_separator_at, 0x21, with_byte(k_image_packed_at, 0x40)), bad_file("byte 25 is 0x21" + no_separator)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingTarget target;
        EXPECT_EQ(show_splash_picture(c.bytes, target), c.refusal);
        // Not even the mode call was made: the file is judged before the display is touched, so a
        // refusal leaves the screen as it was.
        EXPECT_TRUE(target.calls.empty());
    }
}

// The picture itself is good, so the reader gets as far as asking for the mode, and the false
// answer ends it there. The refusal has an empty reason, since the file is not to blame.
TEST(SplashReader, AMachineWithoutVgaGetsTheVgaMessageAndNothingDrawn) {
    RecordingTarget target(false);
    EXPECT_EQ(show_splash_picture(k_minimal_gif, target),
              (SplashRefusal{std::string(messages::k_requires_vga), {}}));
    EXPECT_EQ(target.calls, std::vector<std::string>{"mode"});
}

TEST(SplashReader, IgnoresTheFieldsItDoesNotUse) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> signature = k_minimal_gif;
    // Overwrites the signature and the version, bytes 0 to 5.
    std::fill(signature.begin(), signature.begin() + 6, 'X');
    // The values leave alone the bits that do matter. 0x01 in byte 10 clears the table flag but
    // keeps the size bits, still four colours; 0x3F in the packed byte leaves bits 7 and 6 clear.
    // Bytes 6 and 7 as 0xFF, 0x7F make a width of 32767, low byte first.
    const Case cases[] = {
        {"any six signature bytes", signature},
        {"the global colour table flag clear: the table is read all the same", with_byte(10, 0x01)},
        {"the other bits of the image's packed byte", with_byte(k_image_packed_at, 0x3F)},
        {"the logical screen size", with_byte(7, 0x7F, with_byte(6, 0xFF))},
        // The rows are not counted: the second row is drawn below a one-row image.
        {"the image height", with_byte(32, 0x01)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingTarget target;
        EXPECT_EQ(show_splash_picture(c.bytes, target), std::nullopt);
        expect_minimal_screen(target.screen);
    }
}

// A table of another size: (0x83 AND 7) + 1 = 4 bits give 16 colours, so the image separator moves
// to 13 + 48 = 61. Both the palette and the single pixel come out right only if the reader works
// that position out.
TEST(SplashReader, ASixteenColourTableLeavesTheOtherEntriesBlack) {
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '7', 'a', 0x01, 0x00, 0x01, 0x00,
                                     0x83,   // 16 colours
                                     0x00, 0x00};
    for (int i = 0; i < 16; ++i) {  // colour i: (17 i, 255 - 17 i, 4 i)
        // 17 * 15 is 255, so the red and green sums stay within a byte. Colour 5 is (85, 170, 20),
        // which loads as (21, 42, 5).
        gif.insert(gif.end(), {static_cast<std::uint8_t>(17 * i), static_cast<std::uint8_t>(255 - 17 * i),
                               static_cast<std::uint8_t>(4 * i)});
    }
    // The codes are packed from the lowest bit up: 16 + 15 * 32 + 17 * 1024 = 17904 = 0x45F0,
    // stored low byte first as 0xF0, 0x45.
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00,
                           0x04,        // minimum code size 4
                           0x02,        // 2 bytes: 5-bit codes clear 16, 15, end 17
                           0xF0, 0x45, 0x00, 0x3B});
    RecordingTarget target;
    EXPECT_EQ(show_splash_picture(gif, target), std::nullopt);
    EXPECT_EQ(target.palette[0], (platform::PaletteRegister{0, 63, 0}));
    EXPECT_EQ(target.palette[5], (platform::PaletteRegister{21, 42, 5}));
    EXPECT_EQ(target.palette[15], (platform::PaletteRegister{63, 0, 15}));
    for (std::size_t i = 16; i < 256; ++i) {
        EXPECT_EQ(target.palette[i], platform::PaletteRegister{}) << i;
    }
    // The one pixel has colour 15; its neighbour keeps background index 0.
    EXPECT_EQ(target.screen.pixel(0, 0), 15);
    EXPECT_EQ(target.screen.pixel(1, 0), 0);
}

// What the lookup gives for a picture found at `host`.
SplashLookupResult existing(const std::filesystem::path& host, bool in_current_directory = false) {
    // Whether the file exists is read from the disk at the time of the call, so a path without a
    // file gives a result that names it but marks it as missing. The file has to be written first.
    return {platform::ResolvedPath{"SPLASH.GIF", host, std::filesystem::exists(host)}, {host}, in_current_directory};
}

// The whole way from a file on disk to the display's screen and palette, with the same
// expectations as for the recording target.
TEST(ShowSplash, ReadsTheFileAndDrawsOnTheDisplay) {
    test_support::ScopedTempDir dir;
    const auto path = dir.path() / "SPLASH.GIF";
    // Built from a pair of iterators because the picture contains zero bytes; taken as a C string
    // it would end at byte 7.
    test_support::write_file(path, std::string(k_minimal_gif.begin(), k_minimal_gif.end()));
    platform::Display display(platform::make_headless_backend(), {});
    EXPECT_EQ(show_splash(existing(path), display), std::nullopt);
    EXPECT_TRUE(display.in_graphics_mode());
    expect_minimal_screen(display.screen());
    EXPECT_EQ(display.screen().palette()[1], (platform::PaletteRegister{0, 0, 63}));
}

// Three ways to have no picture: the lookup found none, the file it names is missing, or the file
// is empty. The first two list the places looked in, separated by commas; the third names the
// empty file.
TEST(ShowSplash, AMissingOrEmptyFileIsFileNotFoundAndNothingIsCreatedOrDeleted) {
    test_support::ScopedTempDir dir;
    const auto empty = dir.path() / "SPLASH.GIF";
    test_support::write_file(empty, "");
    platform::Display display(platform::make_headless_backend(), {});
    // No file, two places; the flag for the current directory is left out and so is false.
    const SplashLookupResult nowhere{std::nullopt, {"/here/SPLASH.GIF", "/usr/bin/SPLASH.GIF"}};
    EXPECT_EQ(show_splash(nowhere, display), "File not found! (looked in: /here/SPLASH.GIF, /usr/bin/SPLASH.GIF)");
    EXPECT_EQ(show_splash(existing(dir.path() / "MISSING.GIF"), display),
              "File not found! (looked in: " + (dir.path() / "MISSING.GIF").string() + ")");
    EXPECT_EQ(show_splash(existing(empty), display), "File not found! (" + empty.string() + " is empty)");
    EXPECT_FALSE(display.in_graphics_mode());
    EXPECT_TRUE(std::filesystem::exists(empty));  // a viewer deletes nothing
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "MISSING.GIF"));
}

TEST(ShowSplash, WithoutVgaTheModeStaysAndTheVgaMessageComesBack) {
    test_support::ScopedTempDir dir;
    const auto path = dir.path() / "SPLASH.GIF";
    test_support::write_file(path, std::string(k_minimal_gif.begin(), k_minimal_gif.end()));
    platform::Display display(platform::make_no_vga_backend(), {});
    // The message stands alone, without the path, because the file is not the cause.
    EXPECT_EQ(show_splash(existing(path), display), messages::k_requires_vga);
    EXPECT_FALSE(display.in_graphics_mode());
    // A display that was asked for and lacks something says what instead.
    platform::Display missing(platform::make_missing_backend("no graphical display"), {});
    EXPECT_EQ(show_splash(existing(path), missing), "no graphical display");
}

// A refusal of the file names it and says why on the same line; one found
// in the current directory, where a stray file of its name is the usual
// cause, says that too.
TEST(ShowSplash, ARefusedFileIsNamedWithTheReason) {
    test_support::ScopedTempDir dir;
    const auto path = dir.path() / "SPLASH.GIF";
    // The picture is sound except for its aspect ratio byte, so the refusal has exactly one
    // reason.
    const std::vector<std::uint8_t> bad = with_byte(k_aspect_at, 0x31);
    test_support::write_file(path, std::string(bad.begin(), bad.end()));
    platform::Display display(platform::make_headless_backend(), {});
    // Left without its closing bracket, because the second message puts another clause before it.
    const std::string reason = "Bad file. (" + path.string() + ": byte 12, the pixel aspect ratio, is 0x31, not 0";
    EXPECT_EQ(show_splash(existing(path), display), reason + ")");
    // Same file, but marked as found in the current directory; that flag alone adds the clause.
    EXPECT_EQ(show_splash(existing(path, true), display),
              reason + "; a file of this name in the current directory is taken before picmend's own splash "
                       "picture)");
    EXPECT_FALSE(display.in_graphics_mode());
}

}  // namespace
}  // namespace picmend
