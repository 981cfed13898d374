#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "platform/core/result.h"
#include "platform/dos/folded_names.h"
#include "platform/host/directory_stream.h"

namespace platform {

// The names of host directories, folded to DOS upper case, so that a name
// can be found in any case without reading the directory each time. A
// listing is trusted while the directory keeps its inode, times, size and
// link count, or changed no later than our own last change, which updated the
// listing in place. Another process changing a directory within the same
// clock tick as we do can go unseen: DOS programs run alone. The listing of
// the one held directory (locked for this run, changed by us alone) is
// trusted without a look. For one thread; owned by DosFileSystem, which
// tells it of every change it makes.
class DirectoryCache {
public:
    using Entry = DirectoryEntry;

    // The entries of `directory` whose DOS upper case is `folded_name`, in the
    // order read; the directory is read when no fresh listing is at hand.
    // The error when the directory cannot be read.
    Result<std::vector<Entry>> entries_folding_to(const std::filesystem::path& directory,
                                                  std::string_view folded_name);

    // The same, from a listing already held (brought up to date when the
    // directory changed); nothing when no listing of `directory` is held, or
    // when it could not be brought up to date (and is dropped).
    std::optional<std::vector<Entry>> held_entries_folding_to(const std::filesystem::path& directory,
                                                              std::string_view folded_name);

    // How a name is found in a listing already held (see
    // held_entries_folding_to), without a copy of what folds to it;
    // `folded_name` is `exact_name` in DOS upper case.
    struct HeldLookup {
        enum class Kind {
            no_listing,  // no listing of the directory is held
            found,       // `entry`: the one spelt exactly so, else the only one folding to the name
            absent,      // nothing folds to the name
            ambiguous,   // several fold to it and none is spelt exactly so
        };
        Kind kind = Kind::no_listing;
        Entry entry;
    };
    HeldLookup held_lookup(const std::filesystem::path& directory, std::string_view folded_name,
                           std::string_view exact_name);

    // The same lookup (`folded_name` being `exact_name` in DOS upper case, as
    // for held_lookup()) in the listing of the held directory, the entry found
    // left in place (valid until the next change): the line files' lookups.
    // no_listing when no directory is held.
    struct HeldFind {
        HeldLookup::Kind kind = HeldLookup::Kind::no_listing;
        // Whether the entry found is spelt exactly as the name asked for
        // (beside the kind, so that the answer fits two registers).
        bool exact = false;
        const Entry* entry = nullptr;
    };
    HeldFind find_in_held(std::string_view folded_name, std::string_view exact_name) const;
    // The same, `folded_hash` being FoldedNames::hash_of_name(folded_name),
    // worked out before.
    HeldFind find_in_held(std::uint64_t folded_hash, std::string_view folded_name, std::string_view exact_name) const;

    // Whether `directory` holds an entry whose DOS upper case is that of
    // `like_name` and whose name is not `name`, read as entries_folding_to()
    // reads it; the error when it cannot be read.
    Result<bool> holds_other_folding_like(const std::filesystem::path& directory, std::string_view like_name,
                                          std::string_view name);
    // The same, `like_hash` being FoldedNames::hash_of_name(like_name),
    // worked out before.
    Result<bool> holds_other_folding_like(const std::filesystem::path& directory, std::string_view like_name,
                                          std::uint64_t like_hash, std::string_view name);

    // Every entry of `directory`, read as entries_folding_to() reads it.
    Result<std::vector<Entry>> all_entries(const std::filesystem::path& directory);
    // The same entries where the listing holds them, to be visited without
    // a copy; valid until the next change.
    Result<const FoldedNames*> listed_entries(const std::filesystem::path& directory);

