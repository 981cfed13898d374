#pragma once

#include <string>

#include "common/shuffle_key.h"

namespace tools::key_recognition {

// A short code of a key that two stations read to each other to check that
// they hold the same key: SHA-256 over the 768 mirror flags (one byte each,
// 0 or 1) and then the 768 entries of the inverse table (two bytes each,
// little-endian), its first 8 bytes as four groups of four upper-case hex
// digits ("4F2A-9C1B-77D0-E3F5"). It depends on the tables alone, so a key
// file rewritten with other blanks or line ends keeps its fingerprint.
std::string key_fingerprint(const common::ShuffleKey& key);

}  // namespace tools::key_recognition
