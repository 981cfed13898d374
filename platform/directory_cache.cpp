/*
 * Answers which host names in a directory fold to a given DOS upper-case name, from listings kept
 * in memory under the directory's path text. A lookup compares the listing's stamp with a new stat
 * of the directory, and reads the names again only when the two differ or when the last reading
 * came too soon after a change. The note methods run after a change on disk: they take a new stamp
 * and then edit the names, so that our own change does not force another read.
 */
#include "platform/directory_cache.h"

#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos_path.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Directory times come from a clock that ticks every few milliseconds: a
// change within the tick of a reading leaves the times as they were.
constexpr std::chrono::milliseconds k_timestamp_tick{20};

// system_clock counts from the same epoch, so the result can be set against its time: 5 s and
// 250,000,000 ns give 5,250,000,000 ns.
std::chrono::nanoseconds since_epoch(const timespec& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// So many listings are only met when something walks a whole tree; start over.
constexpr std::size_t k_most_listings = 256;

}  // namespace

// Inode numbers are unique only within one device, so both are compared. Size and link count can
// show a change that the times miss.
bool DirectoryCache::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && same_time(modified, other.modified) &&
           same_time(changed, other.changed) && size == other.size && links == other.links;
}

// stat follows a symbolic link, so the stamp is that of the directory it leads to. On failure the
// stamp is left alone and errno still tells why, which read_listing relies on.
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

bool DirectoryCache::read_listing(const fs::path& directory, Listing& listing, std::error_code& error) {
    // The stamp is taken before the names, so that a change while reading
    // shows at the next lookup.
    if (!read_stamp(directory, listing.stamp)) {
        error.assign(errno, std::generic_category());
        return false;
    }
    DIR* stream = opendir(directory.c_str());
    if (stream == nullptr) {
        error.assign(errno, std::generic_category());
        return false;
    }
    listing.names.clear();
    while (const dirent* entry = readdir(stream)) {
        std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            listing.names.emplace(dos_upper(name), std::string(name));
        }
    }
    closedir(stream);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto latest = std::max(since_epoch(listing.stamp.modified), since_epoch(listing.stamp.changed));
    // With a last change at 100.000 s, a reading done at 100.012 s is 12 ms behind it, under the
    // tick, and is racy; one done at 100.030 s is not.
    listing.racy = now - latest < k_timestamp_tick;
    return true;
}

// `folded_name` must be folded already, since it is compared as it stands. An empty result with
// `error` clear means that no name matches.
std::vector<std::string> DirectoryCache::names_folding_to(const fs::path& directory, std::string_view folded_name,
                                                          std::error_code& error) {
    error.clear();
    auto found = m_listings.find(directory.native());
    bool fresh = false;
    if (found != m_listings.end() && !found->second.racy) {
        Stamp now;
        fresh = read_stamp(directory, now) && now == found->second.stamp;
    }
    if (!fresh) {
        if (found == m_listings.end()) {
            if (m_listings.size() >= k_most_listings) {
                m_listings.clear();
            }
            found = m_listings.emplace(directory.native(), Listing{}).first;
        }
        if (!read_listing(directory, found->second, error)) {
            // A failed read can leave a new stamp beside old names, which would pass for fresh, so
            // the entry goes.
            m_listings.erase(found);
            return {};
        }
    }
    std::vector<std::string> names;
    auto [first, last] = found->second.names.equal_range(std::string(folded_name));
    for (auto it = first; it != last; ++it) {
        names.push_back(it->second);
    }
    return names;
}

// Has to run after the change on disk, so that the new stamp covers it; the caller then edits the
// names to match. On null there is nothing to edit, and the next lookup reads the directory.
DirectoryCache::Listing* DirectoryCache::listing_to_update(const fs::path& directory) {
    auto found = m_listings.find(directory.native());
    if (found == m_listings.end()) {
        return nullptr;
    }
    if (!read_stamp(directory, found->second.stamp)) {
        m_listings.erase(found);
        return nullptr;
    }
    // Our own change is the latest one: the listing is as good as read now.
    found->second.racy = false;
    return &found->second;
}

namespace {

// One folded key may hold several host names, so only an equal host name is a duplicate: "a.txt"
// does not keep "A.TXT" out.
void add_name(std::unordered_multimap<std::string, std::string>& names, const std::string& name) {
    std::string folded = dos_upper(name);
    auto [first, last] = names.equal_range(folded);
    for (auto it = first; it != last; ++it) {
        if (it->second == name) {
            return;
        }
    }
    names.emplace(std::move(folded), name);
}

void remove_name(std::unordered_multimap<std::string, std::string>& names, const std::string& name) {
    auto [first, last] = names.equal_range(dos_upper(name));
    for (auto it = first; it != last; ++it) {
        if (it->second == name) {
            // The erase makes `it` invalid, so the loop must not go on.
            names.erase(it);
            return;
        }
    }
}

}  // namespace

void DirectoryCache::note_added(const fs::path& directory, const std::string& name) {
    if (Listing* listing = listing_to_update(directory)) {
        add_name(listing->names, name);
    }
}

void DirectoryCache::note_removed(const fs::path& directory, const std::string& name) {
    if (Listing* listing = listing_to_update(directory)) {
        remove_name(listing->names, name);
    }
}

void DirectoryCache::note_renamed(const fs::path& directory, const std::string& old_name,
                                  const std::string& new_name) {
    if (Listing* listing = listing_to_update(directory)) {
        remove_name(listing->names, old_name);
        add_name(listing->names, new_name);
    }
}

void DirectoryCache::forget(const fs::path& directory) {
    m_listings.erase(directory.native());
}

}  // namespace platform
