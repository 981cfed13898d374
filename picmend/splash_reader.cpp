/*
 * Takes a splash picture from its file to the screen, or answers with a refusal that says why it
 * can't be shown. show_splash reads the found file whole and passes the bytes, with an adapter
 * round the display, to show_splash_picture, which parses the header, switches the mode, paints
 * the background, loads the palette and starts the LZW decoder. Header parser and decoder share
 * one byte source, so its position is the hand-over between them: the parser has to stop exactly
 * at the first data byte. The header is checked before the mode switch, so a refused file leaves
 * the screen as it was.
 */
#include "picmend/splash_reader.h"

#include <string>
#include <vector>

#include "picmend/picmend_messages.h"
#include "platform/dos/byte_file.h"
#include "platform/video/display.h"

namespace picmend {
namespace {

constexpr std::uint8_t k_image_separator = 0x2C;
constexpr std::uint8_t k_local_colour_table_bit = 0x80;
constexpr std::uint8_t k_interlace_bit = 0x40;

// "0x31": a byte as a reason names it.
std::string hex_byte(std::uint8_t byte) {
    constexpr char k_digits[] = "0123456789ABCDEF";
    // The high four bits pick the first digit and the low four the second, so 0x0A keeps its
    // leading zero.
    return std::string("0x") + k_digits[byte >> 4] + k_digits[byte & 0xF];
}

// The display as the splash reader uses it.
class DisplayTarget final : public SplashTarget {
public:
    explicit DisplayTarget(platform::Display& display) : m_display(display) {}

    bool set_graphics_mode() override { return m_display.set_graphics_mode(); }
    void fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour) override {
        m_display.fill_rectangle(x1, y1, x2, y2, colour);
    }
    void load_palette(const platform::Palette& registers) override { m_display.load_palette(registers); }
    void set_pixel(int x, int y, std::uint8_t colour) override { m_display.set_pixel(x, y, colour); }
    void set_pixels(int x, int y, std::span<const std::uint8_t> colours) override {
        m_display.set_pixels(x, y, colours);
    }
    bool poll_key() override { return m_display.poll_key(); }
    bool has_keyboard() const override { return m_display.has_keyboard(); }
    std::string graphics_missing() const override { return m_display.graphics_missing(); }

private:
    // Held by reference, not owned: the display has to outlive this adapter.
    platform::Display& m_display;
};

}  // namespace

platform::Palette palette_registers(const std::array<std::int32_t, 256>& palette_table) {
    platform::Palette registers{};
    for (std::size_t i = 0; i < registers.size(); ++i) {
        // Undoes pack_palette_entry. Red 255, green 128, blue 0 were packed as 63 + 32 * 256 =
        // 8255, which comes apart here as 63, 32 and 0. The division by 4 at packing keeps each
        // part within 0 to 63.
        const std::int32_t entry = palette_table[i];
        registers[i] = {static_cast<std::uint8_t>(entry & 0xFF),
                        static_cast<std::uint8_t>((entry >> 8) & 0xFF),
                        static_cast<std::uint8_t>((entry >> 16) & 0xFF)};
    }
    return registers;
}

LzwSetup SplashHeader::decoder_setup() const {
    LzwSetup setup;
    setup.minimum_code_size = minimum_code_size;
    setup.first_block_length = first_block_length;
    setup.colour_table_bits = colour_table_bits;
    setup.image_left = image_left;
    // The last column of the image, inclusive: left 10 and width 100 give 109.
    setup.image_top = image_top;
    // Wider than 16 bits, so that no placement can overflow.
    setup.image_right = image_left + image_width - 1;
    return setup;
}

