/*
 * Keeps directory listings in memory and answers lookups by folded name, reading a directory again
 * only when its stamp shows a change that is not our own. One directory can be held: after hold()
 * its listing is trusted without a stat, and the methods for the held directory go straight to it
 * through m_held_listing, which points into m_listings. Other listings pass through is_fresh, and
 * through read_listing when that says no. Changes made by this process are reported after the fact
 * through the note methods, which edit the names in place.
 */
#include "platform/dos/directory_cache.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "platform/core/cp437.h"
#include "platform/core/result.h"
#include "platform/host/directory_stream.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Directory times come from a clock that ticks every few milliseconds: a
// change within the tick of a reading leaves the times as they were.
constexpr std::chrono::milliseconds k_timestamp_tick{20};

// So many listings are only met when something walks a whole tree; start over.
constexpr std::size_t k_most_listings = 256;

// Puts a stat time on the scale of system_clock, so that change times, the tick and the moment of
// our own change can be compared directly.
std::chrono::nanoseconds since_epoch(const timespec& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// Device and inode tell whether the path still leads to the same directory; the remaining fields
// tell whether that directory has changed.
bool DirectoryCache::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && same_time(modified, other.modified) &&
           same_time(changed, other.changed) && size == other.size && links == other.links;
}

// Leaves errno as stat set it, for read_listing to report, and does not touch `stamp` on failure.
bool DirectoryCache::read_stamp(const fs::path& directory, Stamp& stamp) {
    struct stat status {};
    if (stat(directory.c_str(), &status) != 0) {
        return false;
    }
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    stamp.size = status.st_size;
    stamp.links = status.st_nlink;
    return true;
}

// A success code means that `listing` is complete. After an error it may hold a new stamp without
// the names that belong to it, so callers drop it.
std::error_code DirectoryCache::read_listing(const fs::path& directory, Listing& listing) {
    // The stamp is taken before the names, so that a change while reading
    // shows at the next lookup.
    if (!read_stamp(directory, listing.stamp)) {
        return errno_code(errno);
    }
    DirectoryStream stream(directory);
    if (!stream.is_open()) {
        return stream.error();
    }
    listing.names.clear();
    // The new stamp and names take in whatever we had changed before, so the moment noted for
    // those changes has no more use.
    listing.own_change.reset();
    while (std::optional<DirectoryEntry> entry = stream.next()) {
        std::string folded = dos_upper(entry->name);
        listing.names.add(std::move(folded), Entry{std::move(entry->name), entry->is_directory});
    }
    // A read that failed part way is no listing: a name it missed would be
    // taken for absent (and the work directory's check for files of the
    // user's would pass them by).
    if (stream.error()) {
        listing.names.clear();
        return stream.error();
    }
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto latest = std::max(since_epoch(listing.stamp.modified), since_epoch(listing.stamp.changed));
    // The age is measured once the names are read: 12 ms after the last change is within the 20 ms
    // tick and makes the listing racy, 30 ms is not.
    listing.racy = now - latest < k_timestamp_tick;
    return {};
}

// May move the stamp forward as well as judge it. A directory that cannot be examined counts as
// not fresh, which sends the caller on to read_listing and its error.
bool DirectoryCache::is_fresh(const fs::path& directory, Listing& listing) {
    if (listing.racy) {
        return false;
    }
    Stamp now;
    if (!read_stamp(directory, now)) {
        return false;
    }
    if (now == listing.stamp) {
        return true;
    }
    // Only our own changes happened since the last look: they are in the
    // listing already.
    if (listing.own_change && now.device == listing.stamp.device && now.inode == listing.stamp.inode &&
        since_epoch(now.changed) <= *listing.own_change) {
        // If our change was noted at 12.500 s, a directory changed at 12.498 s is taken as changed
        // by us and its stamp is adopted; one changed at 12.510 s has to be read again. With the
        // moment cleared, the next difference in the stamp means a new read, unless another change
        // of ours is noted first.
        listing.stamp = now;
        listing.own_change.reset();
        return true;
    }
    return false;
}

std::vector<DirectoryCache::Entry> DirectoryCache::entries_of(const Listing& listing,
                                                              std::string_view folded_name) {
    std::vector<Entry> entries;
    listing.names.visit_folding_to(folded_name, [&](const Entry& entry) {
        entries.push_back(entry);
        return true;
    });
    return entries;
}

