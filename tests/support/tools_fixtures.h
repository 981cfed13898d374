#pragma once

// Fixtures for the tests of the shuffle key and the tools, written from the
// file formats and not from the code under test: key files in their text
// form, patterned pictures, and PNG files built and taken apart with zlib
// alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <zlib.h>

#include "common/key_file.h"
#include "tests/support/picture_fixture.h"
#include "common/shuffle_key.h"

namespace tools_fixtures {

inline constexpr std::size_t k_lines = 768;
inline constexpr std::size_t k_picture_bytes = 18 + 256 * 960;  // 245,778

using Table = std::array<int, k_lines>;

// Offset of byte x of line n = 3r + p: plane p of row r.
constexpr std::size_t line_offset(std::size_t n, std::size_t x) {
    return 18 + 960 * (n / 3) + 3 * x + n % 3;
}

inline Table identity_table() {
    Table table{};
    for (std::size_t n = 0; n < k_lines; ++n) {
        table[n] = static_cast<int>(n);
    }
    return table;
}

inline Table filled_table(int value) {
    Table table{};
    table.fill(value);
    return table;
}

// A random key's tables from a fixed seed (a 32-bit linear congruential
// generator): a Fisher-Yates shuffle for the permutation, then a flag a line.
struct RandomKey {
    Table permutation{};
    Table flags{};
};

inline RandomKey random_key(std::uint32_t seed) {
    RandomKey key{identity_table(), filled_table(0)};
    std::uint32_t state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (std::size_t n = k_lines - 1; n > 0; --n) {
        std::swap(key.permutation[n], key.permutation[next() % (n + 1)]);
    }
    for (int& flag : key.flags) {
        flag = static_cast<int>(next() & 1);
    }
    return key;
}

// The seven lines of a key file, byte for byte as the key generator writes
// them, with any three tables (so that broken keys can be written too).
inline std::string key_file_text(const Table& flags, const Table& permutation, const Table& inverse) {
    return test_support::KeyFixture{flags, permutation, inverse}.file_text();
}

// A key file for a permutation: its inverse is worked out here.
inline std::string key_file_text(const Table& flags, const Table& permutation) {
    test_support::KeyFixture key;
    key.flags = flags;
    key.set_permutation(permutation);
    return key.file_text();
}

// The key file of a key as the shuffler holds it: flag[n] = reversed[n],
// perm[n] = destination[n], the inverse worked out here.
inline std::string key_file_text(const common::ShuffleKey& key) {
    Table flags{};
    Table permutation{};
    for (std::size_t n = 0; n < k_lines; ++n) {
        flags[n] = key.reversed[n] ? 1 : 0;
        permutation[n] = key.destination[n];
    }
    return key_file_text(flags, permutation);
}

// What the key file reader would give for these flags and inverse table:
// the line permutation is the inverse's inverse where the inverse has a
// place for it.
inline common::KeyFileContents key_contents(const Table& flags, const Table& inverse) {
    common::KeyFileContents contents;
    for (std::size_t n = 0; n < k_lines; ++n) {
        contents.mirror_flags[n] = static_cast<std::int16_t>(flags[n]);
        contents.inverse_permutation[n] = static_cast<std::int16_t>(inverse[n]);
        if (inverse[n] >= 0 && inverse[n] < static_cast<int>(k_lines)) {
            contents.line_permutation[static_cast<std::size_t>(inverse[n])] = static_cast<std::int16_t>(n);
        }
    }
    return contents;
}

// A picture whose every byte differs from its neighbours and whose lines all
// differ: a fixed pseudo-random sequence (a 32-bit linear congruential
// generator), after a header of its own.
inline std::string patterned_picture(std::size_t size = k_picture_bytes, std::uint32_t seed = 12345) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (std::size_t offset = 0; offset < size; ++offset) {
        state = state * 1664525u + 1013904223u;
        bytes[offset] = static_cast<char>(state >> 24);
    }
    return bytes;
}

inline std::uint8_t byte_at(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint8_t>(bytes.at(offset));
}

// PNG files: chunks with their CRC, the image data through zlib.
inline void append_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

inline std::uint32_t read_u32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index) {
        value = value << 8 | byte_at(bytes, offset + index);
    }
    return value;
}