// On a refusal the header is left filled only up to the failed check, so its fields count only
// when nothing is returned.
std::optional<SplashRefusal> read_splash_header(MemoryByteSource& source, SplashHeader& header) {
    const auto bad_file = [](std::string reason) {
        return SplashRefusal{std::string(messages::k_splash_bad_file), std::move(reason)};
    };
    // Signature and version: compared with nothing.
    for (int i = 0; i < 6; ++i) {
        // The bytes still have to be consumed, because every later field is found by its place in
        // the stream alone.
        source.next_byte();
    }
    source.next_int16();  // logical screen width
    source.next_int16();  // logical screen height
    // Only the size bits count: the colour table is read whether or not the
    // global colour table flag says there is one.
    const std::uint8_t screen_packed = source.next_byte();
    // Gives 1 to 8 bits, hence 2 to 256 colours, so the loop below can't run past the 256 entries
    // of the palette table. A packed byte of 0xF7 gives 7 + 1 = 8 bits.
    header.colour_table_bits = (screen_packed & 7) + 1;
    header.background = source.next_byte();
    if (const std::uint8_t aspect = source.next_byte(); aspect != 0) {
        return bad_file("byte 12, the pixel aspect ratio, is " + hex_byte(aspect) + ", not 0");
    }
    const int colour_count = 1 << header.colour_table_bits;
    for (int i = 0; i < colour_count; ++i) {
        // Read into three locals because C++ doesn't fix the order in which function arguments are
        // evaluated; reads inside the call could swap the colours.
        const std::uint8_t red = source.next_byte();
        const std::uint8_t green = source.next_byte();
        const std::uint8_t blue = source.next_byte();
        header.palette_table[i] = pack_palette_entry(red, green, blue);
    }
    // The image descriptor must follow at once: no extension block.
    const std::size_t separator_at = 13 + 3 * static_cast<std::size_t>(colour_count);
    // Asked before the separator is read, so that a file ending right here is reported as cut
    // short and not as holding a wrong byte. With 256 colours the separator belongs at byte 13 +
    // 768 = 781.
    const bool cut_short = source.at_end();
    if (const std::uint8_t separator = source.next_byte(); separator != k_image_separator) {
        if (cut_short) {
            return bad_file("the file ends after " + std::to_string(source.position()) +
                            " bytes, before its image descriptor at byte " + std::to_string(separator_at));
        }
        return bad_file("byte " + std::to_string(separator_at) + " is " + hex_byte(separator) +
                        ", not the image descriptor's 0x2C: an extension block stands before the image, or the "
                        "file is no GIF picture");
    }
    header.image_left = source.next_int16();
    header.image_top = source.next_int16();
    header.image_width = source.next_int16();
    source.next_int16();  // image height: the rows are not counted
    const std::uint8_t image_packed = source.next_byte();
    // Tested before the interlace bit, so a picture with both bits set is refused for its colour
    // table.
    if ((image_packed & k_local_colour_table_bit) != 0) {
        return SplashRefusal{std::string(messages::k_splash_local_colormap), "the image has a colour table of its own"};
    }
    if ((image_packed & k_interlace_bit) != 0) {
        return SplashRefusal{std::string(messages::k_splash_interlaced), "the image is stored interlaced"};
    }
    header.minimum_code_size = source.next_byte();
    // Already consumed here, so the decoder gets this length through its setup and not from the
    // source.
    header.first_block_length = source.next_byte();
    return std::nullopt;
}

std::optional<SplashRefusal> show_splash_picture(std::span<const std::uint8_t> file_bytes, SplashTarget& target) {
    if (file_bytes.empty()) {
        return SplashRefusal{std::string(messages::k_splash_not_found), "the file is empty"};
    }
    MemoryByteSource source(file_bytes);
    SplashHeader header;
    if (auto refusal = read_splash_header(source, header)) {
        return refusal;
    }
    LzwDecoder decoder(header.decoder_setup());
    if (!target.set_graphics_mode()) {
        // The reason stays empty in this refusal, since the fault lies with the display and not
        // with the file.
        std::string missing = target.graphics_missing();
        // A machine without VGA gets the DOS text; a display that was asked
        // for and lacks something says what.
        return SplashRefusal{missing.empty() ? std::string(messages::k_requires_vga) : std::move(missing), {}};
    }
    // The screen is filled before the palette is loaded.
    target.fill_rectangle(0, 0, platform::k_screen_width - 1, platform::k_screen_height - 1,
                          header.background);
    target.load_palette(palette_registers(header.palette_table));
    // The target is passed twice because it is both where pixels go and where keys come from. No
    // refusal is returned from here on.
    decoder.decode(source, target, target);
    return std::nullopt;
}

std::optional<std::string> show_splash(const SplashLookupResult& lookup, platform::Display& display) {
    const std::optional<platform::ResolvedPath>& file = lookup.file;
    if (!file || !file->exists) {
        std::string places;
        for (const std::filesystem::path& place : lookup.places) {
            // The separator goes before each place but the first.
            places += (places.empty() ? "" : ", ") + place.string();
        }
        return std::string(messages::k_splash_not_found) + " (looked in: " + places + ")";
    }
    std::vector<std::uint8_t> bytes;
    {
        // The picture is small: it is read whole, then the file is closed.
        platform::ByteFile splash(*file, platform::ByteAccess::read_existing, std::string(messages::k_reading_splash_picture));
        // The read is handed only the buffer, so the buffer needs its full length beforehand.
        bytes.resize(static_cast<std::size_t>(splash.length()));
        splash.read(bytes);
    }
    // A refusal of the file names it and says why; a stray file of the
    // name in the current directory is the usual cause.
    const auto about_the_file = [&](const std::string& text, const std::string& what) {
        // The caller's text brings its own leading space or colon, as it follows the path
        // directly.
        return text + " (" + file->host.string() + what +
               (lookup.in_current_directory
                    ? "; a file of this name in the current directory is taken before picmend's own splash picture"
                    : "") +
               ")";
    };
    // Caught before show_splash_picture makes its own check for no bytes, so the line says "PATH
    // is empty" and not "PATH: the file is empty".
    if (bytes.empty()) {
        return about_the_file(std::string(messages::k_splash_not_found), " is empty");
    }
    DisplayTarget target(display);
    std::optional<SplashRefusal> refusal = show_splash_picture(bytes, target);
    if (!refusal) {
        return std::nullopt;
    }
    // An empty reason marks a refusal that isn't about the file, so neither its path nor the hint
    // about a stray file is added.
    if (refusal->reason.empty()) {
        return refusal->text;
    }
    return about_the_file(refusal->text, ": " + refusal->reason);
}

}  // namespace picmend
