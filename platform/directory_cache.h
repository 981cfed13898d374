#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace platform {

// The names of host directories, folded to DOS upper case, so that a name
// that does not exist in some case can be told apart without reading the
// directory each time. A listing is trusted while the directory keeps its
// inode, times, size and link count; the file system's own changes through
// DOS paths update it in place. Another process changing a directory within
// the same clock tick as we do can go unseen, as DOS programs run alone.
class DirectoryCache {
public:
    // The host names in `directory` whose DOS upper case is `folded_name`,
    // in the order read. Sets `error` when the directory cannot be read.
    std::vector<std::string> names_folding_to(const std::filesystem::path& directory,
                                              std::string_view folded_name, std::error_code& error);

    // Tells the cache of a change this process has just made in `directory`.
    void note_added(const std::filesystem::path& directory, const std::string& name);
    void note_removed(const std::filesystem::path& directory, const std::string& name);
    void note_renamed(const std::filesystem::path& directory, const std::string& old_name,
                      const std::string& new_name);
    // Drops the listing of a directory that has gone.
    void forget(const std::filesystem::path& directory);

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
    struct Listing {
        Stamp stamp;
        bool racy = false;  // read in the tick of its last change: read again next time
        std::unordered_multimap<std::string, std::string> names;  // folded -> host name
    };

    static bool read_stamp(const std::filesystem::path& directory, Stamp& stamp);
    static bool read_listing(const std::filesystem::path& directory, Listing& listing, std::error_code& error);
    Listing* listing_to_update(const std::filesystem::path& directory);

    std::unordered_map<std::string, Listing> m_listings;
};

}  // namespace platform
