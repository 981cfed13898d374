#include "tools/libraries/key_recognition/key_directory.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "common/key_file.h"
#include "platform/host/file_descriptor.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/tool_support/output_line.h"

namespace tools::key_recognition {

namespace fs = std::filesystem;

namespace {

// A key file is 9913 bytes; blanks and line ends added by hand make it
// somewhat longer. Anything past this is some other file, not read through.
constexpr std::uintmax_t k_largest_key_bytes = 1 << 20;

const char* const k_operation = "reading the keys in a key directory";

// A key read the quick way, and the file it was read from.
struct QuickKey {
    common::KeyFileContents contents;
    platform::FileIdentity identity;
};

// The key at `path` when it is a regular file laid out as the key generator
// writes a key and sound (common::read_generated_key_text): one open, one
// status, one read. Nothing for anything else, which the careful way reads
// and, where it is no sound key, says why.
std::optional<QuickKey> read_quickly(const fs::path& path) {
    // Never blocks, not even on a FIFO (which is no regular file).
    const platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.is_open() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > k_largest_key_bytes) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t count = ::read(file.get(), text.data() + length, text.size() - length);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return std::nullopt;  // cut short while read: left to the careful way
        }
        length += static_cast<std::size_t>(count);
    }
    std::optional<common::KeyFileContents> contents = common::read_generated_key_text(text);
    if (!contents) {
        return std::nullopt;
    }
    return QuickKey{*std::move(contents), platform::FileIdentity{status.st_dev, status.st_ino}};
}

// Two keys that move every line alike, for a table of the keys read.
struct KeyHash {
    std::size_t operator()(const common::ShuffleKey& key) const {
        std::size_t hash = 0;
        for (std::size_t n = 0; n < 16; ++n) {
            hash = hash * 1000003u + key.destination[n] * 2u + (key.reversed[n] ? 1u : 0u);
        }
        return hash;
    }
};
struct SameKey {
    bool operator()(const common::ShuffleKey& a, const common::ShuffleKey& b) const {
        return a.destination == b.destination && a.reversed == b.reversed;
    }
};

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
    // The index in `found` of each key read, to tell a key read before.
    std::unordered_map<common::ShuffleKey, std::size_t, KeyHash, SameKey> read_before;
    for (const std::string& name : names) {
        const fs::path path = directory / name;
        auto skip = [&notes, &name](const std::string& why) {
            write_line(notes, "picshuffle: skipped " + name + ": " + why);
        };
        common::KeyFileContents contents;
        std::optional<platform::FileIdentity> identity;
        if (std::optional<QuickKey> quick = read_quickly(path)) {
            contents = std::move(quick->contents);
            identity = quick->identity;
        } else {
            const fs::file_status status = fs::status(path, error);
            if (fs::is_directory(status)) {
                continue;
            }
            if (!fs::is_regular_file(status)) {
                skip("not a regular file");
                continue;
            }
            if (fs::file_size(path, error) > k_largest_key_bytes) {
                skip("too large for a key file");
                continue;
            }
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
        }
        const common::ShuffleKey key = common::shuffle_key_from(contents, name);
        if (const auto same = read_before.find(key); same != read_before.end()) {
            skip("the same key as " + found.names[same->second]);
            continue;
        }
        read_before.emplace(key, found.keys.size());
        found.names.push_back(name);
        found.keys.push_back(key);
        found.identities.push_back(identity);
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
