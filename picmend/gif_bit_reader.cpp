#include "picmend/gif_bit_reader.h"

namespace picmend {

GifBitReader::GifBitReader(MemoryByteSource& source, std::uint8_t first_block_length)
    : m_source(source), m_block_limit(first_block_length + 1) {}

void GifBitReader::take_next_byte() {
    std::uint32_t byte = m_source.next_byte();
    ++m_byte_counter;
    if (m_byte_counter == m_block_limit) {
        // The sub-block is used up: this byte is the length of the next
        // one, and its first data byte follows.
        m_block_limit = static_cast<int>(byte) + 1;
        byte = m_source.next_byte();
        m_byte_counter = 1;
    }
    m_bits |= byte << m_bits_left;
    m_bits_left += 8;
}

}  // namespace picmend