// Whenever m_held_listing is set, m_held is set too, so it can be dereferenced here. Directories
// are matched by path text: "/work/" does not find a listing kept for "/work".
DirectoryCache::Listing* DirectoryCache::listing_of(const fs::path& directory) {
    if (m_held_listing != nullptr && directory.native() == *m_held) {
        return m_held_listing;
    }
    auto found = m_listings.find(directory.native());
    return found == m_listings.end() ? nullptr : &found->second;
}

// The listing of `directory` brought up to date, if one is held; none when
// none is, or when it could not be brought up to date (and is dropped).
DirectoryCache::Listing* DirectoryCache::held_listing(const fs::path& directory) {
    Listing* listing = listing_of(directory);
    if (listing == nullptr) {
        return nullptr;
    }
    // The held directory changes through us alone: no look at it is needed.
    bool trusted = listing == m_held_listing;
    // The order of the tests matters: read_listing runs only for a listing that is neither held
    // nor fresh, and its error code is true on failure, so the branch is taken only when a needed
    // read has failed.
    if (!trusted && !is_fresh(directory, *listing) && read_listing(directory, *listing)) {
        m_listings.erase(directory.native());
        return nullptr;
    }
    return listing;
}

// No value means that no usable listing is kept, and says nothing about the name; an empty vector
// means that the directory has no such name. It does not read a directory that has no listing yet.
std::optional<std::vector<DirectoryCache::Entry>> DirectoryCache::held_entries_folding_to(
    const fs::path& directory, std::string_view folded_name) {
    Listing* listing = held_listing(directory);
    if (listing == nullptr) {
        return std::nullopt;
    }
    return entries_of(*listing, folded_name);
}

// `folded_hash` must be the FoldedNames hash of `folded_name`. Several names alike are reported as
// ambiguous with a null entry, so a caller cannot take one of them by chance.
DirectoryCache::HeldFind DirectoryCache::find_in(const Listing& listing, std::uint64_t folded_hash,
                                                 std::string_view folded_name, std::string_view exact_name) {
    const FoldedNames::NameLookup found = listing.names.look_up(folded_hash, folded_name, exact_name);
    if (found.entry == nullptr) {
        return {HeldLookup::Kind::absent, false, nullptr};
    }
    return found.several_alike ? HeldFind{HeldLookup::Kind::ambiguous, false, nullptr}
                               : HeldFind{HeldLookup::Kind::found, found.exact, found.entry};
}

DirectoryCache::HeldLookup DirectoryCache::held_lookup(const fs::path& directory, std::string_view folded_name,
                                                       std::string_view exact_name) {
    Listing* listing = held_listing(directory);
    if (listing == nullptr) {
        return {};
    }
    const HeldFind found = find_in(*listing, FoldedNames::hash_of_name(folded_name), folded_name, exact_name);
    // Absent and ambiguous finds carry no entry to dereference, so an empty one goes with their
    // kind.
    return found.entry != nullptr ? HeldLookup{found.kind, *found.entry} : HeldLookup{found.kind, {}};
}

DirectoryCache::HeldFind DirectoryCache::find_in_held(std::string_view folded_name,
                                                      std::string_view exact_name) const {
    return find_in_held(FoldedNames::hash_of_name(folded_name), folded_name, exact_name);
}

// Makes no system call and takes no directory: the answer is about the held directory alone, and a
// default HeldFind comes back when there is no held listing.
DirectoryCache::HeldFind DirectoryCache::find_in_held(std::uint64_t folded_hash, std::string_view folded_name,
                                                      std::string_view exact_name) const {
    if (m_held_listing == nullptr) {
        return {};
    }
    return find_in(*m_held_listing, folded_hash, folded_name, exact_name);
}

Result<bool> DirectoryCache::holds_other_folding_like(const fs::path& directory, std::string_view like_name,
                                                      std::string_view name) {
    return holds_other_folding_like(directory, like_name, FoldedNames::hash_of_name(like_name), name);
}

// Falls back to reading the directory, so it can fail where held_lookup just finds nothing. The
// Result tests true whenever there is an answer, even if that answer is false; callers must look
// at the value inside.
Result<bool> DirectoryCache::holds_other_folding_like(const fs::path& directory, std::string_view like_name,
                                                      std::uint64_t like_hash, std::string_view name) {
    Listing* listing = held_listing(directory);
    if (listing == nullptr) {
        Result<Listing*> read = fresh_listing(directory);
        if (!read) {
            return read.error();
        }
        listing = *read;
    }
    return other_folding_like(listing->names, like_name, like_hash, name);
}

