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

TEST(GifBitReader, ManyBitsAtOnceAreTheSameBitsOneByOne) {
    // Sub-blocks of 1 and 2 bytes and the end of the file cut the bits at
    // every place; codes of 3, 12, 1, 9 and 5 bits fall across them.
    const std::vector<std::uint8_t> bytes{0xA5, /* length */ 0x02, 0x3C, 0xE7, /* length */ 0x01, 0x5A};
    const std::string one_by_one = read_bits(bytes, 1, 3 + 12 + 1 + 9 + 5);
    MemoryByteSource source(bytes);
    GifBitReader bits(source, 1);
    std::string at_once;
    for (int count : {3, 12, 1, 9, 5}) {
        const int value = bits.next_bits(count);
        for (int bit = 0; bit < count; ++bit) {
            at_once += (value >> bit & 1) != 0 ? '1' : '0';
        }
    }
    EXPECT_EQ(at_once, one_by_one);
    // Hand-read: A5 = 1010 0101 gives 101 then 00101; 3C = 0011 1100 gives 0011 1100.
    EXPECT_EQ(one_by_one.substr(0, 16), "101" "00101" "00111100");
}

TEST(GifBitReader, TakesTheNextByteOnlyWhenABitOfItIsNeeded) {
    // Eight bits at once use up the one byte: the file is not yet past its
    // end, so what follows is not known to be zeros.
    const std::vector<std::uint8_t> bytes{0x01, /* length */ 0x01};
    MemoryByteSource source(bytes);
    GifBitReader bits(source, 1);
    EXPECT_EQ(bits.next_bits(8), 0x01);
    EXPECT_EQ(source.position(), 1u);
    EXPECT_EQ(bits.next_bits(1), 0);
    EXPECT_EQ(source.position(), 2u);  // the length byte, then the byte past the end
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
