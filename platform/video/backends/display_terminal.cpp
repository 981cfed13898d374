#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "platform/video/display.h"
#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/host_io.h"
#include "platform/host/raw_terminal.h"
#include "platform/host/signal_cleanup.h"
#include "platform/video/backends/chafa_library.h"

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view k_enter_screen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view k_leave_screen = "\x1b[0m\x1b[?25h\x1b[?1049l";
// Kitty keeps its pictures until told to forget them.
constexpr std::string_view k_forget_kitty_images = "\x1b_Ga=d\x1b\\";
// The 320 x 200 mode is shown with the 4 : 3 shape of a VGA monitor.
constexpr int k_shown_width = 320;
constexpr int k_shown_height = 240;
constexpr auto k_key_poll_interval = std::chrono::milliseconds(1);
// Drawing costs time for every character cell and pixel: 80 columns (four
// pixels a cell), and a pixel picture of twice the mode's size, show the
// 320 x 200 mode well and keep a frame to a few milliseconds.
constexpr int k_largest_symbol_columns = 80;
constexpr int k_largest_picture_width = 2 * k_shown_width;
constexpr int k_largest_picture_height = 2 * k_shown_height;

// Everything needed to give the terminal back, in plain memory, so that a
// signal handler can do it with write() and tcsetattr() alone.
struct TerminalRestore {
    std::array<char, 64> text{};
    std::size_t length = 0;
    bool restore_settings = false;
    int input_fd = -1;
    termios settings{};
};

void restore_terminal(void* context) {
    const auto* restore = static_cast<const TerminalRestore*>(context);
    static_cast<void>(write_all(STDOUT_FILENO, std::string_view(restore->text.data(), restore->length)));
    if (restore->restore_settings) {
        tcsetattr(restore->input_fd, TCSANOW, &restore->settings);
    }
}

// A program that calls exit() while the picture is up still gets its
// terminal back.
std::atomic<TerminalRestore*> g_restore_at_exit{nullptr};

void restore_at_exit() {
    if (TerminalRestore* restore = g_restore_at_exit.exchange(nullptr)) {
        restore_terminal(restore);
    }
}

class TerminalBackend final : public DisplayBackend {
public:
    explicit TerminalBackend(TerminalGraphics graphics) : m_graphics(graphics) {}
    ~TerminalBackend() override { close(); }
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    bool shows_on_standard_output() const override { return true; }

    // A picture of symbols is drawn on the CPU, some milliseconds a frame,
    // and a lost terminal is heard of by its signal: frames are spaced
    // sixteen times their cost, so that presenting takes about a sixteenth of
    // a run.
    int present_cost_factor() const override { return 16; }

    bool open() override {
        if (m_open) {
            return true;
        }
        if (isatty(STDOUT_FILENO) != 1) {
            return false;
        }
        // The picture is small: one thread draws it sooner than a pool
        // that has to be woken, and the program stays single-threaded.
        chafa().set_n_threads(1);
        choose_modes();
        if (isatty(STDIN_FILENO) == 1) {
            m_input.emplace(STDIN_FILENO);
        }
        prepare_restore();
        install_signal_cleanup();
        m_signal_cleanup.emplace(restore_terminal, &m_restore);
        static const bool registered = std::atexit(restore_at_exit) == 0;
        (void)registered;
        g_restore_at_exit.store(&m_restore);
        static_cast<void>(write_all(STDOUT_FILENO, k_enter_screen));
        m_open = true;
        return true;
    }

