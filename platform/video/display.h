#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/output_target.h"
#include "platform/video/vga_screen.h"

namespace platform {

// How the screen is shown: a window, a terminal, nowhere. A backend is handed
// finished frames and never draws by itself.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // Enters the 320 x 200 256-colour mode. False: this machine cannot show it.
    virtual bool open() = 0;
    // Shows `screen` as it stands.
    virtual void present(const VgaScreen& screen) = 0;
    // Takes one waiting key out, without waiting. True if there was one.
    virtual bool poll_key() = 0;
    // Whether poll_key() can ever find a key: false for a backend without a
    // keyboard of its own, which need not be polled at all.
    virtual bool has_keyboard() const { return true; }
    // Waits up to `timeout` (forever when nothing) for a key and takes it out.
    // True if a key came.
    virtual bool wait_key(std::optional<std::chrono::milliseconds> timeout) = 0;
    // Discards keys typed ahead.
    virtual void flush_keys() = 0;
    // Leaves the mode: closes the window, gives the terminal back.
    virtual void close() = 0;
    // Whether the picture is shown on standard output (a terminal), so that
    // text written there meanwhile would land in the picture.
    virtual bool shows_on_standard_output() const { return false; }
    // Whether lines of plain UTF-8 text (separated by '\n') fit below the
    // picture shown on standard output, where they can be read while the
    // picture stays; false when the picture is not on standard output.
    virtual bool text_fits_below(std::string_view) const { return false; }
    // Shows such lines there, when they fit.
    virtual void show_text_below(std::string_view) {}
    // Whether the device went away during the run (the X server ended, or
    // the window was taken away with its connection). From then on the
    // backend shows nothing, has no keys and waits for none.
    virtual bool lost() const { return false; }
    // Why open() fails, when it is for want of something this host could
    // have (a graphical display, a terminal on standard output), in words
    // for the user; empty when the machine has no VGA at all.
    virtual std::string missing() const { return {}; }

    // How many times its own presenting time a frame waits at least before
    // the next one (never less than ~20 ms): presenting takes about 1 / (1 +
    // this) of a run at most. A backend whose device is only heard from when
    // it presents (a window, whose loss Xlib notices on its next request)
    // keeps it small, so that a loss shows soon.
    virtual int present_cost_factor() const { return 4; }
};

// What the environment asks of the display, beside the backend.
struct DisplaySettings {
    std::optional<std::filesystem::path> screenshot;  // PICMEND_SCREENSHOT
    std::optional<std::chrono::milliseconds> hold;     // PICMEND_HOLD
};

// The VGA display as the programs use it: drawing goes into the screen model,
// which is the truth; the backend presents it at most every ~20 ms, and
// always before a wait for a key and when the display returns to its start
// mode.
class Display {
public:
    // Refuses, with check_output_target's messages, a screenshot path that
    // could not be written: no regular file, read-only, or in a directory
    // that does not exist. A relative screenshot path is taken from the
    // current directory now.
    Display(std::unique_ptr<DisplayBackend> backend, DisplaySettings settings);
    ~Display();  // returns to the start mode if still in graphics mode
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Switches to mode 13h. False when the machine has no VGA, or when what
    // shows the screen is missing (see graphics_missing).
    bool set_graphics_mode();
    // Why the mode cannot be set, when the chosen display lacks something
    // (PICMEND_VIDEO=window without a graphical display); empty for a
    // machine without VGA.
    std::string graphics_missing() const;
    bool in_graphics_mode() const;
    // Whether the graphics mode is on and shown on standard output.
    bool graphics_on_standard_output() const;

    void fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void draw_outline(int x1, int y1, int x2, int y2, std::uint8_t colour);
    void set_pixel(int x, int y, std::uint8_t colour);
    // A run of pixels along one row, as VgaScreen::set_pixels draws it.
    void set_pixels(int x, int y, std::span<const std::uint8_t> colours);
    void load_palette(const Palette& registers);
    // Writes text over the picture as DOS does in mode 13h: 8 x 8 cells of a
    // 40 x 25 grid from a text cursor that starts at column 1 of row 1,
    // glyphs in colour 15 on 0, '\n' a line break, '\r' back to column 1,
    // wrapping at column 40. Past row 25 the screen scrolls up by one text
    // row, as the BIOS scrolls it.
    void write_text(std::string_view cp437);

