#include "platform/dos/dos_file_system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/core/cp437.h"
#include "platform/dos/directory_cache.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The default root of drive C as a user would write it: "~/.local/share/dos/c".
std::string shown_default_root(const fs::path& root) {
    const char* home = std::getenv("HOME");
    std::string text = root.string();
    if (home != nullptr && *home != '\0') {
        std::string prefix = fs::path(home).lexically_normal().string();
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

// A failure met while a path is walked is reported where it is met, for the
// operation the path is walked for, with the words the path's note adds.
struct DosFileSystem::Report {
    const DosPath* path = nullptr;  // none: the current directory alone is asked for
    std::string_view operation;

    [[noreturn]] void fail(std::string_view message_text, std::string detail) const {
        throw DosError(message_text, std::string(operation), std::move(detail),
                       path != nullptr ? path->note() : PathNote());
    }

    // Why the DOS rules refuse the path's text, if they do: the first thing
    // any use of the path says.
    void refusal() const {
        if (!path->refusal()) {
            return;
        }
        const PathRefusal& refusal = *path->refusal();
        std::string_view what;
        switch (refusal.kind) {
        case PathRefusal::Kind::empty:
            fail(messages::k_bad_file_name_or_number, "the path is empty");
        case PathRefusal::Kind::outside_cp437:
            fail(messages::k_bad_file_name, "\"" + path->shown() + "\": the path holds " + refusal.character +
                                                std::string(messages::k_outside_cp437));
        case PathRefusal::Kind::control_character:
            what = "a control character";
            break;
        case PathRefusal::Kind::wildcard:
            what = "a wildcard";
            break;
        case PathRefusal::Kind::reserved_character:
            what = "a character that no file name may hold";
            break;
        }
        fail(messages::k_bad_file_name, describe_path(*path, {}) + ": the path holds " + std::string(what) +
                                            " at position " + std::to_string(refusal.position));
    }
};

DosFileSystem::DosFileSystem(DriveMap drives) : m_drives(std::move(drives)) {}

const fs::path& DosFileSystem::current_directory() {
    return current_directory(Report{});
}

const fs::path& DosFileSystem::current_directory(const Report& report) {
    if (!m_current) {
        std::error_code error;
        fs::path current = fs::current_path(error);
        if (error) {
            report.fail(message_for_errno(error.value()) == messages::k_file_not_found
                            ? messages::k_path_not_found
                            : message_for_errno(error.value()),
                        "the current directory is gone (" + error.message() + ")");
        }
        m_current = std::move(current);
    }
    return *m_current;
}

fs::path DosFileSystem::drive_root(char letter, const Report& report) const {
    std::string variable = DriveMap::variable_name(letter);
    std::string where = describe_path(*report.path, {}) + ": ";
    std::optional<fs::path> root = m_drives.root(letter);
    if (!root) {
        report.fail(messages::k_device_unavailable, where + "drive " + std::string(1, letter) + " has no host directory; " +
                                                 variable + " is unset: set it to the directory that is to be the "
                                                 "drive's root");
    }
    struct stat status {};
    bool exists = stat(root->c_str(), &status) == 0;
    if (!exists || !S_ISDIR(status.st_mode)) {
        std::string what = exists ? "which is not a directory" : "which does not exist";
        if (letter == 'C' && m_drives.drive_c_is_default()) {
            report.fail(messages::k_device_unavailable, where + variable + " is unset; drive C defaults to " +
                                                     shown_default_root(*root) + ", " + what + ": create it (mkdir -p " +
                                                     root->string() + ") or set " + variable);
        }
        report.fail(messages::k_device_unavailable, where + variable + " names " + root->string() + ", " + what);
    }
    std::error_code error;
    fs::path real = fs::canonical(*root, error);
    return error ? *root : real;
}

fs::path DosFileSystem::floor_of(const fs::path& directory, const Report& report) const {
    std::optional<char> drive = m_drives.drive_holding(directory);
    return drive ? drive_root(*drive, report) : directory.root_path();
}

// Where a path starts: the root of its drive ("C:NAME" is taken from the root
// of drive C, like "C:\NAME"), the root of the current drive for a rooted
// path, else the current directory. `floor`, where ".." stops, is set when
// it is already known.
fs::path DosFileSystem::start_of(const Report& report, std::optional<fs::path>& floor) {
    const DosPath& path = *report.path;
    if (path.drive()) {
        floor = drive_root(*path.drive(), report);
        return *floor;
    }
    if (path.rooted()) {
        floor = floor_of(current_directory(report), report);
        return *floor;
    }
    return current_directory(report);
}

// The entry of `directory` that the DOS name `name` of the path stands for:
// the exact spelling wins; one other spelling is taken; two others are no
// answer.
std::optional<DirectoryEntry> DosFileSystem::find_entry(const fs::path& directory, const DosPath::Name& name,
                                                        const Report& report) {
    const DosPath& path = *report.path;
    // A listing at hand answers at once; otherwise the exact spelling is
    // tried before the directory is read.
    DirectoryCache::HeldLookup held = m_cache.held_lookup(directory, name.folded, name.host);
    if (held.kind == DirectoryCache::HeldLookup::Kind::found) {
        return std::move(held.entry);
    }
    if (held.kind == DirectoryCache::HeldLookup::Kind::absent) {
        return std::nullopt;
    }
    std::optional<std::vector<DirectoryEntry>> entries = m_cache.held_entries_folding_to(directory, name.folded);
    if (!entries) {
        fs::path candidate = directory / name.host;
        struct stat status {};
        if (lstat(candidate.c_str(), &status) == 0) {
            return DirectoryEntry{name.host, S_ISDIR(status.st_mode)};
        }
        if (int error_number = errno; error_number == ENOTDIR) {
            report.fail(messages::k_path_not_found,
                        describe_path(path, candidate.string()) + ": " + directory.string() + " is not a directory");
        } else if (error_number != ENOENT) {
            report.fail(message_for_errno(error_number),
                        describe_path(path, candidate.string()) + ": " + reason_for_errno(error_number));
        }
        Result<std::vector<DirectoryEntry>> read = m_cache.entries_folding_to(directory, name.folded);
        if (!read) {
            const int error_number = read.error().value();
            report.fail(error_number == ENOENT ? messages::k_path_not_found : message_for_errno(error_number),
                        describe_path(path, directory.string()) + ": " + reason_for_errno(error_number));
        }
        entries = std::move(*read);
    }
    auto exact = std::find_if(entries->begin(), entries->end(),
                              [&](const DirectoryEntry& entry) { return entry.name == name.host; });
    if (exact != entries->end()) {
        return *exact;
    }
    if (entries->size() == 1) {
        return entries->front();
    }
    if (entries->empty()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& entry : *entries) {
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    report.fail(messages::k_path_file_access_error,
                describe_path(path, (directory / name.host).string()) + ": the DOS name " + name.host +
                    " fits both \"" + names[0] + "\" and \"" + names[1] + "\" in " + directory.string() +
                    "; DOS names do not tell case apart, so rename one of them");
}

ResolvedPath DosFileSystem::resolve(std::string_view dos_path, NewNameCase new_name_case) {
    return resolve(parse_dos_path(dos_path), new_name_case);
}

ResolvedPath DosFileSystem::resolve(const DosPath& path, NewNameCase new_name_case, std::string_view operation) {
    const Report report{&path, operation};
    report.refusal();
    std::optional<fs::path> floor;  // where ".." stops: found when first needed
    fs::path at = start_of(report, floor);  // the host directory reached so far

    ResolvedPath result;
    result.dos = path.text();
    result.note = path.note();
    result.exists = true;  // a path that ends in no name names a directory
    result.is_directory = true;
    const std::vector<DosPath::Name>& names = path.names();
    for (std::size_t index = 0; index < names.size(); ++index) {
        const DosPath::Name& name = names[index];
        if (name.cp437 == ".") {
            continue;
        }
        if (name.cp437 == "..") {
            if (!floor) {
                // No drive given and not rooted: the path starts at the current directory.
                floor = floor_of(current_directory(report), report);
            }
            if (at != *floor) {
                at = at.parent_path();
            }
            continue;
        }
        std::optional<DirectoryEntry> found = find_entry(at, name, report);
        if (index + 1 == names.size()) {
            // The last name: found as the host spells it, or a new name.
            bool upper = !found && new_name_case == NewNameCase::upper;
            at /= found ? found->name : upper ? name.folded : name.host;
            result.exists = found.has_value();
            result.is_directory = found && found->is_directory;
            break;
        }
        // A directory on the way; a link to a directory leads on as the
        // directory would.
        fs::path candidate = at / (found ? found->name : name.host);
        struct stat status {};
        bool leads_on = found && (found->is_directory ||
                                  (stat(candidate.c_str(), &status) == 0 && S_ISDIR(status.st_mode)));
        if (!leads_on) {
            report.fail(messages::k_path_not_found, describe_path(path, candidate.string()) + ": " +
                                                        (found ? "not a directory" : "no such directory"));
        }
        at = std::move(candidate);
    }
    result.host = std::move(at);
    return result;
}

Result<std::vector<DirectoryEntry>> DosFileSystem::entries_of(const fs::path& directory) {
    return m_cache.all_entries(directory);
}

Result<const FoldedNames*> DosFileSystem::listed_entries(const fs::path& directory) {
    return m_cache.listed_entries(directory);
}

// The held directory's files are reached through its descriptor, never
// through a link; any other file by its host path.
FileLocation DosFileSystem::location_of(const fs::path& directory, const std::string& name) const {
    if (m_held && directory.native() == m_held->path().native()) {
        return FileLocation{m_held->fd(), name, Links::never_followed};
    }
    return FileLocation{AT_FDCWD, (directory / name).string(), Links::followed};
}

ByteFile DosFileSystem::open_byte_file(const ResolvedPath& path, ByteAccess access, std::string operation) {
    // A file of the held directory, as every line file is: its name is cut
    // off as text, without making a path of the directory again.
    const std::string& host = path.host.native();
    if (m_held) {
        const std::string& held = m_held->path().native();
        if (host.size() > held.size() + 1 && host.compare(0, held.size(), held) == 0 && host[held.size()] == '/' &&
            host.find('/', held.size() + 1) == std::string::npos) {
            std::string name = host.substr(held.size() + 1);
            ByteFile file(FileLocation{m_held->fd(), name, Links::never_followed}, path, access, std::move(operation));
            if (file.created()) {
                m_cache.note_added(m_held->path(), name);
            }
            return file;
        }
    }
    fs::path directory = path.host.parent_path();
    std::string name = path.host.filename().string();
    ByteFile file(location_of(directory, name), path, access, std::move(operation));
    if (file.created()) {
        m_cache.note_added(directory, name);
    }
    return file;
}

std::optional<DirectoryEntry> DosFileSystem::entry_named(const DosPath& name) {
    // What resolve() does for a name alone, kept to the name.
    const Report report{&name, {}};
    report.refusal();
    if (!name.is_name_alone()) {
        report.fail(messages::k_bad_file_name, describe_path(name, {}) + " is no name alone");
    }
    return find_entry(current_directory(report), name.names().front(), report);
}

DirectoryCache::HeldFind DosFileSystem::held_lookup_in_current(std::string_view folded, std::string_view name) const {
    if (!m_current_is_held) {
        return {};
    }
    return m_cache.find_in_held(folded, name);
}

DirectoryCache::HeldFind DosFileSystem::held_lookup_in_current(std::uint64_t folded_hash, std::string_view folded,
                                                               std::string_view name) const {
    if (!m_current_is_held) {
        return {};
    }
    return m_cache.find_in_held(folded_hash, folded, name);
}

ByteFile DosFileSystem::open_plain_file_named(const PlainName& name, NewNameCase new_name_case, ByteAccess access,
                                              FixedText operation) {
    if (m_current_is_held && name.is_plain()) {
        const DirectoryCache::HeldFind found = m_cache.find_in_held(name.folded_hash(), name.folded(), name.text());
        // Two spellings of the name are reported as a path's lookup reports them.
        if (found.kind != DirectoryCache::HeldLookup::Kind::ambiguous) {
            return open_listed_plain_file(name, found, new_name_case, access, operation);
        }
    }
    return open_byte_file_named(parse_dos_path(name.text()), new_name_case, access, operation);
}

ByteFile DosFileSystem::open_listed_plain_file(const PlainName& name, const DirectoryCache::HeldFind& found,
                                               NewNameCase new_name_case, ByteAccess access, FixedText operation) {
    const DirectoryEntry* listed = found.entry;
    const bool upper = listed == nullptr && new_name_case == NewNameCase::upper;
    const std::string& host_name = listed != nullptr ? listed->name : upper ? name.folded() : name.text();
    // The file keeps the name's own text of the host name, which stays while
    // the file is open; a listing's entry may be renamed before it closes, so
    // a listed spelling that is neither of the name's texts is copied.
    const std::string* own = listed == nullptr                 ? &host_name
                             : found.exact                     ? &name.text()
                             : listed->name == name.folded() ? &name.folded()
                                                               : nullptr;
    ByteFile file(m_held->fd(), FixedText{m_held_paths.back()}, own != nullptr ? *own : host_name, name.text(),
                  own != nullptr ? NameLife::outlives_file : NameLife::may_change, listed != nullptr, access,
                  operation);
    if (file.created()) {
        // A name made in upper case is filed under the hash of its upper case, the one at hand.
        m_cache.note_added_in_held(m_held->path(), host_name, name.folded_hash());
    }
    return file;
}

ByteFile DosFileSystem::open_byte_file_named(const DosPath& dos_name, NewNameCase new_name_case,
                                             ByteAccess access, FixedText operation) {
    if (!m_held || !dos_name.is_name_alone() || current_directory().native() != m_held->path().native()) {
        return open_byte_file_named(dos_name, new_name_case, access, std::string(operation.text));
    }
    return open_held_file(dos_name, new_name_case, access, operation);
}

// The file is made in the place of the result: a line file is opened some
// two thousand times a run.
ByteFile DosFileSystem::open_held_file(const DosPath& dos_name, NewNameCase new_name_case, ByteAccess access,
                                       FixedText operation) {
    std::optional<DirectoryEntry> found = entry_named(dos_name);
    const DosPath::Name& given = dos_name.names().front();
    const std::string& name = found ? found->name : new_name_case == NewNameCase::upper ? given.folded : given.host;
    ByteFile file(m_held->fd(), FixedText{m_held_paths.back()}, name, dos_name.text(), NameLife::may_change,
                  found.has_value(), access, operation);
    if (file.created()) {
        m_cache.note_added(m_held->path(), name);
    }
    return file;
}

ByteFile DosFileSystem::open_byte_file_named(const DosPath& dos_name, NewNameCase new_name_case,
                                             ByteAccess access, std::string operation) {
    if (!m_held || !dos_name.is_name_alone() || current_directory().native() != m_held->path().native()) {
        return open_byte_file(resolve(dos_name, new_name_case), access, std::move(operation));
    }
    std::optional<DirectoryEntry> found = entry_named(dos_name);
    const DosPath::Name& given = dos_name.names().front();
    const std::string& name = found ? found->name : new_name_case == NewNameCase::upper ? given.folded : given.host;
    std::string host;
    host.reserve(m_held->path().native().size() + 1 + name.size());
    host = m_held->path().native();
    if (!host.ends_with('/')) {
        host += '/';
    }
    host += name;
    ByteFile file(FileLocation{m_held->fd(), name, Links::never_followed}, dos_name.text(), std::move(host),
                  found.has_value(), access, std::move(operation));
    if (file.created()) {
        m_cache.note_added(m_held->path(), name);
    }
    return file;
}

namespace {

// Renames `from_name` in the directory `from_fd` to `to_name` in `to_fd`,
// never replacing a file of the new name; the error, if any.
std::error_code rename_never_replacing(int from_fd, const char* from_name, int to_fd, const char* to_name) {
    // The kernel refuses to replace a file that appeared since the look.
    if (renameat2(from_fd, from_name, to_fd, to_name, RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            return errno_code(errno);
        }
        // A file system without RENAME_NOREPLACE: look, then rename.
        struct stat status {};
        if (fstatat(to_fd, to_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            return errno_code(EEXIST);
        }
        if (renameat(from_fd, from_name, to_fd, to_name) != 0) {
            return errno_code(errno);
        }
    }
    return {};
}

}  // namespace

const FoldedNames* DosFileSystem::held_entries_in_current() const {
    return m_current_is_held ? m_cache.held_names() : nullptr;
}

std::error_code DosFileSystem::rename_listed_file(const DirectoryEntry& entry, std::uint64_t hash,
                                                  const std::string& new_name, std::uint64_t new_hash) {
    if (new_name == entry.name) {
        return errno_code(EEXIST);  // DOS refuses a file's very own name as a duplicate
    }
    // One probe of the listing looks for a name in the way and finds the
    // entry's new place; the entry takes it once the host has renamed the file.
    const FoldedNames::EntryRename rename = m_cache.begin_entry_rename_in_held(entry, hash, new_name, new_hash);
    if (rename.kind == FoldedNames::EntryRename::Kind::in_the_way) {
        return errno_code(EEXIST);
    }
    if (rename.kind == FoldedNames::EntryRename::Kind::begun) {
        if (std::error_code error =
                rename_never_replacing(m_held->fd(), entry.name.c_str(), m_held->fd(), new_name.c_str())) {
            m_cache.cancel_entry_rename_in_held(rename);
            return error;
        }
        m_cache.finish_entry_rename_in_held(rename, new_name);
        return {};
    }
    Result<bool> in_the_way = m_cache.held_holds_other_folding_like(m_held->path(), new_name, new_hash, entry.name);
    if (!in_the_way) {
        return in_the_way.error();
    }
    if (*in_the_way) {
        return errno_code(EEXIST);
    }
    if (std::error_code error =
            rename_never_replacing(m_held->fd(), entry.name.c_str(), m_held->fd(), new_name.c_str())) {
        return error;
    }
    m_cache.note_entry_renamed_in_held(entry, hash, new_name, new_hash);
    return {};
}

std::error_code DosFileSystem::remove_listed_file(const DirectoryEntry& entry, std::uint64_t hash) {
    if (unlinkat(m_held->fd(), entry.name.c_str(), 0) != 0) {
        return errno_code(errno);
    }
    m_cache.note_entry_removed_in_held(entry, hash);
    return {};
}

std::error_code DosFileSystem::rename_file(const fs::path& directory, const std::string& old_name,
                                           const std::string& new_name) {
    return rename_file(directory, old_name, FoldedNames::hash_of_name(old_name), new_name);
}

std::error_code DosFileSystem::rename_file(const fs::path& directory, const std::string& old_name,
                                           std::uint64_t old_hash, const std::string& new_name) {
    // The new name's hash serves the look for a name in the way and the listing's update.
    return rename_file(directory, old_name, old_hash, new_name, FoldedNames::hash_of_name(new_name));
}

std::error_code DosFileSystem::rename_file(const fs::path& directory, const std::string& old_name,
                                           std::uint64_t old_hash, const std::string& new_name,
                                           std::uint64_t new_hash) {
    if (new_name == old_name) {
        return errno_code(EEXIST);  // DOS refuses a file's very own name as a duplicate
    }
    // In the held directory, through its descriptor by the names alone (as
    // location_of() would have them), with nothing made.
    const bool held = m_held && directory.native() == m_held->path().native();
    Result<bool> in_the_way = held ? m_cache.held_holds_other_folding_like(directory, new_name, new_hash, old_name)
                                   : m_cache.holds_other_folding_like(directory, new_name, new_hash, old_name);
    if (!in_the_way) {
        return in_the_way.error();
    }
    if (*in_the_way) {
        return errno_code(EEXIST);
    }
    FileLocation from = held ? FileLocation{m_held->fd(), {}, Links::never_followed} : location_of(directory, old_name);
    FileLocation to = held ? FileLocation{m_held->fd(), {}, Links::never_followed} : location_of(directory, new_name);
    const char* from_name = held ? old_name.c_str() : from.name.c_str();
    const char* to_name = held ? new_name.c_str() : to.name.c_str();
    if (std::error_code error = rename_never_replacing(from.directory_fd, from_name, to.directory_fd, to_name)) {
        return error;
    }
    if (held) {
        m_cache.note_renamed_in_held(directory, old_name, old_hash, new_name, new_hash);
    } else {
        m_cache.note_renamed(directory, old_name, old_hash, new_name, new_hash);
    }
    return {};
}

std::error_code DosFileSystem::remove_file(const fs::path& directory, const std::string& name) {
    return remove_file(directory, name, FoldedNames::hash_of_name(name));
}

std::error_code DosFileSystem::remove_file(const fs::path& directory, const std::string& name,
                                           std::uint64_t name_hash) {
    const bool held = m_held && directory.native() == m_held->path().native();
    const FileLocation file = held ? FileLocation{m_held->fd(), {}, Links::never_followed} : location_of(directory, name);
    if (unlinkat(file.directory_fd, held ? name.c_str() : file.name.c_str(), 0) != 0) {
        return errno_code(errno);
    }
    if (held) {
        m_cache.note_removed_in_held(directory, name, name_hash);
    } else {
        m_cache.note_removed(directory, name, name_hash);
    }
    return {};
}

std::error_code DosFileSystem::make_directory(const ResolvedPath& path) {
    if (path.exists) {
        return errno_code(EEXIST);
    }
    FileLocation directory = location_of(path.host.parent_path(), path.host.filename().string());
    if (mkdirat(directory.directory_fd, directory.name.c_str(), 0777) != 0) {
        return errno_code(errno);
    }
    m_cache.note_added(path.host.parent_path(), path.host.filename().string(), true);
    return {};
}

std::error_code DosFileSystem::remove_directory(const ResolvedPath& path) {
    FileLocation directory = location_of(path.host.parent_path(), path.host.filename().string());
    if (unlinkat(directory.directory_fd, directory.name.c_str(), AT_REMOVEDIR) != 0) {
        return errno_code(errno);
    }
    m_cache.forget(path.host);
    m_cache.note_removed(path.host.parent_path(), path.host.filename().string());
    return {};
}

std::error_code DosFileSystem::change_directory(const ResolvedPath& path) {
    struct stat status {};
    if (!path.exists || stat(path.host.c_str(), &status) != 0) {
        return errno_code(ENOENT);
    }
    if (!S_ISDIR(status.st_mode)) {
        return errno_code(ENOTDIR);
    }
    // The process follows, so that what it opens by relative names is the same.
    if (chdir(path.host.c_str()) != 0) {
        return errno_code(errno);
    }
    m_current = path.host;
    m_current_is_held = m_held && m_current->native() == m_held->path().native();
    return {};
}

LockedDirectory* DosFileSystem::hold_current_directory(std::string operation) {
    release_held_directory();
    auto held = std::make_unique<LockedDirectory>(current_directory(), operation);
    if (!held->try_lock(operation)) {
        return nullptr;
    }
    if (std::error_code error = m_cache.hold(held->path())) {
        throw DosError(message_for_errno(error.value()), std::move(operation),
                       held->path().string() + " could not be read: " + reason_for_errno(error.value()));
    }
    m_held = std::move(held);
    m_held_paths.push_back(m_held->path().native());
    m_current_is_held = m_current->native() == m_held->path().native();
    return m_held.get();
}

void DosFileSystem::make_room_in_held(std::size_t more_names) {
    m_cache.make_room_in_held(more_names);
}

void DosFileSystem::release_held_directory() {
    m_cache.release_held();
    m_current_is_held = false;
    m_held.reset();
}

namespace {

// The characters of a plain name, by their code.
constexpr std::array<bool, 0x100> k_plain_characters = [] {
    std::array<bool, 0x100> plain{};
    for (int c = 0; c < 0x100; ++c) {
        plain[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '_' || c == '-' || c == '$' || c == '~';
    }
    return plain;
}();

// The DOS upper case of each character a plain name holds, by its code; 0
// for any other (no plain character is 0).
constexpr std::array<char, 0x100> k_plain_upper = [] {
    std::array<char, 0x100> upper{};
    for (int c = 0; c < 0x100; ++c) {
        upper[c] = k_plain_characters[c] ? dos_upper(static_cast<char>(c)) : '\0';
    }
    return upper;
}();

}  // namespace

const std::array<char, 0x100>& plain_upper_case() {
    return k_plain_upper;
}

std::optional<std::uint64_t> fold_plain_characters(std::string_view name, std::span<char> folded) {
    std::uint64_t hash = FoldedNames::k_hash_start;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char upper = k_plain_upper[static_cast<unsigned char>(name[at])];
        if (upper == '\0') {
            return std::nullopt;
        }
        folded[at] = upper;
        hash = FoldedNames::hash_step(hash, static_cast<unsigned char>(upper));
    }
    return FoldedNames::hash_end(hash);
}

bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        if (!k_plain_characters[static_cast<unsigned char>(c)]) {
            return false;
        }
    }
    return true;
}

const std::string PlainName::k_not_plain;

PlainName::PlainName(std::string_view text) : m_text(text) {
    if (m_text.empty() || m_text == "." || m_text == "..") {
        return;
    }
    // One pass tells whether the name is plain and in upper case already,
    // and gives its hash; only a name in another case is folded into a text
    // of its own. The pass tests nothing on the way: a character that is not
    // plain has no upper case in the table.
    std::uint64_t hash = FoldedNames::k_hash_start;
    bool any_not_plain = false;
    unsigned char changed_bits = 0;
    const auto take = [&](char c) {
        const auto upper = static_cast<unsigned char>(k_plain_upper[static_cast<unsigned char>(c)]);
        any_not_plain |= upper == 0;
        changed_bits |= upper ^ static_cast<unsigned char>(c);
        hash = FoldedNames::hash_step(hash, upper);
    };
    // Four at a time, as FoldedNames::hash_of_name() goes, so that the
    // loop's own work is done once for four.
    const std::size_t size = m_text.size();
    std::size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        take(m_text[at]);
        take(m_text[at + 1]);
        take(m_text[at + 2]);
        take(m_text[at + 3]);
    }
    for (; at < size; ++at) {
        take(m_text[at]);
    }
    if (any_not_plain) {
        return;
    }
    const bool upper_already = changed_bits == 0;
    if (!upper_already) {
        std::string folded(m_text.size(), '\0');
        static_cast<void>(fold_plain_characters(m_text, folded));
        m_other_folded = std::make_unique<const std::string>(std::move(folded));
    }
    m_folded_hash = FoldedNames::hash_end(hash);
}

}  // namespace platform
