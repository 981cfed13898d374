// Test-only program: shows a fixed screen through the display that the
// environment asks for, then returns to text mode.
//
//   display_probe [hold|wait-key|changes] [linger]
//
// hold (the default) returns to text mode at once (PICMEND_HOLD applies);
// wait-key first waits for a key; changes waits for a key, then fills screen
// rows 40 to 59 with colour 2 and prints "band", waits for a key, then makes
// colour 5 magenta (63, 0, 63) and prints "palette", and waits for a key
// again, each change shown before the wait; linger then waits for a line on
// standard input before the program ends, so a test can look at the desktop
// after the window has gone. Prints "drawn" when the screen is drawn and
// "text mode" once it has returned to text mode.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/video/display.h"
#include "platform/core/dos_error.h"

namespace {

platform::Palette known_palette() {
    platform::Palette palette{};
    palette[1] = {63, 0, 0};
    palette[2] = {0, 63, 0};
    palette[3] = {0, 0, 63};
    palette[4] = {63, 63, 63};
    palette[5] = {21, 42, 10};
    palette[15] = {63, 63, 0};
    return palette;
}

void draw_known_screen(platform::Display& display) {
    display.load_palette(known_palette());
    display.fill_rectangle(0, 0, 319, 199, 5);
    display.fill_rectangle(0, 0, 0, 199, 1);
    display.fill_rectangle(0, 0, 319, 0, 2);
    display.fill_rectangle(0, 199, 319, 199, 3);
    display.set_pixel(160, 100, 4);
    display.write_text("\nPROBE");
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "hold";
    bool linger = argc > 2 && std::string_view(argv[2]) == "linger";
    try {
        auto display = platform::make_display_from_environment();
        if (!display->set_graphics_mode()) {
            std::puts("no graphics mode");
            return 1;
        }
        draw_known_screen(*display);
        std::puts("drawn");
        std::fflush(stdout);
        if (mode == "wait-key" || mode == "changes") {
            display->flush_and_wait_key();
        }
        if (mode == "changes") {
            display->fill_rectangle(0, 40, 319, 59, 2);
            std::puts("band");
            std::fflush(stdout);
            display->flush_and_wait_key();
            platform::Palette palette = known_palette();
            palette[5] = {63, 0, 63};
            display->load_palette(palette);
            std::puts("palette");
            std::fflush(stdout);
            display->flush_and_wait_key();
        }
        display->return_to_start_mode();
        std::puts("text mode");
        std::fflush(stdout);
        if (linger) {
            std::string line;
            std::getline(std::cin, line);
        }
    } catch (const platform::DosError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return 0;
}
