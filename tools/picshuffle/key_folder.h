#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "platform/host/directory_watch.h"
#include "platform/host/output_target.h"
#include "tools/libraries/key_recognition/key_directory.h"

namespace tools {

// The keys of a key directory for a watch that runs for days: read once,
// and read again, before the next picture, when a file of the folder was
// written, moved in, deleted or moved away (a key added, replaced or
// removed). Between changes a picture costs one system call here, whatever
// the number of keys.
class KeyFolder {
public:
    // Reads the keys as key_recognition::read_key_directory() does, with
    // its notes and failures; the folder is watched from before they are
    // read, so that no change is missed.
    KeyFolder(std::filesystem::path directory, std::ostream& notes);

    // The keys as the folder holds them now: read again first when it
    // changed since they were read, saying so on the notes ("picshuffle:
    // the keys of KEYDIR changed; 12 keys"). Fails as reading them fails (no
    // sound key left): then they are read again for the next picture.
    const key_recognition::KeyDirectory& keys();

    // The key files of the keys last read, held by their identity: no
    // restored picture may replace one. The same object through every
    // change, so that a set of files can be put on top of it.
    const platform::ProtectedFiles& key_files() const { return m_key_files; }

private:
    void read();
    // Whether the folder changed since the keys were read (the watch set up
    // again where it was lost).
    bool changed();

    std::filesystem::path m_directory;
    std::ostream& m_notes;
    std::optional<platform::DirectoryWatch> m_watch;
    key_recognition::KeyDirectory m_keys;
    platform::ProtectedFiles m_key_files;
    bool m_stale = false;
};

}  // namespace tools