    // Takes one waiting key out, without waiting.
    bool poll_key();
    // Whether poll_key() can ever find a key: false for a screen kept in
    // memory alone, whose polls always come back empty (and never find it
    // lost).
    bool has_keyboard() const;
    // Whether the display went away during the run. Drawing and polling
    // throw DosError ("Device unavailable") once when it is found lost;
    // leaving the mode never does, so a finished run stands.
    bool lost() const;
    // Whether lines of UTF-8 text fit below a picture that is on standard
    // output (see DisplayBackend::text_fits_below); false in text mode.
    bool text_fits_below_picture(std::string_view utf8) const;
    // Presents, discards keys typed ahead and waits for one key. In text mode
    // the key comes from the terminal when standard input and output are
    // terminals; otherwise it returns at once. `text_below`, when it fits
    // below a picture on standard output, is shown there once the keys typed
    // ahead are discarded, so that a key pressed once it can be read counts.
    void flush_and_wait_key(std::string_view text_below = {});

    // Presents the final screen, writes the screenshot when asked for, keeps
    // the screen shown for the hold time (or until a key), and leaves the
    // mode. Nothing happens in text mode. A screenshot that cannot be written
    // throws DosError ("Path/File access error") after the mode is left;
    // called while another error is handled, it writes a warning to standard
    // error instead, so that error stays the one reported.
    void return_to_start_mode();

    // Refuses, as check_output_target does, a screenshot that would replace
    // one of `protected_files` (the files the run reads and writes), and one
    // that `further_check`, when given, refuses by throwing DosError; a
    // refused screenshot is never written. Nothing when no screenshot is
    // asked for.
    void check_screenshot_target(const ProtectedFiles& protected_files,
                                 const std::function<void(const std::filesystem::path&)>& further_check = {});

    const VgaScreen& screen() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// PICMEND_SCREENSHOT and PICMEND_HOLD (decimal seconds) as the environment
// gives them; a hold that is no number of seconds fails naming the variable.
DisplaySettings display_settings_from_environment();

// The display that PICMEND_VIDEO asks for (auto, window, terminal, headless,
// none), with PICMEND_SCREENSHOT, PICMEND_HOLD and PICMEND_TERMINAL_GRAPHICS.
// An unknown value fails with a message naming the variable.
std::unique_ptr<Display> make_display_from_environment();

// A display that keeps its screen in memory only (PICMEND_VIDEO=headless).
// It has no keys of its own: a wait for a key reads the terminal when
// standard input and output are terminals, and returns at once otherwise.
std::unique_ptr<DisplayBackend> make_headless_backend();
// A machine without VGA (PICMEND_VIDEO=none): open() always fails.
std::unique_ptr<DisplayBackend> make_no_vga_backend();
// A display that was asked for and cannot be had: open() always fails, and
// missing() says `missing`.
std::unique_ptr<DisplayBackend> make_missing_backend(std::string missing);

// The backends of the platform_video library.
enum class TerminalGraphics { automatic, sixels, kitty, iterm, symbols };
// A real window; nothing when no graphical display can be reached, and then
// `missing` says why (DISPLAY unset, SDL2 not loaded, no connection).
std::unique_ptr<DisplayBackend> make_window_backend(std::string& missing);
// What shows pictures, a window or the terminal of standard output, as
// PICMEND_VIDEO and picshuffle's --show choose it.
enum class PictureDevice { window, terminal };
// The device `asked` for, or when nothing is asked the one this machine
// has: a window when a graphical display can be reached, else the terminal
// when standard output is one that takes escape sequences. A window chosen
// has its graphical display reached (SDL2's video started once, for the
// window to take over). Nothing when the device cannot be had, with
// `missing` saying why in words for the user, the request named as
// `asked_as` ("PICMEND_VIDEO=window asks for a window, but ...").
std::optional<PictureDevice> choose_picture_device(std::optional<PictureDevice> asked, std::string_view asked_as,
                                                   std::string& missing);

// Pictures on the terminal of standard output, in its alternate screen;
// open() fails when standard output is no terminal.
std::unique_ptr<DisplayBackend> make_terminal_backend(TerminalGraphics graphics);

}  // namespace platform
