#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/cp437.h"
#include "platform/host/directory_stream.h"

namespace platform {

// The entries of one directory by the DOS upper case of their names (several
// entries may fold to one name). A hash table in two blocks of memory: the
// names' hashes side by side, and in the same places the number of each
// entry in a third block that holds the entries themselves, one after the
// other (open addressing, a power-of-two size, linear probing), so that a
// lookup right after a system call, with the caches cold, touches a line or
// two of hashes and the one entry that matches, and never divides. A table
// that grows or is rebuilt moves only hashes and numbers, and its places
// cost 12 bytes each, not an entry's size.
class FoldedNames {
public:
    // Adds `entry`, which folds to `folded` (its name in DOS upper case),
    // after those folding to it already.
    void add(std::string_view folded, DirectoryEntry entry);
    // The entry named exactly `name` among those folding to `folded`; none
    // when there is none. Valid until the next change.
    const DirectoryEntry* find(std::string_view folded, std::string_view name) const;
    // The same, `hash` being hash_of_name(folded), worked out before.
    const DirectoryEntry* find(std::uint64_t hash, std::string_view folded, std::string_view name) const;
    // What one probe of the table finds for `name`, whose DOS upper case is
    // `folded` and `hash` hash_of_name(folded): the entry named exactly so,
    // else the first entry folding to `folded` (in the order they were added)
    // and whether another does too. Valid until the next change; small
    // enough to come back in registers.
    struct NameLookup {
        const DirectoryEntry* entry = nullptr;  // none: nothing folds to the name
        bool exact = false;
        bool several_alike = false;  // when not exact
    };
    NameLookup look_up(std::uint64_t hash, std::string_view folded, std::string_view name) const;
    // Adds `entry`, as add() does, unless an entry of its exact name folds
    // to `folded` already; false then, and nothing changes.
    bool add_unless_held(std::string_view folded, DirectoryEntry entry);
    // Removes the entry named exactly `name` among those folding to
    // `folded`; false when there is none.
    bool remove(std::string_view folded, std::string_view name);
    // Removes that entry and hands it back; none when there is none.
    std::optional<DirectoryEntry> take(std::string_view folded, std::string_view name);

    // The same three by the exact name alone, its DOS upper case worked out
    // on the way (never made as a text): what a change to the directory
    // needs, which knows the name it made.
    bool add_unless_held(DirectoryEntry entry);
    std::optional<DirectoryEntry> take(std::string_view name);
    // The same two, `hash` being hash_of_name() of the entry's name, worked
    // out before.
    bool add_unless_held(std::uint64_t hash, DirectoryEntry entry);
    std::optional<DirectoryEntry> take(std::uint64_t hash, std::string_view name);
    // take(hash, name) for a caller that has no use for the entry: it is
    // dropped where it lies; false when there is none.
    bool remove_named(std::uint64_t hash, std::string_view name);

    // The entry named `old_name` takes the name `new_name`, as take(old_hash,
    // old_name) and then add_unless_held(new_hash, the entry renamed) would
    // (an entry of the new name that is there already stays, and nothing is
    // added); a new entry of the new name, no directory, when there was none
    // of the old name.
    void rename(std::uint64_t old_hash, std::string_view old_name, std::uint64_t new_hash, std::string_view new_name);

    // rename() and remove_named() for `entry`, an entry of this table as a
    // lookup or a visit gave it, not taken or renamed since, `hash` being
    // hash_of_name() of its name: its place is found by its number, with no
    // name compared. No entry is added: the other entries stay where they are.
    void rename_entry(const DirectoryEntry& entry, std::uint64_t hash, std::uint64_t new_hash,
                      std::string_view new_name);
    void remove_entry(const DirectoryEntry& entry, std::uint64_t hash);

