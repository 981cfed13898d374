#include "tools/libraries/picture_io/png_rgb.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <png.h>
#include <stdexcept>
#include <string>
#include <zlib.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "tools/libraries/picture_io/run_length_deflate.h"
#include "tools/libraries/tool_support/tool_messages.h"

namespace tools {

namespace {

// libpng reports errors by calling back and jumping to the setjmp point. The
// functions between that point and the jump hold only plain data, so the
// jump skips no destructor; everything with one lives in the callers.

struct PngIo {
    const std::uint8_t* input = nullptr;
    std::size_t input_size = 0;
    std::size_t input_offset = 0;
    std::vector<std::uint8_t>* output = nullptr;
    char message[256] = {};
};

void on_error(png_structp png, png_const_charp message) {
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, std::size_t count) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (count > io->input_size - io->input_offset) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, io->input + io->input_offset, count);
    io->input_offset += count;
}

void write_bytes(png_structp png, png_bytep bytes, std::size_t count) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        io->output->insert(io->output->end(), bytes, bytes + count);
    } catch (...) {
        stored = false;
    }
    if (!stored) {
        png_error(png, "out of memory");
    }
}

void flush_nothing(png_structp) {}

// Where the rows of an image of one size go instead of an RgbImage: into
// TGA pixels, blue, green, red and the bottom row first.
struct TgaTarget {
    std::size_t width = 0;
    std::size_t height = 0;
    std::uint8_t* pixels = nullptr;
    bool filled = false;
};

// Reads the header, sets up the conversion to 8-bit RGB, and reads the
// pixels into `tga` when it is given and has the image's size, else sizes
// `image` and reads them into it. False when libpng failed (the reason in
// `io`).
bool read_png(PngIo& io, const ImageLimits& limits, RgbImage& image, std::vector<png_bytep>& rows,
              TgaTarget* tga) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, on_error, on_warning);
    if (png == nullptr) {
        std::snprintf(io.message, sizeof io.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(io.message, sizeof io.message, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // libpng's own limits would refuse a large image in its words: the
    // header passes up to the format's limit, and the size is judged here.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_read_fn(png, &io, read_bytes);
    png_read_info(png, info);
    // The header alone has been read: no row is allocated before this check.
    const std::size_t stored_width = png_get_image_width(png, info);
    const std::size_t stored_height = png_get_image_height(png, info);
    if (!limits.admit(stored_width, stored_height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        // The text is made and dropped here, where libpng cannot jump.
        std::snprintf(io.message, sizeof io.message, "%s", limits.refusal(stored_width, stored_height).c_str());
        return false;
    }
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    const bool into_tga = tga != nullptr && stored_width == tga->width && stored_height == tga->height;
    if (into_tga) {
        png_set_bgr(png);
    }
    png_read_update_info(png, info);
    const std::size_t width = png_get_image_width(png, info);
    const std::size_t height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != width * 3) {
        png_error(png, "the pixels do not convert to 8-bit RGB");
    }
    rows.resize(height);
    if (into_tga) {
        for (std::size_t y = 0; y < height; ++y) {
            rows[y] = tga->pixels + 3 * width * (height - 1 - y);
        }
        tga->filled = true;
    } else {
        image = RgbImage(width, height);
        for (std::size_t y = 0; y < height; ++y) {
            rows[y] = image.pixel(0, y);
        }
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void choose_encoding(png_structp png, const PngEncoding& encoding) {
    if (encoding.zlib_level >= 0) {
        png_set_compression_level(png, encoding.zlib_level);
    }
    if (encoding.filters >= 0) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, encoding.filters);
    }
    if (encoding.strategy >= 0) {
        png_set_compression_strategy(png, encoding.strategy);
    }
}

// Each byte of a row of RGB pixels less the same colour's byte to its left.
void filter_by_sub(const std::uint8_t* __restrict row, std::uint8_t* __restrict out, std::size_t row_bytes) {
    const std::size_t first = std::min<std::size_t>(3, row_bytes);
    std::copy_n(row, first, out);
    std::size_t i = first;
    // Sixteen bytes a step, which the compiler makes one vector subtraction.
    for (; i + 16 <= row_bytes; i += 16) {
        for (std::size_t k = 0; k < 16; ++k) {
            out[i + k] = static_cast<std::uint8_t>(row[i + k] - row[i + k - 3]);
        }
    }
    for (; i < row_bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - row[i - 3]);
    }
}

// A row of pixels stored as blue, green, red, filtered by Sub as its RGB
// row would be: Sub takes each colour apart, so the filtered row is the
// stored row's, each pixel's blue and red swapped.
void filter_by_sub_from_bgr(const std::uint8_t* row, std::uint8_t* out, std::size_t width) {
    filter_by_sub(row, out, 3 * width);
    for (std::size_t x = 0; x < width; ++x) {
        std::swap(out[3 * x], out[3 * x + 2]);
    }
}

void put_big_endian(std::uint8_t* at, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        *at++ = static_cast<std::uint8_t>(value >> shift);
    }
}

// Appends a chunk whose data `write_data` appends: its length, type, data
// and the CRC-32 of its type and data.
template <typename WriteData>
void append_chunk(std::vector<std::uint8_t>& file, const char (&type)[5], WriteData write_data) {
    const std::size_t start = file.size();
    file.resize(start + 4);
    file.insert(file.end(), type, type + 4);
    write_data(file);
    const std::size_t data_bytes = file.size() - start - 8;
    if (data_bytes > PNG_UINT_31_MAX) {
        throw platform::DosError(platform::messages::k_out_of_memory, "writing the PNG image",
                                 "an image too large for a PNG chunk");
    }
    put_big_endian(file.data() + start, static_cast<std::uint32_t>(data_bytes));
    const auto crc = static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), file.data() + start + 4, data_bytes + 4));
    file.resize(file.size() + 4);
    put_big_endian(file.data() + file.size() - 4, crc);
}

