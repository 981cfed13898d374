#include <SDL_syswm.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/video/display.h"
#include "platform/host/raw_terminal.h"
#include "platform/video/backends/sdl_library.h"
#include "platform/video/backends/x_connection.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A VGA monitor shows the 320 x 200 mode on a 4 : 3 tube: each column is
// widened by a whole number, rows are stretched by nearest neighbour.
constexpr int k_shown_height_per_scale = 240;
constexpr int k_largest_scale = 3;
// How often a busy run lets the window see its events.
constexpr auto k_event_interval = std::chrono::milliseconds(2);
// The BIOS keyboard buffer holds fifteen keys.
constexpr int k_key_buffer_size = 15;

// How often a wait for a key looks at the window's events.
constexpr Uint32 k_wait_poll_ms = 10;

// Rows of the 320 x 200 screen, first and last included.
struct ScreenRows {
    int first;
    int last;
};

class WindowBackend final : public DisplayBackend {
public:
    WindowBackend() = default;
    ~WindowBackend() override {
        close();
        disconnect();
    }
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    // Reaches the graphical display; false when there is none.
    static bool connect() { return connect_sdl_video(); }

    bool open() override {
        if (m_window != nullptr) {
            return true;
        }
        if (!m_connected) {
            m_connected = connect();
            if (!m_connected) {
                return false;
            }
        }
        int scale = choose_scale();
        m_width = k_screen_width * scale;
        m_height = k_shown_height_per_scale * scale;
        m_window = sdl().CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    m_width, m_height, SDL_WINDOW_SHOWN);
        if (m_window == nullptr) {
            return false;
        }
        watch_connection();
        m_frame = sdl().CreateRGBSurfaceWithFormat(0, m_width, m_height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (m_frame == nullptr) {
            close();
            return false;
        }
        m_source_row.resize(static_cast<std::size_t>(m_height));
        for (int row = 0; row < m_height; ++row) {
            m_source_row[row] = row * k_screen_height / m_height;
        }
        m_pending_keys = 0;
        m_shown_surface = nullptr;
        return true;
    }

    // Only the rows that changed since the last frame are drawn and sent to
    // the X server: while a picture is restored that is the few rows of the
    // progress bars, a tenth of the window.
    void present(const VgaScreen& screen) override {
        if (m_window == nullptr || m_lost) {
            return;
        }
        if (std::optional<ScreenRows> changed = changed_rows(screen)) {
            draw_frame(screen, *changed);
            show_frame(*changed);
            m_shown_pixels = screen.pixels();
            m_shown_palette = screen.palette();
        }
        handle_events();
    }

    bool poll_key() override {
        if (m_lost) {
            return false;
        }
        if (m_pending_keys == 0) {
            auto now = Clock::now();
            if (now - m_last_events < k_event_interval) {
                return false;
            }
            handle_events();
        }
        return take_key();
    }

    bool wait_key(std::optional<std::chrono::milliseconds> timeout) override {
        if (m_window == nullptr || m_lost) {
            return false;
        }
        auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
        handle_events();
        // The user may be at the terminal the program was started from
        // rather than at the window: a key typed there counts too.
        std::optional<RawTerminalInput> terminal;
        if (standard_streams_are_terminals()) {
            terminal.emplace(STDIN_FILENO);
        }
        // Poll rather than SDL_WaitEventTimeout: the waiting call has SDL wake
        // itself with an event sent over a second connection to the window,
        // which can reach the X server after the window is gone, and Xlib
        // ends the program on that error.
        while (m_pending_keys == 0) {
            // No key can come from a window that has gone with its server.
            if (m_lost || (timeout && Clock::now() >= deadline)) {
                return false;
            }
            if (terminal && terminal->read_key(std::chrono::milliseconds(k_wait_poll_ms))) {
                return true;
            }
            if (!terminal) {
                sdl().Delay(k_wait_poll_ms);
            }
            handle_events();
        }
        return take_key();
    }

    void flush_keys() override {
        if (m_lost) {
            return;
        }
        handle_events();
        m_pending_keys = 0;
        if (standard_streams_are_terminals()) {
            tcflush(STDIN_FILENO, TCIFLUSH);
        }
    }

    void close() override {
        if (m_lost) {
            // The connection is gone: SDL would only talk to a dead socket.
            // The process ends soon; what SDL holds goes with it.
            m_frame = nullptr;
            m_window = nullptr;
            m_shown_surface = nullptr;
            m_connected = false;
            return;
        }
        if (m_frame != nullptr) {
            sdl().FreeSurface(m_frame);
            m_frame = nullptr;
        }
        if (m_window != nullptr) {
            sdl().DestroyWindow(m_window);
            m_window = nullptr;
            m_shown_surface = nullptr;
            // Leave the window system now, not at exit: the window goes at
            // once, and events still on their way for it (a close request
            // sent twice, say) meet no connection that would answer them.
            disconnect();
        }
    }

    bool lost() const override { return m_lost; }

private:
    // Xlib would end the program when the X server goes away; it only notes
    // the loss instead, and the run reports it.
    void watch_connection() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (sdl().GetWindowWMInfo(m_window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
            watch_x_connection(info.info.x11.display, &m_lost);
        }
    }

    void disconnect() {
        if (m_connected) {
            sdl().QuitSubSystem(SDL_INIT_VIDEO);
            m_connected = false;
        }
    }

    static int choose_scale() {
        SDL_Rect usable{};
        if (sdl().GetDisplayUsableBounds(0, &usable) != 0) {
            return 2;
        }
        // Leave a tenth of the height for the window's frame and the panels.
        int fits = std::min(usable.w / k_screen_width, usable.h * 9 / 10 / k_shown_height_per_scale);
        return std::clamp(fits, 1, k_largest_scale);
    }