inline std::string png_chunk(std::string_view type, std::string_view data) {
    std::string chunk;
    append_u32(chunk, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    chunk += body;
    append_u32(chunk, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return chunk;
}

struct PngFixture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 8;
    std::uint8_t colour_type = 2;       // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    std::string rows;                   // the samples of each row, big-endian, without filter bytes
    std::string palette;                // PLTE data for colour type 3
};

// A PNG file of one IDAT chunk, every row with filter type 0.
inline std::string make_png(const PngFixture& png) {
    std::string header;
    append_u32(header, png.width);
    append_u32(header, png.height);
    header += static_cast<char>(png.bit_depth);
    header += static_cast<char>(png.colour_type);
    header += std::string(3, '\0');  // compression, filter, interlace
    const std::size_t row_bytes = png.rows.size() / png.height;
    std::string filtered;
    for (std::size_t y = 0; y < png.height; ++y) {
        filtered += '\0';
        filtered += png.rows.substr(y * row_bytes, row_bytes);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(filtered.size()));
    std::string packed(packed_size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                 reinterpret_cast<const Bytef*>(filtered.data()), static_cast<uLong>(filtered.size())) != Z_OK) {
        throw std::runtime_error("compress failed");
    }
    packed.resize(packed_size);
    std::string file = "\x89PNG\r\n\x1a\n";
    file += png_chunk("IHDR", header);
    if (!png.palette.empty()) {
        file += png_chunk("PLTE", png.palette);
    }
    file += png_chunk("IDAT", packed);
    file += png_chunk("IEND", "");
    return file;
}

// What a PNG file holds, read with zlib and the filter rules: header fields
// and the unfiltered samples. Only non-interlaced 8-bit images are unfiltered.
struct InspectedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
    bool crcs_good = true;
    std::string samples;
};

inline InspectedPng inspect_png(std::string_view file) {
    if (file.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
        throw std::runtime_error("no PNG signature");
    }
    InspectedPng result;
    std::string packed;
    std::size_t offset = 8;
    while (offset + 12 <= file.size()) {
        const std::uint32_t length = read_u32(file, offset);
        const std::string_view body = file.substr(offset + 4, 4 + length);
        const std::string_view type = body.substr(0, 4);
        const std::string_view data = body.substr(4);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        result.crcs_good = result.crcs_good && crc == read_u32(file, offset + 8 + length);
        if (type == "IHDR") {
            result.width = read_u32(data, 0);
            result.height = read_u32(data, 4);
            result.bit_depth = byte_at(data, 8);
            result.colour_type = byte_at(data, 9);
            result.interlace = byte_at(data, 12);
        } else if (type == "IDAT") {
            packed += data;
        }
        offset += 12 + length;
    }
    const std::size_t channels = result.colour_type == 2 ? 3 : result.colour_type == 6 ? 4 : 1;
    const std::size_t row_bytes = result.width * channels;
    std::string filtered((row_bytes + 1) * result.height, '\0');
    uLongf filtered_size = static_cast<uLongf>(filtered.size());
    if (uncompress(reinterpret_cast<Bytef*>(filtered.data()), &filtered_size,
                   reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())) != Z_OK ||
        filtered_size != filtered.size()) {
        throw std::runtime_error("image data does not inflate to the image size");
    }
    std::vector<std::uint8_t> previous(row_bytes, 0);
    std::vector<std::uint8_t> row(row_bytes, 0);
    for (std::size_t y = 0; y < result.height; ++y) {
        const std::uint8_t filter = byte_at(filtered, y * (row_bytes + 1));
        for (std::size_t index = 0; index < row_bytes; ++index) {
            const int raw = byte_at(filtered, y * (row_bytes + 1) + 1 + index);
            const int left = index >= channels ? row[index - channels] : 0;
            const int up = previous[index];
            const int up_left = index >= channels ? previous[index - channels] : 0;
            int predictor = 0;
            switch (filter) {
            case 0: predictor = 0; break;
            case 1: predictor = left; break;
            case 2: predictor = up; break;
            case 3: predictor = (left + up) / 2; break;
            case 4: {
                const int estimate = left + up - up_left;
                const int to_left = estimate > left ? estimate - left : left - estimate;
                const int to_up = estimate > up ? estimate - up : up - estimate;
                const int to_up_left = estimate > up_left ? estimate - up_left : up_left - estimate;
                predictor = to_left <= to_up && to_left <= to_up_left ? left : to_up <= to_up_left ? up : up_left;
                break;
            }
            default: throw std::runtime_error("unknown filter type");
            }
            row[index] = static_cast<std::uint8_t>((raw + predictor) & 0xFF);
        }
        result.samples.append(row.begin(), row.end());
        previous = row;
    }
    return result;
}

}  // namespace tools_fixtures
