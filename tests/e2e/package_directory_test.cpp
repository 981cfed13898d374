// The README's package command run from the top of a checkout: the package
// and cpack's staging tree land in the build directory, and nothing in the
// directory cpack runs in.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The Debian packages in `directory`: picmend_VERSION_ARCHITECTURE.deb.
std::vector<fs::path> packages_in(const fs::path& directory) {
    std::vector<fs::path> packages;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("picmend_") && name.ends_with(".deb")) {
            packages.push_back(entry.path());
        }
    }
    return packages;
}

TEST(Package, CpackRunFromTheTopBuildsIntoTheBuildDirectory) {
    const fs::path build = fs::path(PICMEND_BIN_DIR).parent_path();
    for (const fs::path& old : packages_in(build)) {
        fs::remove(old);
    }
    const test_support::ScopedTempDir top;
    test_support::ProcessOptions options;
    options.arguments = {"-c", "cpack -G DEB --config '" + (build / "CPackConfig.cmake").string() + "'"};
    options.working_directory = top.path();
    const auto result = test_support::run_process("/bin/sh", options);
    ASSERT_EQ(result.exit_status, 0) << result.standard_output << result.standard_error;
    EXPECT_TRUE(fs::is_empty(top.path())) << "cpack left its output where it ran";
    EXPECT_EQ(packages_in(build).size(), 1u) << result.standard_output;
    EXPECT_TRUE(fs::is_directory(build / "_CPack_Packages"));
}

}  // namespace
