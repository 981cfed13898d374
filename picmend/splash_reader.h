#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "picmend/byte_source.h"
#include "picmend/lzw_decoder.h"
#include "picmend/splash_lookup.h"
#include "platform/core/dos_path.h"
#include "platform/video/vga_screen.h"

namespace platform {
class Display;
}

namespace picmend {

// One colour of the GIF colour table as the palette table keeps it:
// (red div 4) + (green div 4) * 256 + (blue div 4) * 65536.
constexpr std::int32_t pack_palette_entry(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return red / 4 + (green / 4) * 256 + (blue / 4) * 65536;
}

// The 256 palette registers loaded from the palette table: red from bits 0
// to 7 of an entry, green from bits 8 to 15, blue from bits 16 to 23.
platform::Palette palette_registers(const std::array<std::int32_t, 256>& palette_table);

// The fields of the splash picture that the reader uses.
struct SplashHeader {
    int colour_table_bits = 0;                    // (packed byte AND 7) + 1
    std::uint8_t background = 0;                  // the colour the screen is filled with
    std::array<std::int32_t, 256> palette_table{};  // entries beyond the colour table stay 0
    std::int16_t image_left = 0;
    std::int16_t image_top = 0;
    std::int16_t image_width = 0;
    std::uint8_t minimum_code_size = 0;
    std::uint8_t first_block_length = 0;

    LzwSetup decoder_setup() const;
};

// Why the splash reader refuses a picture: the text it prints ("Bad file."),
// and what made it refuse in plain words, which picmend adds on the same
// line (empty when the text says it all).
struct SplashRefusal {
    std::string text;
    std::string reason;
    bool operator==(const SplashRefusal&) const = default;
};

// Reads the splash picture's fields in file order, from the signature to the
// length byte of the first data sub-block, leaving `source` at the first
// data byte. Returns the refusal when a check fails ("Bad file.", "Local
// colormap encountered.", "Image is interlaced!"), nothing when the picture
// can be shown.
std::optional<SplashRefusal> read_splash_header(MemoryByteSource& source, SplashHeader& header);

// What the splash reader draws on: the display, or whatever a test or a
// fuzzer puts in its place.
class SplashTarget : public PixelSink, public KeySource {
public:
    // Switches to mode 13h. False when the machine cannot show it.
    virtual bool set_graphics_mode() = 0;
    // After a failed switch: what the chosen display lacks, in words for the
    // user; empty for a machine without VGA.
    virtual std::string graphics_missing() const { return {}; }
    virtual void fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour) = 0;
    virtual void load_palette(const platform::Palette& registers) = 0;
};

// Shows a splash picture held in memory: checks it, sets mode 13h, fills the
// screen with the background colour, loads the palette, then decodes the
// picture until its end code or a key. Returns the refusal when refused (an
// empty file is "File not found!"; a machine without VGA "Sorry, this program
// requires a VGA adapter.", a display that lacks something says what;
// nothing is drawn then), nothing when shown.
std::optional<SplashRefusal> show_splash_picture(std::span<const std::uint8_t> file_bytes, SplashTarget& target);

// Shows the splash picture that `lookup` found, on `display`. Returns the
// refusal line to print: the refusal's text and, on the same line, the
// file's path and the reason, "Bad file. (/work/mixolane.DAT: ...)". A
// picture found nowhere is "File not found! (looked in: ...)" naming every
// place looked at, an empty one "File not found! (PATH is empty)"; no file
// is created or deleted. A file that cannot be read fails with DosError.
std::optional<std::string> show_splash(const SplashLookupResult& lookup, platform::Display& display);

}  // namespace picmend
