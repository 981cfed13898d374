#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tools/libraries/key_recognition/key_directory.h"
#include "tools/libraries/key_recognition/key_recognition.h"

namespace tools::key_recognition {

// The key chosen for a received picture, and the words that tell the user.
struct KeyChoice {
    std::size_t index = 0;    // into the directory's keys
    std::string description;  // "restored with PERSO.KEY 4F2A-9C1B-77D0-E3F5 (margin 28.3)"
};

// Chooses the key of `directory` that restores `received` (a whole picture
// file) to a natural picture. A flat picture, which every key restores
// alike, takes the first key ("restored with A.KEY 4F2A-9C1B-77D0-E3F5 (a
// flat picture: every key restores it alike)"): a key is named by its file
// name and its fingerprint (key_fingerprint.h). A picture whose receiver started a few rows
// late or early (start_offset.h), in which no key wins as received, is
// tried at every such offset. When no key clearly wins, fails with "no key
// fits", naming the best key and the next with their figures: "no key fits:
// best A.KEY (31.62), next B.KEY (31.70)" ("next a random key" when the
// directory holds one key).
KeyChoice choose_key(const KeyRecogniser& recogniser, std::span<const std::uint8_t> received,
                     const KeyDirectory& directory);
// The same, with the received picture's lines already taken (`lines`, of
// `received`), as a restore that goes on to look at them again has them.
KeyChoice choose_key(const KeyRecogniser& recogniser, const ReceivedLines& lines,
                     std::span<const std::uint8_t> received, const KeyDirectory& directory);

}  // namespace tools::key_recognition
