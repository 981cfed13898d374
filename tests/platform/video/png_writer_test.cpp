/*
 * Checks the screen writer from two sides: one test takes the written file apart with a small
 * chunk parser and zlib, so it does not rely on the test reader, and another compares the reader's
 * result with the source screen. The writing tests share one patterned screen, whose expected
 * bytes can be worked out from the coordinates. Each test works in a temporary directory of its
 * own, so counting the directory's entries shows whether a successful or failed write left
 * anything extra.
 */
#include "platform/video/png_writer.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "tests/support/palette_png.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using platform::k_screen_height;
using platform::k_screen_width;

// A file that cannot be opened gives an empty vector, not an error; the size check in png_chunks
// then reports it.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller must have four bytes ready. Each byte is widened before its shift, since a byte of
// 0x80 or more shifted by 24 would not fit a signed int. The bytes 0, 0, 1, 64 give 256 + 64 =
// 320.
std::uint32_t big_endian_32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits a PNG file into its chunks, as the file format lays them out:
// length (4 bytes, big-endian), type (4), data, CRC (4).
std::vector<Chunk> png_chunks(const std::vector<std::uint8_t>& file) {
    static constexpr std::uint8_t k_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), k_signature, 8), 0);
    std::vector<Chunk> chunks;
    std::size_t offset = 8;
    // Twelve bytes are the smallest chunk: length, type and CRC with no data. A shorter remainder
    // ends the loop and shows up in the offset check below.
    while (offset + 12 <= file.size()) {
        std::uint32_t length = big_endian_32(&file[offset]);
        Chunk chunk{std::string(reinterpret_cast<const char*>(&file[offset + 4]), 4), {}};
        chunk.data.assign(file.begin() + static_cast<long>(offset + 8),
                          file.begin() + static_cast<long>(offset + 8 + length));
        // The CRC covers type and data but not the length field, hence the start at offset + 4 and
        // the 4 added to the length.
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &file[offset + 4], length + 4));
        EXPECT_EQ(big_endian_32(&file[offset + 8 + length]), crc) << chunk.type;
        chunks.push_back(std::move(chunk));
        offset += 12 + length;
    }
    EXPECT_EQ(offset, file.size());
    return chunks;
}

// A screen whose every pixel and register can be told apart.
platform::VgaScreen patterned_screen() {
    platform::VgaScreen screen;
    for (int y = 0; y < k_screen_height; ++y) {
        for (int x = 0; x < k_screen_width; ++x) {
            // The cast wraps at 256: pixel (319, 199) is 319 + 597 = 916, stored as 148. Each row
            // starts 3 higher than the one above, so a shifted or swapped row shows.
            screen.set_pixel(x, y, static_cast<std::uint8_t>(x + 3 * y));
        }
    }
    // Registers not set below stay black, which the palette test checks on 0 and 3.
    platform::Palette registers{};
    registers[1] = {63, 0, 32};
    registers[2] = {16, 21, 42};
    registers[255] = {1, 2, 3};
    screen.load_palette(registers);
    return screen;
}

