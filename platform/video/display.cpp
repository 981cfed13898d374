#include "platform/video/display.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <unistd.h>

#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/video/png_writer.h"
#include "platform/host/raw_terminal.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Often enough to look smooth, rarely enough that presenting costs little
// next to drawing. A backend that takes long to present (a big terminal
// picture) is given proportionally more time between frames, as many times
// its presenting time as it asks (DisplayBackend::present_cost_factor).
constexpr auto k_present_interval = std::chrono::milliseconds(20);
// A clock read costs more than drawing a pixel: the clock is read once every
// so many changed drawing calls (the splash decoder draws 64,000 pixels).
constexpr int k_changes_per_clock_read = 64;
constexpr std::uint8_t k_text_foreground = 15;
constexpr std::uint8_t k_text_background = 0;

// In text mode the keyboard is the terminal's.
void wait_for_terminal_key() {
    if (!standard_streams_are_terminals()) {
        return;
    }
    RawTerminalInput input(STDIN_FILENO);
    input.discard_typed_ahead();
    input.read_key(std::nullopt);
}

}  // namespace

struct Display::State {
    std::unique_ptr<DisplayBackend> backend;
    DisplaySettings settings;
    VgaScreen screen;
    bool graphics = false;
    int text_column = 1;
    int text_row = 1;
    Clock::time_point last_present{};
    Clock::duration interval = k_present_interval;
    std::uint64_t presented_generation = 0;
    int changes_since_clock_read = 0;
    bool loss_reported = false;

    // A run cannot go on without its display: say so once; the fatal
    // report that follows draws into the screen model alone.
    void stop_if_lost() {
        if (!loss_reported && backend->lost()) {
            loss_reported = true;
            // While another error is being reported, that error stays the
            // one the run ends with.
            if (std::current_exception() != nullptr) {
                return;
            }
            throw DosError(messages::k_device_unavailable, "showing the picture",
                           "the display was lost (the X server ended, or the window was closed with its "
                           "connection); the run stops");
        }
    }

    void present_now(Clock::time_point now) {
        backend->present(screen);
        last_present = Clock::now();
        interval = std::max<Clock::duration>(k_present_interval,
                                             backend->present_cost_factor() * (last_present - now));
        presented_generation = screen.generation();
    }

    // The check runs after every drawing call, so it must stay cheap: one
    // comparison, and a clock read only now and then when something changed.
    void present_if_due(int changes = 1) {
        if (!graphics || screen.generation() == presented_generation ||
            (changes_since_clock_read += changes) < k_changes_per_clock_read) {
            return;
        }
        changes_since_clock_read = 0;
        auto now = Clock::now();
        if (now - last_present >= interval) {
            present_now(now);
            stop_if_lost();
        }
    }

    void next_text_row() {
        text_column = 1;
        if (text_row == k_text_rows) {
            screen.scroll_text_up(k_text_background);
        } else {
            ++text_row;
        }
    }
};

Display::Display(std::unique_ptr<DisplayBackend> backend, DisplaySettings settings)
    // Not value-initialised: the members' own initialisers clear the
    // screen, and once is enough.
    : m_state(new State) {
    m_state->backend = std::move(backend);
    m_state->settings = std::move(settings);
    // A relative path is taken from the directory the program starts in: the
    // run changes directory (into TMP, and back) before the screenshot is
    // written.
    if (std::optional<std::filesystem::path>& screenshot = m_state->settings.screenshot) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(*screenshot, error);
        if (error) {
            const std::string given = screenshot->string();
            screenshot.reset();
            throw DosError(messages::k_path_file_access_error, std::string(messages::k_writing_screenshot),
                           given + ": the current directory cannot be found (" +
                               reason_for_errno(error.value()) + ")");
        }
        screenshot = absolute;
    }
    // Found out now, not after the run, when the picture is restored and the
    // screenshot would fail.
    check_screenshot_target(ProtectedFiles());
}

Display::~Display() {
    if (!m_state->graphics) {
        return;
    }
    try {
        return_to_start_mode();
    } catch (const DosError& error) {
        std::fprintf(stderr, "%s\n", with_control_glyphs(error.what()).c_str());
    }
}

bool Display::set_graphics_mode() {
    if (m_state->graphics) {
        return true;
    }
    if (!m_state->backend->open()) {
        return false;
    }
    m_state->graphics = true;
    m_state->screen.clear();
    m_state->text_column = 1;
    m_state->text_row = 1;
    m_state->present_now(Clock::now());
    return true;
}