    // rename_entry() in two steps around the host's rename, with one probe of
    // the new name's places that both looks for a name in the way and finds
    // the place the entry takes: begin_rename_entry() tells whether an entry
    // other than `entry` folds like `new_name` (in the way: nothing changes)
    // and otherwise takes the entry out of its place for the while; then
    // finish_rename_entry() files it under its new name exactly where
    // rename_entry() would, or cancel_rename_entry() puts it back as it was.
    // Nothing else may change the table in between. `new_name` differs from
    // the entry's name. not_begun when the table would have to grow first,
    // or holds no such entry: nothing changes, and rename_entry() serves.
    struct EntryRename {
        enum class Kind { not_begun, in_the_way, begun };
        Kind kind = Kind::not_begun;
        std::size_t old_at = 0;  // the place the entry left
        std::size_t new_at = 0;  // the place it takes
        std::uint64_t old_hash = 0;
        std::uint64_t new_hash = 0;
        bool new_place_was_empty = false;  // and not a removed one taken again
        bool old_place_emptied = false;    // rather than marked removed
        std::size_t removed_emptied_before = 0;  // removed places before it made empty with it
    };
    EntryRename begin_rename_entry(const DirectoryEntry& entry, std::uint64_t hash, std::uint64_t new_hash,
                                   std::string_view new_name);
    void finish_rename_entry(const EntryRename& rename, std::string_view new_name);
    void cancel_rename_entry(const EntryRename& rename);

    // The hash under which a name is filed, that of its DOS upper case (so
    // the same for a name and its upper case): worked out once, it is handed
    // to the lookups and changes that take one.
    static std::uint64_t hash_of_name(std::string_view name);
    // The steps of that hash, for a caller that reads a name's bytes for
    // more than the hash: the start, one byte of the upper case taken, and
    // the end, which gives the hash.
    static constexpr std::uint64_t k_hash_start = 14695981039346656037ULL;
    static constexpr std::uint64_t hash_step(std::uint64_t hash, unsigned char folded_byte) {
        return (hash ^ folded_byte) * 1099511628211ULL;
    }
    static constexpr std::uint64_t hash_end(std::uint64_t hash) {
        // A multiply spreads it over the low bits the table uses.
        hash ^= hash >> 29;
        hash *= 0xBF58476D1CE4E5B9ULL;
        hash ^= hash >> 32;
        return hash < 2 ? hash + 2 : hash;  // clear of the two marks
    }
    void clear();
    std::size_t size() const { return m_size; }
    // Makes room for `count` entries in all, so that adding up to that many
    // rebuilds the table no more.
    void reserve(std::size_t count);

    // Calls `visit(entry)` for every entry folding to `folded`, in the order
    // they were added, until it returns false.
    template <typename Visit>
    void visit_folding_to(std::string_view folded, Visit visit) const {
        if (!m_hashes.empty()) {
            visit_folding_to(hash_of(folded), folded, visit);
        }
    }
    // The same, `hash` being hash_of_name(folded), worked out before.
    template <typename Visit>
    void visit_folding_to(std::uint64_t hash, std::string_view folded, Visit visit) const {
        visit_filed_under(
            hash, [&](const DirectoryEntry& entry) { return folds_to(entry.name, folded); }, visit);
    }

    // The same for every entry whose name is `name` in DOS upper case, the
    // upper case worked out on the way.
    template <typename Visit>
    void visit_folding_like(std::string_view name, Visit visit) const {
        if (!m_hashes.empty()) {
            visit_folding_like(hash_of_name(name), name, visit);
        }
    }
    // The same, `hash` being hash_of_name(name), worked out before.
    template <typename Visit>
    void visit_folding_like(std::uint64_t hash, std::string_view name, Visit visit) const {
        visit_filed_under(
            hash, [&](const DirectoryEntry& entry) { return fold_alike(entry.name, name); }, visit);
    }

