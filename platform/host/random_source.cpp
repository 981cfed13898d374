/*
 * Draws numbers from a buffer of 256 words that is refilled from the kernel once used up, so one
 * refill serves 256 calls.
 */
#include "platform/host/random_source.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/random.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace platform {

double SystemRandomSource::next() {
    if (m_next_word == m_words.size()) {
        auto* bytes = reinterpret_cast<unsigned char*>(m_words.data());
        std::size_t wanted = sizeof m_words;
        std::size_t filled = 0;
        while (filled < wanted) {
            // getrandom may return fewer bytes than asked for: after 256 of the 2048, the next
            // round asks for 1792.
            ssize_t count = getrandom(bytes + filled, wanted - filled, 0);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                int error_number = errno;
                throw DosError(messages::k_device_unavailable, "drawing random numbers",
                               std::string("getrandom: ") + std::strerror(error_number));
            }
            filled += static_cast<std::size_t>(count);
        }
        // Reset only once the buffer is full, so after a throw the next call starts the refill
        // again.
        m_next_word = 0;
    }
    return unit_interval_from_bits(m_words[m_next_word++]);
}

}  // namespace platform
