#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// The one place where bytes go to and come from host descriptors; every loop
// goes on after interruptions (EINTR) and partial transfers. All of them are
// async-signal-safe.

// Writes all of `bytes` to `fd` at its position. False when the descriptor
// refuses them (errno tells why).
bool write_all(int fd, std::string_view bytes);

// Writes all of `bytes` at `offset` of `fd`. Returns 0, or the errno of the
// failure; a write that stores nothing without an error counts as ENOSPC, as
// the file system took no more.
int write_fully_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

// Reads into `out` from `offset` of `fd` up to the end of the file. Returns 0
// or the errno of the failure; `count` is the number of bytes the file held.
int read_fully_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& count);

}  // namespace platform
