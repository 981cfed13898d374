#include "tools/libraries/key_recognition/key_directory.h"

#include <algorithm>
#include <ostream>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/tool_support/output_line.h"

namespace tools::key_recognition {

namespace fs = std::filesystem;

namespace {

// A key file is 9913 bytes; blanks and line ends added by hand make it
// somewhat longer. Anything past this is some other file, not read through.
constexpr std::uintmax_t k_largest_key_bytes = 1 << 20;

const char* const k_operation = "reading the keys in a key directory";

}  // namespace

KeyDirectory read_key_directory(const fs::path& directory, std::ostream& notes) {
    std::error_code error;
    if (!fs::is_directory(directory, error)) {
        throw platform::DosError(platform::messages::k_path_not_found, k_operation,
                                 directory.string() + " is no directory");
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());

    KeyDirectory found;
    for (const std::string& name : names) {
        const fs::path path = directory / name;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_directory(status)) {
            continue;
        }
        auto skip = [&notes, &name](const std::string& why) {
            write_line(notes, "picshuffle: skipped " + name + ": " + why);
        };
        if (!fs::is_regular_file(status)) {
            skip("not a regular file");
            continue;
        }
        if (fs::file_size(path, error) > k_largest_key_bytes) {
            skip("too large for a key file");
            continue;
        }
        common::ShuffleKey key;
        try {
            key = common::read_key(host_path(path.string()), name);
        } catch (const platform::DosError& refusal) {
            skip(std::string("not a key: ") + refusal.what());
            continue;
        }
        const auto same = std::find_if(found.keys.begin(), found.keys.end(), [&key](const common::ShuffleKey& other) {
            return other.destination == key.destination && other.reversed == key.reversed;
        });
        if (same != found.keys.end()) {
            skip("the same key as " + found.names[static_cast<std::size_t>(same - found.keys.begin())]);
            continue;
        }
        found.names.push_back(name);
        found.keys.push_back(key);
    }
    if (found.keys.empty()) {
        throw platform::DosError(platform::messages::k_file_not_found, k_operation,
                                 "no file in " + directory.string() + " reads as a key");
    }
    return found;
}

}  // namespace tools::key_recognition
