/*
 * Starts the reader with its first sub-block's length already taken.
 */
#include "picmend/gif_bit_reader.h"

namespace picmend {

// A length of 3 gives limit 4: the fourth byte taken is the next length.
GifBitReader::GifBitReader(MemoryByteSource& source, std::uint8_t first_block_length)
    : m_source(source), m_block_limit(first_block_length + 1) {}

}  // namespace picmend
