#include "platform/dos/folded_names.h"

#include <optional>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t k_smallest_table = 64;

}  // namespace

std::uint64_t FoldedNames::hash_of(std::string_view folded) {
    // FNV-1a, then a multiply to spread it over the low bits the table uses.
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : folded) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 32;
    return hash < 2 ? hash + 2 : hash;  // clear of the two marks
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
    std::vector<std::uint64_t> hashes(capacity, k_empty);
    std::vector<Slot> slots(capacity);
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
        slots[at] = std::move(m_slots[from]);
    }
    m_hashes = std::move(hashes);
    m_slots = std::move(slots);
    m_used = m_size;
}

void FoldedNames::add(std::string folded, DirectoryEntry entry) {
    grow_for_one_more();
    const std::uint64_t hash = hash_of(folded);
    // The first removed place on the way is taken again, unless an entry
    // folding to the same name lies beyond it: the entries folding to one
    // name stay in the order they were added.
    std::size_t at = hash & mask();
    std::optional<std::size_t> removed;
    for (; m_hashes[at] != k_empty; at = (at + 1) & mask()) {
        if (m_hashes[at] == k_removed) {
            removed = removed ? removed : at;
        } else if (removed && m_hashes[at] == hash && m_slots[at].folded == folded) {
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
    m_slots[at] = Slot{std::move(folded), std::move(entry)};
    ++m_size;
}

std::ptrdiff_t FoldedNames::place_of(std::string_view folded, std::string_view name) const {
    if (m_hashes.empty()) {
        return -1;
    }
    const std::uint64_t hash = hash_of(folded);
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
        if (m_hashes[at] == k_empty) {
            return -1;
        }
        if (m_hashes[at] == hash && m_slots[at].entry.name == name && m_slots[at].folded == folded) {
            return static_cast<std::ptrdiff_t>(at);
        }
    }
}

const DirectoryEntry* FoldedNames::find(std::string_view folded, std::string_view name) const {
    const std::ptrdiff_t at = place_of(folded, name);
    return at < 0 ? nullptr : &m_slots[static_cast<std::size_t>(at)].entry;
}

bool FoldedNames::remove(std::string_view folded, std::string_view name) {
    const std::ptrdiff_t at = place_of(folded, name);
    if (at < 0) {
        return false;
    }
    m_hashes[static_cast<std::size_t>(at)] = k_removed;
    m_slots[static_cast<std::size_t>(at)] = Slot{};
    --m_size;
    return true;
}

void FoldedNames::clear() {
    m_hashes.clear();
    m_slots.clear();
    m_size = 0;
    m_used = 0;
}

}  // namespace platform
