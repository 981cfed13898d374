#pragma once

// Image files made by the programs users make them with: PIL and
// ImageMagick, run from Debian's own paths (never a stand-in found first on
// PATH), so the fixtures come from outside the code under test.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace tools_fixtures {

inline constexpr std::string_view k_python = "/usr/bin/python3";
inline constexpr std::string_view k_imagemagick_convert = "/usr/bin/convert";

// Runs a Python program that uses PIL in `directory`; the program's errors
// fail the test.
inline void run_pil(const std::filesystem::path& directory, std::string_view program) {
    test_support::ProcessOptions options;
    options.arguments = {"-c", "from PIL import Image\n" + std::string(program)};
    options.working_directory = directory;
    const auto result = test_support::run_process(std::string(k_python), options);
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
}

// Runs ImageMagick's convert with `arguments` in `directory`.
inline void run_imagemagick(const std::filesystem::path& directory, std::vector<std::string> arguments) {
    test_support::ProcessOptions options;
    options.arguments = std::move(arguments);
    options.working_directory = directory;
    const auto result = test_support::run_process(std::string(k_imagemagick_convert), options);
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
}

}  // namespace tools_fixtures
