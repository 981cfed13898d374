/*
 * Checks what a watch on one host directory reports, by doing real file operations in a temporary
 * directory and comparing the events that come back. A watch must exist before the operation it is
 * to report, since it tells of changes and not of what is already there. Each wait takes a
 * descriptor that can end it early, -1 standing for none, and may take a time limit; without
 * either it blocks until something happens. A path that cannot be watched is refused when the
 * watch is constructed.
 */
#include "platform/host/directory_watch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "platform/core/dos_error.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Kind = platform::DirectoryEvent::Kind;

// Pairs compare and print as a whole list, so one expectation covers the kinds, the names and
// their order.
std::vector<std::pair<Kind, std::string>> kinds_and_names(const std::vector<platform::DirectoryEvent>& events) {
    std::vector<std::pair<Kind, std::string>> result;
    for (const auto& event : events) {
        result.emplace_back(event.kind, event.name);
    }
    return result;
}

// A file counts once it is complete: closed after writing or moved in.
// Opening for reading, creating a directory or moving one in is no event.
TEST(DirectoryWatch, SeesFilesClosedAfterWritingAndMovedIn) {
    test_support::ScopedTempDir temp;
    const fs::path watched = temp.make_directory("rx");
    platform::DirectoryWatch watch(watched, "watching");
    // Written outside the watched directory, so only its later move can make an event.
    test_support::write_file(temp.path() / "outside.png", "moved");
    test_support::write_file(watched / "written.png", "written");
    test_support::read_file(watched / "written.png");
    fs::create_directory(watched / "sub");
    fs::create_directory(temp.path() / "other");
    fs::rename(temp.path() / "other", watched / "other");
    // This move comes last on purpose: an event wrongly made by the read or the directories would
    // be queued before it, and would show up in the list compared below.
    fs::rename(temp.path() / "outside.png", watched / "moved in.png");

    std::vector<platform::DirectoryEvent> events;
    // One wait may return only some of the events, so they are gathered until both are there. With
    // fewer than two events the wait would go on without end.
    while (events.size() < 2) {
        auto more = watch.wait_for_events(-1);
        events.insert(events.end(), more.begin(), more.end());
    }
    EXPECT_EQ(kinds_and_names(events), (std::vector<std::pair<Kind, std::string>>{
                                           {Kind::file_complete, "written.png"}, {Kind::file_complete, "moved in.png"}}));
}

// A readable wake descriptor ends the wait with no events.
TEST(DirectoryWatch, AWakeDescriptorEndsTheWait) {
    test_support::ScopedTempDir temp;
    platform::DirectoryWatch watch(temp.path(), "watching");
    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    // The byte is in the pipe before the wait begins, so the read end is already readable and the
    // wait, which has no time limit, returns at once.
    ASSERT_EQ(write(wake[1], "x", 1), 1);
    EXPECT_TRUE(watch.wait_for_events(wake[0]).empty());
    close(wake[0]);
    close(wake[1]);
}

// A wait given a time ends with no events when nothing came meanwhile, and
// still returns what came before it.
TEST(DirectoryWatch, AWaitWithATimeEndsWithoutEvents) {
    test_support::ScopedTempDir temp;
    platform::DirectoryWatch watch(temp.path(), "watching");
    // A limit of zero only collects what is already queued.
    EXPECT_TRUE(watch.wait_for_events(-1, std::chrono::milliseconds(0)).empty());
    test_support::write_file(temp.path() / "written.png", "x");
    const auto events = watch.wait_for_events(-1, std::chrono::milliseconds(0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "written.png");
}

// The kernel queues the event before the removal or the move returns, so
// one wait sees it.
TEST(DirectoryWatch, SaysWhenTheDirectoryGoes) {
    struct Case {
        std::string_view name;
        std::function<void(const fs::path&)> send_away;
    };
    const Case cases[] = {
        {"removed", [](const fs::path& directory) { fs::remove(directory); }},
        {"moved away", [](const fs::path& directory) { fs::rename(directory, directory.parent_path() / "moved"); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The directory watched is one below the temporary directory, so it can be removed or
        // renamed while its parent stays.
        test_support::ScopedTempDir temp;
        const fs::path watched = temp.make_directory("rx");
        platform::DirectoryWatch watch(watched, "watching");
        test.send_away(watched);
        const auto events = watch.wait_for_events(-1);
        // The loop below would pass on an empty list, so at least one event is demanded first.
        // More than one is allowed, as long as each says that the directory is gone.
        ASSERT_FALSE(events.empty());
        for (const auto& event : events) {
            EXPECT_EQ(event.kind, Kind::directory_gone);
        }
    }
}

TEST(DirectoryWatch, RefusesWhatIsNoDirectory) {
    test_support::ScopedTempDir temp;
    test_support::write_file(temp.path() / "file", "");
    // A missing path and a plain file get the same message; the path in the detail tells which one
    // was meant.
    for (const fs::path& path : {temp.path() / "missing", temp.path() / "file"}) {
        SCOPED_TRACE(path);
        try {
            platform::DirectoryWatch watch(path, "watching the folder");
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "no error";
        } catch (const platform::DosError& error) {
            EXPECT_EQ(error.message_text(), "Path not found");
            EXPECT_EQ(error.operation(), "watching the folder");
            EXPECT_NE(error.detail().find(path.string()), std::string::npos) << error.detail();
        }
    }
}

}  // namespace
