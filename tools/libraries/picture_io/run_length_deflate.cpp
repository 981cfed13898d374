#include "tools/libraries/picture_io/run_length_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <zlib.h>

namespace tools {

namespace {

// --- The deflate format's alphabets (RFC 1951, 3.2.5 and 3.2.7) -------------

constexpr int k_literal_symbols = 286;  // 0-255 bytes, 256 end of block, 257-285 lengths
constexpr int k_end_of_block = 256;
constexpr int k_distance_symbols = 30;
constexpr int k_code_length_symbols = 19;
constexpr int k_max_code_bits = 15;
constexpr int k_max_code_length_bits = 7;
constexpr int k_min_run = 3;
constexpr int k_max_run = 258;

// The order in which a dynamic block's header gives the code-length code.
constexpr std::array<std::uint8_t, k_code_length_symbols> k_code_length_order = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr std::array<std::uint16_t, 29> k_length_base = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27,
                                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> k_length_extra_bits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// A run's length as its length symbol's index (0 for symbol 257) and
// extra bits; 258 has a symbol of its own.
struct LengthCode {
    std::uint8_t index = 0;
    std::uint8_t extra_bits = 0;
    std::uint8_t extra = 0;
};

constexpr std::array<LengthCode, k_max_run + 1> make_length_codes() {
    std::array<LengthCode, k_max_run + 1> codes{};
    for (int index = 0; index < 28; ++index) {
        const int count = 1 << k_length_extra_bits[index];
        for (int extra = 0; extra < count && k_length_base[index] + extra < k_max_run; ++extra) {
            codes[k_length_base[index] + extra] = {static_cast<std::uint8_t>(index), k_length_extra_bits[index],
                                                   static_cast<std::uint8_t>(extra)};
        }
    }
    codes[k_max_run] = {28, 0, 0};
    return codes;
}

constexpr std::array<LengthCode, k_max_run + 1> k_length_codes = make_length_codes();

// --- Huffman codes ------------------------------------------------------------

// Optimal code lengths for frequencies sorted from the least, in place:
// afterwards `weights[i]` is the length of the i-th (Moffat and Katajainen's
// in-place method; needs two or more weights).
void minimum_redundancy_lengths(std::vector<std::uint32_t>& weights) {
    const std::ptrdiff_t n = std::ssize(weights);
    std::uint32_t* a = weights.data();
    // First pass, left to right: pair the two least items, leaves or
    // internal nodes; an internal node's slot then holds its parent's index.
    a[0] += a[1];
    std::ptrdiff_t root = 0;
    std::ptrdiff_t leaf = 2;
    for (std::ptrdiff_t next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    // Second pass, right to left: each internal node's depth.
    a[n - 2] = 0;
    for (std::ptrdiff_t next = n - 3; next >= 0; --next) {
        a[next] = a[a[next]] + 1;
    }
    // Third pass, right to left: the leaves' depths.
    std::ptrdiff_t available = 1;
    std::ptrdiff_t used = 0;
    std::uint32_t depth = 0;
    root = n - 2;
    std::ptrdiff_t next = n - 1;
    while (available > 0) {
        while (root >= 0 && a[root] == depth) {
            ++used;
            --root;
        }
        while (available > used) {
            a[next--] = depth;
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

// Every code of `lengths` (indexed by symbol) as its bits in the order
// deflate sends them, lowest first: canonical codes, reversed.
template <std::size_t N>
void canonical_codes(const std::array<std::uint8_t, N>& lengths, std::array<std::uint16_t, N>& codes) {
    std::array<std::uint16_t, k_max_code_bits + 2> count{};
    for (std::uint8_t length : lengths) {
        ++count[length];
    }
    count[0] = 0;
    std::array<std::uint16_t, k_max_code_bits + 2> next{};
    std::uint16_t code = 0;
    for (int bits = 1; bits <= k_max_code_bits; ++bits) {
        code = static_cast<std::uint16_t>((code + count[bits - 1]) << 1);
        next[bits] = code;
    }
    for (std::size_t symbol = 0; symbol < N; ++symbol) {
        const int length = lengths[symbol];
        if (length == 0) {
            codes[symbol] = 0;
            continue;
        }
        std::uint16_t value = next[length]++;
        std::uint16_t reversed = 0;
        for (int bit = 0; bit < length; ++bit) {
            reversed = static_cast<std::uint16_t>((reversed << 1) | (value & 1));
            value = static_cast<std::uint16_t>(value >> 1);
        }
        codes[symbol] = reversed;
    }
}

// A deflate decoder refuses a code that is not complete (but for a single
// code): a tree with fewer than two symbols gets a second, never sent.
template <std::size_t N>
void give_two_symbols(std::array<std::uint32_t, N>& frequencies) {
    auto occurring = std::count_if(frequencies.begin(), frequencies.end(), [](std::uint32_t f) { return f > 0; });
    for (std::size_t symbol = 0; symbol < N && occurring < 2; ++symbol) {
        if (frequencies[symbol] == 0) {
            frequencies[symbol] = 1;
            ++occurring;
        }
    }
}

template <std::size_t N>
std::array<std::uint8_t, N> limited_lengths(const std::array<std::uint32_t, N>& frequencies, int max_length) {
    const std::vector<std::uint8_t> lengths = huffman_code_lengths(frequencies, max_length);
    std::array<std::uint8_t, N> fixed{};
    std::copy(lengths.begin(), lengths.end(), fixed.begin());
    return fixed;
}

// --- Output -------------------------------------------------------------------

// Bits gathered lowest first. Every put stores all eight pending bytes at
// once and moves on by the whole ones among them, so that no branch waits on
// how many bits a code had: the room made beforehand holds k_slack_bytes
// beyond the last byte written.
constexpr std::size_t k_slack_bytes = 8;

class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}

    // `count` at most 32.
    void put(std::uint32_t value, unsigned count) {
        gather(value, count);
        store_whole_bytes();
    }

    // Two codes at once, `first_count` + `second_count` at most 56.
    void put_two(std::uint32_t first, unsigned first_count, std::uint32_t second, unsigned second_count) {
        gather(first, first_count);
        gather(second, second_count);
        store_whole_bytes();
    }

    // Pads with zero bits to a whole byte.
    void align() {
        if (pending_bits_ > 0) {
            store_pending();
            ++out_;
        }
        pending_ = 0;
        pending_bits_ = 0;
    }

    // Whole bytes, after align().
    void put_bytes(const std::uint8_t* bytes, std::size_t count) {
        std::copy(bytes, bytes + count, out_);
        out_ += count;
    }

    std::uint8_t* end() const { return out_; }

private:
    void gather(std::uint32_t value, unsigned count) {
        pending_ |= std::uint64_t{value} << pending_bits_;
        pending_bits_ += count;
    }

    // Stores the pending bytes and moves on by the whole ones.
    void store_whole_bytes() {
        store_pending();
        const unsigned whole_bytes = pending_bits_ / 8;
        out_ += whole_bytes;
        pending_ >>= 8 * whole_bytes;
        pending_bits_ %= 8;
    }

    void store_pending() {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out_, &pending_, sizeof pending_);
        } else {
            for (unsigned byte = 0; byte < sizeof pending_; ++byte) {
                out_[byte] = static_cast<std::uint8_t>(pending_ >> (8 * byte));
            }
        }
    }

    std::uint8_t* out_;
    std::uint64_t pending_ = 0;
    unsigned pending_bits_ = 0;
};

// A token is a literal byte (0-255) or a run of the byte before, 256 plus
// its length less three.
using Token = std::uint16_t;
constexpr Token k_run_token = 256;

// A block holds at most this many tokens, some 34 rows of a picture: its
// codes follow the statistics of a stretch of rows. Blocks half as long
// give files of about the same size for twice the work of making codes.
constexpr std::size_t k_block_tokens = 32767;

// A stored block holds at most this many bytes.
constexpr std::size_t k_stored_bytes = 65535;

// The code lengths of a dynamic block's trees as the code-length code sends
// them: a length, or 16 (the one before, 3-6 times), 17 (zero 3-10 times),
// 18 (zero 11-138 times), with the repeat in `extra`.
struct LengthToken {
    std::uint8_t symbol;
    std::uint8_t extra;
};

constexpr std::array<std::uint8_t, k_code_length_symbols> k_code_length_extra_bits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                                      0, 0, 0, 0, 0, 0, 2, 3, 7};

std::vector<LengthToken> code_length_tokens(std::span<const std::uint8_t> lengths) {
    std::vector<LengthToken> tokens;
    std::size_t at = 0;
    while (at < lengths.size()) {
        const std::uint8_t length = lengths[at];
        std::size_t run = 1;
        while (at + run < lengths.size() && lengths[at + run] == length) {
            ++run;
        }
        at += run;
        if (length == 0) {
            for (; run >= 11; run -= std::min<std::size_t>(run, 138)) {
                tokens.push_back({18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
            }
            if (run >= 3) {
                tokens.push_back({17, static_cast<std::uint8_t>(run - 3)});
                run = 0;
            }
        } else {
            tokens.push_back({length, 0});
            --run;
            for (; run >= 3; run -= std::min<std::size_t>(run, 6)) {
                tokens.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
            }
        }
        for (; run > 0; --run) {
            tokens.push_back({length, 0});
        }
    }
    return tokens;
}

// A block's literal/length symbols' frequencies, as its tokens are taken.
using LiteralFrequencies = std::array<std::uint32_t, k_literal_symbols>;

// Takes the tokens of `data` from `at` on, at most k_block_tokens of them,
// into `tokens`, counting their symbols into `frequencies` (zero before):
// a run wherever three or more bytes repeat the one before them, a
// literal elsewhere. Returns where the next block begins.
std::size_t take_block(std::span<const std::uint8_t> data, std::size_t at, std::vector<Token>& tokens,
                       LiteralFrequencies& frequencies) {
    tokens.resize(k_block_tokens);
    Token* token = tokens.data();
    Token* const tokens_end = token + k_block_tokens;
    const std::uint8_t* bytes = data.data();
    const std::size_t size = data.size();
    if (at == 0 && size > 0) {
        *token++ = bytes[0];
        ++frequencies[bytes[0]];
        at = 1;
    }
    while (at < size && token < tokens_end) {
        const std::uint8_t byte = bytes[at];
        if (byte == bytes[at - 1]) {
            const std::size_t limit = std::min(size, at + k_max_run);
            std::size_t end = at + 1;
            while (end < limit && bytes[end] == byte) {
                ++end;
            }
            const std::size_t run = end - at;
            if (run >= k_min_run) {
                *token++ = static_cast<Token>(k_run_token + run - k_min_run);
                ++frequencies[257 + k_length_codes[run].index];
                at = end;
                continue;
            }
        }
        *token++ = byte;
        ++frequencies[byte];
        ++at;
    }
    tokens.resize(static_cast<std::size_t>(token - tokens.data()));
    return at;
}

// One block's tokens, the bytes they stand for, and how they are sent.
class Block {
public:
    Block(std::span<const Token> tokens, std::span<const std::uint8_t> bytes, const LiteralFrequencies& frequencies)
        : tokens_(tokens), bytes_(bytes), literal_frequencies_(frequencies) {
        literal_frequencies_[k_end_of_block] = 1;
        // Every run is at distance 1, distance symbol 0; symbol 1 completes
        // the code.
        std::array<std::uint32_t, k_distance_symbols> distance_frequencies{};
        distance_frequencies[0] = 1;
        distance_frequencies[1] = 1;
        literal_lengths_ = limited_lengths(literal_frequencies_, k_max_code_bits);
        distance_lengths_ = limited_lengths(distance_frequencies, k_max_code_bits);
        literal_count_ = k_literal_symbols;
        while (literal_count_ > 257 && literal_lengths_[literal_count_ - 1] == 0) {
            --literal_count_;
        }
        std::array<std::uint8_t, k_literal_symbols + k_distance_symbols> all{};
        std::copy_n(literal_lengths_.begin(), literal_count_, all.begin());
        std::copy_n(distance_lengths_.begin(), k_distance_count, all.begin() + literal_count_);
        length_tokens_ = code_length_tokens(std::span(all).first(literal_count_ + k_distance_count));
        std::array<std::uint32_t, k_code_length_symbols> length_frequencies{};
        for (const LengthToken& token : length_tokens_) {
            ++length_frequencies[token.symbol];
        }
        give_two_symbols(length_frequencies);
        code_length_lengths_ = limited_lengths(length_frequencies, k_max_code_length_bits);
        code_length_count_ = k_code_length_symbols;
        while (code_length_count_ > 4 && code_length_lengths_[k_code_length_order[code_length_count_ - 1]] == 0) {
            --code_length_count_;
        }
    }

    // The bits of the block sent with its own codes.
    std::size_t dynamic_bits() const {
        std::size_t bits = 3 + 5 + 5 + 4 + 3 * code_length_count_;
        for (const LengthToken& token : length_tokens_) {
            bits += code_length_lengths_[token.symbol] + k_code_length_extra_bits[token.symbol];
        }
        for (int symbol = 0; symbol < k_literal_symbols; ++symbol) {
            bits += std::size_t{literal_frequencies_[symbol]} * literal_lengths_[symbol];
            if (symbol > k_end_of_block) {
                bits += std::size_t{literal_frequencies_[symbol]} *
                        (k_length_extra_bits[symbol - 257] + std::size_t{distance_lengths_[0]});
            }
        }
        return bits;
    }

    // The bits of the block stored, at most, its padding to a byte counted
    // whole.
    std::size_t stored_bits() const { return stored_pieces() * (3 + 7 + 32) + 8 * bytes_.size(); }

    void write(BitWriter& writer, bool last) const {
        if (dynamic_bits() < stored_bits()) {
            write_dynamic(writer, last);
        } else {
            write_stored(writer, last);
        }
    }

private:
    static constexpr std::size_t k_distance_count = 2;

    std::size_t stored_pieces() const {
        return std::max<std::size_t>(1, (bytes_.size() + k_stored_bytes - 1) / k_stored_bytes);
    }

    void write_dynamic(BitWriter& writer, bool last) const {
        writer.put(last ? 1 : 0, 1);
        writer.put(2, 2);
        writer.put(static_cast<std::uint32_t>(literal_count_ - 257), 5);
        writer.put(static_cast<std::uint32_t>(k_distance_count - 1), 5);
        writer.put(static_cast<std::uint32_t>(code_length_count_ - 4), 4);
        for (std::size_t i = 0; i < code_length_count_; ++i) {
            writer.put(code_length_lengths_[k_code_length_order[i]], 3);
        }
        std::array<std::uint16_t, k_code_length_symbols> code_length_codes{};
        canonical_codes(code_length_lengths_, code_length_codes);
        for (const LengthToken& token : length_tokens_) {
            writer.put(code_length_codes[token.symbol], code_length_lengths_[token.symbol]);
            if (k_code_length_extra_bits[token.symbol] > 0) {
                writer.put(token.extra, k_code_length_extra_bits[token.symbol]);
            }
        }
        std::array<std::uint16_t, k_literal_symbols> literal_codes{};
        canonical_codes(literal_lengths_, literal_codes);
        std::array<std::uint16_t, k_distance_symbols> distance_codes{};
        canonical_codes(distance_lengths_, distance_codes);
        // What each token sends, as one word: its bits below bit 24, their
        // count above. A literal's code; a run's length code, extra bits and
        // distance code.
        std::array<std::uint32_t, 2 * k_run_token> token_bits{};
        for (int literal = 0; literal < 256; ++literal) {
            token_bits[literal] = literal_codes[literal] | std::uint32_t{literal_lengths_[literal]} << 24;
        }
        for (int run = k_min_run; run <= k_max_run; ++run) {
            const LengthCode& code = k_length_codes[run];
            const int symbol = 257 + code.index;
            std::uint32_t bits = literal_codes[symbol];
            unsigned count = literal_lengths_[symbol];
            bits |= std::uint32_t{code.extra} << count;
            count += code.extra_bits;
            bits |= std::uint32_t{distance_codes[0]} << count;
            count += distance_lengths_[0];
            token_bits[k_run_token + run - k_min_run] = bits | count << 24;
        }
        // A copy of the writer the compiler can hold in registers. A token
        // sends at most 15 + 5 + 1 bits: two go at once.
        BitWriter local = writer;
        const Token* token = tokens_.data();
        const Token* const end = token + tokens_.size();
        for (; end - token >= 2; token += 2) {
            const std::uint32_t first = token_bits[token[0]];
            const std::uint32_t second = token_bits[token[1]];
            local.put_two(first & 0xFFFFFF, first >> 24, second & 0xFFFFFF, second >> 24);
        }
        if (token != end) {
            const std::uint32_t bits = token_bits[*token];
            local.put(bits & 0xFFFFFF, bits >> 24);
        }
        local.put(literal_codes[k_end_of_block], literal_lengths_[k_end_of_block]);
        writer = local;
    }

    void write_stored(BitWriter& writer, bool last) const {
        const std::size_t pieces = stored_pieces();
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            const std::size_t begin = piece * k_stored_bytes;
            const std::size_t size = std::min(k_stored_bytes, bytes_.size() - begin);
            writer.put(last && piece + 1 == pieces ? 1 : 0, 1);
            writer.put(0, 2);
            writer.align();
            writer.put(static_cast<std::uint32_t>(size) | (static_cast<std::uint32_t>(~size & 0xFFFF) << 16), 32);
            writer.put_bytes(bytes_.data() + begin, size);
        }
    }

    std::span<const Token> tokens_;
    std::span<const std::uint8_t> bytes_;
    LiteralFrequencies literal_frequencies_;
    std::array<std::uint8_t, k_literal_symbols> literal_lengths_{};
    std::array<std::uint8_t, k_distance_symbols> distance_lengths_{};
    std::array<std::uint8_t, k_code_length_symbols> code_length_lengths_{};
    std::vector<LengthToken> length_tokens_;
    std::size_t literal_count_ = 0;
    std::size_t code_length_count_ = 0;
};

}  // namespace

std::vector<std::uint8_t> huffman_code_lengths(std::span<const std::uint32_t> frequencies, int max_length) {
    if (frequencies.size() > 65536) {
        throw std::invalid_argument("huffman_code_lengths: at most 65,536 symbols");
    }
    std::vector<std::uint8_t> lengths(frequencies.size(), 0);
    std::vector<std::uint16_t> symbols;
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        if (frequencies[symbol] > 0) {
            symbols.push_back(static_cast<std::uint16_t>(symbol));
        }
    }
    if (symbols.size() == 1) {
        lengths[symbols.front()] = 1;
    }
    if (symbols.size() < 2) {
        return lengths;
    }
    // From the least frequent, and among equals from the lowest symbol: one
    // key a symbol, its frequency above its number.
    std::vector<std::uint64_t> keys(symbols.size());
    std::transform(symbols.begin(), symbols.end(), keys.begin(),
                   [&](std::uint16_t s) { return std::uint64_t{frequencies[s]} << 16 | s; });
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> depths(symbols.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        symbols[i] = static_cast<std::uint16_t>(keys[i] & 0xFFFF);
        depths[i] = static_cast<std::uint32_t>(keys[i] >> 16);
    }
    minimum_redundancy_lengths(depths);
    // How many codes have each length, the ones too long made `max_length`
    // long; then codes are lengthened, one at a time, until the code is
    // complete again: each step takes a code of the longest length away and
    // splits one shorter code into two one bit longer.
    std::vector<std::uint32_t> count(static_cast<std::size_t>(max_length) + 1);
    for (std::uint32_t depth : depths) {
        ++count[std::min<std::uint32_t>(depth, static_cast<std::uint32_t>(max_length))];
    }
    std::uint64_t kraft = 0;
    for (int length = 1; length <= max_length; ++length) {
        kraft += std::uint64_t{count[length]} << (max_length - length);
    }
    for (; kraft > (std::uint64_t{1} << max_length); --kraft) {
        --count[max_length];
        for (int length = max_length - 1; length > 0; --length) {
            if (count[length] > 0) {
                --count[length];
                count[length + 1] += 2;
                break;
            }
        }
    }
    // The longest codes to the least frequent symbols.
    std::size_t next = 0;
    for (int length = max_length; length > 0; --length) {
        for (std::uint32_t i = 0; i < count[length]; ++i) {
            lengths[symbols[next++]] = static_cast<std::uint8_t>(length);
        }
    }
    return lengths;
}

