#include "picmend/gif_bit_reader.h"


#include "picmend/lzw_decoder.h"

namespace picmend {

GifBitReader::GifBitReader(MemoryByteSource& source, std::uint8_t first_block_length)
    : m_source(source), m_block_limit(first_block_length + 1) {}

void GifBitReader::take_next_byte() {
    m_current_byte = m_source.next_byte();
    m_bit_index = 0;
    ++m_byte_counter;
    if (m_byte_counter == m_block_limit) {
        // The sub-block is used up: this byte is the length of the next
        // one, and its first data byte follows.
        m_block_limit = m_current_byte + 1;
        m_current_byte = m_source.next_byte();
        m_byte_counter = 1;
    }
}

int GifBitReader::next_bit() {
    if (m_bit_index == 8) {
        take_next_byte();
    }
    ++m_bit_index;
    return (m_current_byte & k_bit_test_table[m_bit_index]) != 0 ? 1 : 0;
}

}  // namespace picmend
