/*
 * Encodes the VGA screen as a palette PNG in memory and hands the finished bytes to replace_file,
 * so a failed encoding never reaches the target file. write_screen_png builds the palette,
 * encode_png drives libpng, and append_to_buffer collects the output in a string. The libpng
 * functions come from a table that png_library fills on first use; the callbacks fetch the same
 * table. A libpng error jumps back into encode_png and comes out as false, which write_screen_png
 * turns into a DosError.
 */
#include "platform/video/png_writer.h"

#include <csetjmp>
#include <png.h>
#include <string>

#include "platform/host/atomic_file.h"
#include "platform/host/shared_library.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace platform {

namespace {

constexpr int k_palette_size = 256;
constexpr int k_bit_depth = 8;
constexpr const char* k_png_soname = "libpng16.so.16";

// libpng's functions, found in the library when a screenshot is first
// written: a run that asks for none never maps libpng and zlib.
struct PngLibrary {
    // decltype takes just the type from png.h and does not evaluate its operand, so these members
    // make no link-time reference to libpng. Each stays null until png_library looks it up.
    decltype(&::png_create_info_struct) create_info_struct = nullptr;
    decltype(&::png_create_write_struct) create_write_struct = nullptr;
    decltype(&::png_destroy_write_struct) destroy_write_struct = nullptr;
    decltype(&::png_error) error = nullptr;
    decltype(&::png_get_io_ptr) get_io_ptr = nullptr;
    decltype(&::png_longjmp) longjmp = nullptr;
    decltype(&::png_set_IHDR) set_header = nullptr;
    decltype(&::png_set_PLTE) set_palette = nullptr;
    decltype(&::png_set_longjmp_fn) set_longjmp_fn = nullptr;
    decltype(&::png_set_write_fn) set_write_fn = nullptr;
    decltype(&::png_write_end) write_end = nullptr;
    decltype(&::png_write_info) write_info = nullptr;
    decltype(&::png_write_row) write_row = nullptr;
};

// The statics are set up once, in this order. The chain of finds stops at the first missing
// symbol, and the table is handed out only when all were found. The outcome is kept too: after a
// failed first call, later calls throw again without a new search.
const PngLibrary& png_library() {
    static SharedLibrary library(k_png_soname);
    static PngLibrary functions;
    static const bool found = library.is_loaded() &&
                              library.find("png_create_info_struct", functions.create_info_struct) &&
                              library.find("png_create_write_struct", functions.create_write_struct) &&
                              library.find("png_destroy_write_struct", functions.destroy_write_struct) &&
                              library.find("png_error", functions.error) &&
                              library.find("png_get_io_ptr", functions.get_io_ptr) &&
                              library.find("png_longjmp", functions.longjmp) &&
                              library.find("png_set_IHDR", functions.set_header) &&
                              library.find("png_set_PLTE", functions.set_palette) &&
                              library.find("png_set_longjmp_fn", functions.set_longjmp_fn) &&
                              library.find("png_set_write_fn", functions.set_write_fn) &&
                              library.find("png_write_end", functions.write_end) &&
                              library.find("png_write_info", functions.write_info) &&
                              library.find("png_write_row", functions.write_row);
    if (!found) {
        throw DosError(messages::k_device_unavailable, std::string(messages::k_writing_screenshot),
                       std::string("it needs libpng (") + k_png_soname + "): " + library.error());
    }
    return functions;
}

// Never returns: png_longjmp leaves for the setjmp of encode_png.
void jump_on_error(png_structp png, png_const_charp) {
    // The 1 is what setjmp returns in encode_png, where any value but 0 means failure. The message
    // is dropped, so the caller learns only that encoding failed.
    png_library().longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// libpng reports failures with longjmp, so these functions hold nothing with
// a destructor across their setjmp; the bytes go to memory through a callback
// that turns a C++ failure into png_error.
void append_to_buffer(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the string that encode_png registered with set_write_fn. libpng calls this
    // repeatedly, and each call adds to the string's end.
    auto* buffer = static_cast<std::string*>(png_library().get_io_ptr(png));
    try {
        buffer->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        png_library().error(png, "out of memory");
    }
}

// A string needs no flush, but passing null instead would select libpng's default, which takes the
// io pointer for a FILE*.
void flush_nothing(png_structp) {}

// Returns false on a libpng failure, leaving in `buffer` whatever was written so far. `pixels`
// must hold width * height bytes and `palette` k_palette_size entries.
bool encode_png(const PngLibrary& library, std::string* buffer, const std::uint8_t* pixels, int width,
                int height, const png_color* palette) {
    png_structp png = library.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = library.create_info_struct(png);
    // png_jmpbuf, through the loaded library.
    if (info == nullptr || setjmp(*library.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf))) != 0) {
        // Reached without an info struct, or by the jump from an error in the calls below.
        library.destroy_write_struct(&png, &info);
        return false;
    }
    library.set_write_fn(png, buffer, append_to_buffer, flush_nothing);
    library.set_header(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), k_bit_depth,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    library.set_palette(png, info, palette, k_palette_size);
    // Writes the signature and the chunks that precede the image data, so header and palette must
    // be set by now.
    library.write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Rows are one byte per pixel without padding: at width 320, row 2 starts at byte 640.
        library.write_row(png, pixels + static_cast<std::ptrdiff_t>(y) * width);
    }
    library.write_end(png, nullptr);
    library.destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void write_screen_png(const std::filesystem::path& path, const VgaScreen& screen) {
    png_color palette[k_palette_size];
    for (int index = 0; index < k_palette_size; ++index) {
        const PaletteRegister& entry = screen.palette()[index];
        palette[index] = {widen_component(entry.red), widen_component(entry.green), widen_component(entry.blue)};
    }
    const std::string operation(messages::k_writing_screenshot);
    std::string bytes;
    // `bytes` lives here, outside the frame that the jump returns to, so its destructor runs
    // normally even when encoding fails.
    if (!encode_png(png_library(), &bytes, screen.pixels().data(), k_screen_width, k_screen_height, palette)) {
        throw DosError(messages::k_out_of_memory, operation, path.string());
    }
    ResolvedPath target{path.string(), path};
    try {
        replace_file(target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     ordinary_new_file_mode(), operation);
    } catch (const DosError& error) {
        // Whatever kept the file from being written, the screenshot is a file
        // that could not be accessed.
        throw DosError(messages::k_path_file_access_error, operation, error.detail());
    }
}

}  // namespace platform
