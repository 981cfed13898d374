/*
 * Turns the screen into an 8-bit palette PNG file and reads such a picture back, with libpng
 * working on memory only. Writing encodes into a string first and hands the finished bytes to
 * replace_file, so a failed encoding leaves the target as it was. Reading loads the whole file,
 * then uses one png struct twice: for the header, which is checked, and for the rows, which go
 * into a buffer sized from that header. The helpers return false when libpng fails, and the outer
 * functions turn that into a DosError.
 */
#include "platform/png_writer.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <string>

#include "platform/atomic_file.h"
#include "platform/dos_error.h"
#include "platform/dos_messages.h"
#include "platform/whole_file.h"

namespace platform {

namespace {

constexpr int k_palette_size = 256;
constexpr int k_bit_depth = 8;
// Far beyond any screen; keeps a damaged file from asking for gigabytes.
constexpr std::uint64_t k_largest_picture = 4096 * 4096;

// libpng requires that its error handler not return. The jump lands at the setjmp last made for
// this png struct, where the 1 makes setjmp look nonzero and the helper return false.
[[noreturn]] void jump_on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// libpng reports failures with longjmp, so these functions hold nothing with
// a destructor across their setjmp; the bytes come from and go to memory
// through callbacks that turn a C++ failure into png_error.
void append_to_buffer(png_structp png, png_bytep data, png_size_t length) {
    auto* buffer = static_cast<std::string*>(png_get_io_ptr(png));
    try {
        buffer->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

// Must be given although there is nothing to flush: for a null pointer libpng would use its own
// flush, which takes the io pointer for a FILE.
void flush_nothing(png_structp) {}

// The part of the file not yet consumed. It only views the bytes, so their owner must outlive the
// decoding.
struct MemoryReader {
    std::string_view bytes;
};

void read_from_memory(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->bytes.size() < length) {
        png_error(png, "the file ends early");
    }
    std::memcpy(data, reader->bytes.data(), length);
    reader->bytes.remove_prefix(length);
}

bool encode_png(std::string* buffer, const std::uint8_t* pixels, int width, int height,
                const png_color* palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A libpng error in any call below comes back here, so this one branch frees both structs;
    // info may still be null then.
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
        // One byte per pixel, so row y starts at y * width: with a width of 320, row 2 starts at
        // byte 640.
        png_write_row(png, pixels + static_cast<std::ptrdiff_t>(y) * width);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colour_type = 0;
    int bit_depth = 0;
    int interlace = 0;
    int palette_entries = 0;
    png_color palette[k_palette_size] = {};
};

// Copies what it needs out of info, as the palette pointer libpng hands back belongs to the
// structs and dies with them. Without a PLTE chunk palette_entries stays 0, which the caller
// rejects.
bool read_png_header(MemoryReader* reader, png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, reader, read_from_memory);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.bit_depth, &header.colour_type,
                 &header.interlace, nullptr, nullptr);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        header.palette_entries = entries < k_palette_size ? entries : k_palette_size;
        for (int index = 0; index < header.palette_entries; ++index) {
            header.palette[index] = palette[index];
        }
    }
    return true;
}

bool read_png_rows(png_structp png, std::uint8_t* pixels, png_uint_32 width, png_uint_32 height) {
    // A jump point of its own is needed: the one set in read_png_header is dead once that function
    // has returned.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, pixels + static_cast<std::size_t>(y) * width, nullptr);
    }
    return true;
}

}  // namespace

void write_screen_png(const std::filesystem::path& path, const VgaScreen& screen) {
    png_color palette[k_palette_size];
    for (int index = 0; index < k_palette_size; ++index) {
        const PaletteRegister& entry = screen.palette()[index];
        palette[index] = {widen_component(entry.red), widen_component(entry.green), widen_component(entry.blue)};
    }
    const std::string operation = "writing the screenshot";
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

IndexedImage read_indexed_png(const std::filesystem::path& path) {
    const std::string operation = "reading a palette picture";
    std::string bytes = read_whole_file(ResolvedPath{path.string(), path}, operation);
    MemoryReader reader{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    PngHeader header;
    bool ok = info != nullptr && read_png_header(&reader, png, info, header);
    // These checks make a row exactly width bytes, which the buffer below relies on; an RGB row
    // would need three times that. The product is taken in 64 bits, since 65536 by 65536 would
    // wrap to 0 in 32 and pass the limit.
    ok = ok && header.colour_type == PNG_COLOR_TYPE_PALETTE && header.bit_depth == k_bit_depth &&
         header.interlace == PNG_INTERLACE_NONE && header.palette_entries > 0 &&
         static_cast<std::uint64_t>(header.width) * header.height <= k_largest_picture;
    IndexedImage image;
    if (ok) {
        image.width = static_cast<int>(header.width);
        image.height = static_cast<int>(header.height);
        image.indices.resize(static_cast<std::size_t>(header.width) * header.height);
        ok = read_png_rows(png, image.indices.data(), header.width, header.height);
    }
    // Runs on success and failure alike, before the throw; libpng accepts null structs here.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        throw DosError(messages::k_path_file_access_error, operation,
                       path.string() + " is not an 8-bit palette PNG");
    }
    // The palette gets as many entries as the file's PLTE held, so it can be shorter than 256.
    for (int index = 0; index < header.palette_entries; ++index) {
        image.palette.push_back({header.palette[index].red, header.palette[index].green, header.palette[index].blue});
    }
    return image;
}

}  // namespace platform
