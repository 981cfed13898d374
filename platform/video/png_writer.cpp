#include "platform/video/png_writer.h"

#include <csetjmp>
#include <png.h>
#include <string>

#include "platform/host/atomic_file.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace platform {

namespace {

constexpr int k_palette_size = 256;
constexpr int k_bit_depth = 8;

[[noreturn]] void jump_on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// libpng reports failures with longjmp, so these functions hold nothing with
// a destructor across their setjmp; the bytes go to memory through a callback
// that turns a C++ failure into png_error.
void append_to_buffer(png_structp png, png_bytep data, png_size_t length) {
    auto* buffer = static_cast<std::string*>(png_get_io_ptr(png));
    try {
        buffer->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

void flush_nothing(png_structp) {}

bool encode_png(std::string* buffer, const std::uint8_t* pixels, int width, int height,
                const png_color* palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, buffer, append_to_buffer, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), k_bit_depth,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, k_palette_size);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + static_cast<std::ptrdiff_t>(y) * width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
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
    if (!encode_png(&bytes, screen.pixels().data(), k_screen_width, k_screen_height, palette)) {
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
