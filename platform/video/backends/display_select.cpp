/*
 * Decides where pictures are shown, from the environment and from what the process can reach.
 * make_display_from_environment() reads the settings, picks a backend and hands both to a Display;
 * a value it does not know ends in a DosError. choose_picture_device() answers a separate request
 * without reading those settings: it only names a device, or tells why there is none. Left to
 * choose, both paths try a window before the terminal.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/video/display.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/terminal_type.h"
#include "platform/video/backends/sdl_library.h"

namespace platform {

namespace {

// Two messages in make_display_from_environment() spell this name out, so a new name has to be
// changed there as well.
constexpr std::string_view k_video_variable = "PICMEND_VIDEO";
constexpr std::string_view k_graphics_variable = "PICMEND_TERMINAL_GRAPHICS";
constexpr std::string_view k_hold_variable = "PICMEND_HOLD";
constexpr std::string_view k_screenshot_variable = "PICMEND_SCREENSHOT";
// A day: anything longer is a typing mistake, not a wish.
constexpr double k_longest_hold_seconds = 86400.0;

// An unset and an empty variable both mean "not given".
std::string_view setting(std::string_view name) {
    // getenv() needs a terminated string, which a view does not promise, hence the copy of the
    // name. The view returned points into the environment itself and holds only while the variable
    // is left unchanged.
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// Being noreturn, it lets terminal_graphics_from_environment() end without a return value after
// the last comparison.
[[noreturn]] void refuse_device(std::string_view variable, std::string_view value, std::string_view accepted) {
    throw DosError(messages::k_device_unavailable, "choosing the display",
                   std::string(variable) + "=" + std::string(value) + " is not one of the accepted values: " +
                       std::string(accepted));
}

TerminalGraphics terminal_graphics_from_environment() {
    std::string_view value = setting(k_graphics_variable);
    if (value.empty()) {
        return TerminalGraphics::automatic;
    }
    if (value == "sixels") {
        return TerminalGraphics::sixels;
    }
    if (value == "kitty") {
        return TerminalGraphics::kitty;
    }
    if (value == "iterm") {
        return TerminalGraphics::iterm;
    }
    if (value == "symbols") {
        return TerminalGraphics::symbols;
    }
    refuse_device(k_graphics_variable, value, "sixels, kitty, iterm, symbols");
}

// Seconds as a decimal number: digits, optionally a point and more digits.
std::optional<std::chrono::milliseconds> parse_seconds(std::string_view text) {
    // The loop admits only digits and one point, because from_chars() alone would also take a
    // minus sign, "inf" or "nan". "1.2.3" fails at its second point, and a lone "." is caught
    // below for want of a digit.
    bool digits = false;
    bool point = false;
    for (char character : text) {
        if (character >= '0' && character <= '9') {
            digits = true;
        } else if (character == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    // Exactly 86400 still passes. An empty text has no digits and is refused, as is a number too
    // large for a double, which from_chars() reports as an error.
    if (!digits || error != std::errc() || end != text.data() + text.size() || seconds > k_longest_hold_seconds) {
        return std::nullopt;
    }
    // Rounded to the nearest millisecond: "0.5" gives 500, "0.0004" gives 0.
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

// `graphics` matters only when the terminal is chosen. If libchafa cannot be loaded there,
// make_terminal_backend() throws, and the headless backend is not tried in its place.
std::unique_ptr<DisplayBackend> automatic_backend(TerminalGraphics graphics) {
    std::string no_window;
    if (auto window = make_window_backend(no_window)) {
        return window;
    }
    // A terminal that takes no escape sequences (TERM=dumb, or one terminfo
    // does not know) would show their bytes: it gets no picture.
    if (standard_output_takes_escapes()) {
        return make_terminal_backend(graphics);
    }
    return make_headless_backend();
}

}  // namespace

std::optional<PictureDevice> choose_picture_device(std::optional<PictureDevice> asked, std::string_view asked_as,
                                                   std::string& missing) {
    // Kept apart from `missing`, which is written only when no device is returned: a window that
    // cannot be reached is no failure while the terminal may still serve.
    std::string no_window;
    if (!asked) {
        if (reach_graphical_display(no_window)) {
            return PictureDevice::window;
        }
        if (isatty(STDOUT_FILENO) != 1) {
            missing = std::string(asked_as) + " needs a graphical display or a terminal, but " + no_window +
                      ", and standard output is not a terminal";
            return std::nullopt;
        }
    }
    // False for an empty `asked`, so a free choice that found no window but does have a terminal
    // goes on to the terminal checks below.
    if (asked == PictureDevice::window) {
        if (reach_graphical_display(no_window)) {
            return PictureDevice::window;
        }
        missing = std::string(asked_as) + " asks for a window, but " + no_window;
        return std::nullopt;
    }
    if (isatty(STDOUT_FILENO) != 1) {
        missing = std::string(asked_as) + " asks for a picture on the terminal, but standard output is not a terminal";
        return std::nullopt;
    }
    // A terminal that takes no escape sequences (TERM=dumb, or one terminfo
    // does not know) would show their bytes.
    if (!standard_output_takes_escapes()) {
        // TERM may be unset, and a null pointer must not be added to a string.
        const char* term = std::getenv("TERM");
        missing = std::string(asked_as) + " cannot show a picture on this terminal: TERM=" +
                  (term != nullptr ? term : "") + " takes no escape sequences";
        return std::nullopt;
    }
    return PictureDevice::terminal;
}

DisplaySettings display_settings_from_environment() {
    DisplaySettings settings;
    std::string_view screenshot = setting(k_screenshot_variable);
    if (!screenshot.empty()) {
        settings.screenshot = std::filesystem::path(std::string(screenshot));
    }
    std::string_view hold = setting(k_hold_variable);
    if (!hold.empty()) {
        settings.hold = parse_seconds(hold);
        // A hold of "0" is a value and passes; only text that is no valid number stops the program
        // here, rather than being dropped in silence.
        if (!settings.hold) {
            throw DosError(messages::k_illegal_function_call, "reading the display settings",
                           std::string(k_hold_variable) + "=" + std::string(hold) +
                               " is not a number of seconds such as 2 or 0.5");
        }
    }
    return settings;
}

std::unique_ptr<Display> make_display_from_environment() {
    // Both are read before the backend is chosen, so a wrong hold or graphics value is reported
    // even when the display would be headless.
    DisplaySettings settings = display_settings_from_environment();
    TerminalGraphics graphics = terminal_graphics_from_environment();
    std::string_view video = setting(k_video_variable);
    std::unique_ptr<DisplayBackend> backend;
    if (video.empty() || video == "auto") {
        backend = automatic_backend(graphics);
    } else if (video == "window") {
        std::string missing;
        backend = make_window_backend(missing);
        if (!backend) {
            // No desktop to open a window on: the mode switch will fail, and
            // say what was missing.
            backend = make_missing_backend("PICMEND_VIDEO=window asks for a window, but " + missing);
        }
    } else if (video == "terminal") {
        // The terminal backend's open() also refuses such an output, but only by returning false;
        // this backend carries the reason.
        if (isatty(STDOUT_FILENO) != 1) {
            backend = make_missing_backend(
                "PICMEND_VIDEO=terminal asks for a picture on the terminal, but standard output is not a terminal");
        } else {
            backend = make_terminal_backend(graphics);
        }
    } else if (video == "headless") {
        backend = make_headless_backend();
    } else if (video == "none") {
        backend = make_no_vga_backend();
    } else {
        // Throws, so `backend` has been assigned by one of the branches above when the Display is
        // made.
        refuse_device(k_video_variable, video, "auto, window, terminal, headless, none");
    }
    return std::make_unique<Display>(std::move(backend), std::move(settings));
}

}  // namespace platform