std::string Display::graphics_missing() const {
    return m_state->backend->missing();
}

bool Display::in_graphics_mode() const {
    return m_state->graphics;
}

bool Display::graphics_on_standard_output() const {
    return m_state->graphics && m_state->backend->shows_on_standard_output();
}

void Display::fill_rectangle(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    m_state->screen.fill_rectangle(x1, y1, x2, y2, colour);
    m_state->present_if_due();
}

void Display::draw_outline(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    m_state->screen.draw_outline(x1, y1, x2, y2, colour);
    m_state->present_if_due();
}

void Display::set_pixel(int x, int y, std::uint8_t colour) {
    m_state->screen.set_pixel(x, y, colour);
    m_state->present_if_due();
}

void Display::set_pixels(int x, int y, std::span<const std::uint8_t> colours) {
    m_state->screen.set_pixels(x, y, colours);
    // Each pixel counts as a drawing call would: the screen is presented as
    // often as if they had been drawn one by one.
    m_state->present_if_due(static_cast<int>(std::min<std::size_t>(colours.size(), k_changes_per_clock_read)));
}

void Display::load_palette(const Palette& registers) {
    m_state->screen.load_palette(registers);
    m_state->present_if_due();
}

void Display::write_text(std::string_view cp437) {
    State& state = *m_state;
    for (char byte : cp437) {
        if (byte == '\n') {
            state.next_text_row();
        } else if (byte == '\r') {
            state.text_column = 1;
        } else {
            state.screen.draw_character(state.text_column, state.text_row, static_cast<std::uint8_t>(byte),
                                        k_text_foreground, k_text_background);
            if (++state.text_column > k_text_columns) {
                state.next_text_row();
            }
        }
    }
    state.present_if_due();
}

bool Display::poll_key() {
    if (!m_state->graphics) {
        return false;
    }
    bool key = m_state->backend->poll_key();
    m_state->stop_if_lost();
    return key;
}

bool Display::has_keyboard() const {
    return m_state->backend->has_keyboard();
}

bool Display::lost() const {
    return m_state->backend->lost();
}

bool Display::text_fits_below_picture(std::string_view utf8) const {
    return m_state->graphics && m_state->backend->text_fits_below(utf8);
}

void Display::flush_and_wait_key(std::string_view text_below) {
    if (!m_state->graphics) {
        wait_for_terminal_key();
        return;
    }
    m_state->present_now(Clock::now());
    m_state->backend->flush_keys();
    if (!text_below.empty() && m_state->backend->text_fits_below(text_below)) {
        m_state->backend->show_text_below(text_below);
    }
    m_state->backend->wait_key(std::nullopt);
}

void Display::return_to_start_mode() {
    State& state = *m_state;
    if (!state.graphics) {
        return;
    }
    state.present_now(Clock::now());
    std::optional<DosError> screenshot_failure;
    if (state.settings.screenshot) {
        try {
            write_screen_png(*state.settings.screenshot, state.screen);
        } catch (const DosError& error) {
            screenshot_failure = error;
        }
    }
    if (state.settings.hold) {
        state.backend->wait_key(state.settings.hold);
    }
    state.backend->close();
    state.graphics = false;
    if (screenshot_failure) {
        // While another error is being reported, that error is the one to
        // end the program with; the screenshot's only gets a warning.
        if (std::current_exception() != nullptr) {
            std::fprintf(stderr, "%s\n", with_control_glyphs(screenshot_failure->what()).c_str());
        } else {
            throw *screenshot_failure;
        }
    }
}

void Display::check_screenshot_target(const ProtectedFiles& protected_files,
                                      const std::function<void(const std::filesystem::path&)>& further_check) {
    std::optional<std::filesystem::path>& screenshot = m_state->settings.screenshot;
    if (!screenshot) {
        return;
    }
    try {
        check_output_target(*screenshot, screenshot->string(), protected_files, messages::k_writing_screenshot);
        if (further_check) {
            further_check(*screenshot);
        }
    } catch (const DosError&) {
        // The fatal report that follows must not write it after all.
        screenshot.reset();
        throw;
    }
}

const VgaScreen& Display::screen() const {
    return m_state->screen;
}

}  // namespace platform
