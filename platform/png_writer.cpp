#include "platform/png_writer.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <string>
#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/dos_messages.h"

namespace platform {

namespace {

constexpr int k_palette_size = 256;
constexpr int k_bit_depth = 8;
// Far beyond any screen; keeps a damaged file from asking for gigabytes.
constexpr std::uint64_t k_largest_picture = 4096 * 4096;

[[noreturn]] void jump_on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// libpng reports failures with longjmp, so these functions hold nothing with
// a destructor across their setjmp.
bool encode_png(std::FILE* file, const std::uint8_t* pixels, int width, int height,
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
    png_init_io(png, file);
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

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colour_type = 0;
    int bit_depth = 0;
    int interlace = 0;
    int palette_entries = 0;
    png_color palette[k_palette_size] = {};
};

bool read_png_header(std::FILE* file, png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, file);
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
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, pixels + static_cast<std::size_t>(y) * width, nullptr);
    }
    return true;
}

[[noreturn]] void fail_writing(const std::filesystem::path& path, int error_number) {
    throw DosError(messages::k_path_file_access_error, "writing the screenshot",
                   path.string() + " (" + std::strerror(error_number) + ")");
}

std::filesystem::path temporary_beside(const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    temporary += ".";
    temporary += std::to_string(getpid());
    temporary += ".partial";
    return temporary;
}

}  // namespace

void write_screen_png(const std::filesystem::path& path, const VgaScreen& screen) {
    png_color palette[k_palette_size];
    for (int index = 0; index < k_palette_size; ++index) {
        const PaletteRegister& entry = screen.palette()[index];
        palette[index] = {widen_component(entry.red), widen_component(entry.green), widen_component(entry.blue)};
    }
    auto fail = [&path](int error_number) { fail_writing(path, error_number); };
    std::filesystem::path temporary = temporary_beside(path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(errno);
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        int error_number = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(error_number);
    }
    errno = 0;
    bool encoded = encode_png(file, screen.pixels().data(), k_screen_width, k_screen_height, palette);
    bool flushed = std::fflush(file) == 0;
    int write_errno = errno;
    bool closed = std::fclose(file) == 0;
    if (!closed && write_errno == 0) {
        write_errno = errno;
    }
    if (!encoded || !flushed || !closed) {
        ::unlink(temporary.c_str());
        fail(write_errno != 0 ? write_errno : EIO);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        int error_number = errno;
        ::unlink(temporary.c_str());
        fail(error_number);
    }
}

IndexedImage read_indexed_png(const std::filesystem::path& path) {
    const std::string operation = "reading a palette picture";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw DosError(message_for_errno(errno), operation, path.string());
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_on_error, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    PngHeader header;
    bool ok = info != nullptr && read_png_header(file, png, info, header);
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
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!ok) {
        throw DosError(messages::k_path_file_access_error, operation,
                       path.string() + " is not an 8-bit palette PNG");
    }
    for (int index = 0; index < header.palette_entries; ++index) {
        image.palette.push_back({header.palette[index].red, header.palette[index].green, header.palette[index].blue});
    }
    return image;
}

}  // namespace platform