// With `name` "a.txt", an entry "a.txt" leaves `other` false and an entry "A.TXT" sets it. The
// visitor returns false at that point because `other` is set anew for each entry: a later "a.txt"
// would turn it back to false.
bool DirectoryCache::other_folding_like(const FoldedNames& names, std::string_view like_name,
                                        std::uint64_t like_hash, std::string_view name) {
    bool other = false;
    names.visit_folding_like(like_hash, like_name, [&](const Entry& entry) {
        other = entry.name != name;
        return !other;
    });
    return other;
}

// `directory` is used only when there is no held listing and is not checked against the held one,
// so the caller must pass the held directory. If fresh_listing has dropped the held listing to
// make room, the fallback reads it again and makes it the held one once more.
Result<bool> DirectoryCache::held_holds_other_folding_like(const fs::path& directory, std::string_view like_name,
                                                           std::uint64_t like_hash, std::string_view name) {
    if (m_held_listing == nullptr) {
        return holds_other_folding_like(directory, like_name, like_hash, name);
    }
    return other_folding_like(m_held_listing->names, like_name, like_hash, name);
}

// The entry is recorded as a file, not a directory. No time is noted, since the held listing is
// not checked against its stamp.
void DirectoryCache::note_added_in_held(const fs::path& directory, const std::string& name, std::uint64_t name_hash) {
    if (m_held_listing == nullptr) {
        note_added(directory, name, name_hash);
        return;
    }
    static_cast<void>(m_held_listing->names.add_unless_held(name_hash, Entry{name, false}));
}

// The count is of names to come, not a total: with 300 names held, 200 more reserve room for 500.
void DirectoryCache::make_room_in_held(std::size_t more_names) {
    if (m_held_listing != nullptr) {
        m_held_listing->names.reserve(m_held_listing->names.size() + more_names);
    }
}

void DirectoryCache::note_removed_in_held(const fs::path& directory, const std::string& name,
                                          std::uint64_t name_hash) {
    if (m_held_listing == nullptr) {
        note_removed(directory, name, name_hash);
        return;
    }
    static_cast<void>(m_held_listing->names.remove_named(name_hash, name));
}

void DirectoryCache::note_renamed_in_held(const fs::path& directory, const std::string& old_name,
                                          std::uint64_t old_hash, const std::string& new_name,
                                          std::uint64_t new_hash) {
    if (m_held_listing == nullptr) {
        note_renamed(directory, old_name, old_hash, new_name, new_hash);
        return;
    }
    m_held_listing->names.rename(old_hash, old_name, new_hash, new_name);
}

// `entry` must belong to the held listing and `hash` must be its present hash. Without a held
// listing nothing is done, as there is no directory here to fall back on.
void DirectoryCache::note_entry_renamed_in_held(const Entry& entry, std::uint64_t hash, std::string_view new_name,
                                                std::uint64_t new_hash) {
    if (m_held_listing != nullptr) {
        m_held_listing->names.rename_entry(entry, hash, new_hash, new_name);
    }
}

void DirectoryCache::note_entry_removed_in_held(const Entry& entry, std::uint64_t hash) {
    if (m_held_listing != nullptr) {
        m_held_listing->names.remove_entry(entry, hash);
    }
}

// Gives an up-to-date listing, read if need be. The pointer leads into m_listings and is good only
// until that listing is dropped, which reading another directory can cause once 256 are kept.
Result<DirectoryCache::Listing*> DirectoryCache::fresh_listing(const fs::path& directory) {
    // Called for its effect of bringing a kept listing up to date; the entries it returns are not
    // used. A value means that the listing is in the map, so the find cannot miss.
    if (held_entries_folding_to(directory, {})) {
        return &m_listings.find(directory.native())->second;
    }
    if (m_listings.size() >= k_most_listings) {
        m_listings.clear();
        // The clear destroys the held listing too, so the pointer to it must go. m_held stays, so
        // that the next reading of that directory can set the pointer again.
        m_held_listing = nullptr;
    }
    // Read into a local first, so that a failed read leaves no entry in the map.
    Listing listing;
    if (std::error_code error = read_listing(directory, listing)) {
        return error;
    }
    Listing* stored = &m_listings.insert_or_assign(directory.native(), std::move(listing)).first->second;
    if (m_held && *m_held == directory.native()) {
        m_held_listing = stored;
    }
    return stored;
}

// The entries are handed over in a vector of their own, so they outlast later changes to the
// cache.
Result<std::vector<DirectoryCache::Entry>> DirectoryCache::entries_folding_to(const fs::path& directory,
                                                                              std::string_view folded_name) {
    if (auto held = held_entries_folding_to(directory, folded_name)) {
        return std::move(*held);
    }
    Result<Listing*> listing = fresh_listing(directory);
    if (!listing) {
        return listing.error();
    }
    return entries_of(**listing, folded_name);
}

