#pragma once

#include <string_view>

// The fixed message texts of the DOS runtime. A fatal error report line always
// begins with one of these, exactly as written here.
namespace platform::messages {

inline constexpr std::string_view k_file_not_found = "File not found";
inline constexpr std::string_view k_path_not_found = "Path not found";
inline constexpr std::string_view k_device_unavailable = "Device unavailable";
inline constexpr std::string_view k_bad_file_name = "Bad file name";
inline constexpr std::string_view k_bad_file_name_or_number = "Bad file name or number";
inline constexpr std::string_view k_permission_denied = "Permission denied";
inline constexpr std::string_view k_path_file_access_error = "Path/File access error";
inline constexpr std::string_view k_disk_full = "Disk full";
inline constexpr std::string_view k_input_past_end = "Input past end of file";
inline constexpr std::string_view k_overflow = "Overflow";
inline constexpr std::string_view k_illegal_function_call = "Illegal function call";
inline constexpr std::string_view k_out_of_memory = "Out of memory";
inline constexpr std::string_view k_file_already_exists = "File already exists";

// Said of a name or a path after the character it holds that code page 437,
// and so DOS, has no place for.
inline constexpr std::string_view k_outside_cp437 =
    ", a character outside code page 437, the character set of DOS names";

// An operation that more than one platform piece names in its reports.
inline constexpr std::string_view k_writing_screenshot = "writing the screenshot";

// The last words of a fatal error report on an interactive console.
inline constexpr std::string_view k_hit_any_key = "Hit any key to return to system";

}  // namespace platform::messages
