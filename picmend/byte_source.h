#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace picmend {

// A file's bytes held in memory and read one after the other. As with DOS
// byte access, every byte beyond the end of the file reads as 0.
class MemoryByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t next_byte() {
        if (m_position < m_bytes.size()) {
            return m_bytes[m_position++];
        }
        return 0;
    }

    // A two-byte little-endian field, held as DOS holds it: a signed 16-bit
    // integer.
    std::int16_t next_int16() {
        const unsigned low = next_byte();
        const unsigned high = next_byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }

    // True when every byte still to come lies beyond the end of the file.
    bool at_end() const { return m_position >= m_bytes.size(); }

    // Bytes of the file taken so far.
    std::size_t position() const { return m_position; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

}  // namespace picmend
