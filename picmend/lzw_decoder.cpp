#include "picmend/lzw_decoder.h"

#include <algorithm>
#include <cstring>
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
// same order as one call a point would give it. The pixels gathered are
// held where they were given, which must stay unchanged until they are
// handed over or keep() is called.
class PixelOutput {
public:
    PixelOutput(PixelSink& sink, int left, int top, int right)
        : m_sink(sink), m_left(left), m_right(right), m_x(left), m_y(top) {}

    // Draws `colours` one after the other, each at the next point: the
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
    // single points would still reach: the rest of the current row and every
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
        if (m_gathered_length > 0) {
            m_sink.set_pixels(m_gathered_first, m_gathered_y,
                              std::span<const std::uint8_t>(m_gathered, static_cast<std::size_t>(m_gathered_length)));
        }
        m_gathered_length = 0;
    }

    // Copies the points gathered so far to the output's own row, so that
    // where they were given may change.
    void keep() {
        std::uint8_t* const own = m_row.data() + m_gathered_first;
        if (m_gathered_length > 0 && m_gathered != own) {
            std::copy(m_gathered, m_gathered + m_gathered_length, own);
            m_gathered = own;
        }
    }

private:
    // Adds points on the screen, at `x` on the current row, to those
    // gathered; they follow on from them unless the row changed.
    void gather(int x, std::span<const std::uint8_t> colours) {
        const int y = static_cast<int>(m_y);
        const int count = static_cast<int>(colours.size());
        if (m_gathered_length > 0) {
            if (y == m_gathered_y && x == m_gathered_first + m_gathered_length) {
                // Points that follow on where they are held too are simply
                // taken in; others are copied beside them in the own row.
                if (colours.data() != m_gathered + m_gathered_length) {
                    keep();
                    std::copy(colours.begin(), colours.end(), m_row.begin() + x);
                }
                m_gathered_length += count;
                return;
            }
            flush();
        }
        m_gathered = colours.data();
        m_gathered_first = x;
        m_gathered_length = count;
        m_gathered_y = y;
    }

    PixelSink& m_sink;
    int m_left;
    int m_right;
    int m_x;
    long long m_y;  // grows without bound: the image has no bottom edge
    // The points gathered: m_gathered_length of them from m_gathered, at
    // m_gathered_first on the screen row m_gathered_y.
    const std::uint8_t* m_gathered = nullptr;
    int m_gathered_first = 0;
    int m_gathered_length = 0;
    int m_gathered_y = 0;
    std::array<std::uint8_t, platform::k_screen_width> m_row;
};

// Copies `count` pixels to `to` from an earlier stretch of the same run
// that ends at or before `to`, eight at a time: up to seven pixels beyond
// the count are written too, for the next string to cover.
inline void copy_earlier(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 8) {
        std::memcpy(to + i, from + i, 8);
    }
}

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
    // Room for a whole run, the longest string beyond it, and what a copy
    // writes beyond a string.
    m_run.resize(k_run_pixels + k_stack_entries + 8);
    std::uint8_t* const run = m_run.data();
    std::size_t run_end = 0;  // where the next string goes
    // Without a keyboard the strings are drawn when the decoding ends, or
    // before the run starts again: those from here on.
    std::size_t undrawn = 0;
    const auto draw_undrawn = [&] {
        output.put_run(std::span<const std::uint8_t>(run + undrawn, run_end - undrawn));
        undrawn = run_end;
    };
    // Every way out hands over what was drawn.
    const auto end = [&](LzwEnd why) {
        draw_undrawn();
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
    // The entries copied from the run are those of this generation.
    std::uint32_t generation = 1;
    m_known.fill(0);
    // The string decoded last: where it stands in the run, and whether it is
    // the string of old_code, as walking it would give it now and until the
    // next generation.
    std::size_t last_start = 0;
    std::size_t last_length = 0;
    bool last_is_old_string = false;

    for (;;) {
        if (bits.only_zeros_remain()) {
            // Every code from here on is 0, a pixel of value 0, and no end
            // code will ever come.
            draw_undrawn();
            output.put_forever(0);
            return end(LzwEnd::data_exhausted);
        }
        if (run_end > k_run_pixels) {
            // The run starts again: what it holds is drawn, and no entry can
            // be copied from it any more.
            draw_undrawn();
            output.keep();
            run_end = 0;
            undrawn = 0;
            ++generation;
            last_is_old_string = false;
        }
        const std::size_t start = run_end;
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
            run[run_end++] = static_cast<std::uint8_t>(first_pixel);
            last_is_old_string = code <= pixel_mask;
        } else if (code != end_code) {
            const int incoming_code = code;
            const int entry_code = next_free_code;
            bool walk = false;
            // Whether the string decoded is the string of its code, as
            // walking it would give it from now until the next generation.
            bool own_string = true;
            if (code >= next_free_code) {
                // Not in the table yet: the previous string and its first pixel.
                if (last_is_old_string) {
                    // That string was the last one decoded, and its first
                    // pixel is first_pixel already.
                    if (last_length + 1 > k_stack_entries) {
                        return end(LzwEnd::string_too_long);
                    }
                    copy_earlier(run + last_start, run + start, last_length);
                    run[start + last_length] = static_cast<std::uint8_t>(first_pixel);
                    run_end = start + last_length + 1;
                    // It is the string of the entry made below: the code's
                    // own when the code is that entry's.
                    own_string = code == entry_code && code > pixel_mask;
                } else {
                    walk = true;
                }
            } else if (code <= pixel_mask) {
                first_pixel = code;
                run[run_end++] = static_cast<std::uint8_t>(code);
            } else if (m_known[code] == generation) {
                const std::size_t length = m_length[code];
                if (length > k_stack_entries) {
                    return end(LzwEnd::string_too_long);
                }
                copy_earlier(run + m_start[code], run + start, length);
                first_pixel = run[start];
                run_end = start + length;
            } else {
                walk = true;
            }
            if (walk) {
                own_string = false;
                int working_code = code;
                // The string is stacked from its last pixel to its first.
                std::size_t top = k_stack_entries;
                if (code >= next_free_code) {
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
                std::copy(m_stack.begin() + static_cast<std::ptrdiff_t>(top), m_stack.end(), run + start);
                run_end = start + (k_stack_entries - top);
            }
            // A full table takes no more entries; the next free code stays.
            if (next_free_code < k_table_entries) {
                m_prefix[next_free_code] = static_cast<std::int16_t>(old_code);
                m_suffix[next_free_code] = static_cast<std::int16_t>(first_pixel);
                // The entry's string is the last one followed by this one's
                // first pixel: there in the run, when the last one was the
                // string of old_code.
                if (last_is_old_string) {
                    m_start[next_free_code] = static_cast<std::uint32_t>(last_start);
                    m_length[next_free_code] = static_cast<std::uint16_t>(last_length + 1);
                    m_known[next_free_code] = generation;
                } else {
                    m_known[next_free_code] = 0;
                }
                ++next_free_code;
            }
            old_code = incoming_code;
            last_is_old_string = own_string;
            if (next_free_code >= code_limit && code_size < k_largest_code_size) {
                ++code_size;
                code_limit *= 2;
            }
        }
        last_start = start;
        last_length = run_end - start;
        // The keyboard is polled after every code, the end code included, so
        // a key waiting at the end is taken out too; what the code drew is
        // handed over first.
        bool key = false;
        if (polling) {
            draw_undrawn();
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
