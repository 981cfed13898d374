#include "picmend/lzw_decoder.h"

#include <algorithm>
#include <span>

#include "picmend/gif_bit_reader.h"
#include "platform/video/vga_screen.h"

namespace picmend {
namespace {

constexpr int k_largest_code_size = 12;

// Draws pixels one after the other along the image's rows: each row runs
// from the image's left position to its right edge, then the next row
// begins. There is no bottom edge; points off the screen are skipped while
// the position still advances. The points on the screen are gathered along
// their row and handed to the sink in one call when the drawing leaves the
// row, and whenever flush() is called: the sink sees the same pixels in the
// same order as one call a point would give it.
class PixelOutput {
public:
    PixelOutput(PixelSink& sink, int left, int top, int right)
        : m_sink(sink), m_left(left), m_right(right), m_x(left), m_y(top) {}

    void put(std::uint8_t colour) {
        if (on_screen(m_x, m_y)) {
            gather(m_x, std::span<const std::uint8_t>(&colour, 1));
        }
        ++m_x;
        if (m_x > m_right) {
            m_x = m_left;
            ++m_y;
        }
    }

    // Draws `colours` one after the other, as put() would draw each: the
    // points of each row on the screen in one go.
    void put_run(std::span<const std::uint8_t> colours) {
        // Most strings lie on the screen inside one row, short of its right edge.
        const long long run_end = static_cast<long long>(m_x) + static_cast<long long>(colours.size());
        if (m_x >= 0 && run_end <= m_right && run_end <= platform::k_screen_width && m_y >= 0 &&
            m_y < platform::k_screen_height) {
            gather(m_x, colours);
            m_x = static_cast<int>(run_end);
            return;
        }
        while (!colours.empty()) {
            // A row that begins beyond the right edge still takes its one pixel.
            const std::size_t row_room = m_x > m_right ? 1 : static_cast<std::size_t>(m_right - m_x) + 1;
            const std::size_t count = std::min(colours.size(), row_room);
            if (m_y >= 0 && m_y < platform::k_screen_height) {
                const long long first = std::max<long long>(m_x, 0);
                const long long last = std::min<long long>(static_cast<long long>(m_x) + static_cast<long long>(count) - 1,
                                                           platform::k_screen_width - 1);
                if (first <= last) {
                    gather(static_cast<int>(first),
                           colours.subspan(static_cast<std::size_t>(first - m_x),
                                           static_cast<std::size_t>(last - first + 1)));
                }
            }
            colours = colours.subspan(count);
            if (count == row_room) {
                m_x = m_left;
                ++m_y;
            } else {
                m_x += static_cast<int>(count);
            }
        }
    }

    // Draws `colour` at every point on the screen that an endless run of
    // put() calls would still reach: the rest of the current row and every
    // later row down to the bottom of the screen.
    void put_forever(std::uint8_t colour) {
        flush();
        for (long long y = std::max<long long>(m_y, 0); y < platform::k_screen_height; ++y) {
            const int from = y == m_y ? m_x : m_left;
            // A row that begins beyond the right edge still takes its one pixel.
            const int to = std::max(from, m_right);
            for (int x = std::max(from, 0); x <= std::min(to, platform::k_screen_width - 1); ++x) {
                m_sink.set_pixel(x, static_cast<int>(y), colour);
            }
        }
    }

    // Hands over the points gathered so far.
    void flush() {
        if (m_gathered_end > m_gathered_first) {
            m_sink.set_pixels(m_gathered_first, m_gathered_y,
                              std::span<const std::uint8_t>(m_row).subspan(
                                  static_cast<std::size_t>(m_gathered_first),
                                  static_cast<std::size_t>(m_gathered_end - m_gathered_first)));
        }
        m_gathered_first = 0;
        m_gathered_end = 0;
    }

private:
    static bool on_screen(int x, long long y) {
        return x >= 0 && x < platform::k_screen_width && y >= 0 && y < platform::k_screen_height;
    }

    // Adds points on the screen, at `x` on the current row, to those
    // gathered; they follow on from them unless the row changed.
    void gather(int x, std::span<const std::uint8_t> colours) {
        const int y = static_cast<int>(m_y);
        if (m_gathered_end > m_gathered_first && (y != m_gathered_y || x != m_gathered_end)) {
            flush();
        }
        if (m_gathered_end == m_gathered_first) {
            m_gathered_first = x;
            m_gathered_end = x;
            m_gathered_y = y;
        }
        std::copy(colours.begin(), colours.end(), m_row.begin() + x);
        m_gathered_end += static_cast<int>(colours.size());
    }

