#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A deflate encoder for PNG rows filtered by Sub, where almost all that
// compresses is a byte's frequency and the runs of flat areas (zeros after
// the filter): it looks for no repeat farther back than the byte before,
// which makes it several times faster than a general encoder, for the same
// size on such rows.
namespace tools {

// Appends to `out` a zlib stream (RFC 1950: header, deflate blocks, the
// data's Adler-32) of `data`. Its deflate blocks (RFC 1951) hold literals and
// runs of the byte before (matches at distance 1, three to 258 bytes long),
// each block with Huffman codes made for it; a block that those codes would
// not make smaller than its bytes is stored as it is.
void deflate_runs(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// The lengths of a Huffman code for symbols of the given frequencies in
// which no code is longer than `max_length`: 0 for a symbol of frequency 0,
// and at least 1 for every other, the most frequent symbols the shortest.
// The code is complete (the lengths meet Kraft's equality) when two or more
// symbols occur; one symbol alone gets the length 1.
std::vector<std::uint8_t> huffman_code_lengths(std::span<const std::uint32_t> frequencies, int max_length);

}  // namespace tools
