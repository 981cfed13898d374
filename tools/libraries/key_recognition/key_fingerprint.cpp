#include "tools/libraries/key_recognition/key_fingerprint.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <openssl/evp.h>

namespace tools::key_recognition {

namespace {

constexpr std::size_t k_shown_bytes = 8;

}  // namespace

std::string key_fingerprint(const common::ShuffleKey& key) {
    constexpr std::size_t lines = common::picture::k_line_count;
    std::vector<std::uint8_t> tables(lines * 3);
    // The inverse table as a key file holds it: shuffled line v comes from
    // plain line inverse[v].
    std::array<std::uint16_t, lines> inverse{};
    for (std::size_t plain = 0; plain < lines; ++plain) {
        tables[plain] = key.reversed[plain] ? 1 : 0;
        inverse[key.destination[plain]] = static_cast<std::uint16_t>(plain);
    }
    for (std::size_t shuffled = 0; shuffled < lines; ++shuffled) {
        tables[lines + 2 * shuffled] = static_cast<std::uint8_t>(inverse[shuffled] & 0xFF);
        tables[lines + 2 * shuffled + 1] = static_cast<std::uint8_t>(inverse[shuffled] >> 8);
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_bytes = 0;
    if (EVP_Digest(tables.data(), tables.size(), digest.data(), &digest_bytes, EVP_sha256(), nullptr) != 1 ||
        digest_bytes < k_shown_bytes) {
        // Only a broken crypto library fails a digest of bytes in memory.
        throw std::runtime_error("key_fingerprint: the SHA-256 digest failed");
    }
    constexpr std::string_view hex_digits = "0123456789ABCDEF";
    std::string fingerprint;
    for (std::size_t index = 0; index < k_shown_bytes; ++index) {
        if (index > 0 && index % 2 == 0) {
            fingerprint += '-';
        }
        fingerprint += hex_digits[digest[index] >> 4];
        fingerprint += hex_digits[digest[index] & 0x0F];
    }
    return fingerprint;
}

}  // namespace tools::key_recognition