    void present(const VgaScreen& screen) override {
        if (!m_open) {
            return;
        }
        TerminalSize size = query_terminal_size();
        bool resized = m_canvas == nullptr || !(size == m_size);
        if (resized) {
            build_canvas(size);
        }
        for (std::size_t pixel = 0; pixel < screen.pixels().size(); ++pixel) {
            const PaletteRegister& entry = screen.palette()[screen.pixels()[pixel]];
            m_rgba[pixel * 4 + 0] = widen_component(entry.red);
            m_rgba[pixel * 4 + 1] = widen_component(entry.green);
            m_rgba[pixel * 4 + 2] = widen_component(entry.blue);
            m_rgba[pixel * 4 + 3] = 0xFF;
        }
        chafa().canvas_draw_all_pixels(m_canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, m_rgba.data(), k_screen_width,
                                     k_screen_height, k_screen_width * 4);
        GString* printed = chafa().canvas_print(m_canvas, m_info);
        // After a change of size the old picture would stand beside the new.
        std::string frame = resized ? "\x1b[0m\x1b[2J" : "";
        frame += place_frame(std::string_view(printed->str, printed->len));
        chafa().string_free(printed, TRUE);
        static_cast<void>(write_all(STDOUT_FILENO, frame));
    }

    bool text_fits_below(std::string_view utf8) const override {
        // The last line ends on the last row at most, so that nothing
        // scrolls the picture away.
        return m_open && m_canvas != nullptr && m_picture_rows + rows_of_text(utf8) <= m_size.rows;
    }

    void show_text_below(std::string_view utf8) override {
        if (!text_fits_below(utf8)) {
            return;
        }
        std::string text = "\x1b[0m";
        int row = m_picture_rows + 1;
        for (std::string_view line : lines_of(utf8)) {
            text += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
            text += line;
            row += rows_of_line(line);
        }
        static_cast<void>(write_all(STDOUT_FILENO, text));
    }

    bool poll_key() override {
        if (!m_input) {
            return false;
        }
        // A read is a system call; the decoder polls after every code.
        auto now = Clock::now();
        if (now - m_last_poll < k_key_poll_interval) {
            return false;
        }
        m_last_poll = now;
        return m_input->read_key(std::chrono::milliseconds(0));
    }

    bool wait_key(std::optional<std::chrono::milliseconds> timeout) override {
        return m_input && m_input->read_key(timeout);
    }

    void flush_keys() override {
        if (m_input) {
            m_input->discard_typed_ahead();
        }
    }

    void close() override {
        if (!m_open) {
            return;
        }
        g_restore_at_exit.store(nullptr);
        static_cast<void>(write_all(STDOUT_FILENO, std::string_view(m_restore.text.data(), m_restore.length)));
        m_input.reset();
        m_signal_cleanup.reset();
        release_canvas();
        if (m_info != nullptr) {
            chafa().term_info_unref(m_info);
            m_info = nullptr;
        }
        m_open = false;
    }

private:
    void choose_modes() {
        ChafaTermDb* database = chafa().term_db_get_default();
        m_info = chafa().term_db_detect(database, environ);
        if (m_graphics == TerminalGraphics::automatic) {
            m_pixel_mode = detected_pixel_mode(m_info);
        } else {
            // Asked for by name: take the terminal's word for it and make
            // sure the sequences are there.
            ChafaTermInfo* fallback = chafa().term_db_get_fallback_info(database);
            chafa().term_info_supplement(m_info, fallback);
            chafa().term_info_unref(fallback);
            switch (m_graphics) {
            case TerminalGraphics::sixels: m_pixel_mode = CHAFA_PIXEL_MODE_SIXELS; break;
            case TerminalGraphics::kitty: m_pixel_mode = CHAFA_PIXEL_MODE_KITTY; break;
            case TerminalGraphics::iterm: m_pixel_mode = CHAFA_PIXEL_MODE_ITERM2; break;
            default: m_pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS; break;
            }
        }
        m_canvas_mode = detected_canvas_mode(m_info);
    }

    void prepare_restore() {
        std::string text;
        if (m_pixel_mode == CHAFA_PIXEL_MODE_KITTY) {
            text += k_forget_kitty_images;
        }
        text += k_leave_screen;
        m_restore.length = std::min(text.size(), m_restore.text.size());
        std::memcpy(m_restore.text.data(), text.data(), m_restore.length);
        m_restore.restore_settings = m_input.has_value();
        if (m_input) {
            m_restore.input_fd = m_input->fd();
            m_restore.settings = m_input->saved_settings();
        }
    }

