#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// Files that are no regular files, made by the test in its own directory
// (never the system's /dev). Each throws std::runtime_error saying why when
// the host refuses, so a test that needs one fails instead of passing unseen.

// A character device node with the null device's numbers (1, 3).
void make_character_device(const std::filesystem::path& path);
// A block device node with the first loop device's numbers (7, 0).
void make_block_device(const std::filesystem::path& path);
// A FIFO (named pipe).
void make_fifo(const std::filesystem::path& path);
// A Unix socket bound at `path`, as a server leaves one.
void make_socket(const std::filesystem::path& path);

// What is at `path` without following a link: "regular file <bytes>",
// "directory", "symlink to <target>", "FIFO", "character device" ... ; for
// comparing a directory before and after a run.
std::string describe_entry(const std::filesystem::path& path);

}  // namespace test_support
