#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tools/picshuffle/receive_folder.h"
#include "tools/picshuffle/restore.h"

namespace tools {

// What a watch needs, from its command line or from a configuration file:
// the folders, one key file or a folder of keys, and how to restore.
struct WatchSettings {
    std::filesystem::path received;
    std::filesystem::path restored;
    std::optional<std::filesystem::path> key_file{};
    std::optional<std::filesystem::path> key_directory{};
    ExistingFiles existing = ExistingFiles::leave;
    Alignment alignment = Alignment::undo_receiver_timing;
};

// The configuration file a watch reads when none is named:
// `$XDG_CONFIG_HOME/picshuffle/watch.conf`, or `$HOME/.config/...` when
// XDG_CONFIG_HOME is unset, empty or not absolute. Fails with a UsageError
// when neither gives an absolute folder.
std::filesystem::path default_watch_configuration(std::optional<std::string_view> xdg_config_home,
                                                  std::optional<std::string_view> home);

// Takes the settings from the text of a configuration file `file`: lines of
// `name = value` (blanks around either are dropped), blank lines, and
// comments, lines whose first non-blank is '#'. The names are those of the
// command line: watch, into, key or key-dir, and existing and exact, whose
// values are yes or no. A path beginning with "~/" lies in `home`; a
// relative one is taken from the folder of `file`. Fails with a UsageError
// naming `file`, the line and what is wrong with it: no '=', an unknown
// name, no value, a name given twice, key and key-dir both, or neither, or
// no watch or into.
WatchSettings parse_watch_configuration(std::string_view text, const std::filesystem::path& file,
                                        std::optional<std::string_view> home);

// Reads the configuration file `file` and parses it; a file that cannot be
// read fails with a UsageError too, as a watch started with it cannot go on
// until it is mended.
WatchSettings read_watch_configuration(const std::filesystem::path& file, std::optional<std::string_view> home);

}  // namespace tools
