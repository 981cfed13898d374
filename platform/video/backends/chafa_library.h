#pragma once

#include <chafa.h>
#include <string>

namespace platform {

// libchafa's functions, found in the library when the terminal backend is
// first made (the VGA terminal display and the picture presenter's
// terminal alike): a run that shows no terminal picture never loads it.
struct ChafaLibrary {
    decltype(&::chafa_calc_canvas_geometry) calc_canvas_geometry = nullptr;
    decltype(&::chafa_canvas_config_new) canvas_config_new = nullptr;
    decltype(&::chafa_canvas_config_set_canvas_mode) canvas_config_set_canvas_mode = nullptr;
    decltype(&::chafa_canvas_config_set_cell_geometry) canvas_config_set_cell_geometry = nullptr;
    decltype(&::chafa_canvas_config_set_geometry) canvas_config_set_geometry = nullptr;
    decltype(&::chafa_canvas_config_set_pixel_mode) canvas_config_set_pixel_mode = nullptr;
    decltype(&::chafa_canvas_config_set_work_factor) canvas_config_set_work_factor = nullptr;
    decltype(&::chafa_canvas_config_unref) canvas_config_unref = nullptr;
    decltype(&::chafa_canvas_draw_all_pixels) canvas_draw_all_pixels = nullptr;
    decltype(&::chafa_canvas_new) canvas_new = nullptr;
    decltype(&::chafa_canvas_print) canvas_print = nullptr;
    decltype(&::chafa_canvas_unref) canvas_unref = nullptr;
    decltype(&::chafa_set_n_threads) set_n_threads = nullptr;
    decltype(&::chafa_term_db_detect) term_db_detect = nullptr;
    decltype(&::chafa_term_db_get_default) term_db_get_default = nullptr;
    decltype(&::chafa_term_db_get_fallback_info) term_db_get_fallback_info = nullptr;
    decltype(&::chafa_term_info_have_seq) term_info_have_seq = nullptr;
    decltype(&::chafa_term_info_supplement) term_info_supplement = nullptr;
    decltype(&::chafa_term_info_unref) term_info_unref = nullptr;
    decltype(&::g_string_free) string_free = nullptr;  // glib's, which libchafa needs
};

// The functions, or nothing (with the reason) when the library or one of
// them is missing. Loaded once.
const ChafaLibrary* load_chafa(std::string& error);
// The functions, once load_chafa() has found them.
const ChafaLibrary& chafa();

// The best pixel mode the terminal described by `info` takes: kitty, iTerm2
// or sixel pictures, else symbols.
ChafaPixelMode detected_pixel_mode(ChafaTermInfo* info);
// The most colours it takes.
ChafaCanvasMode detected_canvas_mode(ChafaTermInfo* info);

// The terminal's size in cells and, where it tells, in pixels.
struct TerminalSize {
    int columns = 80;
    int rows = 24;
    int cell_width = 10;
    int cell_height = 20;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The size of the terminal on standard output; 80 x 24 cells of 10 x 20
// pixels for what it does not tell.
TerminalSize query_terminal_size();

}  // namespace platform
