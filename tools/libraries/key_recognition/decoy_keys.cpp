#include "tools/libraries/key_recognition/decoy_keys.h"

#include <numeric>
#include <random>
#include <utility>

namespace tools::key_recognition {
namespace {

// A whole number in [0, bound), without the bias of a plain remainder. The
// standard distributions differ between libraries; the engine does not.
std::uint32_t draw_below(std::mt19937& engine, std::uint32_t bound) {
    const std::uint32_t limit = std::mt19937::max() - (std::mt19937::max() % bound + 1) % bound;
    std::uint32_t value = 0;
    do {
        value = engine();
    } while (value > limit);
    return value % bound;
}

}  // namespace

std::vector<common::ShuffleKey> decoy_keys(std::size_t count, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<common::ShuffleKey> keys(count);
    for (common::ShuffleKey& key : keys) {
        std::iota(key.destination.begin(), key.destination.end(), std::uint16_t{0});
        for (std::size_t last = key.destination.size() - 1; last > 0; --last) {
            const std::size_t other = draw_below(engine, static_cast<std::uint32_t>(last + 1));
            std::swap(key.destination[last], key.destination[other]);
        }
        for (bool& reversed : key.reversed) {
            reversed = draw_below(engine, 2) == 1;
        }
    }
    return keys;
}

}  // namespace tools::key_recognition