    // Changes this process has just made in `directory`.
    void note_added(const std::filesystem::path& directory, const std::string& name, bool is_directory = false);
    void note_removed(const std::filesystem::path& directory, const std::string& name);
    void note_renamed(const std::filesystem::path& directory, const std::string& old_name,
                      const std::string& new_name);
    // The same three, each hash being FoldedNames::hash_of_name() of the name
    // it follows, worked out before.
    void note_added(const std::filesystem::path& directory, const std::string& name, std::uint64_t name_hash);
    void note_removed(const std::filesystem::path& directory, const std::string& name, std::uint64_t name_hash);
    void note_renamed(const std::filesystem::path& directory, const std::string& old_name, std::uint64_t old_hash,
                      const std::string& new_name, std::uint64_t new_hash);
    // The same four for `directory` known to be the held one (its path
    // compared already): its listing, when one is held, is read or changed
    // with no search for it.
    Result<bool> held_holds_other_folding_like(const std::filesystem::path& directory, std::string_view like_name,
                                               std::uint64_t like_hash, std::string_view name);
    void note_added_in_held(const std::filesystem::path& directory, const std::string& name, std::uint64_t name_hash);
    void note_removed_in_held(const std::filesystem::path& directory, const std::string& name,
                              std::uint64_t name_hash);
    void note_renamed_in_held(const std::filesystem::path& directory, const std::string& old_name,
                              std::uint64_t old_hash, const std::string& new_name, std::uint64_t new_hash);
    // The listing of the held directory, when one is held; none otherwise.
    const FoldedNames* held_names() const { return m_held_listing != nullptr ? &m_held_listing->names : nullptr; }
    // note_renamed_in_held() and note_removed_in_held() for `entry`, an
    // entry of held_names() (see FoldedNames::rename_entry), `hash` being
    // the hash of its name; the held listing is changed by the entry's number.
    void note_entry_renamed_in_held(const Entry& entry, std::uint64_t hash, std::string_view new_name,
                                    std::uint64_t new_hash);
    void note_entry_removed_in_held(const Entry& entry, std::uint64_t hash);
    // note_entry_renamed_in_held() in the two steps around the host's rename
    // that FoldedNames::begin_rename_entry() describes, with the look for a
    // name in the way that held_holds_other_folding_like() makes in the
    // first: not_begun when no listing is held.
    // Defined here: every line file is renamed this way twice a run.
    FoldedNames::EntryRename begin_entry_rename_in_held(const Entry& entry, std::uint64_t hash,
                                                        std::string_view new_name, std::uint64_t new_hash) {
        if (m_held_listing == nullptr) {
            return {};
        }
        return m_held_listing->names.begin_rename_entry(entry, hash, new_hash, new_name);
    }
    void finish_entry_rename_in_held(const FoldedNames::EntryRename& rename, std::string_view new_name) {
        m_held_listing->names.finish_rename_entry(rename, new_name);
    }
    void cancel_entry_rename_in_held(const FoldedNames::EntryRename& rename) {
        m_held_listing->names.cancel_rename_entry(rename);
    }
    // Makes room in the held directory's listing, if one is held, for
    // `more_names` names beside those it holds.
    void make_room_in_held(std::size_t more_names);
    // Drops the listing of a directory that has gone.
    void forget(const std::filesystem::path& directory);

    // Trusts the listing of `directory` as it stands, without looking at the
    // directory again, until release_held(); the listing is read now. The
    // error when it cannot be read (and nothing is held).
    [[nodiscard]] std::error_code hold(const std::filesystem::path& directory);
    void release_held();

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        timespec changed{};
        off_t size = 0;
        nlink_t links = 0;
        bool operator==(const Stamp& other) const;
    };
    using Names = FoldedNames;
    struct Listing {
        Stamp stamp;
        bool racy = false;  // read in the tick of its last change: read again next time
        // When we last changed the directory ourselves since the stamp was
        // taken; a later stamp from no later than this is our own change.
        std::optional<std::chrono::nanoseconds> own_change;
        Names names;
    };

    static bool read_stamp(const std::filesystem::path& directory, Stamp& stamp);
    [[nodiscard]] static std::error_code read_listing(const std::filesystem::path& directory, Listing& listing);
    static bool is_fresh(const std::filesystem::path& directory, Listing& listing);
    static std::vector<Entry> entries_of(const Listing& listing, std::string_view folded_name);
    static HeldFind find_in(const Listing& listing, std::uint64_t folded_hash, std::string_view folded_name,
                            std::string_view exact_name);
    Listing* listing_of(const std::filesystem::path& directory);
    Listing* held_listing(const std::filesystem::path& directory);
    Listing* listing_to_update(const std::filesystem::path& directory);
    Result<Listing*> fresh_listing(const std::filesystem::path& directory);

    // Whether `names` holds an entry folding like `like_name` that is not
    // named `name`.
    static bool other_folding_like(const FoldedNames& names, std::string_view like_name, std::uint64_t like_hash,
                                   std::string_view name);

    std::unordered_map<std::string, Listing> m_listings;
    std::optional<std::string> m_held;  // the trusted directory
    // Its listing, when one is held: every line file's lookup goes there,
    // without a search of m_listings for the directory's path.
    Listing* m_held_listing = nullptr;
};

}  // namespace platform
