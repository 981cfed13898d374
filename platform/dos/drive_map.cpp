/*
 * Keeps one host directory for each drive letter and answers both ways: the root of a letter, and
 * the letter whose root holds a host directory. Values from the environment pass through set(),
 * which makes them absolute and normal as text; links are resolved only when a directory is looked
 * up. An empty path in the table marks a drive without a mapping.
 */
#include "platform/dos/drive_map.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/cp437.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The bounds check for m_roots: 'c' and 'C' both give 2, and a character outside A to Z gives
// nothing.
std::optional<std::size_t> drive_index(char letter) {
    letter = dos_upper(letter);
    if (letter < 'A' || letter > 'Z') {
        return std::nullopt;
    }
    return static_cast<std::size_t>(letter - 'A');
}

// An unset variable and an empty one look the same to the caller.
std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Whether `path` is `root` or lies beneath it, component by component.
bool lies_under(const fs::path& path, const fs::path& root) {
    auto path_it = path.begin();
    for (auto root_it = root.begin(); root_it != root.end(); ++root_it, ++path_it) {
        if (root_it->empty()) {
            continue;  // the empty last component of a root written with a trailing slash
        }
        // Whole components are compared, so "/srv/dos2" does not lie under "/srv/dos".
        if (path_it == path.end() || *path_it != *root_it) {
            return false;
        }
    }
    return true;
}

// "/srv/dos" and "/srv/dos/" both count 3, the leading "/" being a component.
std::size_t component_count(const fs::path& path) {
    std::size_t count = 0;
    for (const auto& component : path) {
        count += component.empty() ? 0 : 1;
    }
    return count;
}

}  // namespace

DriveMap DriveMap::from_environment() {
    DriveMap drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string value = environment_value(variable_name(letter).c_str());
        if (!value.empty()) {
            drives.set(letter, value);
        }
    }
    if (!drives.root('C')) {
        // The XDG base directory rules: a relative XDG_DATA_HOME is ignored.
        fs::path data_home = environment_value("XDG_DATA_HOME");
        if (data_home.empty() || data_home.is_relative()) {
            std::string home = environment_value("HOME");
            data_home = home.empty() ? fs::path() : fs::path(home) / ".local" / "share";
        }
        if (!data_home.empty()) {
            drives.set('C', data_home / "dos" / "c");
            // Must follow set(), which clears the flag for drive C.
            drives.m_drive_c_is_default = true;
        }
    }
    return drives;
}

void DriveMap::set(char letter, fs::path root) {
    auto index = drive_index(letter);
    if (!index) {
        return;
    }
    // An empty path is stored as it is, to unmap the drive.
    if (!root.empty()) {
        std::error_code error;
        fs::path absolute = fs::absolute(root, error);
        // When no absolute path can be made, the given one is kept, still normalised.
        root = (error ? root : absolute).lexically_normal();
    }
    m_roots[*index] = std::move(root);
    if (*index == 2) {
        m_drive_c_is_default = false;
    }
}

std::optional<fs::path> DriveMap::root(char letter) const {
    auto index = drive_index(letter);
    if (!index || m_roots[*index].empty()) {
        return std::nullopt;
    }
    return m_roots[*index];
}

std::string DriveMap::variable_name(char letter) {
    auto index = drive_index(letter);
    std::string name = "DOS_DRIVE_";
    name += index ? static_cast<char>('A' + *index) : letter;
    return name;
}

std::optional<char> DriveMap::drive_holding(const fs::path& host_directory) const {
    std::optional<char> best;
    std::size_t best_length = 0;
    for (std::size_t index = 0; index < m_roots.size(); ++index) {
        if (m_roots[index].empty()) {
            continue;
        }
        // The current directory comes from getcwd, with every link resolved:
        // compare it with the root as the host really has it.
        std::error_code error;
        // The root need not exist: the part that does is resolved, the rest is appended.
        fs::path real_root = fs::weakly_canonical(m_roots[index], error);
        if (error) {
            real_root = m_roots[index];
        }
        std::size_t length = component_count(real_root);
        // With C at "/srv/dos" (3) and D at "/srv/dos/games" (4), a directory in games gives D. On
        // equal lengths the earlier letter stays.
        if (lies_under(host_directory, real_root) && (!best || length > best_length)) {
            best = static_cast<char>('A' + index);
            best_length = length;
        }
    }
    return best;
}

}  // namespace platform
