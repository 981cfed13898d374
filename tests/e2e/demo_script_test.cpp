// scripts/demo removes and remakes its directory on every run, so it must
// never take a directory that is not its own.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// The refusals come before the build, so these runs build nothing.
TEST(DemoScript, RefusesADirectoryItDidNotMake) {
    test_support::ScopedTempDir temp;
    fs::create_directory(temp.path() / "photos");
    write_file(temp.path() / "photos" / "holiday.tga", "the user's picture");
    write_file(temp.path() / "notes.txt", "a file");
    // The link leads to photos, but its case expects "is not a directory" and not the message
    // about foreign files, so the script must judge the link itself, not its target.
    fs::create_directory_symlink(temp.path() / "photos", temp.path() / "link");
    struct Case {
        std::string_view name;
        fs::path demo_dir;
        // A part of the refusal, which may stand anywhere in standard error.
        std::string_view says;
    };
    const Case cases[] = {
        {"a directory of the user's", temp.path() / "photos", "holds files the demo did not make"},
        {"a file", temp.path() / "notes.txt", "is not a directory"},
        {"a link to a directory", temp.path() / "link", "is not a directory"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test_support::ProcessOptions options;
        // The script takes its directory from DEMO_DIR; here each path already exists and belongs
        // to the user.
        options.environment["DEMO_DIR"] = test.demo_dir.string();
        auto result = test_support::run_process(fs::path(PICMEND_SOURCE_DIR) / "scripts" / "demo", options);
        EXPECT_EQ(result.exit_status, 1) << result.standard_error;
        EXPECT_NE(result.standard_error.find(std::string(test.says)), std::string::npos) << result.standard_error;
        EXPECT_EQ(result.standard_output, "") << "nothing was built or run";
    }
    // Exit status and message alone would not show a deletion made before the refusal, so the
    // contents are compared once all the runs are over.
    EXPECT_EQ(read_file(temp.path() / "photos" / "holiday.tga"), "the user's picture");
    EXPECT_EQ(read_file(temp.path() / "notes.txt"), "a file");
    // is_symlink does not follow the link, so a real directory put in its place would fail here.
    EXPECT_TRUE(fs::is_symlink(temp.path() / "link"));
}

}  // namespace
