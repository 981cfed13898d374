#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/shuffle_key.h"
#include "platform/host/output_target.h"

namespace tools::key_recognition {

// The keys a station holds, one file each, in the order of their file names.
struct KeyDirectory {
    std::vector<std::string> names;  // the file names, such as "PERSO.KEY"
    std::vector<common::ShuffleKey> keys;    // keys[i] was read from names[i]
    // The file each key was read from, where it was looked at while read
    // (the keys read quickly; nothing for the others).
    std::vector<std::optional<platform::FileIdentity>> identities;
};

// Reads every file in `directory` that reads as a sound key, as
// common::read_key takes a key, in byte order of the names. Every other entry
// but a subdirectory is skipped with one line on `notes` ("picshuffle:
// skipped NAME: why"): a file that is no key, a damaged key (naming its first
// bad item), one too large to be a key, one that is not a regular file, and
// a key the same as one read before (two equal keys would stand level and
// neither be chosen). Fails with "Path not found" when `directory` does not
// exist or is no directory, and with "File not found" when no file in it
// reads as a sound key.
KeyDirectory read_key_directory(const std::filesystem::path& directory, std::ostream& notes);

}  // namespace tools::key_recognition