void deflate_runs(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    // Room for the worst case, every block stored: a block holds at least a
    // byte a token, and each stored piece costs at most six bytes besides its
    // data; a block has at most a stored piece more than its bytes fill.
    const std::size_t blocks = data.size() / k_block_tokens + 1;
    const std::size_t pieces = data.size() / k_stored_bytes + blocks;
    const std::size_t start = out.size();
    out.resize(start + 2 + data.size() + 6 * pieces + 8 + 4 + k_slack_bytes);
    std::uint8_t* at = out.data() + start;
    // 0x78 0x01: deflate with a 32 KiB window, made by the fastest method.
    *at++ = 0x78;
    *at++ = 0x01;
    BitWriter writer(at);
    std::vector<Token> tokens;
    std::size_t block_start = 0;
    do {
        LiteralFrequencies frequencies{};
        const std::size_t block_end = take_block(data, block_start, tokens, frequencies);
        const Block block(tokens, data.subspan(block_start, block_end - block_start), frequencies);
        block.write(writer, block_end == data.size());
        block_start = block_end;
    } while (block_start < data.size());
    writer.align();
    at = writer.end();
    const auto adler = static_cast<std::uint32_t>(adler32_z(adler32_z(0, nullptr, 0), data.data(), data.size()));
    for (int shift = 24; shift >= 0; shift -= 8) {
        *at++ = static_cast<std::uint8_t>(adler >> shift);
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace tools
