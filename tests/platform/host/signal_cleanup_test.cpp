// Ending at once from a library callback that may neither return nor throw
// still runs the clean-up actions a signal would.
#include "platform/host/signal_cleanup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The registered pointer is the path itself as a C string, so the string it came from must outlive
// the registration. A failed unlink goes unnoticed here; the checks on the files show it.
void remove_file(void* path) {
    unlink(static_cast<const char*>(path));
}

TEST(SignalCleanup, EndingAtOnceRunsTheRegisteredActionsAndGivesTheStatus) {
    test_support::ScopedTempDir temp;
    const std::string kept = (temp.path() / "kept").string();
    const std::string registered = (temp.path() / "registered").string();
    const std::string released = (temp.path() / "released").string();
    for (const std::string& name : {kept, registered, released}) {
        test_support::write_file(name, "x");
    }
    // The body ends its own process, so it runs in a child and the status comes back as the
    // result.
    int result = file_test_support::run_in_child([&]() -> int {
        platform::install_signal_cleanup();
        platform::ScopedSignalCleanup active(&remove_file, const_cast<char*>(registered.c_str()));
        {
            // This scope closes before the exit, so only `active` is still registered when
            // clean_up_and_exit runs.
            platform::ScopedSignalCleanup gone(&remove_file, const_cast<char*>(released.c_str()));
        }
        platform::clean_up_and_exit(255);
    }, false);
    // 255 is the largest status that fits the eight bits a parent process sees.
    EXPECT_EQ(result, 255);
    EXPECT_FALSE(fs::exists(registered)) << "the live action ran";
    EXPECT_TRUE(fs::exists(released)) << "a released action does not run";
    EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
