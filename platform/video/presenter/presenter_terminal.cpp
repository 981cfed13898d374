/*
 * Shows picture scenes on a terminal through libchafa and turns typed bytes into presenter keys.
 * The factory loads libchafa first, since the constructor already calls it; the constructor then
 * detects what the terminal can draw and switches to the alternate screen. Each show draws the
 * scene anew at the terminal's current size and sends it as one string. close undoes the
 * constructor's work, and a signal cleanup restores the screen if the program is ended before
 * that.
 */
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/host/host_io.h"
#include "platform/host/raw_terminal.h"
#include "platform/host/signal_cleanup.h"
#include "platform/video/backends/chafa_library.h"
#include "platform/video/presenter/presenter_devices.h"
#include "platform/video/presenter/scene_frame.h"

// Declared by hand, as POSIX asks of programs that use it; libchafa detects the terminal from
// these variables.
extern char** environ;

namespace platform {

namespace {

// Switches to the alternate screen, hides the cursor, resets the colours and clears.
// k_leave_screen undoes this, going back to the normal screen last.
constexpr std::string_view k_enter_screen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view k_leave_screen = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Gives the terminal's screen back when a signal ends the program; the
// raw keys give their settings back themselves.
void leave_screen(void*) {
    static_cast<void>(write_all(STDOUT_FILENO, k_leave_screen));
}

// The pictures drawn by libchafa on the terminal of standard output, in its
// alternate screen, as large as the terminal holds them; the caption on the
// row below them. Keys come from standard input when it is a terminal.
class TerminalPresenter final : public PicturePresenter {
public:
    TerminalPresenter() {
        chafa().set_n_threads(1);
        ChafaTermDb* database = chafa().term_db_get_default();
        m_info = chafa().term_db_detect(database, environ);
        m_pixel_mode = detected_pixel_mode(m_info);
        m_canvas_mode = detected_canvas_mode(m_info);
        if (isatty(STDIN_FILENO) == 1) {
            m_input.emplace(STDIN_FILENO);
        }
        install_signal_cleanup();
        // Registered before the screen is entered, so a signal arriving in between still finds the
        // cleanup in place.
        m_cleanup.emplace(&leave_screen, nullptr);
        static_cast<void>(write_all(STDOUT_FILENO, k_enter_screen));
    }

    ~TerminalPresenter() override { close(); }

    // m_info doubles as the mark of an open presenter, so a second call, such as the destructor's
    // after an explicit close, does nothing. The screen is left before the cleanup is dropped: a
    // signal in between merely sends the leave sequence twice.
    void close() override {
        if (m_info == nullptr) {
            return;
        }
        static_cast<void>(write_all(STDOUT_FILENO, k_leave_screen));
        m_cleanup.reset();
        m_input.reset();
        chafa().term_info_unref(m_info);
        m_info = nullptr;
    }
    TerminalPresenter(const TerminalPresenter&) = delete;
    TerminalPresenter& operator=(const TerminalPresenter&) = delete;

