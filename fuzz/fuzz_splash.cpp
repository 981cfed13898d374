// Feeds arbitrary bytes to the splash reader as a splash picture: the header
// checks, then the LZW decoder drawing into a screen model. Whatever the
// bytes, it must finish without touching memory outside its tables.
#include <cstddef>
#include <cstdint>
#include <span>

#include "picmend/splash_reader.h"
#include "platform/video/vga_screen.h"

namespace {

class ScreenTarget final : public picmend::SplashTarget {
public:
    bool set_graphics_mode() override { return true; }
    void fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour) override {
        m_screen.fill_rectangle(x1, y1, x2, y2, colour);
    }
    void load_palette(const platform::Palette& registers) override { m_screen.load_palette(registers); }
    void set_pixel(int x, int y, std::uint8_t colour) override { m_screen.set_pixel(x, y, colour); }
    bool poll_key() override { return false; }

private:
    platform::VgaScreen m_screen;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScreenTarget target;
    picmend::show_splash_picture(std::span<const std::uint8_t>(data, size), target);
    return 0;
}