// The tools write their PNG files themselves: every row filtered by Sub
// (each byte less the same colour's byte to its left), then deflated as
// literals and runs of the byte before (deflate_runs()). libpng's default
// (zlib level 6, all five filters tried on every row) takes eight to
// twenty-five times as long, for files of about the same size (a shuffled
// picture, a received one) or up to 11% smaller (a clean photograph);
// bench/png_settings measures the choices. `filter_row(y, out)` writes row
// y's 3 x width filtered bytes.
template <typename FilterRow>
std::vector<std::uint8_t> encode_filtered_rows(std::size_t width, std::size_t height, FilterRow filter_row) {
    const std::size_t row_bytes = 3 * width;
    // Each row behind its filter type, 1 for Sub.
    std::vector<std::uint8_t> filtered((row_bytes + 1) * height);
    std::uint8_t* out = filtered.data();
    for (std::size_t y = 0; y < height; ++y) {
        *out++ = 1;
        filter_row(y, out);
        out += row_bytes;
    }
    std::vector<std::uint8_t> file;
    file.reserve(filtered.size() + filtered.size() / 64 + 128);
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.insert(file.end(), std::begin(signature), std::end(signature));
    std::uint8_t header[13] = {};
    put_big_endian(header, static_cast<std::uint32_t>(width));
    put_big_endian(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;  // bits a sample
    header[9] = 2;  // colour type: RGB
    // compression 0 (deflate), filter method 0, not interlaced
    append_chunk(file, "IHDR", [&](std::vector<std::uint8_t>& data) { data.insert(data.end(), header, header + 13); });
    append_chunk(file, "IDAT", [&](std::vector<std::uint8_t>& data) { deflate_runs(filtered, data); });
    append_chunk(file, "IEND", [](std::vector<std::uint8_t>&) {});
    return file;
}

bool write_png(PngIo& io, const RgbImage& image, const PngEncoding& encoding) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, on_error, on_warning);
    if (png == nullptr) {
        std::snprintf(io.message, sizeof io.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(io.message, sizeof io.message, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &io, write_bytes, flush_nothing);
    choose_encoding(png, encoding);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::size_t y = 0; y < image.height; ++y) {
        png_write_row(png, image.pixel(0, y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void decode_png_into(std::span<const std::uint8_t> file, std::string_view source, const ImageLimits& limits,
                     RgbImage& image, TgaTarget* tga) {
    const std::string operation = "reading " + std::string(source);
    if (!has_png_signature(file)) {
        throw platform::DosError(messages::k_unreadable_png, operation, "not a PNG file (no PNG signature)");
    }
    PngIo io;
    io.input = file.data();
    io.input_size = file.size();
    std::vector<png_bytep> rows;
    if (!read_png(io, limits, image, rows, tga)) {
        throw platform::DosError(messages::k_unreadable_png, operation, io.message);
    }
}

}  // namespace

std::vector<std::uint8_t> encode_png(const RgbImage& image) {
    return encode_filtered_rows(image.width, image.height, [&](std::size_t y, std::uint8_t* out) {
        filter_by_sub(image.pixel(0, y), out, 3 * image.width);
    });
}

std::vector<std::uint8_t> encode_png_of_tga_pixels(std::span<const std::uint8_t> pixels, std::size_t width,
                                                   std::size_t height, RowOrder order) {
    const std::size_t row_bytes = 3 * width;
    if (pixels.size() != row_bytes * height) {
        throw std::invalid_argument("encode_png_of_tga_pixels: the pixels do not fill the image");
    }
    return encode_filtered_rows(width, height, [&](std::size_t y, std::uint8_t* out) {
        const std::size_t row = order == RowOrder::bottom_first ? height - 1 - y : y;
        filter_by_sub_from_bgr(pixels.data() + row_bytes * row, out, width);
    });
}

std::vector<std::uint8_t> encode_png(const RgbImage& image, const PngEncoding& encoding) {
    std::vector<std::uint8_t> file;
    // Room for the file as large as the pixels, so it grows without copies.
    file.reserve(image.rgb.size());
    PngIo io;
    io.output = &file;
    if (!write_png(io, image, encoding)) {
        throw platform::DosError(platform::messages::k_out_of_memory, "writing the PNG image", io.message);
    }
    return file;
}

bool has_png_signature(std::span<const std::uint8_t> file) {
    constexpr std::size_t k_signature_bytes = 8;
    return file.size() >= k_signature_bytes && png_sig_cmp(file.data(), 0, k_signature_bytes) == 0;
}

RgbImage decode_png(std::span<const std::uint8_t> file, std::string_view source, const ImageLimits& limits) {
    RgbImage image;
    decode_png_into(file, source, limits, image, nullptr);
    return image;
}

std::optional<RgbImage> decode_png_into_tga_pixels(std::span<const std::uint8_t> file, std::string_view source,
                                                   const ImageLimits& limits, std::size_t width,
                                                   std::size_t height, std::span<std::uint8_t> tga_pixels) {
    if (tga_pixels.size() != 3 * width * height) {
        throw std::invalid_argument("decode_png_into_tga_pixels: the pixels do not fill the image");
    }
    TgaTarget tga{width, height, tga_pixels.data()};
    RgbImage image;
    decode_png_into(file, source, limits, image, &tga);
    if (tga.filled) {
        return std::nullopt;
    }
    return image;
}

}  // namespace tools
