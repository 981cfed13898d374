/*
 * Turns a DOS path into a host path, walking it one component at a time from a start chosen by its
 * prefix: a drive's root for "X:", the floor of the current directory for a leading separator,
 * else the current directory itself. Each name is converted to UTF-8 and matched against the host
 * directory reached so far, the exact spelling before one that differs only in case. Listings come
 * through one directory cache, which the result carries along. Failures leave as DosError, but a
 * missing last name is a normal outcome, reported in the result.
 */
#include "platform/dos_path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "platform/cp437.h"
#include "platform/directory_cache.h"
#include "platform/dos_error.h"
#include "platform/dos_messages.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Never returns, so callers may go on as if the failed condition were excluded, as drive_root()
// does when it dereferences `root`.
[[noreturn]] void fail(std::string_view message_text, std::string detail) {
    throw DosError(message_text, {}, std::move(detail));
}

// Wildcards, control characters and the redirection characters name no file.
// Host names may hold anything else, blanks and colons included: a colon
// names a drive only right after the first letter.
void check_characters(std::string_view dos_path) {
    for (std::size_t i = 0; i < dos_path.size(); ++i) {
        // The cast matters: where char is signed, a CP437 byte from 0x80 up would be negative and
        // count as a control character.
        auto byte = static_cast<unsigned char>(dos_path[i]);
        std::string_view what;
        if (byte < 0x20 || byte == 0x7F) {
            what = "a control character";
        } else if (byte == '*' || byte == '?') {
            what = "a wildcard";
        } else if (byte == '"' || byte == '<' || byte == '>' || byte == '|') {
            what = "a character that no file name may hold";
        } else {
            continue;
        }
        // Only the first offending byte is reported, counted from 1: "A*B" fails at i = 1, shown
        // as position 2.
        fail(messages::k_bad_file_name,
             describe_path(dos_path, {}) + ": the path holds " + std::string(what) + " at position " +
                 std::to_string(i + 1));
    }
}

