#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/dos_path.h"

namespace platform {

// The one error of both programs: a failed operation throws it, and the top
// of each program turns it into the fatal error report. It carries the fixed
// DOS message text (platform/core/dos_messages.h), the operation that failed and,
// for file errors, where it looked (the DOS path and the host path). All its
// texts are UTF-8; a DOS screen converts them back to code page 437.
class DosError : public std::runtime_error {
public:
    DosError(std::string_view message_text, std::string operation, std::string detail = {});
    // The same for a failure about a path: `note`, when set, adds its words
    // for `message_text` at the end of the detail.
    DosError(std::string_view message_text, std::string operation, std::string detail, const PathNote& note);

    // The fixed message text, such as "File not found".
    const std::string& message_text() const { return m_message_text; }
    // What the program was doing, such as "opening the key file".
    const std::string& operation() const { return m_operation; }
    // Further plain words: the DOS path and the host path, or what was wrong.
    const std::string& detail() const { return m_detail; }

private:
    std::string m_message_text;
    std::string m_operation;
    std::string m_detail;
};

// The error that stands for the exception being handled, for the top of a
// program: a DosError as it is; running out of memory "Out of memory"; any
// other failure "Illegal function call" with its own words. `operation` names
// what the program was doing. Call it only while handling an exception.
DosError current_error(std::string_view operation);

// The report line of a fatal error, without line breaks: it begins with the
// message text, then names the program and the operation, then the detail:
// "File not found in picmend: reading the key file: C:\K.KEY (/srv/c/K.KEY)".
std::string fatal_report_line(const DosError& error, std::string_view program);

// Describes a file for an error detail: the DOS path as given (code page
// 437, shown in UTF-8) and the host path it resolved to,
// "C:\K.KEY (/srv/c/K.KEY)".
std::string describe_path(std::string_view dos_path, std::string_view host_path);
// The same for a resolved path: its DOS path and its host path, or the path
// as the user typed it when it is a Linux path so given.
std::string describe_path(const ResolvedPath& path);
// The same for a parsed path, shown as its UTF-8 text, and the host path
// it leads to (empty: none).
std::string describe_path(const DosPath& path, std::string_view host_path);

// Maps a host errno from a file operation to its DOS message text: ENOENT to
// "File not found", ENOTDIR to "Path not found", ENOSPC, EDQUOT and EFBIG to
// "Disk full", EACCES and EPERM and EROFS to "Path/File access error",
// EBUSY and EWOULDBLOCK to "Permission denied", others to
// "Path/File access error".
std::string_view message_for_errno(int error_number);

// The reason of a host error in plain words, for the detail of a report:
// "permission denied", "not a directory", "read-only file system", "no space
// left on device"; ELOOP, which a file opened without following links meets
// on a link, is "a symbolic link".
std::string reason_for_errno(int error_number);

// The detail of a host call that failed on `description`: the description,
// then ": " and the reason in plain words, except for ENOENT, whose "File not
// found" says it all.
std::string detail_with_reason(std::string_view description, int error_number);

}  // namespace platform
