#include "platform/dos/folded_names.h"

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t k_smallest_table = 64;

// Each byte in DOS upper case, by its value.
constexpr std::array<std::uint8_t, 0x100> k_upper_bytes = [] {
    std::array<std::uint8_t, 0x100> upper{};
    for (int byte = 0; byte < 0x100; ++byte) {
        upper[byte] = static_cast<std::uint8_t>(dos_upper(static_cast<char>(byte)));
    }
    return upper;
}();

// Gives `name` the text `new_name`, which is no view of it. A name renamed
// mostly keeps its length (as "KIGNE517.IMG" does as "LIGNE517.IMG"): its
// bytes are then overwritten where they lie, with none of the checks a
// general assignment makes.
void overwrite_name(std::string& name, std::string_view new_name) {
    if (name.size() == new_name.size()) {
        std::memcpy(name.data(), new_name.data(), new_name.size());
    } else {
        name.assign(new_name);
    }
}

}  // namespace

std::uint64_t FoldedNames::hash_of(std::string_view folded) {
    // FNV-1a, then the end's multiply.
    std::uint64_t hash = k_hash_start;
    for (char c : folded) {
        hash = hash_step(hash, static_cast<unsigned char>(c));
    }
    return hash_end(hash);
}

std::uint64_t FoldedNames::hash_of_name(std::string_view name) {
    // As hash_of(), each character taken in DOS upper case, looked up; four
    // at a time, so that the loop's own work is done once for four.
    std::uint64_t hash = k_hash_start;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const std::size_t size = name.size();
    std::size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        hash = hash_step(hash, k_upper_bytes[bytes[at]]);
        hash = hash_step(hash, k_upper_bytes[bytes[at + 1]]);
        hash = hash_step(hash, k_upper_bytes[bytes[at + 2]]);
        hash = hash_step(hash, k_upper_bytes[bytes[at + 3]]);
    }
    for (; at < size; ++at) {
        hash = hash_step(hash, k_upper_bytes[bytes[at]]);
    }
    return hash_end(hash);
}

void FoldedNames::grow_for_one_more() {
    // At most half the places taken, removed ones included: a probe ends soon.
    if (2 * (m_used + 1) <= m_hashes.size()) {
        return;
    }
    std::size_t capacity = k_smallest_table;
    while (capacity < 3 * (m_size + 1)) {
        capacity *= 2;
    }
    rebuild(capacity);
}

void FoldedNames::reserve(std::size_t count) {
    // At most half the places taken once they are all added.
    std::size_t capacity = k_smallest_table;
    while (capacity < 2 * count) {
        capacity *= 2;
    }
    if (capacity > m_hashes.size()) {
        rebuild(capacity);
    }
    m_entries.reserve(count);
}

void FoldedNames::rebuild(std::size_t capacity) {
    std::vector<std::uint64_t> hashes(capacity, k_empty);
    auto numbers = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
    // In place order, so that entries folding to one name keep their order.
    for (std::size_t from = 0; from < m_hashes.size(); ++from) {
        if (m_hashes[from] == k_empty || m_hashes[from] == k_removed) {
            continue;
        }
        std::size_t at = m_hashes[from] & (capacity - 1);
        while (hashes[at] != k_empty) {
            at = (at + 1) & (capacity - 1);
        }
        hashes[at] = m_hashes[from];
        numbers[at] = m_numbers[from];
    }
    m_hashes = std::move(hashes);
    m_numbers = std::move(numbers);
    m_used = m_size;
}

void FoldedNames::add(std::string_view folded, DirectoryEntry entry) {
    add(hash_of(folded), std::move(entry));
}

bool FoldedNames::add_unless_held(std::string_view folded, DirectoryEntry entry) {
    const std::uint64_t hash = hash_of(folded);
    if (place_of(hash, folded, entry.name) >= 0) {
        return false;
    }
    add(hash, std::move(entry));
    return true;
}

bool FoldedNames::add_unless_held(DirectoryEntry entry) {
    const std::uint64_t hash = hash_of_name(entry.name);
    return add_unless_held(hash, std::move(entry));
}

