#include "picmend/gif_bit_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace picmend {
namespace {

std::string read_bits(const std::vector<std::uint8_t>& bytes, std::uint8_t first_length, int count) {
    MemoryByteSource source(bytes);
    GifBitReader bits(source, first_length);
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += bits.next_bit() ? '1' : '0';
    }
    return out;
}

TEST(GifBitReader, ReturnsBitsLeastSignificantFirstAndSkipsSubBlockLengths) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;  // behind the first length byte
        std::uint8_t first_length;
        std::string bits;
    };
    const Case cases[] = {
        {"one byte, bit 0 first", {0x01}, 1, "10000000"},
        {"0x96 = 1001 0110", {0x96}, 1, "01101001"},
        {"two bytes in one sub-block", {0x80, 0x03}, 2, "00000001" "11000000"},
        {"the length byte 2 between sub-blocks is not data",
         {0x01, /* length */ 0x02, 0x80, 0xF0}, 1, "10000000" "00000001" "00001111"},
        {"a length byte counts its sub-block: the byte after it is the next length",
         {0x01, /* length */ 0x01, 0x0F, /* length */ 0xFF, 0xAA}, 1, "10000000" "11110000" "01010101"},
        {"a first length of 0 takes the first byte as a length", {/* length */ 0x05, 0x81}, 0, "10000001"},
        {"past the end of the file every bit is 0", {0xFF}, 200, "11111111" "00000000" "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_bits(c.bytes, c.first_length, static_cast<int>(c.bits.size())), c.bits);
    }
}

TEST(GifCodeReader, TheFirstBitReadIsTheCodesLeastSignificant) {
    // 0x01 0x02 0xFF: a 9-bit code 1, a 3-bit code 1 (bit 1 of 0x02), then
    // four clear bits and eight set ones.
    const std::vector<std::uint8_t> bytes{0x01, 0x02, 0xFF};
    MemoryByteSource source(bytes);
    GifBitReader bits(source, 3);
    EXPECT_EQ(read_code(bits, 9), 0x001);
    EXPECT_EQ(read_code(bits, 3), 0x1);
    EXPECT_EQ(read_code(bits, 12), 0xFF0);
}

TEST(GifBitReader, KnowsWhenOnlyZerosRemain) {
    const std::vector<std::uint8_t> bytes{0x0F};
    MemoryByteSource source(bytes);
    GifBitReader bits(source, 1);
    EXPECT_FALSE(bits.only_zeros_remain());
    for (int i = 0; i < 3; ++i) {
        bits.next_bit();
        EXPECT_FALSE(bits.only_zeros_remain()) << i;  // bit 3 is still to come
    }
    bits.next_bit();
    EXPECT_TRUE(bits.only_zeros_remain());
}

}  // namespace
}  // namespace picmend
