#include "tools/generators/splash_maker/gif_encoder.h"

#include <algorithm>

namespace tools {
namespace {

constexpr int k_minimum_code_size = 8;
constexpr int k_clear_code = 1 << k_minimum_code_size;
constexpr int k_end_code = k_clear_code + 1;
constexpr int k_first_free_code = k_clear_code + 2;
constexpr int k_table_size = 4096;
constexpr int k_largest_code_size = 12;

// Packs codes into bytes, least significant bit first, each code at the
// width the decoder will read it with. It follows the decoder's table: the
// code after a clear code makes no entry, every later one makes one, and the
// width grows once the decoder's next free code reaches 2^width.
class CodeWriter {
public:
    void put(int code) {
        m_accumulator |= static_cast<std::uint32_t>(code) << m_bit_count;
        m_bit_count += m_code_size;
        while (m_bit_count >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_accumulator & 0xFF));
            m_accumulator >>= 8;
            m_bit_count -= 8;
        }
        follow_decoder(code);
    }

    std::vector<std::uint8_t> finish() {
        if (m_bit_count > 0) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_accumulator & 0xFF));
        }
        return std::move(m_bytes);
    }

private:
    void follow_decoder(int code) {
        if (code == k_clear_code) {
            m_code_size = k_minimum_code_size + 1;
            m_decoder_next_free = k_first_free_code;
            m_first_after_clear = true;
            return;
        }
        if (m_first_after_clear) {
            m_first_after_clear = false;
            return;
        }
        ++m_decoder_next_free;
        if (m_decoder_next_free >= (1 << m_code_size) && m_code_size < k_largest_code_size) {
            ++m_code_size;
        }
    }

    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_accumulator = 0;
    int m_bit_count = 0;
    int m_code_size = k_minimum_code_size + 1;
    int m_decoder_next_free = k_first_free_code;
    bool m_first_after_clear = true;
};

void put_int16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

std::vector<std::uint8_t> lzw_compress(std::span<const std::uint8_t> pixels) {
    // next_code[string * 256 + pixel]: the code of the string followed by
    // the pixel, or -1.
    std::vector<std::int16_t> next_code(static_cast<std::size_t>(k_table_size) * 256, -1);
    CodeWriter writer;
    writer.put(k_clear_code);
    if (pixels.empty()) {
        writer.put(k_end_code);
        return writer.finish();
    }
    int free_code = k_first_free_code;
    int string = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int pixel = pixels[i];
        const std::size_t slot = static_cast<std::size_t>(string) * 256 + static_cast<std::size_t>(pixel);
        if (next_code[slot] >= 0) {
            string = next_code[slot];
            continue;
        }
        writer.put(string);
        if (free_code < k_table_size) {
            next_code[slot] = static_cast<std::int16_t>(free_code++);
        } else {
            // The table is full: start it afresh.
            writer.put(k_clear_code);
            std::fill(next_code.begin(), next_code.end(), std::int16_t{-1});
            free_code = k_first_free_code;
        }
        string = pixel;
    }
    writer.put(string);
    writer.put(k_end_code);
    return writer.finish();
}

std::vector<std::uint8_t> encode_gif(const IndexedPicture& picture) {
    std::vector<std::uint8_t> out;
    for (char c : {'G', 'I', 'F', '8', '7', 'a'}) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    put_int16(out, picture.width);
    put_int16(out, picture.height);
    out.push_back(0xF7);  // global colour table, 8 bits of colour resolution, 256 entries
    out.push_back(0);     // background colour index
    out.push_back(0);     // pixel aspect ratio: none given
    for (const Rgb& colour : picture.palette) {
        out.push_back(colour.red);
        out.push_back(colour.green);
        out.push_back(colour.blue);
    }
    out.push_back(0x2C);  // image separator
    put_int16(out, 0);    // left
    put_int16(out, 0);    // top
    put_int16(out, picture.width);
    put_int16(out, picture.height);
    out.push_back(0);     // no local colour table, not interlaced
    out.push_back(k_minimum_code_size);
    const std::vector<std::uint8_t> data = lzw_compress(picture.pixels);
    for (std::size_t start = 0; start < data.size(); start += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - start);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(start),
                   data.begin() + static_cast<std::ptrdiff_t>(start + length));
    }
    out.push_back(0);     // block terminator
    out.push_back(0x3B);  // trailer
    return out;
}

}  // namespace tools
