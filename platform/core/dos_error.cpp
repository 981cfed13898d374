/*
 * Builds DosError and the texts it carries, and turns caught exceptions and host error numbers
 * into its fixed DOS wording. An error has three parts: message, operation and detail. The path
 * and errno helpers supply words for the message and the detail, and fatal_report_line() joins the
 * parts again with the program's name.
 */
#include "platform/core/dos_error.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/core/cp437.h"
#include "platform/core/dos_messages.h"

namespace platform {

namespace {

// Makes the what() text, leaving out empty parts: "File not found (reading the key file):
// C:\K.KEY".
std::string compose(std::string_view message_text, const std::string& operation,
                    const std::string& detail) {
    std::string text(message_text);
    if (!operation.empty()) {
        text += " (";
        text += operation;
        text += ")";
    }
    if (!detail.empty()) {
        text += ": ";
        text += detail;
    }
    return text;
}

}  // namespace

// The base class is built first, so compose() reads both strings before the members below move
// them away.
DosError::DosError(std::string_view message_text, std::string operation, std::string detail)
    : std::runtime_error(compose(message_text, operation, detail)),
      m_message_text(message_text),
      m_operation(std::move(operation)),
      m_detail(std::move(detail)) {}

namespace {

std::string noted(std::string detail, std::string_view message_text, const PathNote& note) {
    // An empty std::function would throw if called.
    if (note) {
        detail += note(message_text);
    }
    return detail;
}

}  // namespace

DosError::DosError(std::string_view message_text, std::string operation, std::string detail, const PathNote& note)
    : DosError(message_text, std::move(operation), noted(std::move(detail), message_text, note)) {}

DosError current_error(std::string_view operation) {
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type. With
        // none being handled, this ends the program through std::terminate.
        throw;
    } catch (const DosError& error) {
        // This clause and the next must stand before std::exception, from which both types derive
        // and which would otherwise catch them.
        return error;
    } catch (const std::bad_alloc&) {
        return DosError(messages::k_out_of_memory, std::string(operation));
    } catch (const std::exception& error) {
        return DosError(messages::k_illegal_function_call, std::string(operation), error.what());
    } catch (...) {
        return DosError(messages::k_illegal_function_call, std::string(operation), "an unknown failure");
    }
}

std::string fatal_report_line(const DosError& error, std::string_view program) {
    // Starts from the bare message rather than what(), which already holds the operation and the
    // detail.
    std::string line = error.message_text();
    line += " in ";
    line += program;
    if (!error.operation().empty()) {
        line += ": ";
        line += error.operation();
    }
    if (!error.detail().empty()) {
        line += ": ";
        line += error.detail();
    }
    return line;
}

namespace {

std::string described(std::string text, std::string_view host_path) {
    // A host path equal to the text would only say the same thing twice.
    if (!host_path.empty() && host_path != text) {
        // The 3 is for " (" and ")".
        text.reserve(text.size() + host_path.size() + 3);
        text += " (";
        text += host_path;
        text += ")";
    }
    return text;
}

}  // namespace

std::string describe_path(std::string_view dos_path, std::string_view host_path) {
    return described(cp437_to_utf8(dos_path), host_path);
}

std::string describe_path(const ResolvedPath& path) {
    if (!path.typed.empty()) {
        return path.typed;
    }
    return describe_path(path.dos, path.host.native());
}

std::string describe_path(const DosPath& path, std::string_view host_path) {
    return described(path.shown(), host_path);
}

std::string_view message_for_errno(int error_number) {
    switch (error_number) {
    case ENOENT:
        return messages::k_file_not_found;
    case ENOTDIR:
        return messages::k_path_not_found;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return messages::k_disk_full;
    case EBUSY:
    case EWOULDBLOCK:
        return messages::k_permission_denied;
    case ENAMETOOLONG:
        return messages::k_bad_file_name;
    // EACCES, EPERM and EROFS end here too; "Permission denied" is kept for files that are busy or
    // locked.
    default:
        return messages::k_path_file_access_error;
    }
}

std::string reason_for_errno(int error_number) {
    if (error_number == ELOOP) {
        return "a symbolic link";
    }
    // Copied at once, as a later strerror() call may overwrite its buffer.
    std::string reason = std::strerror(error_number);
    // Lowers the first letter so the reason reads on after a colon: "Permission denied" becomes
    // "permission denied". Two capitals at the start are taken for an abbreviation and stay.
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z' && !(reason.size() > 1 && reason[1] >= 'A' && reason[1] <= 'Z')) {
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    return reason;
}

std::string detail_with_reason(std::string_view description, int error_number) {
    std::string detail(description);
    if (error_number != ENOENT) {
        detail += ": ";
        detail += reason_for_errno(error_number);
    }
    return detail;
}

}  // namespace platform