bool FoldedNames::add_unless_held(std::uint64_t hash, DirectoryEntry entry) {
    // One probe both looks for the name and places the entry: it is stored
    // first, and given back when its name is held already.
    const std::uint32_t number = store(std::move(entry));
    if (!place_unless_named(hash, number, m_entries[number].name)) {
        m_entries[number] = DirectoryEntry{};
        m_free_numbers.push_back(number);
        return false;
    }
    return true;
}

std::uint32_t FoldedNames::store(DirectoryEntry&& entry) {
    if (!m_free_numbers.empty()) {
        const std::uint32_t number = m_free_numbers.back();
        m_free_numbers.pop_back();
        m_entries[number] = std::move(entry);
        return number;
    }
    m_entries.push_back(std::move(entry));
    return static_cast<std::uint32_t>(m_entries.size() - 1);
}

void FoldedNames::add(std::uint64_t hash, DirectoryEntry entry) {
    place(hash, store(std::move(entry)));
}

void FoldedNames::place(std::uint64_t hash, std::uint32_t number) {
    grow_for_one_more();
    // The first removed place on the way is taken again, unless an entry
    // folding to the same name lies beyond it: the entries folding to one
    // name stay in the order they were added.
    const std::string_view name = m_entries[number].name;
    std::size_t at = hash & mask();
    std::optional<std::size_t> removed;
    for (; m_hashes[at] != k_empty; at = (at + 1) & mask()) {
        if (m_hashes[at] == k_removed) {
            removed = removed ? removed : at;
        } else if (removed && m_hashes[at] == hash && fold_alike(entry_at(at).name, name)) {
            removed.reset();
            break;
        }
    }
    if (removed) {
        at = *removed;
    } else {
        while (m_hashes[at] != k_empty) {
            at = (at + 1) & mask();
        }
        ++m_used;
    }
    m_hashes[at] = hash;
    m_numbers[at] = number;
    ++m_size;
}

std::ptrdiff_t FoldedNames::place_of(std::uint64_t hash, std::string_view folded, std::string_view name) const {
    if (m_hashes.empty()) {
        return -1;
    }
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
        if (m_hashes[at] == k_empty) {
            return -1;
        }
        if (m_hashes[at] == hash && entry_at(at).name == name && folds_to(name, folded)) {
            return static_cast<std::ptrdiff_t>(at);
        }
    }
}

std::ptrdiff_t FoldedNames::place_of_name(std::uint64_t hash, std::string_view name) const {
    if (m_hashes.empty()) {
        return -1;
    }
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
        if (m_hashes[at] == k_empty) {
            return -1;
        }
        if (m_hashes[at] == hash && entry_at(at).name == name) {
            return static_cast<std::ptrdiff_t>(at);
        }
    }
}

FoldedNames::NameLookup FoldedNames::look_up(std::uint64_t hash, std::string_view folded,
                                             std::string_view name) const {
    NameLookup found;
    if (m_hashes.empty()) {
        return found;
    }
    // The probe goes on past the entries folding alike for one named exactly so.
    for (std::size_t at = hash & mask(); m_hashes[at] != k_empty; at = (at + 1) & mask()) {
        if (m_hashes[at] != hash) {
            continue;
        }
        const DirectoryEntry& entry = entry_at(at);
        if (entry.name == name) {
            return NameLookup{&entry, true, false};
        }
        if (folds_to(entry.name, folded)) {
            found.several_alike = found.entry != nullptr;
            found.entry = found.entry != nullptr ? found.entry : &entry;
        }
    }
    return found;
}

const DirectoryEntry* FoldedNames::find(std::string_view folded, std::string_view name) const {
    return find(hash_of(folded), folded, name);
}

const DirectoryEntry* FoldedNames::find(std::uint64_t hash, std::string_view folded, std::string_view name) const {
    const std::ptrdiff_t at = place_of(hash, folded, name);
    return at < 0 ? nullptr : &entry_at(static_cast<std::size_t>(at));
}

bool FoldedNames::remove(std::string_view folded, std::string_view name) {
    return take(folded, name).has_value();
}

std::optional<DirectoryEntry> FoldedNames::take(std::string_view folded, std::string_view name) {
    const std::ptrdiff_t at = place_of(hash_of(folded), folded, name);
    if (at < 0) {
        return std::nullopt;
    }
    return take_at(static_cast<std::size_t>(at));
}

