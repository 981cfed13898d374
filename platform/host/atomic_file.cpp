#include "platform/host/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/host_io.h"
#include "platform/host/link_target.h"
#include "platform/host/warning.h"

namespace platform {

namespace fs = std::filesystem;

AtomicFile::AtomicFile(const ResolvedPath& target, mode_t new_file_mode, std::string operation,
                       ReplacedMode replaced_mode)
    : m_dos(target.dos), m_host(target.host.native()), m_typed(target.typed), m_operation(std::move(operation)) {
    // A failure to set the file up is the path's: its note adds its words.
    const PathNote& note = target.note;
    m_target = follow_links(target, m_operation, note);
    m_target_name = m_target.filename().string();
    fs::path directory = m_target.parent_path();
    m_directory = FileDescriptor(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_directory.is_open()) {
        int error_number = errno;
        throw DosError(error_number == ENOENT ? messages::k_path_not_found : message_for_errno(error_number),
                       m_operation, description() + ": " + directory.string() + ": " + reason_for_errno(error_number),
                       note);
    }
    mode_t mode = new_file_mode;
    struct stat status {};
    if (fstatat(m_directory.get(), m_target_name.c_str(), &status, 0) == 0) {
        if (S_ISDIR(status.st_mode)) {
            throw DosError(messages::k_path_file_access_error, m_operation, description() + " is a directory", note);
        }
        if (replaced_mode == ReplacedMode::kept) {
            mode = status.st_mode & 07777;
        }
    }
    Result<TemporaryFile> temporary = open_temporary_file(m_directory.get(), m_target_name, mode);
    if (!temporary) {
        fail(temporary.error(), note);
    }
    m_temporary = std::move(*temporary);
    watch_named_temporary();
    // Where temporary files have names while they are written, a killed
    // writer leaves one: those are removed, never our own. Where they are
    // unnamed, one is named only for the instant of its move, and the
    // directory is not listed: a large folder costs nothing.
    if (!m_temporary.name.empty()) {
        remove_stale_temporary_files(m_directory.get(), m_target_name, m_temporary.name);
    }
}

AtomicFile::~AtomicFile() {
    if (!m_committed) {
        remove_temporary();
    }
}

std::string AtomicFile::description() const {
    return m_typed.empty() ? describe_path(m_dos, m_host) : m_typed;
}

void AtomicFile::fail(std::error_code error, const PathNote& note) {
    remove_temporary();
    throw DosError(message_for_errno(error.value()), m_operation, detail_with_reason(description(), error.value()),
                   note);
}

// Runs in a signal handler: the context is the named temporary's host path,
// whose buffer stays put while it is watched.
void AtomicFile::unlink_on_signal(void* context) {
    unlink(static_cast<const char*>(context));
}

void AtomicFile::watch_named_temporary() {
    m_signal_cleanup.reset();
    if (!m_temporary.name.empty()) {
        m_temporary_host_path = (m_target.parent_path() / m_temporary.name).string();
        m_signal_cleanup = std::make_unique<ScopedSignalCleanup>(&unlink_on_signal, m_temporary_host_path.data());
    }
}

void AtomicFile::remove_temporary() {
    m_signal_cleanup.reset();
    static_cast<void>(m_temporary.fd.close());
    if (!m_temporary.name.empty()) {
        unlinkat(m_directory.get(), m_temporary.name.c_str(), 0);
        m_temporary.name.clear();
    }
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
    write_at(m_position, bytes);
    m_position += bytes.size();
}

void AtomicFile::write(std::string_view bytes) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void AtomicFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (!m_temporary.fd.is_open()) {
        throw DosError(messages::k_bad_file_name_or_number, m_operation, description() + " is no longer open");
    }
    if (std::error_code error = write_fully_at(m_temporary.fd.get(), offset, bytes)) {
        throw DosError(message_for_errno(error.value()), m_operation, detail_with_reason(description(), error.value()));
    }
}

void AtomicFile::commit() {
    if (!m_temporary.fd.is_open()) {
        throw DosError(messages::k_bad_file_name_or_number, m_operation, description() + " is no longer open");
    }
    // On the disk before it takes the old file's place: a crash after the
    // move must not leave an empty or partial file where the old one was.
    if (fdatasync(m_temporary.fd.get()) != 0) {
        fail(errno_code(errno));
    }
    if (m_temporary.name.empty()) {
        if (std::error_code error = name_temporary_file(m_directory.get(), m_target_name, m_temporary)) {
            fail(error);
        }
        watch_named_temporary();
    }
    if (renameat(m_directory.get(), m_temporary.name.c_str(), m_directory.get(), m_target_name.c_str()) != 0) {
        fail(errno_code(errno));
    }
    m_committed = true;
    m_signal_cleanup.reset();
    m_temporary.name.clear();
    // The data is on the disk: a late error of the close loses nothing.
    static_cast<void>(m_temporary.fd.close());
    if (fsync(m_directory.get()) != 0) {
        write_warning(m_target.parent_path().string() + " could not be synced after " + m_target_name +
                      " was replaced (" + reason_for_errno(errno) +
                      "): the new file is in place, but a crash of the system now could undo the change");
    }
}

void replace_file(const ResolvedPath& target, std::span<const std::uint8_t> bytes, mode_t new_file_mode,
                  std::string operation, ReplacedMode replaced_mode) {
    AtomicFile file(target, new_file_mode, std::move(operation), replaced_mode);
    file.write(bytes);
    file.commit();
}

mode_t ordinary_new_file_mode() {
    // The umask can only be read by setting it: put it straight back.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace platform
