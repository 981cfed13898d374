#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/core/result.h"

namespace platform {

// The one place where bytes go to and come from host descriptors; every loop
// goes on after interruptions (EINTR) and partial transfers. All of them are
// async-signal-safe.

// Writes all of `bytes` to `fd` at its position. Returns the error of the
// descriptor's refusal, if any; a write that takes nothing without an error
// counts as ENOSPC, as the file took no more.
[[nodiscard]] std::error_code write_all(int fd, std::string_view bytes);

// Writes all of `bytes` at `offset` of `fd`. Returns the error of the
// failure, if any; a write that stores nothing without an error counts as
// ENOSPC, as the file system took no more.
[[nodiscard]] std::error_code write_fully_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

// Reads into `out` from `offset` of `fd` up to the end of the file: the
// number of bytes the file held there, or the error of the failure.
Result<std::size_t> read_fully_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out);

}  // namespace platform
