#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/shuffle_key.h"

namespace tools::key_recognition {

// `count` keys drawn as a key generator draws them (a random permutation of
// the 768 lines, a random mirror flag a line), from a fixed seed: the same
// keys on every run and every machine, so a recognition can be repeated.
std::vector<common::ShuffleKey> decoy_keys(std::size_t count, std::uint32_t seed);

}  // namespace tools::key_recognition
