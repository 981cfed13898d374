#pragma once

#include <cstdint>

#include "picmend/byte_source.h"

namespace picmend {

// Hands out the image data of a GIF file bit by bit, from the least
// significant bit of each byte to the most significant. The data comes in
// sub-blocks, each behind its length byte; the length byte of the next
// sub-block is taken out of the way at the moment its first data byte is
// needed.
class GifBitReader {
public:
    // `source` stands at the first data byte, behind the length byte
    // `first_block_length` of the first sub-block.
    GifBitReader(MemoryByteSource& source, std::uint8_t first_block_length);

    // The next bit, 0 or 1.
    int next_bit() { return next_bits(1); }
    // The next `count` bits (up to 16), the first one read as the least
    // significant: what `count` calls of next_bit() would give, each byte
    // (and the length byte of the next sub-block) taken at the same moment.
    int next_bits(int count) {
        // Bytes are taken only while the bits still to come fall short:
        // never more than one byte is taken ahead of a bit of it.
        while (m_bits_left < count) {
            take_next_byte();
        }
        const int value = static_cast<int>(m_bits & ((1u << count) - 1));
        m_bits >>= count;
        m_bits_left -= count;
        return value;
    }

    // True when every bit still to come is 0: the source has passed the end
    // of the file and the bits left of the bytes taken are clear.
    bool only_zeros_remain() const { return m_bits == 0 && m_source.at_end(); }

private:
    // Puts the next data byte's bits above those still to come.
    void take_next_byte() {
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

    MemoryByteSource& m_source;
    // The bits taken and not yet returned, the next one lowest: fewer than
    // eight between two reads, all of the byte taken last.
    std::uint32_t m_bits = 0;
    int m_bits_left = 0;
    int m_byte_counter = 0;  // data bytes taken from the current sub-block
    int m_block_limit;       // length of the current sub-block + 1
};

// The code reader: a code of `bit_count` bits (up to 12), whose first bit
// read is its least significant.
inline int read_code(GifBitReader& bits, int bit_count) {
    return bits.next_bits(bit_count);
}

}  // namespace picmend