// Hands out the cache's own names without copying them. Use them before the next call that may
// read, change or drop a listing.
Result<const FoldedNames*> DirectoryCache::listed_entries(const fs::path& directory) {
    Result<Listing*> listing = fresh_listing(directory);
    if (!listing) {
        return listing.error();
    }
    return &(*listing)->names;
}

// Copies every entry, so a caller can change the directory and note the changes while walking the
// result.
Result<std::vector<DirectoryCache::Entry>> DirectoryCache::all_entries(const fs::path& directory) {
    Result<Listing*> listing = fresh_listing(directory);
    if (!listing) {
        return listing.error();
    }
    std::vector<Entry> entries;
    entries.reserve((*listing)->names.size());
    (*listing)->names.visit_all([&](const Entry& entry) { entries.push_back(entry); });
    return entries;
}

// The caller must keep other processes from changing the directory until release_held, since
// changes they make would go unseen. If the read fails, no directory is held, not even the one
// held before.
std::error_code DirectoryCache::hold(const fs::path& directory) {
    // Read afresh: what was there before the lock may have changed.
    m_listings.erase(directory.native());
    m_held.reset();
    m_held_listing = nullptr;
    Result<Listing*> listing = fresh_listing(directory);
    if (!listing) {
        return listing.error();
    }
    // Set only after the read has succeeded. fresh_listing ran with m_held empty, so it has not
    // set the pointer itself.
    m_held = directory.native();
    m_held_listing = *listing;
    return {};
}

void DirectoryCache::release_held() {
    // Once let go, others may change it: its listing is read again.
    if (m_held) {
        m_listings.erase(*m_held);
    }
    m_held.reset();
    m_held_listing = nullptr;
}

// Call it after the change on disk, so that the noted moment is not earlier than the directory's
// new change time; is_fresh compares the two. With no listing kept it returns null, and the next
// lookup reads the change from disk.
DirectoryCache::Listing* DirectoryCache::listing_to_update(const fs::path& directory) {
    Listing* listing = listing_of(directory);
    if (listing == nullptr || listing == m_held_listing) {
        return listing;  // the held one is trusted, whatever its times
    }
    // Our own change is the latest one: the listing is as good as read once
    // the directory shows no change after this moment.
    listing->own_change = std::chrono::system_clock::now().time_since_epoch();
    listing->racy = false;
    return listing;
}

void DirectoryCache::note_added(const fs::path& directory, const std::string& name, bool is_directory) {
    if (Listing* listing = listing_to_update(directory)) {
        static_cast<void>(listing->names.add_unless_held(Entry{name, is_directory}));
    }
}

// For files only: the entry is marked as no directory. `name_hash` spares hashing the name again.
void DirectoryCache::note_added(const fs::path& directory, const std::string& name, std::uint64_t name_hash) {
    if (Listing* listing = listing_to_update(directory)) {
        static_cast<void>(listing->names.add_unless_held(name_hash, Entry{name, false}));
    }
}

void DirectoryCache::note_removed(const fs::path& directory, const std::string& name) {
    if (Listing* listing = listing_to_update(directory)) {
        static_cast<void>(listing->names.take(name));
    }
}

void DirectoryCache::note_removed(const fs::path& directory, const std::string& name, std::uint64_t name_hash) {
    if (Listing* listing = listing_to_update(directory)) {
        static_cast<void>(listing->names.remove_named(name_hash, name));
    }
}

// Both names are taken to be in `directory`; a move between directories needs note_removed for one
// and note_added for the other.
void DirectoryCache::note_renamed(const fs::path& directory, const std::string& old_name,
                                  const std::string& new_name) {
    note_renamed(directory, old_name, FoldedNames::hash_of_name(old_name), new_name,
                 FoldedNames::hash_of_name(new_name));
}

void DirectoryCache::note_renamed(const fs::path& directory, const std::string& old_name, std::uint64_t old_hash,
                                  const std::string& new_name, std::uint64_t new_hash) {
    if (Listing* listing = listing_to_update(directory)) {
        // The old name's entry, if there was one, takes the new name.
        listing->names.rename(old_hash, old_name, new_hash, new_name);
    }
}

// m_held_listing would point at the erased entry, so forgetting the held directory ends the hold
// as well.
void DirectoryCache::forget(const fs::path& directory) {
    m_listings.erase(directory.native());
    if (m_held && *m_held == directory.native()) {
        m_held.reset();
        m_held_listing = nullptr;
    }
}

}  // namespace platform