    void show(const PictureScene& scene) override {
        if (m_info == nullptr) {
            return;
        }
        const TerminalSize size = query_terminal_size();
        const auto [width, height] = pictures_size(scene, 1);
        const RgbFrame frame = draw_scene(scene, width, height, false);
        std::vector<std::uint8_t> rgba(frame.pixels.size() * 4);
        for (std::size_t pixel = 0; pixel < frame.pixels.size(); ++pixel) {
            // A frame pixel is 0xRRGGBB: 0x123456 becomes the bytes 12 34 56 FF, the last one
            // being full opacity.
            rgba[pixel * 4 + 0] = static_cast<std::uint8_t>(frame.pixels[pixel] >> 16);
            rgba[pixel * 4 + 1] = static_cast<std::uint8_t>(frame.pixels[pixel] >> 8);
            rgba[pixel * 4 + 2] = static_cast<std::uint8_t>(frame.pixels[pixel]);
            rgba[pixel * 4 + 3] = 0xFF;
        }
        // The caption takes the row below the picture, and the last row
        // stays empty, so that nothing scrolls.
        int columns = size.columns;
        // Of 24 rows the picture may use 22, which puts the caption on row 23 at the lowest. The
        // floor of 1 keeps the canvas from being empty on a tiny terminal.
        int rows = std::max(size.rows - 2, 1);
        const float font_ratio = static_cast<float>(size.cell_width) / static_cast<float>(size.cell_height);
        // Shrinks columns and rows in place to the part that the picture fills. TRUE lets small
        // pictures grow, FALSE keeps their proportions; the font ratio, 0.5 for cells of 10 by 20,
        // accounts for cells that are not square.
        chafa().calc_canvas_geometry(width, height, &columns, &rows, font_ratio, TRUE, FALSE);
        ChafaCanvasConfig* config = chafa().canvas_config_new();
        chafa().canvas_config_set_geometry(config, columns, rows);
        chafa().canvas_config_set_cell_geometry(config, size.cell_width, size.cell_height);
        chafa().canvas_config_set_pixel_mode(config, m_pixel_mode);
        chafa().canvas_config_set_canvas_mode(config, m_canvas_mode);
        ChafaCanvas* canvas = chafa().canvas_new(config);
        chafa().canvas_config_unref(config);
        chafa().canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height, width * 4);
        GString* printed = chafa().canvas_print(canvas, m_info);
        std::string text = "\x1b[0m\x1b[2J";
        const std::string_view picture(printed->str, printed->len);
        // Graphics output is one escape stream and must go out unsplit.
        if (m_pixel_mode != CHAFA_PIXEL_MODE_SYMBOLS) {
            text += "\x1b[1;1H";
            text += picture;
        } else {
            // Symbol output is split at its newlines and each line placed by a cursor move, so
            // "ab\ncd" puts "ab" on row 1 and "cd" on row 2. Without a further newline find gives
            // npos, which min turns into the end of the text.
            int row = 1;
            for (std::size_t start = 0; start < picture.size();) {
                const std::size_t end = std::min(picture.find('\n', start), picture.size());
                text += "\x1b[" + std::to_string(row++) + ";1H";
                text += picture.substr(start, end - start);
                start = end + 1;
            }
        }
        // `picture` is a view into this string, so it may be freed only after the copy into
        // `text`.
        chafa().string_free(printed, TRUE);
        chafa().canvas_unref(canvas);
        const std::string& line = scene.restored ? scene.caption : scene.message;
        // `rows` is the fitted height by now, so the caption sits directly under the picture.
        text += "\x1b[0m\x1b[" + std::to_string(rows + 1) + ";1H\x1b[K";
        text += line.substr(0, static_cast<std::size_t>(size.columns));
        static_cast<void>(write_all(STDOUT_FILENO, text));
    }

    std::vector<PresenterKey> take_keys(std::chrono::milliseconds timeout) override {
        std::vector<PresenterKey> keys;
        // Without a terminal on standard input, or after close, this returns at once and does not
        // wait out `timeout`.
        if (!m_input) {
            return keys;
        }
        const std::optional<std::string> typed = m_input->read_typed(timeout);
        if (!typed) {
            return keys;
        }
        if (typed->empty()) {
            keys.push_back(PresenterKey::quit);  // the terminal hung up
            return keys;
        }
        for (std::size_t at = 0; at < typed->size();) {
            const std::string_view rest = std::string_view(*typed).substr(at);
            // Arrow keys arrive as ESC [ D or, in application cursor mode, ESC O D. For "\x1b[Cq"
            // the first three bytes give next and the fourth gives quit.
            if (rest.starts_with("\x1b[D") || rest.starts_with("\x1bOD")) {
                keys.push_back(PresenterKey::previous);
                at += 3;
            } else if (rest.starts_with("\x1b[C") || rest.starts_with("\x1bOC")) {
                keys.push_back(PresenterKey::next);
                at += 3;
            } else {
                if (rest.front() == 's' || rest.front() == 'S') {
                    keys.push_back(PresenterKey::received);
                } else if (rest.front() == 'q' || rest.front() == 'Q') {
                    keys.push_back(PresenterKey::quit);
                }
                // Bytes that match nothing are skipped one at a time.
                ++at;
            }
        }
        return keys;
    }

private:
    ChafaTermInfo* m_info = nullptr;
    ChafaPixelMode m_pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;
    ChafaCanvasMode m_canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
    std::optional<RawTerminalInput> m_input;
    std::optional<ScopedSignalCleanup> m_cleanup;
};

}  // namespace

std::unique_ptr<PicturePresenter> make_terminal_presenter() {
    std::string error;
    // An already loaded library is a precondition of the constructor, which uses chafa() without a
    // check.
    if (load_chafa(error) == nullptr) {
        throw_device_missing("terminal pictures need libchafa, which could not be loaded: " + error);
    }
    return std::make_unique<TerminalPresenter>();
}

}  // namespace platform
