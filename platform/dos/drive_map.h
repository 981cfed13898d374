#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Which host directory is the root of each DOS drive. DOS_DRIVE_<X> (X = A to
// Z, upper case) names the root of drive X; drive C defaults to
// $XDG_DATA_HOME/dos/c (~/.local/share/dos/c) when its variable is unset or
// empty. Mappings may nest: the longest root that holds a directory wins.
class DriveMap {
public:
    // Reads DOS_DRIVE_A to DOS_DRIVE_Z, XDG_DATA_HOME and HOME from the environment.
    static DriveMap from_environment();

    // Maps `letter` (either case) to `root`; an empty path removes the mapping.
    void set(char letter, std::filesystem::path root);

    // The host root of drive `letter`, or nothing when the drive has no mapping.
    std::optional<std::filesystem::path> root(char letter) const;

    // The name of the setting of a drive ("DOS_DRIVE_C"), for messages.
    static std::string variable_name(char letter);

    // Whether drive C's root is the default because DOS_DRIVE_C is unset.
    bool drive_c_is_default() const { return m_drive_c_is_default; }

    // The drive whose root holds `host_directory` (absolute, normalised); the
    // longest root wins when mappings nest. Nothing when no root holds it.
    std::optional<char> drive_holding(const std::filesystem::path& host_directory) const;

private:
    std::array<std::filesystem::path, 26> m_roots;
    bool m_drive_c_is_default = false;
};

}  // namespace platform
