/*
 * Binds libchafa at run time and works out what kind of picture the terminal can take.
 * load_chafa() must succeed before chafa() or the two detection functions are called, since these
 * go through the table it fills. Detection tries the terminal's sequences from the best down to a
 * plain fallback; the size query asks the kernel and needs no library.
 */
#include "platform/video/backends/chafa_library.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/host/shared_library.h"

namespace platform {

const ChafaLibrary* load_chafa(std::string& error) {
    // Static initialisers run once, on the first call, so a failed load is remembered and not
    // tried again. The chain stops at the first name not found, and the table is then withheld
    // whole.
    static SharedLibrary library("libchafa.so.0");
    static ChafaLibrary functions;
    static bool found = library.is_loaded() &&
           library.find("chafa_calc_canvas_geometry", functions.calc_canvas_geometry) &&
           library.find("chafa_canvas_config_new", functions.canvas_config_new) &&
           library.find("chafa_canvas_config_set_canvas_mode", functions.canvas_config_set_canvas_mode) &&
           library.find("chafa_canvas_config_set_cell_geometry", functions.canvas_config_set_cell_geometry) &&
           library.find("chafa_canvas_config_set_geometry", functions.canvas_config_set_geometry) &&
           library.find("chafa_canvas_config_set_pixel_mode", functions.canvas_config_set_pixel_mode) &&
           library.find("chafa_canvas_config_set_work_factor", functions.canvas_config_set_work_factor) &&
           library.find("chafa_canvas_config_unref", functions.canvas_config_unref) &&
           library.find("chafa_canvas_draw_all_pixels", functions.canvas_draw_all_pixels) &&
           library.find("chafa_canvas_new", functions.canvas_new) &&
           library.find("chafa_canvas_print", functions.canvas_print) &&
           library.find("chafa_canvas_unref", functions.canvas_unref) &&
           library.find("chafa_set_n_threads", functions.set_n_threads) &&
           library.find("chafa_term_db_detect", functions.term_db_detect) &&
           library.find("chafa_term_db_get_default", functions.term_db_get_default) &&
           library.find("chafa_term_db_get_fallback_info", functions.term_db_get_fallback_info) &&
           library.find("chafa_term_info_have_seq", functions.term_info_have_seq) &&
           library.find("chafa_term_info_supplement", functions.term_info_supplement) &&
           library.find("chafa_term_info_unref", functions.term_info_unref) &&
           library.find("g_string_free", functions.string_free);
    // Written on success too, so callers go by the returned pointer and not by this text.
    error = library.error();
    return found ? &functions : nullptr;
}

const ChafaLibrary& chafa() {
    std::string ignored;
    return *load_chafa(ignored);
}

// A terminal may offer several of these, so the order is the preference: one with both kitty and
// sixel sequences gets kitty.
ChafaPixelMode detected_pixel_mode(ChafaTermInfo* info) {
    if (chafa().term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
        return CHAFA_PIXEL_MODE_KITTY;
    }
    if (chafa().term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
        return CHAFA_PIXEL_MODE_ITERM2;
    }
    if (chafa().term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
        return CHAFA_PIXEL_MODE_SIXELS;
    }
    return CHAFA_PIXEL_MODE_SYMBOLS;
}

// Tested from the most colours down, because a terminal with direct colour may offer the smaller
// palettes as well.
ChafaCanvasMode detected_canvas_mode(ChafaTermInfo* info) {
    if (chafa().term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    }
    if (chafa().term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
        return CHAFA_CANVAS_MODE_INDEXED_256;
    }
    if (chafa().term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16)) {
        return CHAFA_CANVAS_MODE_INDEXED_16;
    }
    if (chafa().term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_8)) {
        return CHAFA_CANVAS_MODE_INDEXED_8;
    }
    return CHAFA_CANVAS_MODE_FGBG;
}

TerminalSize query_terminal_size() {
    TerminalSize size;
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
        // Both axes need at least one pixel a cell, or the default cell size stays: the divisions
        // round down, and a 0 would become a divisor when the terminal backend builds its canvas.
        // With 1280 x 768 pixels and 80 x 24 cells, a cell is 16 x 32.
        if (window.ws_xpixel >= window.ws_col && window.ws_ypixel >= window.ws_row) {
            size.cell_width = window.ws_xpixel / window.ws_col;
            size.cell_height = window.ws_ypixel / window.ws_row;
        }
    }
    return size;
}


}  // namespace platform
