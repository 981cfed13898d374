// The bare cost of restoring a received PNG image into a PNG image, for
// comparison with picshuffle --restore: read the key's mirror flags and
// inverse table, decode the image with libpng, move and mirror its lines,
// encode the result with libpng and replace the output durably (flushed
// before the move, the directory synced after); nothing else (no checks, no
// messages). The encoding is libpng's default (zlib level 6, every filter
// tried) or the tools' setting: every row filtered by Sub, deflated as
// literals and runs of the byte before by the tools' own deflate, in one
// IDAT chunk.
//
//   png_restore_floor default|tools KEYFILE IN.png OUT.png
//
// An image holds the picture's lines as a TGA file that stores its bottom
// row first: line 3r + p (plane p of file row r) is image row 255 - r,
// colour channel 2 - p (the file's pixels are blue, green, red).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "bare_files.h"
#include "tools/libraries/picture_io/run_length_deflate.h"

namespace {

using bare::must;

constexpr int k_width = 320;
constexpr int k_height = 256;
constexpr int k_lines = 768;
constexpr std::size_t k_row_bytes = 3 * k_width;

std::size_t offset(int line, int x) {
    const int image_row = k_height - 1 - line / 3;
    const int channel = 2 - line % 3;
    return k_row_bytes * static_cast<std::size_t>(image_row) + 3 * static_cast<std::size_t>(x) +
           static_cast<std::size_t>(channel);
}

std::vector<unsigned char> decode(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    must(png_image_begin_read_from_memory(&image, file.data(), file.size()) != 0, "PNG header");
    image.format = PNG_FORMAT_RGB;
    must(image.width == k_width && image.height == k_height, "PNG size");
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    must(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0, "PNG pixels");
    return pixels;
}

void append(png_structp png, png_bytep bytes, std::size_t count) {
    auto* file = static_cast<std::string*>(png_get_io_ptr(png));
    file->append(reinterpret_cast<const char*>(bytes), count);
}

void flush_nothing(png_structp) {}

void put_u32(std::string& file, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<char>(value >> shift));
    }
}

void put_chunk(std::string& file, const char* type, const std::vector<std::uint8_t>& data) {
    put_u32(file, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = file.size();
    file.append(type, 4);
    file.append(reinterpret_cast<const char*>(data.data()), data.size());
    put_u32(file, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(file.data() + start), static_cast<uInt>(data.size() + 4))));
}

std::string encode_as_the_tools_do(const std::vector<unsigned char>& pixels) {
    std::vector<std::uint8_t> filtered((k_row_bytes + 1) * k_height);
    for (int y = 0; y < k_height; ++y) {
        const unsigned char* row = pixels.data() + k_row_bytes * static_cast<std::size_t>(y);
        std::uint8_t* out = filtered.data() + (k_row_bytes + 1) * static_cast<std::size_t>(y);
        out[0] = 1;
        for (std::size_t i = 0; i < k_row_bytes; ++i) {
            out[1 + i] = static_cast<std::uint8_t>(row[i] - (i >= 3 ? row[i - 3] : 0));
        }
    }
    std::string file("\x89PNG\r\n\x1A\n", 8);
    std::vector<std::uint8_t> header = {0, 0, k_width >> 8, k_width & 0xFF, 0, 0, k_height >> 8, 0, 8, 2, 0, 0, 0};
    put_chunk(file, "IHDR", header);
    std::vector<std::uint8_t> stream;
    tools::deflate_runs(filtered, stream);
    put_chunk(file, "IDAT", stream);
    put_chunk(file, "IEND", {});
    return file;
}

std::string encode(const std::vector<unsigned char>& pixels, bool tools_setting) {
    if (tools_setting) {
        return encode_as_the_tools_do(pixels);
    }
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    must(png != nullptr && info != nullptr, "libpng");
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "png_restore_floor: libpng could not encode the image\n");
        std::exit(1);
    }
    png_set_write_fn(png, &file, append, flush_nothing);
    png_set_IHDR(png, info, k_width, k_height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < k_height; ++y) {
        png_write_row(png, pixels.data() + k_row_bytes * static_cast<std::size_t>(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[1], "default") != 0 && std::strcmp(argv[1], "tools") != 0)) {
        std::fprintf(stderr, "usage: png_restore_floor default|tools KEYFILE IN.png OUT.png\n");
        return 2;
    }
    const std::string key = bare::read_all(argv[2]);
    const auto flags = bare::key_numbers_after_line(key, 2);
    const auto inverse = bare::key_numbers_after_line(key, 6);
    const std::vector<unsigned char> shuffled = decode(bare::read_all(argv[3]));
    std::vector<unsigned char> restored(shuffled.size());
    for (int line = 0; line < k_lines; ++line) {
        const int target = inverse[line];
        const bool mirrored = flags[target] == 1;
        for (int x = 0; x < k_width; ++x) {
            restored[offset(target, x)] = shuffled[offset(line, mirrored ? k_width - 1 - x : x)];
        }
    }
    const std::string file = encode(restored, std::strcmp(argv[1], "tools") == 0);
    bare::replace_durably(argv[4], file.data(), file.size());
    return 0;
}