std::optional<DirectoryEntry> FoldedNames::take(std::string_view name) {
    return take(hash_of_name(name), name);
}

std::optional<DirectoryEntry> FoldedNames::take(std::uint64_t hash, std::string_view name) {
    const std::ptrdiff_t at = place_of_name(hash, name);
    if (at < 0) {
        return std::nullopt;
    }
    return take_at(static_cast<std::size_t>(at));
}

bool FoldedNames::remove_named(std::uint64_t hash, std::string_view name) {
    const std::ptrdiff_t at = place_of_name(hash, name);
    if (at < 0) {
        return false;
    }
    remove_at(static_cast<std::size_t>(at));
    return true;
}

void FoldedNames::remove_entry(const DirectoryEntry& entry, std::uint64_t hash) {
    const std::ptrdiff_t at = place_of_entry(hash, entry);
    if (at >= 0) {
        remove_at(static_cast<std::size_t>(at));
    }
}

void FoldedNames::remove_at(std::size_t at) {
    const std::uint32_t number = m_numbers[at];
    // The name's memory is kept for the next entry that takes the number.
    m_entries[number].name.clear();
    m_entries[number].is_directory = false;
    m_free_numbers.push_back(number);
    free_place(at);
    --m_size;
}

std::ptrdiff_t FoldedNames::place_of_entry(std::uint64_t hash, const DirectoryEntry& entry) const {
    const DirectoryEntry* const first = m_entries.data();
    if (m_hashes.empty() || std::less<>{}(&entry, first) || !std::less<>{}(&entry, first + m_entries.size())) {
        return -1;
    }
    const auto number = static_cast<std::uint32_t>(&entry - m_entries.data());
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
        if (m_hashes[at] == k_empty) {
            return -1;
        }
        if (m_hashes[at] == hash && m_numbers[at] == number) {
            return static_cast<std::ptrdiff_t>(at);
        }
    }
}

void FoldedNames::rename(std::uint64_t old_hash, std::string_view old_name, std::uint64_t new_hash,
                         std::string_view new_name) {
    const std::ptrdiff_t old_at = place_of_name(old_hash, old_name);
    if (old_at < 0) {
        if (place_of_name(new_hash, new_name) < 0) {
            add(new_hash, DirectoryEntry{std::string(new_name), false});
        }
        return;
    }
    rename_at(static_cast<std::size_t>(old_at), new_hash, new_name);
}

void FoldedNames::rename_entry(const DirectoryEntry& entry, std::uint64_t hash, std::uint64_t new_hash,
                               std::string_view new_name) {
    const std::ptrdiff_t at = place_of_entry(hash, entry);
    if (at >= 0) {
        rename_at(static_cast<std::size_t>(at), new_hash, new_name);
    }
}

void FoldedNames::rename_at(std::size_t at, std::uint64_t new_hash, std::string_view new_name) {
    // The entry stays where it lies among the entries, its name overwritten
    // there: only its number moves to the place of its new name.
    const std::uint32_t number = m_numbers[at];
    free_place(at);
    --m_size;
    if (!place_unless_named(new_hash, number, new_name)) {
        m_entries[number] = DirectoryEntry{};
        m_free_numbers.push_back(number);
        return;
    }
    overwrite_name(m_entries[number].name, new_name);
}

bool FoldedNames::place_unless_named(std::uint64_t hash, std::uint32_t number, std::string_view name) {
    if (2 * (m_used + 1) > m_hashes.size()) {
        // The table grows first, which moves every place: the look, then the placing.
        if (place_of_name(hash, name) >= 0) {
            return false;
        }
        place(hash, number);
        return true;
    }
    // One probe to the empty place that ends it both looks for the name
    // and finds where place() would put the entry.
    std::optional<std::size_t> removed;
    bool alike_beyond_removed = false;
    std::size_t at = hash & mask();
    for (; m_hashes[at] != k_empty; at = (at + 1) & mask()) {
        if (m_hashes[at] == k_removed) {
            removed = removed ? removed : at;
        } else if (m_hashes[at] == hash) {
            const std::string_view held = entry_at(at).name;
            if (held == name) {
                return false;
            }
            alike_beyond_removed = alike_beyond_removed || (removed && fold_alike(held, name));
        }
    }
    if (removed && !alike_beyond_removed) {
        at = *removed;
    } else {
        ++m_used;
    }
    m_hashes[at] = hash;
    m_numbers[at] = number;
    ++m_size;
    return true;
}