TEST(PngWriter, WritesAnEightBitPaletteFileWithIndicesAndWidenedRegisters) {
    test_support::ScopedTempDir directory;
    auto path = directory.path() / "screen.png";
    platform::write_screen_png(path, patterned_screen());

    auto chunks = png_chunks(read_file(path));
    ASSERT_GE(chunks.size(), 4u);
    ASSERT_EQ(chunks[0].type, "IHDR");
    const auto& header = chunks[0].data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(big_endian_32(&header[0]), 320u);
    EXPECT_EQ(big_endian_32(&header[4]), 200u);
    EXPECT_EQ(header[8], 8);   // bit depth
    EXPECT_EQ(header[9], 3);   // colour type: palette
    EXPECT_EQ(header[12], 0);  // not interlaced

    ASSERT_EQ(chunks[1].type, "PLTE");
    const auto& palette = chunks[1].data;
    ASSERT_EQ(palette.size(), 768u);  // all 256 registers
    // Multiplying by four alone would turn 63 into 252 and 32 into 128, so these cases prove that
    // the full 8-bit range is reached.
    struct Case { int index; std::uint8_t red, green, blue; };
    // 63 -> 255, 32 -> 130, 16 -> 65, 21 -> 85, 42 -> 170, 1 -> 4, 2 -> 8, 3 -> 12
    constexpr Case cases[] = {{0, 0, 0, 0}, {1, 255, 0, 130}, {2, 65, 85, 170}, {3, 0, 0, 0}, {255, 4, 8, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(palette[c.index * 3 + 0], c.red);
        EXPECT_EQ(palette[c.index * 3 + 1], c.green);
        EXPECT_EQ(palette[c.index * 3 + 2], c.blue);
    }

    // The pixel data is one zlib stream that may be split over several IDAT chunks at any byte, so
    // the pieces are joined in file order before unpacking.
    std::vector<std::uint8_t> compressed;
    for (const auto& chunk : chunks) {
        if (chunk.type == "IDAT") {
            compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
        }
    }
    EXPECT_EQ(chunks.back().type, "IEND");
    // Each row is a filter byte followed by 320 indices, 64200 bytes in all.
    std::vector<std::uint8_t> rows(200 * (1 + 320));
    // Goes in as the buffer's capacity and comes back as the unpacked length: too much data fails
    // the call, too little fails the size check.
    uLongf size = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &size, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(size, rows.size());
    // Mismatches are counted so that a broken picture gives one failure instead of up to 64000.
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        const std::uint8_t* row = &rows[y * 321];
        ASSERT_EQ(row[0], 0) << "row " << y << " is filtered";  // palette pictures are stored unfiltered
        for (int x = 0; x < 320; ++x) {
            wrong += row[1 + x] != static_cast<std::uint8_t>(x + 3 * y);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(PngWriter, ReadsBackWhatItWrote) {
    test_support::ScopedTempDir directory;
    auto path = directory.path() / "screen.png";
    auto screen = patterned_screen();
    platform::write_screen_png(path, screen);
    auto image = test_support::read_indexed_png(path);
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    // With both end iterators given, a differing pixel count also compares as unequal.
    EXPECT_TRUE(std::equal(image.indices.begin(), image.indices.end(), screen.pixels().begin(), screen.pixels().end()));
    ASSERT_EQ(image.palette.size(), 256u);
    EXPECT_EQ(image.palette[1], (std::array<std::uint8_t, 3>{255, 0, 130}));
    EXPECT_EQ(image.palette[255], (std::array<std::uint8_t, 3>{4, 8, 12}));
}

TEST(PngWriter, ReplacesAnExistingFileAndLeavesNothingElseBehind) {
    test_support::ScopedTempDir directory;
    auto path = directory.path() / "screen.png";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the writer runs.
    std::ofstream(path) << "an older file";
    platform::write_screen_png(path, patterned_screen());
    EXPECT_EQ(test_support::read_indexed_png(path).width, 320);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(PngWriter, AFileThatCannotBeWrittenIsAnAccessError) {
    test_support::ScopedTempDir directory;
    const std::filesystem::path cases[] = {
        directory.path() / "missing" / "screen.png",  // no such directory
        directory.path(),                             // a directory, not a file
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        try {
            platform::write_screen_png(path, patterned_screen());
            // Records the failure without leaving the loop, so the second path is still tried.
            ADD_FAILURE() << "no error";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), platform::messages::k_path_file_access_error);
            EXPECT_NE(error.detail().find(path.string()), std::string::npos) << error.detail();
        }
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        ++entries;
    }
    // Zero entries also means that the writer did not create the absent "missing" directory.
    EXPECT_EQ(entries, 0);
}

// The reader the tests take screenshots back with refuses what it cannot check.
TEST(PngReader, RefusesWhatIsNoPalettePng) {
    test_support::ScopedTempDir directory;
    auto text = directory.path() / "text.png";
    std::ofstream(text) << "not a picture at all";
    const std::filesystem::path cases[] = {text, directory.path() / "absent.png"};
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_THROW(test_support::read_indexed_png(path), std::runtime_error);
    }
}

}  // namespace
