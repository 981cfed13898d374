#include "picmend/gif_bit_reader.h"

#include "picmend/lzw_decoder.h"

namespace picmend {

GifBitReader::GifBitReader(MemoryByteSource& source, std::uint8_t first_block_length)
    : m_source(source), m_block_limit(first_block_length + 1) {}

int GifBitReader::next_bit() {
    ++m_bit_index;
    if (m_bit_index == 9) {
        m_current_byte = m_source.next_byte();
        m_bit_index = 1;
        ++m_byte_counter;
        if (m_byte_counter == m_block_limit) {
            // The sub-block is used up: this byte is the length of the next
            // one, and its first data byte follows.
            m_block_limit = m_current_byte + 1;
            m_current_byte = m_source.next_byte();
            m_byte_counter = 1;
        }
    }
    return (m_current_byte & k_bit_test_table[m_bit_index]) != 0 ? 1 : 0;
}

bool GifBitReader::only_zeros_remain() const {
    // Bits above the one returned last are still to come.
    return (m_current_byte >> m_bit_index) == 0 && m_source.at_end();
}

int read_code(GifBitReader& bits, int bit_count) {
    int sum = 0;
    for (int i = 0; i < bit_count; ++i) {
        sum += k_bit_weight_table[i] * bits.next_bit();
    }
    return sum;
}

}  // namespace picmend
