#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/result.h"
#include "platform/dos/byte_file.h"
#include "platform/dos/directory_cache.h"
#include "platform/host/directory_stream.h"
#include "platform/core/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/host/locked_directory.h"

namespace platform {

// Whether `name` is a plain name, as every line file's is: ASCII letters,
// digits and the marks . _ - $ ~, neither "." nor "..". The DOS rules take
// such a name as it is, a name alone, its host spelling its text.
bool is_plain_name(std::string_view name);

// When every character of `name` is one a plain name holds: its DOS upper
// case written to `folded` (which has room for the whole name) and the hash
// the listings file that under (FoldedNames::hash_of_name()), both made in
// one pass over the name; nothing otherwise. The name may still be "." or
// "..", which is_plain_name() refuses.
std::optional<std::uint64_t> fold_plain_characters(std::string_view name, std::span<char> folded);
// The table fold_plain_characters() reads, for a caller that reads a name's
// characters for more than that: the DOS upper case of each character a
// plain name holds, by its code; 0 for any other (no plain character is 0).
const std::array<char, 0x100>& plain_upper_case();

// A name made ready once for the many times it is opened: its text, and when
// it is a plain name, its DOS upper case and the hash the listings file
// that under. The upper case of a name that is in upper case already, as
// every line file's is, is its text, not a copy of it.
class PlainName {
public:
    PlainName() = default;
    explicit PlainName(std::string_view text);

    const std::string& text() const { return m_text; }
    bool is_plain() const { return m_folded_hash != 0; }
    // Empty for a name that is not plain.
    const std::string& folded() const {
        return m_other_folded ? *m_other_folded : is_plain() ? m_text : k_not_plain;
    }
    std::uint64_t folded_hash() const { return m_folded_hash; }

private:
    static const std::string k_not_plain;

    std::string m_text;
    // The upper case when it is another text than the name.
    std::unique_ptr<const std::string> m_other_folded;
    // None (0, which no listing's hash is) for a name that is not plain.
    std::uint64_t m_folded_hash = 0;
};

// The DOS machine's files on the host: turns DOS paths into host paths and
// makes every change to a directory that the programs make (create, rename,
// remove, make and remove a directory, change the current directory), so
// that the listings behind its case-insensitive lookups stay current.
//
// DOS paths (see DosPath) are parsed once, then walked here: relative to the
// current directory unless rooted. A rooted path without a drive is taken on
// the current drive (the mapped drive whose root holds the current
// directory), or as a host absolute path when no drive holds it. Existing
// names are found whatever their case on the host.
//
// The current directory is the process's when the file system is first
// asked for it; from then on only change_directory() changes it (and the
// process's along with it). Changes that others make (other processes, or
// files replaced through AtomicFile) are seen by the directories' stamps;
// only the directory held with hold_current_directory() is trusted as it
// was listed. For one thread.
class DosFileSystem {
public:
    explicit DosFileSystem(DriveMap drives);

    // Resolves `path`. Every directory on the way must exist ("Path not
    // found"); the last name may be missing, and is then spelt as
    // `new_name_case` says. Fails first with the path's refusal, if it has
    // one: "Bad file name or number" for an empty path, "Bad file name" for
    // wildcards, control characters, `"<>|` or a character outside code page
    // 437; then with "Device unavailable" for an unmapped drive or a mapping
    // that names no directory (naming its DOS_DRIVE_ variable), and with a
    // message naming both spellings when two host names differ only in case
    // and neither is the exact spelling. A failure is reported for
    // `operation`, with the words the path's note adds; the resolved path
    // carries the note on.
    ResolvedPath resolve(const DosPath& path, NewNameCase new_name_case, std::string_view operation = {});
    // The same for a path's code page 437 text, parsed by parse_dos_path().
    ResolvedPath resolve(std::string_view dos_path, NewNameCase new_name_case);

    // The host directory of the current directory.
    const std::filesystem::path& current_directory();

    const DriveMap& drives() const { return m_drives; }

    // The entries of the host directory `directory`, read through the
    // listing, or the error when it cannot be read.
    Result<std::vector<DirectoryEntry>> entries_of(const std::filesystem::path& directory);
    // The same entries where the listing holds them, to be visited without a
    // copy (FoldedNames::visit_all); valid until the next change.
    Result<const FoldedNames*> listed_entries(const std::filesystem::path& directory);

    // Opens `path` with byte access (see ByteFile); a file it creates is
    // added to the listing. In the held directory the file is opened through
    // its descriptor, never through a symbolic link.
    ByteFile open_byte_file(const ResolvedPath& path, ByteAccess access, std::string operation);

    // The entry that `name`, a name alone (see DosPath::is_name_alone), stands
    // for in the current directory, found (and refused) as resolve() finds
    // it; nothing when the directory holds no such name.
    std::optional<DirectoryEntry> entry_named(const DosPath& name);

    // How the listing of the held directory, when it is the current one,
    // answers for the name alone `name` (neither refused by the DOS rules nor
    // a wildcard; see DosPath::is_name_alone), whose DOS upper case is
    // `folded`: found (the entry left in the listing, valid until the next
    // change) or absent, as entry_named() would find it; ambiguous, or no
    // listing when the current directory is not the held one, leave the
    // answer to entry_named(). Nothing is read or looked at on the host.
    DirectoryCache::HeldFind held_lookup_in_current(std::string_view folded, std::string_view name) const;
    // The same, `folded_hash` being FoldedNames::hash_of_name(folded).
    DirectoryCache::HeldFind held_lookup_in_current(std::uint64_t folded_hash, std::string_view folded,
                                                    std::string_view name) const;

