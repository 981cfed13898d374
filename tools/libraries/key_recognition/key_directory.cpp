#include "tools/libraries/key_recognition/key_directory.h"

#include <algorithm>
#include <ostream>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "common/key_file.h"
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
    if (const auto problem = folder_problem(directory)) {
        throw platform::DosError(platform::messages::k_path_not_found, k_operation,
                                 directory.string() + " " + *problem);
    }
    std::error_code error;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());

    KeyDirectory found;
    std::size_t damaged_keys = 0;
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
        common::KeyFileContents contents;
        try {
            contents = common::read_key_file(host_path(path.string()));
        } catch (const platform::DosError& refusal) {
            skip(std::string("not a key: ") + refusal.what());
            continue;
        }
        // A key that reads but is not sound would restore wrong pictures,
        // or win for pictures that are not its own.
        if (contents.damage) {
            ++damaged_keys;
            skip("a damaged key, not used: " + *contents.damage);
            continue;
        }
        const common::ShuffleKey key = common::shuffle_key_from(contents, name);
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
                                 "no file in " + directory.string() + " reads as a sound key" +
                                     (damaged_keys == 0 ? std::string()
                                                        : " (" + std::to_string(damaged_keys) +
                                                              (damaged_keys == 1 ? " damaged key" : " damaged keys") +
                                                              " skipped)"));
    }
    return found;
}

}  // namespace tools::key_recognition
