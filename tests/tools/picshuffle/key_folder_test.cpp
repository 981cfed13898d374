/*
 * Checks that a KeyFolder keeps in step with a directory of key files that changes while it is in
 * use. The first two tests alter a temporary folder on disk between calls of keys() and compare
 * the names and key tables that come back. The folder writes its remarks to the stream given at
 * its construction, so an empty stream after a call means that no change was reported. The last
 * test covers folders refused at the construction.
 */
#include "tools/picshuffle/key_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>

#include "platform/core/dos_error.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tools/libraries/key_recognition/decoy_keys.h"

namespace {

namespace fs = std::filesystem;
using common::ShuffleKey;
using test_support::write_file;

std::vector<ShuffleKey> some_keys(std::size_t count) { return tools::key_recognition::decoy_keys(count, 77); }

// Whether `path` is one of the key files `folder` holds, by its identity.
bool is_held(const tools::KeyFolder& folder, const fs::path& path) {
    // The struct keyword is needed, as a function named stat hides the type. A path that cannot be
    // looked up counts as not held. Otherwise the device and inode number go along with the path;
    // a file keeps both when it is renamed within its filesystem.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    return folder.key_files().replaced_by(path, platform::FileIdentity{status.st_dev, status.st_ino}) != nullptr;
}

// A key written beside its final name and moved into place, as an editor saves it.
void replace_file(const fs::path& path, const std::string& text) {
    // The rename puts another file, with another inode number, under the old name, and .saving is
    // gone before keys() is called again. Both names lie in one folder, so the move stays within a
    // filesystem.
    write_file(path.parent_path() / ".saving", text);
    fs::rename(path.parent_path() / ".saving", path);
}

TEST(KeyFolder, ReadsTheKeysAgainOnlyWhenTheFolderChanged) {
    const test_support::ScopedTempDir temp;
    const fs::path keys = temp.make_directory("keys");
    const auto drawn = some_keys(4);
    write_file(keys / "A.KEY", tools_fixtures::key_file_text(drawn[0]));
    std::ostringstream notes;
    tools::KeyFolder folder(keys, notes);
    ASSERT_EQ(folder.keys().names, std::vector<std::string>{"A.KEY"});
    EXPECT_EQ(folder.keys().keys[0].destination, drawn[0].destination);
    EXPECT_TRUE(is_held(folder, keys / "A.KEY"));
    EXPECT_EQ(notes.str(), "");

    struct Step {
        std::string_view what;
        std::function<void()> change;
        std::vector<std::string> names;
        std::vector<std::size_t> drawn_keys;  // the key of each name
    };
    // The steps build on each other, so their order matters. A.KEY starts with drawn key 0 and
    // B.KEY joins with 1; A.KEY then gets 2 and B.KEY 3 while the names stay the same; A.KEY goes,
    // and at last C.KEY with key 0 stands alone.
    const Step steps[] = {
        {"a key added", [&] { write_file(keys / "B.KEY", tools_fixtures::key_file_text(drawn[1])); },
         {"A.KEY", "B.KEY"}, {0, 1}},
        {"a key replaced by a move", [&] { replace_file(keys / "A.KEY", tools_fixtures::key_file_text(drawn[2])); },
         {"A.KEY", "B.KEY"}, {2, 1}},
        {"a key rewritten in place", [&] { write_file(keys / "B.KEY", tools_fixtures::key_file_text(drawn[3])); },
         {"A.KEY", "B.KEY"}, {2, 3}},
        {"a key removed", [&] { fs::remove(keys / "A.KEY"); }, {"B.KEY"}, {3}},
        {"a key moved away", [&] { fs::rename(keys / "B.KEY", temp.path() / "B.KEY"); write_file(keys / "C.KEY",
             tools_fixtures::key_file_text(drawn[0])); }, {"C.KEY"}, {0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Emptied before the change, so that a message found below belongs to this step.
        notes.str("");
        step.change();
        const auto& now = folder.keys();
        ASSERT_EQ(now.names, step.names);
        for (std::size_t index = 0; index < step.names.size(); ++index) {
            EXPECT_EQ(now.keys[index].destination, drawn[step.drawn_keys[index]].destination);
            EXPECT_EQ(now.keys[index].reversed, drawn[step.drawn_keys[index]].reversed);
            EXPECT_TRUE(is_held(folder, keys / step.names[index]));
        }
        EXPECT_NE(notes.str().find("the keys of " + keys.string() + " changed; "), std::string::npos) << notes.str();
        // Nothing changed since: the keys are not read again.
        notes.str("");
        EXPECT_EQ(folder.keys().names, step.names);
        EXPECT_EQ(notes.str(), "");
    }
    // The file moved out in the last step still exists, so stat succeeds and the answer comes from
    // the folder, which must have dropped this key at the reading that found C.KEY.
    EXPECT_FALSE(is_held(folder, temp.path() / "B.KEY"));
}

TEST(KeyFolder, FailsWhileNoKeyIsLeftAndTakesTheKeysThatComeBack) {
    const test_support::ScopedTempDir temp;
    const fs::path keys = temp.make_directory("keys");
    const auto drawn = some_keys(2);
    write_file(keys / "A.KEY", tools_fixtures::key_file_text(drawn[0]));
    std::ostringstream notes;
    tools::KeyFolder folder(keys, notes);
    fs::remove(keys / "A.KEY");
    EXPECT_THROW(folder.keys(), platform::DosError);
    // Still no key: read again, and refused again.
    EXPECT_THROW(folder.keys(), platform::DosError);
    write_file(keys / "B.KEY", tools_fixtures::key_file_text(drawn[1]));
    EXPECT_EQ(folder.keys().names, std::vector<std::string>{"B.KEY"});

    // The folder itself removed, then made again with a key.
    fs::remove_all(keys);
    EXPECT_THROW(folder.keys(), platform::DosError);
    fs::create_directory(keys);
    write_file(keys / "C.KEY", tools_fixtures::key_file_text(drawn[0]));
    EXPECT_EQ(folder.keys().names, std::vector<std::string>{"C.KEY"});
    write_file(keys / "D.KEY", tools_fixtures::key_file_text(drawn[1]));
    EXPECT_EQ(folder.keys().names, (std::vector<std::string>{"C.KEY", "D.KEY"}));
}

TEST(KeyFolder, FailsAtTheStartAsReadingTheKeysFails) {
    const test_support::ScopedTempDir temp;
    std::ostringstream notes;
    // A catch block rather than EXPECT_THROW, as the message is compared too. FAIL returns from
    // the test, so the empty folder is tried only once the missing one was refused.
    try {
        tools::KeyFolder folder(temp.path() / "none", notes);
        FAIL() << "no key folder read";
    } catch (const platform::DosError& error) {
        EXPECT_EQ(error.message_text(), "Path not found") << error.what();
    }
    const fs::path empty = temp.make_directory("empty");
    try {
        tools::KeyFolder folder(empty, notes);
        FAIL() << "no key read";
    } catch (const platform::DosError& error) {
        EXPECT_EQ(error.message_text(), "File not found") << error.what();
    }
}

}  // namespace