    PixelSink& m_sink;
    int m_left;
    int m_right;
    int m_x;
    long long m_y;  // grows without bound: the image has no bottom edge
    // The points gathered: m_row[m_gathered_first] up to m_gathered_end on
    // the screen row m_gathered_y.
    std::array<std::uint8_t, platform::k_screen_width> m_row;
    int m_gathered_first = 0;
    int m_gathered_end = 0;
    int m_gathered_y = 0;
};

}  // namespace

LzwDecoder::LzwDecoder(const LzwSetup& setup) : m_setup(setup) {}

LzwEnd LzwDecoder::decode(MemoryByteSource& source, PixelSink& pixels, KeySource& keys) {
    const int minimum_code_size = m_setup.minimum_code_size;
    // The tables serve minimum code sizes 1 to 11 only.
    if (minimum_code_size < 1 || minimum_code_size > 11) {
        return LzwEnd::bad_code_size;
    }
    GifBitReader bits(source, m_setup.first_block_length);
    PixelOutput output(pixels, m_setup.image_left, m_setup.image_top, m_setup.image_right);
    const bool polling = keys.has_keyboard();
    // Every way out hands over what was gathered.
    const auto end = [&output](LzwEnd why) {
        output.flush();
        return why;
    };

    const int clear_code = k_bit_weight_table[minimum_code_size];
    const int end_code = clear_code + 1;
    const int first_free_code = clear_code + 2;
    const int initial_code_size = minimum_code_size + 1;
    const int pixel_mask = k_mask_table[std::clamp(m_setup.colour_table_bits, 1, 8)];
    int next_free_code = first_free_code;
    int code_size = initial_code_size;
    int code_limit = k_code_limit_table[code_size - 2];
    int old_code = 0;
    int first_pixel = 0;

    for (;;) {
        if (bits.only_zeros_remain()) {
            // Every code from here on is 0, a pixel of value 0, and no end
            // code will ever come.
            output.put_forever(0);
            return end(LzwEnd::data_exhausted);
        }
        int code = read_code(bits, code_size);
        if (code == clear_code) {
            code_size = initial_code_size;
            code_limit = k_code_limit_table[code_size - 2];
            next_free_code = first_free_code;
            // The code after a clear code is drawn as a pixel and makes no
            // entry, even when it is the end code.
            code = read_code(bits, code_size);
            old_code = code;
            first_pixel = code & pixel_mask;
            output.put(static_cast<std::uint8_t>(first_pixel));
        } else if (code != end_code) {
            int working_code = code;
            const int incoming_code = code;
            // The string is stacked from its last pixel to its first.
            std::size_t top = k_stack_entries;
            if (code >= next_free_code) {
                // Not in the table yet: the previous string and its first pixel.
                working_code = old_code;
                m_stack[--top] = static_cast<std::uint8_t>(first_pixel);
            }
            while (working_code > pixel_mask) {
                if (top == 0) {
                    return end(LzwEnd::string_too_long);
                }
                m_stack[--top] = static_cast<std::uint8_t>(m_suffix[working_code]);
                working_code = m_prefix[working_code];
            }
            if (top == 0) {
                return end(LzwEnd::string_too_long);
            }
            first_pixel = working_code & pixel_mask;
            m_stack[--top] = static_cast<std::uint8_t>(first_pixel);
            output.put_run(std::span<const std::uint8_t>(m_stack).subspan(top));
            // A full table takes no more entries; the next free code stays.
            if (next_free_code < k_table_entries) {
                m_prefix[next_free_code] = static_cast<std::int16_t>(old_code);
                m_suffix[next_free_code] = static_cast<std::int16_t>(first_pixel);
                ++next_free_code;
            }
            old_code = incoming_code;
            if (next_free_code >= code_limit && code_size < k_largest_code_size) {
                ++code_size;
                code_limit *= 2;
            }
        }
        // The keyboard is polled after every code, the end code included, so
        // a key waiting at the end is taken out too; what the code drew is
        // handed over first.
        bool key = false;
        if (polling) {
            output.flush();
            key = keys.poll_key();
        }
        if (code == end_code) {
            return end(LzwEnd::end_code);
        }
        if (key) {
            return end(LzwEnd::key_pressed);
        }
    }
}

}  // namespace picmend
