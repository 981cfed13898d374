#include "tools/libraries/picture_io/run_length_deflate.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The data a zlib stream holds, as zlib itself inflates it.
Bytes inflated(const Bytes& stream, std::size_t size) {
    Bytes data(size + 1);
    uLongf data_size = static_cast<uLongf>(data.size());
    const int status = uncompress(data.data(), &data_size, stream.data(), static_cast<uLong>(stream.size()));
    EXPECT_EQ(status, Z_OK) << "zlib refuses the stream";
    data.resize(data_size);
    return data;
}

double kraft_sum(const std::vector<std::uint8_t>& lengths) {
    double sum = 0;
    for (std::uint8_t length : lengths) {
        sum += length == 0 ? 0.0 : 1.0 / static_cast<double>(1u << length);
    }
    return sum;
}

TEST(HuffmanCodeLengths, GivesTheShortestCodesToTheMostFrequentSymbols) {
    struct Case {
        std::string name;
        std::vector<std::uint32_t> frequencies;
        int max_length;
        std::vector<std::uint8_t> lengths;
    };
    const Case cases[] = {
        // Pair 1+1, then 2+2, then 4+4: depths 3, 3, 2, 1.
        {"the plain Huffman code", {1, 1, 2, 4, 0}, 15, {3, 3, 2, 1, 0}},
        {"two alike", {5, 0, 5}, 15, {1, 0, 1}},
        {"one symbol alone", {0, 7, 0}, 15, {0, 1, 0}},
        {"none", {0, 0}, 15, {0, 0}},
        // Unlimited: 4, 4, 3, 2, 1. Clamped to 3 the code holds 9/8; one
        // code less at length 3 and the length-2 code split in two: four
        // codes of 3 bits and one of 1.
        {"limited to 3 bits", {1, 1, 2, 3, 5}, 3, {3, 3, 3, 3, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(tools::huffman_code_lengths(test.frequencies, test.max_length), test.lengths);
    }
}

// Frequencies of the Fibonacci series make the deepest Huffman trees: 25
// symbols would need codes of 24 bits.
TEST(HuffmanCodeLengths, KeepsALimitedCodeCompleteAndInOrder) {
    std::vector<std::uint32_t> frequencies = {1, 1};
    while (frequencies.size() < 25) {
        frequencies.push_back(frequencies[frequencies.size() - 1] + frequencies[frequencies.size() - 2]);
    }
    for (int max_length : {7, 15}) {
        SCOPED_TRACE(max_length);
        const std::vector<std::uint8_t> lengths = tools::huffman_code_lengths(frequencies, max_length);
        EXPECT_DOUBLE_EQ(kraft_sum(lengths), 1.0);
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            EXPECT_GE(lengths[symbol], 1);
            EXPECT_LE(lengths[symbol], max_length);
            if (symbol > 0) {
                EXPECT_LE(lengths[symbol], lengths[symbol - 1]) << "a more frequent symbol has a longer code";
            }
        }
    }
}

// Bytes that no code makes smaller go stored: the zlib header, one final
// stored block (BFINAL 1, BTYPE 00, padded: 0x01), its length 256 and the
// length's complement, the bytes, and their Adler-32 (a = 1 + 32640, b =
// 256 + the sum of i (256 - i), both modulo 65521).
TEST(DeflateRuns, StoresBytesThatWouldNotShrink) {
    Bytes data(256);
    for (int i = 0; i < 256; ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }
    Bytes expected = {0x78, 0x01, 0x01, 0x00, 0x01, 0xFF, 0xFE};
    expected.insert(expected.end(), data.begin(), data.end());
    expected.insert(expected.end(), {0xAD, 0xF6, 0x7F, 0x81});
    Bytes stream = {0xEE};
    tools::deflate_runs(data, stream);
    EXPECT_EQ(stream.front(), 0xEE) << "what the output held is kept";
    EXPECT_EQ(Bytes(stream.begin() + 1, stream.end()), expected);
}

// Whatever the data, zlib inflates the stream back to it: literals, runs
// longer than one match, runs across the blocks' borders, and stored and
// coded blocks in one stream.
TEST(DeflateRuns, GivesBackEveryKindOfData) {
    std::mt19937 engine(11);
    const auto noise = [&engine](std::size_t size) {
        Bytes bytes(size);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(engine());
        }
        return bytes;
    };
    // Rows as the Sub filter leaves a received picture's: mostly small
    // differences, some runs of zeros.
    const auto filtered_rows = [&engine](std::size_t size) {
        Bytes bytes(size);
        std::geometric_distribution<int> small(0.3);
        for (std::size_t at = 0; at < size;) {
            if (engine() % 16 == 0) {
                const std::size_t run = std::min<std::size_t>(size - at, engine() % 600);
                at += run;  // zeros already
            } else {
                bytes[at++] = static_cast<std::uint8_t>(engine() % 2 ? small(engine) : -small(engine));
            }
        }
        return bytes;
    };
    Bytes mixed = noise(70000);
    mixed.resize(mixed.size() + 1000, 0x55);
    const Bytes rows = filtered_rows(300000);
    mixed.insert(mixed.end(), rows.begin(), rows.end());
    struct Case {
        std::string name;
        Bytes data;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one byte", {0x42}},
        {"a run from the second byte, longer than 258", Bytes(1000, 0)},
        {"two bytes alike, too short for a run", {7, 7, 9}},
        {"noise across several blocks", noise(100000)},
        {"filtered rows", rows},
        {"noise, a run and filtered rows", mixed},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes stream;
        tools::deflate_runs(test.data, stream);
        EXPECT_EQ(inflated(stream, test.data.size()), test.data);
        // The worst case stores everything, at a few bytes a block.
        EXPECT_LE(stream.size(), test.data.size() + test.data.size() / 1000 + 16);
    }
    Bytes zeros(300000, 0);
    Bytes stream;
    tools::deflate_runs(zeros, stream);
    EXPECT_LT(stream.size(), 1000u) << "runs of zeros take a few bits each";
    Bytes rows_stream;
    tools::deflate_runs(rows, rows_stream);
    EXPECT_LT(rows_stream.size(), rows.size() / 2) << "small differences are coded in few bits";
}

}  // namespace