    static std::vector<std::string_view> lines_of(std::string_view text) {
        std::vector<std::string_view> lines;
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // The rows a line of text takes as the terminal wraps it, a column a
    // character.
    int rows_of_line(std::string_view line) const {
        const int width = static_cast<int>(utf8_characters(line).size());
        return std::max(1, (width + m_size.columns - 1) / m_size.columns);
    }

    int rows_of_text(std::string_view text) const {
        int rows = 0;
        for (std::string_view line : lines_of(text)) {
            rows += rows_of_line(line);
        }
        return rows;
    }

    void build_canvas(const TerminalSize& size) {
        release_canvas();
        m_size = size;
        // The last row stays empty, so drawing never scrolls the screen.
        int width = size.columns;
        int height = std::max(size.rows - 1, 1);
        if (m_pixel_mode == CHAFA_PIXEL_MODE_SYMBOLS) {
            width = std::min(width, k_largest_symbol_columns);
        } else {
            width = std::clamp(k_largest_picture_width / size.cell_width, 1, width);
            height = std::clamp(k_largest_picture_height / size.cell_height, 1, height);
        }
        float font_ratio = static_cast<float>(size.cell_width) / static_cast<float>(size.cell_height);
        chafa().calc_canvas_geometry(k_shown_width, k_shown_height, &width, &height, font_ratio, TRUE, FALSE);
        m_left_column = (size.columns - width) / 2 + 1;
        m_picture_rows = height;
        ChafaCanvasConfig* config = chafa().canvas_config_new();
        chafa().canvas_config_set_geometry(config, width, height);
        chafa().canvas_config_set_cell_geometry(config, size.cell_width, size.cell_height);
        chafa().canvas_config_set_pixel_mode(config, m_pixel_mode);
        chafa().canvas_config_set_canvas_mode(config, m_canvas_mode);
        // A flat-coloured picture needs no search for the best symbol.
        chafa().canvas_config_set_work_factor(config, 0.2f);
        m_canvas = chafa().canvas_new(config);
        chafa().canvas_config_unref(config);
        m_rgba.assign(static_cast<std::size_t>(k_screen_width) * k_screen_height * 4, 0);
    }

    void release_canvas() {
        if (m_canvas != nullptr) {
            chafa().canvas_unref(m_canvas);
            m_canvas = nullptr;
        }
    }

    // Puts the picture in the middle of the screen: text rows each go to
    // their own place; a pixel picture starts at the top left corner.
    std::string place_frame(std::string_view printed) const {
        std::string frame;
        frame.reserve(printed.size() + 512);
        auto move_to = [&frame](int row, int column) {
            frame += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
        };
        if (m_pixel_mode != CHAFA_PIXEL_MODE_SYMBOLS) {
            move_to(1, m_left_column);
            frame += printed;
            return frame;
        }
        int row = 1;
        while (!printed.empty()) {
            std::size_t end = printed.find('\n');
            move_to(row++, m_left_column);
            frame += printed.substr(0, end);
            if (end == std::string_view::npos) {
                break;
            }
            printed.remove_prefix(end + 1);
        }
        frame += "\x1b[0m";
        return frame;
    }

    TerminalGraphics m_graphics;
    bool m_open = false;
    ChafaTermInfo* m_info = nullptr;
    ChafaPixelMode m_pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;
    ChafaCanvasMode m_canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
    ChafaCanvas* m_canvas = nullptr;
    TerminalSize m_size;
    int m_left_column = 1;
    int m_picture_rows = 0;  // the rows from the top that the picture takes
    std::vector<std::uint8_t> m_rgba;
    std::optional<RawTerminalInput> m_input;
    TerminalRestore m_restore;
    std::optional<ScopedSignalCleanup> m_signal_cleanup;
    Clock::time_point m_last_poll{};
};

}  // namespace

std::unique_ptr<DisplayBackend> make_terminal_backend(TerminalGraphics graphics) {
    std::string error;
    if (load_chafa(error) == nullptr) {
        throw DosError(messages::k_device_unavailable, "choosing the display",
                       "terminal pictures need libchafa, which could not be loaded: " + error);
    }
    return std::make_unique<TerminalBackend>(graphics);
}

}  // namespace platform
