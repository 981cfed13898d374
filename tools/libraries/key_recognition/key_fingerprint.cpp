#include "tools/libraries/key_recognition/key_fingerprint.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/shared_library.h"

namespace tools::key_recognition {

namespace {

constexpr std::size_t k_shown_bytes = 8;

// libcrypto's digest, loaded the first time a fingerprint is asked for:
// loading the library costs a process some 2 ms, which every restore that
// shows no fingerprint would otherwise pay at its start.
struct Sha256Library {
    decltype(&::OPENSSL_init_crypto) init_crypto = nullptr;
    decltype(&::EVP_Digest) digest = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
};

const Sha256Library& sha256_library() {
    static platform::SharedLibrary library("libcrypto.so.3");
    static Sha256Library functions;
    static const bool found = library.is_loaded() && library.find("OPENSSL_init_crypto", functions.init_crypto) &&
                              library.find("EVP_Digest", functions.digest) &&
                              library.find("EVP_sha256", functions.sha256) &&
                              // The digest is the same whatever the host's
                              // OpenSSL configuration enables.
                              functions.init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    if (!found) {
        throw platform::DosError(platform::messages::k_device_unavailable, "computing a key's fingerprint",
                                 "it needs OpenSSL's libcrypto (libcrypto.so.3): " + library.error());
    }
    return functions;
}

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
    const Sha256Library& crypto = sha256_library();
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_bytes = 0;
    if (crypto.digest(tables.data(), tables.size(), digest.data(), &digest_bytes, crypto.sha256(), nullptr) != 1 ||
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
