#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "picmend/byte_source.h"

namespace picmend {

// The decoder's four constant tables, indexed as the decoder uses them.
// Bit-test table, entries 1 to 8: entry i = 2^(i-1), the mask of bit i - 1.
inline constexpr std::array<std::int16_t, 9> k_bit_test_table = [] {
    std::array<std::int16_t, 9> table{};
    for (int i = 1; i <= 8; ++i) {
        table[i] = static_cast<std::int16_t>(1 << (i - 1));
    }
    return table;
}();
// Code-limit table, entries 0 to 11: entry i = 2^(i+2); code size s starts
// at limit entry s - 2.
inline constexpr std::array<std::int16_t, 12> k_code_limit_table = [] {
    std::array<std::int16_t, 12> table{};
    for (int i = 0; i <= 11; ++i) {
        table[i] = static_cast<std::int16_t>(1 << (i + 2));
    }
    return table;
}();
// Mask table, entries 1 to 8: entry i = 2^i - 1, the pixel mask of an
// i-bit colour table.
inline constexpr std::array<std::int16_t, 9> k_mask_table = [] {
    std::array<std::int16_t, 9> table{};
    for (int i = 1; i <= 8; ++i) {
        table[i] = static_cast<std::int16_t>((1 << i) - 1);
    }
    return table;
}();
// Bit-weight table, entries 0 to 14: entry i = 2^i; the weight of bit i of a
// code, and the clear code of minimum code size i.
inline constexpr std::array<std::int16_t, 15> k_bit_weight_table = [] {
    std::array<std::int16_t, 15> table{};
    for (int i = 0; i <= 14; ++i) {
        table[i] = static_cast<std::int16_t>(1 << i);
    }
    return table;
}();

// Where decoded pixels go: the screen, or a test's record of them. Only
// points on the 320 x 200 screen are handed over.
class PixelSink {
public:
    virtual ~PixelSink() = default;
    virtual void set_pixel(int x, int y, std::uint8_t colour) = 0;
    // The pixels `colours` side by side along row `y`, the first at `x`, all
    // on the screen: the same as a set_pixel() call for each, from left to
    // right, which is what it does unless a sink has a quicker way.
    virtual void set_pixels(int x, int y, std::span<const std::uint8_t> colours) {
        for (std::uint8_t colour : colours) {
            set_pixel(x++, y, colour);
        }
    }
};

// The keyboard as the decoder polls it: takes a waiting key out, never waits.
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool poll_key() = 0;
    // Whether poll_key() can ever find a key. A source without a keyboard
    // (a screen kept in memory alone) is never polled, and the decoder hands
    // its pixels over a row at a time instead of a code at a time.
    virtual bool has_keyboard() const { return true; }
};

// What the GIF header hands the decoder.
struct LzwSetup {
    int minimum_code_size = 8;       // as read from the file
    std::uint8_t first_block_length = 0;
    int colour_table_bits = 8;       // 1 to 8
    int image_left = 0;
    int image_top = 0;
    int image_right = 319;           // left + width - 1: where rows wrap
};

// Why the decoder returned.
enum class LzwEnd {
    end_code,             // the end code was read
    key_pressed,          // a key stopped the drawing after a code
    bad_code_size,        // a minimum code size outside 1 to 11: nothing drawn
    string_too_long,      // a string beyond the output stack, or a prefix chain that loops
    data_exhausted,       // the file ended before its end code
};

// The splash picture's LZW decoder: reads codes of 3 to 12 bits through the
// bit reader, draws every string as soon as it is decoded (without a
// keyboard, once the decoding ends: nothing can see it before), row by row from
// the image's left and top, wrapping at the image's own right edge with no
// bottom edge, and polls the keyboard after every code (when there is one).
//
// Its quirks are kept: a code not above the pixel mask (2^bits - 1 of the
// colour table) is a pixel of that value, whatever the clear code; a code at
// or above the next free code is the previous string followed by its own
// first pixel. What the stream leaves open ends safely instead: a full table
// takes no more entries and decoding goes on; a string longer than the
// 1025-entry output stack, or a prefix chain that loops, stops the drawing
// there. When the file ends before its end code, every further code would be
// a 0 pixel, without end: the decoder then draws those zeros at once, along
// the rest of the image's rows down to the bottom of the screen, where the
// endless drawing would never again reach the screen, and returns.
class LzwDecoder {
public:
    explicit LzwDecoder(const LzwSetup& setup);

    // Decodes from `source`, which stands at the first data byte.
    LzwEnd decode(MemoryByteSource& source, PixelSink& pixels, KeySource& keys);

    static constexpr int k_table_entries = 4097;  // codes 0 to 4096
    static constexpr int k_stack_entries = 1025;

    // Pixels decoded into the run before it starts again at its beginning.
    static constexpr std::size_t k_run_pixels = 65536;

private:
    LzwSetup m_setup;
    std::array<std::int16_t, k_table_entries> m_prefix{};
    std::array<std::int16_t, k_table_entries> m_suffix{};
    // A decoded string, built from its end backwards: its last pixel at the
    // top of the stack, its first one where the building stopped.
    std::array<std::uint8_t, k_stack_entries> m_stack{};
    // Every string decoded, one after the other: the run of pixels in
    // drawing order. An entry whose string stands in the run, unchanged
    // since, is copied from there instead of walked along its prefixes: it
    // starts at m_start and is m_length long, when m_known is the run's
    // current generation. The run starting again makes a new generation,
    // and every entry then goes back to being walked until it is made
    // again. (After a clear code no entry is looked up before it is made
    // again.)
    std::vector<std::uint8_t> m_run;
    std::array<std::uint32_t, k_table_entries> m_start;
    std::array<std::uint16_t, k_table_entries> m_length;
    std::array<std::uint32_t, k_table_entries> m_known;  // cleared by decode()
};

}  // namespace picmend