    // The rows of `screen` that differ from what the window shows; all of
    // them when the palette changed or the window shows nothing of it yet,
    // nothing when it shows `screen` as it is.
    std::optional<ScreenRows> changed_rows(const VgaScreen& screen) const {
        constexpr ScreenRows all{0, k_screen_height - 1};
        if (m_shown_surface == nullptr || screen.palette() != m_shown_palette) {
            return all;
        }
        auto row_differs = [&](int row) {
            std::size_t start = static_cast<std::size_t>(row) * k_screen_width;
            return std::memcmp(screen.pixels().data() + start, m_shown_pixels.data() + start, k_screen_width) != 0;
        };
        int first = 0;
        while (first < k_screen_height && !row_differs(first)) {
            ++first;
        }
        if (first == k_screen_height) {
            return std::nullopt;
        }
        int last = k_screen_height - 1;
        while (!row_differs(last)) {
            --last;
        }
        return ScreenRows{first, last};
    }

    // The window's rows that show the screen's rows `rows`, first and count.
    std::pair<int, int> window_rows(ScreenRows rows) const {
        auto begin = std::lower_bound(m_source_row.begin(), m_source_row.end(), rows.first);
        auto end = std::upper_bound(begin, m_source_row.end(), rows.last);
        return {static_cast<int>(begin - m_source_row.begin()), static_cast<int>(end - begin)};
    }

    // Draws the screen's rows `rows` into the frame, widened and stretched.
    void draw_frame(const VgaScreen& screen, ScreenRows rows) {
        std::array<std::uint32_t, 256> colours{};
        for (std::size_t index = 0; index < colours.size(); ++index) {
            const PaletteRegister& entry = screen.palette()[index];
            colours[index] = 0xFF000000u | (std::uint32_t{widen_component(entry.red)} << 16) |
                             (std::uint32_t{widen_component(entry.green)} << 8) | widen_component(entry.blue);
        }
        int scale = m_width / k_screen_width;
        auto* pixels = static_cast<std::uint8_t*>(m_frame->pixels);
        int previous_source = -1;
        auto [first_row, row_count] = window_rows(rows);
        for (int row = first_row; row < first_row + row_count; ++row) {
            auto* out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(row) * m_frame->pitch);
            int source = m_source_row[row];
            if (source == previous_source) {
                std::copy_n(out - m_frame->pitch / 4, m_width, out);
                continue;
            }
            previous_source = source;
            const std::uint8_t* in = screen.pixels().data() + source * k_screen_width;
            for (int column = 0; column < k_screen_width; ++column) {
                std::fill_n(out + column * scale, scale, colours[in[column]]);
            }
        }
    }

    // Sends the frame's rows that show the screen's rows `rows` to the
    // window; all of the frame when the window's surface is not the one
    // that was shown last (the first frame, or one SDL made anew).
    void show_frame(ScreenRows rows) {
        SDL_Surface* surface = sdl().GetWindowSurface(m_window);
        if (surface == nullptr) {
            m_shown_surface = nullptr;
            return;
        }
        if (surface != m_shown_surface) {
            rows = {0, k_screen_height - 1};
        }
        auto [first_row, row_count] = window_rows(rows);
        SDL_Rect band{0, first_row, m_width, row_count};
        SDL_Rect target = band;
        sdl().UpperBlit(m_frame, &band, surface, &target);
        sdl().UpdateWindowSurfaceRects(m_window, &band, 1);
        m_shown_surface = surface;
    }

    void handle_events() {
        m_last_events = Clock::now();
        SDL_Event event;
        while (sdl().PollEvent(&event) != 0) {
            handle_event(event);
        }
    }

    void handle_event(const SDL_Event& event) {
        switch (event.type) {
        case SDL_KEYDOWN:
            if (!is_modifier(event.key.keysym.sym)) {
                add_key();
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                // Closing the window is the user's way of saying "enough".
                add_key();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && m_window != nullptr &&
                       m_shown_surface != nullptr) {
                show_frame({0, k_screen_height - 1});
            }
            break;
        default:
            break;
        }
    }

    // Shift, Ctrl, Alt and the lock keys alone put nothing in the keyboard
    // buffer.
    static bool is_modifier(SDL_Keycode key) {
        switch (key) {
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT:
        case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK: case SDLK_MODE:
            return true;
        default:
            return false;
        }
    }

    void add_key() { m_pending_keys = std::min(m_pending_keys + 1, k_key_buffer_size); }

    bool take_key() {
        if (m_pending_keys == 0) {
            return false;
        }
        --m_pending_keys;
        return true;
    }

    SDL_Window* m_window = nullptr;
    bool m_connected = true;  // the factory connects before it makes the backend
    SDL_Surface* m_frame = nullptr;
    int m_width = 0;
    int m_height = 0;
    // The screen row that each row of the window shows.
    std::vector<int> m_source_row;
    // The screen as the window shows it, and the window surface it was
    // drawn on (none before the first frame).
    std::array<std::uint8_t, k_screen_width * k_screen_height> m_shown_pixels{};
    Palette m_shown_palette{};
    SDL_Surface* m_shown_surface = nullptr;
    int m_pending_keys = 0;
    Clock::time_point m_last_events{};
    std::atomic<bool> m_lost{false};
};

}  // namespace

std::unique_ptr<DisplayBackend> make_window_backend(std::string& missing) {
    if (!reach_graphical_display(missing)) {
        return nullptr;
    }
    return std::make_unique<WindowBackend>();
}

}  // namespace platform