// The pieces are views into `rest`, so the text behind it must outlive them. Empty pieces are
// dropped: "\A\\B" gives "A" and "B", and a trailing separator leaves no trace.
std::vector<std::string_view> split_components(std::string_view rest) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    // Runs one past the end, so that the end of the text closes the last component as a separator
    // would.
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || is_separator(rest[i])) {
            if (i > start) {
                components.push_back(rest.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return components;
}

// The default root of drive C as a user would write it: "~/.local/share/dos/c".
std::string shown_default_root(const fs::path& root) {
    const char* home = std::getenv("HOME");
    std::string text = root.string();
    if (home != nullptr && *home != '\0') {
        std::string prefix = fs::path(home).lexically_normal().string();
        // With the slash, a home of /home/u does not match /home/u2/dos.
        if (!prefix.ends_with('/')) {
            prefix += '/';
        }
        if (text.starts_with(prefix)) {
            return "~/" + text.substr(prefix.size());
        }
    }
    return text;
}

}  // namespace

DosFileSystem::DosFileSystem(DriveMap drives)
    : m_drives(std::move(drives)), m_cache(std::make_shared<DirectoryCache>()) {}

fs::path DosFileSystem::current_directory() const {
    std::error_code error;
    fs::path current = fs::current_path(error);
    if (error) {
        // What is missing here is a directory, so "file not found" is turned into "path not
        // found"; other errors keep their usual message.
        fail(message_for_errno(error.value()) == messages::k_file_not_found ? messages::k_path_not_found
                                                                            : message_for_errno(error.value()),
             "the current directory is gone (" + error.message() + ")");
    }
    return current;
}

fs::path DosFileSystem::drive_root(char letter, std::string_view dos_path) const {
    // Upper case first, since the comparison with 'C' below and the messages rely on it.
    letter = dos_upper(std::string_view(&letter, 1))[0];
    std::string variable = DriveMap::variable_name(letter);
    std::string where = describe_path(dos_path, {}) + ": ";
    std::optional<fs::path> root = m_drives.root(letter);
    if (!root) {
        fail(messages::k_device_unavailable, where + "drive " + std::string(1, letter) + " has no host directory; " +
                                                 variable + " is unset: set it to the directory that is to be the "
                                                 "drive's root");
    }
    struct stat status {};
    // Asked anew on every call, so a root created or removed while the program runs is noticed.
    // stat() follows links: the root may be a link to a directory.
    bool exists = stat(root->c_str(), &status) == 0;
    if (!exists || !S_ISDIR(status.st_mode)) {
        std::string what = exists ? "which is not a directory" : "which does not exist";
        if (letter == 'C' && m_drives.drive_c_is_default()) {
            fail(messages::k_device_unavailable, where + variable + " is unset; drive C defaults to " +
                                                     shown_default_root(*root) + ", " + what + ": create it (mkdir -p " +
                                                     root->string() + ") or set " + variable);
        }
        fail(messages::k_device_unavailable, where + variable + " names " + root->string() + ", " + what);
    }
    std::error_code error;
    // Links are resolved so that the root compares equal to a path climbed from the current
    // directory, which the host reports without links; resolve() stops ".." by that comparison.
    fs::path real = fs::canonical(*root, error);
    return error ? *root : real;
}

// The highest directory ".." may reach from `directory`: the root of the drive that holds it, or
// the host's root when no drive does. Throws when that drive's root is unusable.
fs::path DosFileSystem::floor_of(const fs::path& directory, std::string_view dos_path) const {
    std::optional<char> drive = m_drives.drive_holding(directory);
    return drive ? drive_root(*drive, dos_path) : directory.root_path();
}

// Every component but the last must exist and lead to a directory. A "." or ".." at the end makes
// the name before it such a component: "NAME\." fails if NAME is missing, while "NAME\" does not.
ResolvedPath DosFileSystem::resolve(std::string_view dos_path, NewNameCase new_name_case) const {
    if (dos_path.empty()) {
        fail(messages::k_bad_file_name_or_number, "the path is empty");
    }
    check_characters(dos_path);

    std::string_view rest = dos_path;
    fs::path at;                   // the host directory reached so far
    std::optional<fs::path> floor;  // ".." stops here; found when first needed
    if (rest.size() >= 2 && rest[1] == ':' && is_ascii_letter(rest[0])) {
        // "C:NAME" is taken from the root of drive C, like "C:\NAME".
        at = drive_root(rest[0], dos_path);
        floor = at;
        rest.remove_prefix(2);
    } else if (is_separator(rest[0])) {
        at = floor_of(current_directory(), dos_path);
        floor = at;
    } else {
        // The floor stays unset here, so a relative path without ".." never fails over a drive
        // root it does not need.
        at = current_directory();
    }
    const fs::path start = at;

    std::vector<std::string_view> components = split_components(rest);
    ResolvedPath result;
    result.dos = std::string(dos_path);
    result.directory_cache = m_cache;
    // These values stand for paths such as "C:\" or "..", where the loop never reaches a last name
    // to overwrite them.
    result.exists = true;  // a path that ends in no name names a directory
    result.is_directory = true;
    for (std::size_t index = 0; index < components.size(); ++index) {
        std::string_view component = components[index];
        bool last = index + 1 == components.size();
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            if (!floor) {
                // Taken from the start, not from `at`, which may have moved on by now.
                floor = floor_of(start, dos_path);
            }
            // At the floor ".." is ignored, not an error: "C:\..\..\A" is "C:\A". The step up
            // works on the path's text, so after a link it returns to the directory holding the
            // link, not to the parent of its target.
            if (at != *floor) {
                at = at.parent_path();
            }
            continue;
        }
        std::string name = cp437_to_utf8(component);
        std::string folded = dos_upper(name);
        fs::path candidate = at / name;
        // A listing at hand answers at once; otherwise the exact spelling is
        // tried before the directory is read.
        std::error_code error;
        std::optional<std::vector<DirectoryCache::Entry>> entries =
            m_cache->held_entries_folding_to(at, folded, error);
        // No value means no listing was at hand; an empty list means one was and nothing in it
        // matches, and then the host is not asked.
        if (!entries) {
            struct stat status {};
            // One hit suffices without reading the directory, because the exact spelling would win
            // over any others. lstat() looks at a link itself, so a dangling link counts as found
            // too.
            if (lstat(candidate.c_str(), &status) == 0) {
                entries.emplace(1, DirectoryCache::Entry{name, S_ISDIR(status.st_mode)});
            } else if (int error_number = errno; error_number == ENOTDIR) {
                fail(messages::k_path_not_found,
                     describe_path(dos_path, candidate.string()) + ": " + at.string() + " is not a directory");
            } else if (error_number != ENOENT) {
                fail(message_for_errno(error_number), describe_path(dos_path, candidate.string()) + ": " +
                                                          std::generic_category().message(error_number));
            } else {
                // Reached only on ENOENT: the typed spelling is absent, but another case of it may
                // exist.
                entries = m_cache->entries_folding_to(at, folded, error);
                if (error) {
                    fail(error.value() == ENOENT ? messages::k_path_not_found : message_for_errno(error.value()),
                         describe_path(dos_path, at.string()) + ": " + error.message());
                }
            }
        }
        // The exact spelling wins; two others for one DOS name are no answer.
        auto exact = std::find_if(entries->begin(), entries->end(),
                                  [&](const DirectoryCache::Entry& entry) { return entry.name == name; });
        std::optional<DirectoryCache::Entry> found;
        if (exact != entries->end()) {
            found = *exact;
        } else if (entries->size() == 1) {
            found = entries->front();
        } else if (entries->size() > 1) {
            std::vector<std::string> names;
            for (const auto& entry : *entries) {
                names.push_back(entry.name);
            }
            // Sorted so that the message names the same two whatever the order of the listing.
            // With "README" and "readme" present, "Readme" fails here, while "readme" is taken as
            // exact.
            std::sort(names.begin(), names.end());
            fail(messages::k_path_file_access_error,
                 describe_path(dos_path, candidate.string()) + ": the DOS name " + name + " fits both \"" +
                     names[0] + "\" and \"" + names[1] + "\" in " + at.string() +
                     "; DOS names do not tell case apart, so rename one of them");
        }
        if (found) {
            // From here on `name` is the host's own spelling, so `candidate` is built again from
            // it.
            name = found->name;
        } else if (last && new_name_case == NewNameCase::upper) {
            // Only a name not found is changed: "new.txt" becomes "NEW.TXT", while an existing
            // "new.txt" keeps its case.
            name = folded;
        }
        candidate = at / name;
        if (last) {
            at = candidate;
            result.exists = found.has_value();
            result.is_directory = found && found->is_directory;
            break;
        }
        // A link to a directory leads on as the directory would.
        struct stat status {};
        // stat() follows the link and is asked only when the entry itself is no directory.
        bool leads_on = found && (found->is_directory ||
                                  (stat(candidate.c_str(), &status) == 0 && S_ISDIR(status.st_mode)));
        if (!leads_on) {
            fail(messages::k_path_not_found, describe_path(dos_path, candidate.string()) + ": " +
                                                 (found ? "not a directory" : "no such directory"));
        }
        at = candidate;
    }
    result.host = at;
    return result;
}

}  // namespace platform