    // Opens the file that `name` stands for, as open_byte_file_named(
    // parse_dos_path(name.text()), ...) would. In the held directory, the
    // current one, as the work directory's line files are, a plain name is
    // found in the listing as it stands, with no path parsed or made for it,
    // and the file keeps `name`'s texts, copying none: `name` must outlive
    // it, and the file must not outlive the file system.
    ByteFile open_plain_file_named(const PlainName& name, NewNameCase new_name_case, ByteAccess access,
                                   FixedText operation);

    // Opens the file that `name` stands for, as open_byte_file(resolve(name,
    // new_name_case), ...) would. A name alone in the held directory, as the
    // work directory's many line files are, is found in the listing and
    // opened by its name, with no host path made for it.
    ByteFile open_byte_file_named(const DosPath& name, NewNameCase new_name_case, ByteAccess access,
                                  std::string operation);
    // The same for an operation named by a text fixed for the run, which a
    // line file of the held directory keeps without a copy.
    ByteFile open_byte_file_named(const DosPath& name, NewNameCase new_name_case, ByteAccess access,
                                  FixedText operation);

    // Renames `old_name` to `new_name` in the host directory `directory`,
    // never replacing a file that bears the new name in any case (a file may
    // take its own name in another case). Returns EEXIST when a file is in
    // the way, the error of the host's refusal, or no error.
    [[nodiscard]] std::error_code rename_file(const std::filesystem::path& directory, const std::string& old_name,
                                              const std::string& new_name);

    // Removes the file `name` of the host directory `directory`; the error, if any.
    [[nodiscard]] std::error_code remove_file(const std::filesystem::path& directory, const std::string& name);

    // rename_file() and remove_file() for a name whose hash in the listings
    // (FoldedNames::hash_of_name) is worked out already.
    [[nodiscard]] std::error_code rename_file(const std::filesystem::path& directory, const std::string& old_name,
                                              std::uint64_t old_hash, const std::string& new_name);
    // The same, the new name's hash worked out already too.
    [[nodiscard]] std::error_code rename_file(const std::filesystem::path& directory, const std::string& old_name,
                                              std::uint64_t old_hash, const std::string& new_name,
                                              std::uint64_t new_hash);
    [[nodiscard]] std::error_code remove_file(const std::filesystem::path& directory, const std::string& name,
                                              std::uint64_t name_hash);

    // The listing of the current directory when it is the held one, to be
    // visited without a copy (valid until the next change); none otherwise.
    const FoldedNames* held_entries_in_current() const;
    // rename_file() and remove_file() in the held directory, the current
    // one, for `entry`, an entry of its listing as held_lookup_in_current()
    // or held_entries_in_current() gave it, `hash` being the hash of its
    // name: the file is reached through the held descriptor by the entry's
    // name, and the listing changed by the entry, with no path compared and
    // no name looked up. The entry takes the new name.
    [[nodiscard]] std::error_code rename_listed_file(const DirectoryEntry& entry, std::uint64_t hash,
                                                     const std::string& new_name, std::uint64_t new_hash);
    [[nodiscard]] std::error_code remove_listed_file(const DirectoryEntry& entry, std::uint64_t hash);

    // Makes the directory `path` (which must not exist yet); the error, if any.
    [[nodiscard]] std::error_code make_directory(const ResolvedPath& path);

    // Removes the empty directory `path`; the error, if any.
    [[nodiscard]] std::error_code remove_directory(const ResolvedPath& path);

    // Makes the directory `path` the current directory; the error, if any.
    [[nodiscard]] std::error_code change_directory(const ResolvedPath& path);

    // Holds the current directory for this run: opens it (never through a
    // symbolic link) and locks it against other runs (see LockedDirectory).
    // From now on its files are reached through the held descriptor and its
    // listing is trusted as ours without a look at the directory. Nothing
    // when another holder has it locked.
    LockedDirectory* hold_current_directory(std::string operation);
    // Tells the file system that some `more_names` files are about to be
    // made in the held directory, so that its listing makes room for them at
    // once rather than growing step by step; nothing when none is held.
    void make_room_in_held(std::size_t more_names);
    // Lets go of the held directory, if any.
    void release_held_directory();

private:
    // What a failure met on the way is reported with.
    struct Report;

    const std::filesystem::path& current_directory(const Report& report);
    FileLocation location_of(const std::filesystem::path& directory, const std::string& name) const;
    // open_plain_file_named() for a plain name in the held directory, the
    // current one, that the listing holds once or not at all.
    ByteFile open_listed_plain_file(const PlainName& name, const DirectoryCache::HeldFind& found,
                                    NewNameCase new_name_case, ByteAccess access, FixedText operation);
    // open_byte_file_named() for a name alone in the held directory, the current one.
    ByteFile open_held_file(const DosPath& name, NewNameCase new_name_case, ByteAccess access, FixedText operation);
    std::filesystem::path start_of(const Report& report, std::optional<std::filesystem::path>& floor);
    std::optional<DirectoryEntry> find_entry(const std::filesystem::path& directory, const DosPath::Name& name,
                                             const Report& report);
    std::filesystem::path drive_root(char letter, const Report& report) const;
    std::filesystem::path floor_of(const std::filesystem::path& directory, const Report& report) const;

    DriveMap m_drives;
    DirectoryCache m_cache;
    std::optional<std::filesystem::path> m_current;
    // Whether the current directory is the held one.
    bool m_current_is_held = false;
    std::unique_ptr<LockedDirectory> m_held;
    // The host paths of the directories held so far, the last one the held
    // one's: kept while the file system lives, so that the files opened in
    // them name them in their messages without a copy. A run holds one.
    std::deque<std::string> m_held_paths;
};

}  // namespace platform
