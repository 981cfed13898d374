// The listings behind case-insensitive lookups: current after our own
// changes, after other processes' changes (also within the clock tick of a
// reading), and trusted without a look only for the held directory.
#include "platform/dos/directory_cache.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::DirectoryCache;
using test_support::write_file;

// The host names the cache gives for the DOS name `folded`, in sorted order.
std::vector<std::string> names_for(DirectoryCache& cache, const fs::path& directory, std::string_view folded) {
    platform::Result<std::vector<DirectoryCache::Entry>> entries = cache.entries_folding_to(directory, folded);
    std::vector<std::string> names;
    for (const auto& entry : entries ? *entries : std::vector<DirectoryCache::Entry>{}) {
        names.push_back(entry.name);
    }
    EXPECT_FALSE(entries.error()) << entries.error().message();
    std::sort(names.begin(), names.end());
    return names;
}

// Past the clock tick of the directory's last change.
void after_a_tick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

TEST(DirectoryCache, ListingsFollowEveryChange) {
    struct Case {
        std::string_view name;
        // Runs after the first lookup; `ours` is the cache itself, `dir` the
        // directory that held A.IMG.
        std::function<void(DirectoryCache& ours, const fs::path& dir)> change;
        std::vector<std::string> a_img, b_img;  // what A.IMG and B.IMG then stand for
    };
    const Case cases[] = {
        {"ours: a file added",
         [](DirectoryCache& ours, const fs::path& dir) {
             write_file(dir / "B.IMG", "b");
             ours.note_added(dir, "B.IMG");
         },
         {"A.IMG"}, {"B.IMG"}},
        {"ours: a rename",
         [](DirectoryCache& ours, const fs::path& dir) {
             fs::rename(dir / "A.IMG", dir / "B.IMG");
             ours.note_renamed(dir, "A.IMG", "B.IMG");
         },
         {}, {"B.IMG"}},
        {"ours: a removal",
         [](DirectoryCache& ours, const fs::path& dir) {
             fs::remove(dir / "A.IMG");
             ours.note_removed(dir, "A.IMG");
         },
         {}, {}},
        {"another process, within the tick of our reading",
         [](DirectoryCache&, const fs::path& dir) { write_file(dir / "b.img", "b"); }, {"A.IMG"}, {"b.img"}},
        {"another process, later",
         [](DirectoryCache&, const fs::path& dir) {
             after_a_tick();
             fs::rename(dir / "A.IMG", dir / "a.img");
         },
         {"a.img"}, {}},
        {"another process removes, later",
         [](DirectoryCache&, const fs::path& dir) {
             after_a_tick();
             fs::remove(dir / "A.IMG");
         },
         {}, {}},
        {"ours, then another process's a tick later",
         [](DirectoryCache& ours, const fs::path& dir) {
             write_file(dir / "B.IMG", "b");
             ours.note_added(dir, "B.IMG");
             after_a_tick();
             fs::remove(dir / "A.IMG");
         },
         {}, {"B.IMG"}},
        {"another process adds a name that differs only in case",
         [](DirectoryCache&, const fs::path& dir) { write_file(dir / "a.img", "a"); }, {"A.IMG", "a.img"}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test_support::ScopedTempDir temp;
        write_file(temp.path() / "A.IMG", "a");
        DirectoryCache cache;
        EXPECT_EQ(names_for(cache, temp.path(), "A.IMG"), std::vector<std::string>{"A.IMG"});
        test.change(cache, temp.path());
        EXPECT_EQ(names_for(cache, temp.path(), "A.IMG"), test.a_img);
        EXPECT_EQ(names_for(cache, temp.path(), "B.IMG"), test.b_img);
    }
}

// On purpose: the held directory is locked for the run and changed by us
// alone, so its listing is not looked at again until it is let go.
TEST(DirectoryCache, TheHeldListingIsTrustedUntilReleased) {
    test_support::ScopedTempDir temp;
    write_file(temp.path() / "A.IMG", "a");
    DirectoryCache cache;
    std::error_code error = cache.hold(temp.path());
    ASSERT_FALSE(error);
    after_a_tick();
    write_file(temp.path() / "B.IMG", "made behind the cache's back");
    EXPECT_TRUE(names_for(cache, temp.path(), "B.IMG").empty());
    cache.note_removed(temp.path(), "A.IMG");
    EXPECT_TRUE(names_for(cache, temp.path(), "A.IMG").empty()) << "our own changes still count";
    cache.release_held();
    EXPECT_EQ(names_for(cache, temp.path(), "B.IMG"), std::vector<std::string>{"B.IMG"});
    EXPECT_EQ(names_for(cache, temp.path(), "A.IMG"), std::vector<std::string>{"A.IMG"})
        << "read again once let go";
}

TEST(DirectoryCache, HoldingReadsTheListingAfresh) {
    test_support::ScopedTempDir temp;
    DirectoryCache cache;
    EXPECT_TRUE(names_for(cache, temp.path(), "A.IMG").empty());
    after_a_tick();
    write_file(temp.path() / "A.IMG", "a");
    std::error_code error = cache.hold(temp.path());
    EXPECT_EQ(names_for(cache, temp.path(), "A.IMG"), std::vector<std::string>{"A.IMG"});
    error = cache.hold(temp.path() / "missing");
    EXPECT_EQ(error.value(), ENOENT);
}

}  // namespace

namespace {

// The held listing's lookup for a name whose upper case is known: the exact
// spelling, another single spelling, two others, or none; room made for
// more names changes none of the answers.
TEST(DirectoryCache, TheHeldListingTellsAnExactFindFromAnotherSpelling) {
    test_support::ScopedTempDir temp;
    write_file(temp.path() / "LIGNE1.IMG", "1");
    write_file(temp.path() / "ligne2.img", "2");
    write_file(temp.path() / "a.b", "3");
    write_file(temp.path() / "A.b", "4");
    DirectoryCache cache;
    EXPECT_EQ(cache.find_in_held("LIGNE1.IMG", "LIGNE1.IMG").kind, DirectoryCache::HeldLookup::Kind::no_listing);
    ASSERT_FALSE(cache.hold(temp.path()));
    struct Case {
        std::string_view name;
        DirectoryCache::HeldLookup::Kind kind;
        bool exact;
        std::string_view entry;  // empty: none
    };
    using Kind = DirectoryCache::HeldLookup::Kind;
    constexpr Case k_cases[] = {
        {"LIGNE1.IMG", Kind::found, true, "LIGNE1.IMG"},
        {"ligne1.img", Kind::found, false, "LIGNE1.IMG"},
        {"LIGNE2.IMG", Kind::found, false, "ligne2.img"},
        {"A.B", Kind::ambiguous, false, ""},
        {"A.b", Kind::found, true, "A.b"},
        {"LIGNE3.IMG", Kind::absent, false, ""},
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as read" : "with room made");
        for (const Case& c : k_cases) {
            SCOPED_TRACE(std::string(c.name));
            const DirectoryCache::HeldFind found = cache.find_in_held(platform::dos_upper(c.name), c.name);
            EXPECT_EQ(found.kind, c.kind);
            EXPECT_EQ(found.exact, c.exact);
            EXPECT_EQ(found.entry != nullptr ? found.entry->name : "", c.entry);
        }
        cache.make_room_in_held(1000);
    }
}

}  // namespace