    // Calls `visit(entry)` for every entry, in no particular order.
    template <typename Visit>
    void visit_all(Visit visit) const {
        visit_all_with_hashes([&](const DirectoryEntry& entry, std::uint64_t) { visit(entry); });
    }
    // The same, calling `visit(entry, hash)` with the hash_of_name() of the
    // entry's name, under which it is filed.
    template <typename Visit>
    void visit_all_with_hashes(Visit visit) const {
        for (std::size_t at = 0; at < m_hashes.size(); ++at) {
            if (m_hashes[at] != k_empty && m_hashes[at] != k_removed) {
                visit(entry_at(at), m_hashes[at]);
            }
        }
    }

private:
    // Calls `visit(entry)` for every entry filed under `hash` that `matches`,
    // in the order they were added, until it returns false.
    template <typename Matches, typename Visit>
    void visit_filed_under(std::uint64_t hash, Matches matches, Visit visit) const {
        if (m_hashes.empty()) {
            return;
        }
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            if (m_hashes[at] == k_empty) {
                return;
            }
            if (m_hashes[at] == hash && matches(entry_at(at)) && !visit(entry_at(at))) {
                return;
            }
        }
    }
    // Whether `a` and `b` are the same in DOS upper case.
    static bool fold_alike(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t at = 0; at < a.size(); ++at) {
            if (dos_upper(a[at]) != dos_upper(b[at])) {
                return false;
            }
        }
        return true;
    }
    // Whether `name` in DOS upper case is `folded`.
    static bool folds_to(std::string_view name, std::string_view folded) {
        if (name.size() != folded.size()) {
            return false;
        }
        for (std::size_t at = 0; at < name.size(); ++at) {
            if (dos_upper(name[at]) != folded[at]) {
                return false;
            }
        }
        return true;
    }
    // A slot's hash: never one of these two marks.
    static constexpr std::uint64_t k_empty = 0;
    static constexpr std::uint64_t k_removed = 1;

    // hash_of_name(folded) for a text in DOS upper case already.
    static std::uint64_t hash_of(std::string_view folded);
    std::size_t mask() const { return m_hashes.size() - 1; }
    // The entry whose number stands in the place `at`.
    const DirectoryEntry& entry_at(std::size_t at) const { return m_entries[m_numbers[at]]; }
    DirectoryEntry& entry_at(std::size_t at) { return m_entries[m_numbers[at]]; }
    // The place of the entry named `name` folding to `folded`, whose hash
    // is `hash`, or none.
    std::ptrdiff_t place_of(std::uint64_t hash, std::string_view folded, std::string_view name) const;
    // The place of the entry named `name`, whose DOS upper case hashes to
    // `hash`, or none.
    std::ptrdiff_t place_of_name(std::uint64_t hash, std::string_view name) const;
    // Adds `entry`, whose DOS upper case hashes to `hash`.
    void add(std::uint64_t hash, DirectoryEntry entry);
    // Puts `entry` among the entries, in the room of one taken out if there
    // is one: its number.
    std::uint32_t store(DirectoryEntry&& entry);
    // Files the entry numbered `number` under `hash`, in the place an added
    // entry takes.
    void place(std::uint64_t hash, std::uint32_t number);
    // Places the entry numbered `number` under `hash`, where place() would,
    // unless an entry named exactly `name` (that entry's name to be) is
    // filed there already: false then, and nothing changes.
    bool place_unless_named(std::uint64_t hash, std::uint32_t number, std::string_view name);
    // The place of the entry `entry` of this table, filed under `hash`, or none.
    std::ptrdiff_t place_of_entry(std::uint64_t hash, const DirectoryEntry& entry) const;
    // Moves the entry at the place `at` to its new name's place, or drops it
    // when an entry of that exact name is there already.
    void rename_at(std::size_t at, std::uint64_t new_hash, std::string_view new_name);
    // Drops the entry at the place `at`, its number kept for the next one added.
    void remove_at(std::size_t at);
    // Takes the entry out of the place `at`.
    DirectoryEntry take_at(std::size_t at);
    // How free_place() left the places: enough to undo it.
    struct FreedPlace {
        bool emptied = false;  // rather than marked removed
        std::size_t removed_emptied_before = 0;
    };
    // Marks the place `at` free again, once its entry is gone.
    FreedPlace free_place(std::size_t at);
    void grow_for_one_more();
    // Builds the table again with `capacity` places (a power of two), the
    // entries folding to one name kept in their order.
    void rebuild(std::size_t capacity);

    std::vector<std::uint64_t> m_hashes;
    // In each taken place, the number of its entry; the other places are
    // never read, and are left as they were made.
    std::unique_ptr<std::uint32_t[]> m_numbers;
    std::vector<DirectoryEntry> m_entries;
    std::vector<std::uint32_t> m_free_numbers;  // of entries taken out, to be used again
    std::size_t m_size = 0;  // entries held
    std::size_t m_used = 0;  // places taken, removed ones included
};

}  // namespace platform
