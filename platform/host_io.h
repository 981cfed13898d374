#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// Writes all of `bytes` at `offset` of `fd`, retrying short writes. Returns 0,
// or the errno of the failure; a write that stores nothing without an error
// counts as ENOSPC, as the file system took no more.
int write_fully_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

// Reads into `out` from `offset` of `fd` up to the end of the file. Returns 0
// or the errno of the failure; `count` is the number of bytes the file held.
int read_fully_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& count);

}  // namespace platform