DirectoryEntry FoldedNames::take_at(std::size_t at) {
    const std::uint32_t number = m_numbers[at];
    DirectoryEntry entry = std::move(m_entries[number]);
    m_entries[number] = DirectoryEntry{};
    m_free_numbers.push_back(number);
    free_place(at);
    --m_size;
    return entry;
}

FoldedNames::FreedPlace FoldedNames::free_place(std::size_t at) {
    // A probe goes on past a removed place and stops at an empty one. Right
    // before an empty place no probe needs the place to go on: it is empty
    // again, and so are the removed places right before it. A table that is
    // renamed through, as the work directory is, thus keeps few removed
    // places and is seldom rebuilt.
    if (m_hashes[(at + 1) & mask()] != k_empty) {
        m_hashes[at] = k_removed;
        return {};
    }
    m_hashes[at] = k_empty;
    --m_used;
    FreedPlace freed{true, 0};
    for (std::size_t before = (at - 1) & mask(); m_hashes[before] == k_removed; before = (before - 1) & mask()) {
        m_hashes[before] = k_empty;
        --m_used;
        ++freed.removed_emptied_before;
    }
    return freed;
}

FoldedNames::EntryRename FoldedNames::begin_rename_entry(const DirectoryEntry& entry, std::uint64_t hash,
                                                         std::uint64_t new_hash, std::string_view new_name) {
    const std::ptrdiff_t found = place_of_entry(hash, entry);
    if (found < 0) {
        return {};
    }
    EntryRename rename;
    rename.old_at = static_cast<std::size_t>(found);
    rename.old_hash = hash;
    rename.new_hash = new_hash;
    // The entry leaves its place first, as rename_at() has it: the new place
    // is then the one rename_at() finds.
    const FreedPlace freed = free_place(rename.old_at);
    rename.old_place_emptied = freed.emptied;
    rename.removed_emptied_before = freed.removed_emptied_before;
    --m_size;
    if (2 * (m_used + 1) > m_hashes.size()) {
        cancel_rename_entry(rename);  // the table grows first: rename_entry() then
        return {};
    }
    // With the entry out of the way, any entry folding like the new name is
    // another one, and an entry of that very name is one of them. Without
    // one the entry takes the first removed place on the way, none folding
    // alike lying beyond it, or else the empty place that ends the probe.
    std::optional<std::size_t> removed;
    std::size_t at = new_hash & mask();
    for (; m_hashes[at] != k_empty; at = (at + 1) & mask()) {
        if (m_hashes[at] == k_removed) {
            removed = removed ? removed : at;
        } else if (m_hashes[at] == new_hash && fold_alike(entry_at(at).name, new_name)) {
            cancel_rename_entry(rename);
            rename.kind = EntryRename::Kind::in_the_way;
            return rename;
        }
    }
    rename.kind = EntryRename::Kind::begun;
    rename.new_at = removed ? *removed : at;
    rename.new_place_was_empty = !removed;
    return rename;
}

void FoldedNames::finish_rename_entry(const EntryRename& rename, std::string_view new_name) {
    // The entry's number stays in the place it left, which nothing has taken since.
    const std::uint32_t number = m_numbers[rename.old_at];
    m_hashes[rename.new_at] = rename.new_hash;
    m_numbers[rename.new_at] = number;
    m_used += rename.new_place_was_empty ? 1 : 0;
    ++m_size;
    overwrite_name(m_entries[number].name, new_name);
}

void FoldedNames::cancel_rename_entry(const EntryRename& rename) {
    m_hashes[rename.old_at] = rename.old_hash;
    if (rename.old_place_emptied) {
        ++m_used;
        for (std::size_t count = 0, before = (rename.old_at - 1) & mask(); count < rename.removed_emptied_before;
             ++count, before = (before - 1) & mask()) {
            m_hashes[before] = k_removed;
            ++m_used;
        }
    }
    ++m_size;
}

void FoldedNames::clear() {
    m_hashes.clear();
    m_numbers.reset();
    m_entries.clear();
    m_free_numbers.clear();
    m_size = 0;
    m_used = 0;
}

}  // namespace platform
