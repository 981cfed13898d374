#pragma once

#include <algorithm>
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
    int next_bit();
    // The next `count` bits (up to 16), the first one read as the least
    // significant: what `count` calls of next_bit() would give, each byte
    // (and the length byte of the next sub-block) taken at the same moment.
    int next_bits(int count) {
        int value = 0;
        // The bits of the current byte still to come, then those of the
        // next bytes, each byte taken only once a bit of it is needed.
        for (int taken = 0; taken < count;) {
            if (m_bit_index == 8) {
                take_next_byte();
            }
            const int here = std::min(8 - m_bit_index, count - taken);
            value |= ((m_current_byte >> m_bit_index) & ((1 << here) - 1)) << taken;
            m_bit_index += here;
            taken += here;
        }
        return value;
    }

    // True when every bit still to come is 0: the source has passed the end
    // of the file and the bits left in the current byte are clear.
    bool only_zeros_remain() const {
        // Bits above the one returned last are still to come.
        return (m_current_byte >> m_bit_index) == 0 && m_source.at_end();
    }

private:
    // Makes the next data byte the current one, none of its bits returned.
    void take_next_byte();

    MemoryByteSource& m_source;
    int m_current_byte = 0;
    int m_bit_index = 8;     // 0 to 8: the bits of the current byte returned so far
    int m_byte_counter = 0;  // data bytes taken from the current sub-block
    int m_block_limit;       // length of the current sub-block + 1
};

// The code reader: a code of `bit_count` bits (up to 12), whose first bit
// read is its least significant.
inline int read_code(GifBitReader& bits, int bit_count) {
    return bits.next_bits(bit_count);
}

}  // namespace picmend
