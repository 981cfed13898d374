/*
 * Keeps the keys of a directory in memory and reloads them when the directory changes. Each call
 * of keys() first asks the watch for waiting events, then reads again if there were some or if the
 * last read failed. The new keys and their protected files replace the old ones together, once
 * both are complete.
 */
#include "tools/picshuffle/key_folder.h"

#include <ostream>
#include <string>
#include <utility>

#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/tool_support/output_line.h"

namespace tools {

namespace {

// A watch of `directory`, or none where it is no folder to watch (reading
// its keys then says why).
std::optional<platform::DirectoryWatch> watch_of(const std::filesystem::path& directory) {
    if (folder_problem(directory)) {
        return std::nullopt;
    }
    return std::optional<platform::DirectoryWatch>(
        std::in_place, directory, "watching the key directory " + directory.string(),
        platform::DirectoryWatch::Changes::completed_and_removed);
}

}  // namespace

// m_watch is built from m_directory, which the class declares first; changing the order of the
// members would break this.
KeyFolder::KeyFolder(std::filesystem::path directory, std::ostream& notes)
    : m_directory(std::move(directory)), m_notes(notes), m_watch(watch_of(m_directory)) {
    read();
}

void KeyFolder::read() {
    // Stays true when the reading below throws, so the next keys() tries again; until then the
    // previous keys and files remain in place.
    m_stale = true;
    key_recognition::KeyDirectory keys = key_recognition::read_key_directory(m_directory, m_notes);
    platform::ProtectedFiles files;
    for (std::size_t index = 0; index < keys.names.size(); ++index) {
        const std::filesystem::path path = m_directory / keys.names[index];
        if (const auto identity = keys.identities[index]) {
            files.add("a key file", path, *identity);
        } else {
            files.add("a key file", path);
        }
    }
    m_keys = std::move(keys);
    m_key_files = std::move(files);
    m_stale = false;
}

bool KeyFolder::changed() {
    if (!m_watch) {
        // The folder was gone: watched again once it is back.
        m_watch = watch_of(m_directory);
        // Changes made while there was no watch went unseen, so this counts as a change.
        return true;
    }
    bool changed = false;
    for (const platform::DirectoryEvent& event : m_watch->events_waiting()) {
        changed = true;
        if (event.kind == platform::DirectoryEvent::Kind::directory_gone) {
            m_watch.reset();
        }
    }
    return changed;
}

const key_recognition::KeyDirectory& KeyFolder::keys() {
    // changed() stands first so that it runs even when m_stale is set; otherwise its events would
    // wait and cause one more read at the next call.
    if (changed() || m_stale) {
        read();
        const std::size_t count = m_keys.keys.size();
        write_line(m_notes, "picshuffle: the keys of " + m_directory.string() + " changed; " +
                                std::to_string(count) + (count == 1 ? " key" : " keys"));
    }
    return m_keys;
}

}  // namespace tools
