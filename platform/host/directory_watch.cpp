/*
 * Turns the kernel's inotify records for one directory into DirectoryEvent values. The constructor
 * sets up a non-blocking descriptor with a single watch; wait_for_events() only sleeps in poll()
 * and then hands over to events_waiting(), which empties the queue and has events_of() decode each
 * buffer. Failures of the system calls are thrown as DosError with the operation and the
 * directory's name.
 */
#include "platform/host/directory_watch.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"

namespace platform {

namespace {

// The last two are flags, not events: IN_ONLYDIR makes adding the watch fail for anything but a
// directory, and IN_EXCL_UNLINK silences files already unlinked from it.
constexpr std::uint32_t k_watched_events =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// Asked of the kernel only for Changes::completed_and_removed.
constexpr std::uint32_t k_removal_events = IN_DELETE | IN_MOVED_FROM;

// The events of a buffer as read from an inotify descriptor.
std::vector<DirectoryEvent> events_of(const char* buffer, std::size_t size) {
    std::vector<DirectoryEvent> events;
    std::size_t offset = 0;
    // Records vary in length: a fixed header, then header.len bytes of name. A header or name that
    // would run past `size` ends the decoding.
    while (offset + sizeof(inotify_event) <= size) {
        inotify_event header{};
        // Copying the header out avoids reading it through a cast pointer, whatever the alignment
        // at this offset.
        std::memcpy(&header, buffer + offset, sizeof header);
        const char* name = buffer + offset + sizeof header;
        offset += sizeof header + header.len;
        if (offset > size) {
            break;
        }
        // Overflow and loss of the directory are tested first, as they concern no single file and
        // carry no name.
        if (header.mask & IN_Q_OVERFLOW) {
            events.push_back({DirectoryEvent::Kind::overflow, {}});
        } else if (header.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
            // The kernel sends IN_IGNORED once the watch itself is gone, so one deleted directory
            // can yield this event twice.
            events.push_back({DirectoryEvent::Kind::directory_gone, {}});
        } else if ((header.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && !(header.mask & IN_ISDIR) && header.len > 0) {
            // The name is padded with zero bytes to the length given.
            events.push_back({DirectoryEvent::Kind::file_complete, std::string(name, strnlen(name, header.len))});
        } else if ((header.mask & k_removal_events) && !(header.mask & IN_ISDIR) && header.len > 0) {
            events.push_back({DirectoryEvent::Kind::file_removed, std::string(name, strnlen(name, header.len))});
        }
    }
    return events;
}

}  // namespace

DirectoryWatch::DirectoryWatch(const std::filesystem::path& directory, const std::string& operation,
                               Changes changes)
    : m_operation(operation), m_description(directory.string()) {
    // Non-blocking, because events_waiting() reads until the kernel answers EAGAIN; a blocking
    // descriptor would hang there.
    m_inotify = FileDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_inotify.is_open()) {
        const int error_number = errno;
        throw DosError(message_for_errno(error_number), m_operation, detail_with_reason(m_description, error_number));
    }
    const std::uint32_t watched =
        k_watched_events | (changes == Changes::completed_and_removed ? k_removal_events : std::uint32_t{0});
    // The watch number isn't kept: the descriptor has just this one watch, and closing it ends the
    // watch.
    if (inotify_add_watch(m_inotify.get(), directory.c_str(), watched) < 0) {
        const int error_number = errno;
        const bool no_directory = error_number == ENOENT || error_number == ENOTDIR;
        throw DosError(no_directory ? messages::k_path_not_found : message_for_errno(error_number), m_operation,
                       no_directory ? m_description + " is no directory"
                                    : detail_with_reason(m_description, error_number));
    }
}

std::vector<DirectoryEvent> DirectoryWatch::wait_for_events(int wake_descriptor,
                                                            std::optional<std::chrono::milliseconds> timeout) {
    // The wake descriptor comes second so that a negative one can be left out by passing poll() a
    // count of 1.
    std::array<pollfd, 2> watched{pollfd{m_inotify.get(), POLLIN, 0}, pollfd{wake_descriptor, POLLIN, 0}};
    const int wait_ms = timeout ? static_cast<int>(timeout->count()) : -1;
    while (poll(watched.data(), wake_descriptor >= 0 ? 2 : 1, wait_ms) < 0) {
        if (const int error_number = errno; error_number != EINTR) {
            throw DosError(message_for_errno(error_number), m_operation,
                           detail_with_reason(m_description, error_number));
        }
    }
    // The wake descriptor is never read here: whoever owns it must empty it, or the next wait
    // returns at once.
    return events_waiting();
}

std::vector<DirectoryEvent> DirectoryWatch::events_waiting() {
    // Room for many events at once; inotify never splits one across reads.
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    std::vector<DirectoryEvent> events;
    while (true) {
        const ssize_t count = ::read(m_inotify.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // An empty queue is the normal way out; events from all earlier reads are returned
        // together, in kernel order.
        if (count < 0 && errno == EAGAIN) {
            return events;
        }
        // A read of zero bytes sets no errno, so it is reported as EIO.
        if (count <= 0) {
            const int error_number = count < 0 ? errno : EIO;
            throw DosError(message_for_errno(error_number), m_operation,
                           detail_with_reason(m_description, error_number));
        }
        std::vector<DirectoryEvent> more = events_of(buffer.data(), static_cast<std::size_t>(count));
        events.insert(events.end(), more.begin(), more.end());
    }
}

}  // namespace platform
