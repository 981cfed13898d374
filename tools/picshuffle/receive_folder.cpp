/*
 * Restores the pictures that arrive in one folder into PNG files in another, until the user stops
 * it or an error ends it. watch_receive_folder() checks both folders, opens the watch, optionally
 * scans what is already there, then passes events to take(). Both scan() and take() end in
 * restore(), which compares a file's size and modification time with m_last_read and hands fresh
 * versions to restore_version(). A refusal of one file is noted and counted there, while an
 * exception that escapes it ends the whole watch.
 */
#include "tools/picshuffle/receive_folder.h"

#include <algorithm>
#include <iostream>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/output_target.h"
#include "platform/host/stop_signals.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/tool_support/output_line.h"
#include "tools/libraries/picture_io/picture_io.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// The canonical form has links and dot segments resolved, which lies_within() relies on to compare
// two folders by their components. Errors still show the path as the user gave it, together with
// its role.
fs::path canonical_directory(const fs::path& directory, std::string_view role) {
    const auto refuse = [&](const std::string& problem) {
        return platform::DosError(platform::messages::k_path_not_found, "watching a receive folder",
                                  "the " + std::string(role) + " " + directory.string() + " " + problem);
    };
    if (const auto problem = folder_problem(directory)) {
        throw refuse(*problem);
    }
    std::error_code error;
    fs::path canonical = fs::canonical(directory, error);
    if (error) {
        throw refuse("cannot be reached (" + platform::reason_for_errno(error.value()) + ")");
    }
    return canonical;
}

// Compares whole path components, so "/a/rx2" does not lie within "/a/rx" although the text begins
// alike. The mismatch reaches the end of `outer` only when each of its components was matched;
// equal paths therefore count as within. Both paths must be canonical.
bool lies_within(const fs::path& inner, const fs::path& outer) {
    const auto [outer_end, inner_at] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outer_end == outer.end();
}

}  // namespace

std::string restored_name_for(std::string_view received_name) {
    // stem() drops the last extension only: "rx.1.bmp" gives "rx.1.restored.png".
    return fs::path(std::string(received_name)).stem().string() + ".restored.png";
}

void check_receive_folders(const ReceiveFolders& folders) {
    const fs::path received = canonical_directory(folders.received, "received pictures' folder");
    const fs::path restored = canonical_directory(folders.restored, "restored pictures' folder");
    // Catches the same folder as well as a nested one. The opposite nesting, with the received
    // folder inside the restored one, passes this test.
    if (lies_within(restored, received)) {
        throw platform::DosError(platform::messages::k_path_file_access_error, "watching a receive folder",
                                 "the restored pictures' folder " + folders.restored.string() +
                                     (restored == received ? " is " : " lies inside ") +
                                     "the received pictures' folder " + folders.received.string() +
                                     "; restored pictures would be taken for received ones");
    }
    // The file name is only a sample, to find out before the watch starts whether the folder takes
    // output. No protected files are given because restore_version() checks each real name against
    // them.
    platform::check_output_target(restored / "picture.restored.png", folders.restored.string(), {},
                                  "writing restored pictures");
}

// The streams are held as references and the view as a plain pointer, so they must outlive this
// object. The folders, the restorer and the stop callback are its own copies.
ReceiveFolder::ReceiveFolder(ReceiveFolders folders, PictureRestorer restorer, std::ostream& restored_lines,
                             std::ostream& notes, std::function<bool()> stop_requested, WatchView* view)
    : m_folders(std::move(folders)),
      m_restorer(std::move(restorer)),
      m_restored_lines(restored_lines),
      m_notes(notes),
      m_stop_requested(std::move(stop_requested)),
      m_view(view) {}

void ReceiveFolder::scan() {
    std::vector<std::string> names;
    // All names are gathered before the first restore, as a directory iterator promises no order
    // and restoring takes time. A folder that cannot be listed throws out of the scan.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folders.received)) {
        names.push_back(entry.path().filename().string());
    }
    // Plain string order, not numeric: "rx10.png" comes before "rx9.png".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Asked before each file, so a restore under way is finished. Names not reached stay out
        // of m_last_read, and a later scan can still take them.
        if (m_stop_requested()) {
            return;
        }
        restore(name, Reason::scan);
    }
}

void ReceiveFolder::take(const platform::DirectoryEvent& event) {
    switch (event.kind) {
    case platform::DirectoryEvent::Kind::file_complete:
        restore(event.name, Reason::event);
        break;
    case platform::DirectoryEvent::Kind::file_removed:
        break;  // not watched for: what is gone needs no restore
    case platform::DirectoryEvent::Kind::overflow:
        write_line(m_notes, "picshuffle: the system dropped events of " + m_folders.received.string() +
                                "; looking at every file again");
        // The lost events cannot be named, so the folder itself is asked. Files whose version is
        // unchanged in m_last_read are passed over.
        scan();
        break;
    case platform::DirectoryEvent::Kind::directory_gone:
        throw platform::DosError(platform::messages::k_path_not_found, "watching a receive folder",
                                 m_folders.received.string() + " was removed or moved away");
    }
}

// Decides whether a file is to be read now, and records it if so; restore_version() then does the
// work.
void ReceiveFolder::restore(const std::string& name, Reason reason) {
    if (name.empty() || name.front() == '.') {
        return;
    }
    const fs::path path = m_folders.received / name;
    std::error_code error;
    // Follows links: a link to a regular file counts as one, and a dangling link counts as absent.
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        return;  // Gone already: a temporary name its writer moved on.
    }
    // Directories are passed over without a note or a count, unlike the other things that are not
    // regular files below.
    if (fs::is_directory(status)) {
        return;
    }
    const Version version{fs::is_regular_file(status) ? fs::file_size(path, error) : 0,
                          fs::last_write_time(path, error)};
    // A file finished during a scan may be read by the scan and then named by a waiting event;
    // that event is skipped here. Two events with the same version both restore, because a rewrite
    // of equal size within one tick of the file clock leaves the version unchanged.
    const auto last = m_last_read.find(name);
    // A scan takes only what it has not read in this version; an event only
    // skips the version a scan has just taken.
    if (last != m_last_read.end() && last->second.version == version &&
        (reason == Reason::scan || last->second.reason == Reason::scan)) {
        return;
    }
    // Recorded before the work, so a file that is refused is not tried again by a rescan until its
    // size or time changes.
    m_last_read[name] = {version, reason};
    if (!fs::is_regular_file(status)) {
        ++m_skipped_count;
        write_line(m_notes, "picshuffle: skipped " + name + ": not a regular file");
        return;
    }
    restore_version(name);
}

void ReceiveFolder::restore_version(const std::string& name) {
    const fs::path output = m_folders.restored / restored_name_for(name);
    const std::string operation = "writing the restored picture of " + name;
    const auto skip = [&](const platform::DosError& refusal) {
        ++m_skipped_count;
        write_line(m_notes, "picshuffle: skipped " + name + ": " + refusal.what());
    };
    platform::ResolvedPath received_path;
    try {
        received_path = host_path((m_folders.received / name).string());
        // Built afresh for each file: the key files, then this one received picture.
        platform::ProtectedFiles kept = platform::ProtectedFiles::on_top_of(m_folders.key_files);
        kept.add("the received picture", received_path.host);
        platform::check_output_target(output, output.string(), kept, operation);
    } catch (const platform::DosError& refusal) {
        skip(refusal);
        return;
    }
    // A short received file is refused, never padded: --pad does not go with a watch.
    RestoreOutcome outcome;
    try {
        // Refusals of the picture come back in the outcome. A DosError caught below comes from
        // resolving the output path or from writing it; other exception types pass through and end
        // the watch.
        outcome = restore_file({received_path, name, "a received picture or image", ShortInput::refuse_received},
                               {host_path(output.string()), operation}, m_restorer);
    } catch (const platform::DosError& failure) {
        // A full disk would fail every later picture alike: the watch ends
        // with it. Any other failure to write this picture is its own (its
        // restored picture's name too long for the folder, say).
        if (failure.message_text() == platform::messages::k_disk_full) {
            throw;
        }
        skip(failure);
        return;
    }
    if (outcome.refusal) {
        skip(*outcome.refusal);
        return;
    }
    // Counted before the line is written: should that write throw, the final count still includes
    // the picture already on disk.
    ++m_restored_count;
    // Which key, and what was aligned, in one parenthesis.
    std::string said = outcome.note;
    if (!outcome.aligned.empty()) {
        said += (said.empty() ? "" : "; ") + outcome.aligned;
    }
    write_result_line(m_restored_lines, name + " -> " + output.string() + (said.empty() ? "" : " (" + said + ")"));
    if (m_view != nullptr) {
        m_view->restored({m_folders.received / name, output, outcome.note, outcome.aligned});
    }
}

void watch_receive_folder(const ReceiveFolders& folders, ExistingFiles existing, const PictureRestorer& restorer,
                          WatchView* view) {
    check_receive_folders(folders);
    platform::StopSignals stop;
    platform::DirectoryWatch watch(folders.received, "watching " + folders.received.string());
    // The user's "enough" at the view counts as a stop signal.
    bool view_ended = false;
    // Once the view has said no, it is not asked again and the answer stays yes. The folder's copy
    // of this lambda refers to the same `view_ended` and `stop`, which are declared before the
    // folder and so outlive it.
    const auto stopping = [&] {
        if (view != nullptr && !view_ended) {
            view_ended = !view->keep_watching();
        }
        return view_ended || stop.requested();
    };
    ReceiveFolder folder(folders, restorer, std::cout, std::cerr, stopping, view);
    write_line(std::cerr, "picshuffle: watching " + folders.received.string() + "; restored pictures go to " +
                              folders.restored.string() + " (Ctrl-C ends)");
    // Shared by the normal end and the error path, so both close the view before writing the
    // count.
    const auto write_count = [&folder, view] {
        if (view != nullptr) {
            view->close();
        }
        std::cerr << "picshuffle: stopped; " << folder.restored_count()
                  << (folder.restored_count() == 1 ? " picture" : " pictures") << " restored, "
                  << folder.skipped_count() << (folder.skipped_count() == 1 ? " file" : " files") << " skipped"
                  << std::endl;
    };
    // A view's input is looked at between waits this long at most.
    const std::optional<std::chrono::milliseconds> wait_time =
        view != nullptr ? std::optional(std::chrono::milliseconds(30)) : std::nullopt;
    try {
        if (existing == ExistingFiles::restore) {
            folder.scan();
        }
        // With a view, a wait may end without events, and the loop then comes back here to let the
        // view handle input. Without one no wait time is set.
        while (!stopping()) {
            for (const platform::DirectoryEvent& event : watch.wait_for_events(stop.descriptor(), wait_time)) {
                // Events left in the batch are dropped once a stop is asked for.
                if (stopping()) {
                    break;
                }
                folder.take(event);
            }
        }
    } catch (...) {
        // A watch that an error ends still says what it did; the error is
        // reported after.
        write_count();
        throw;
    }
    write_count();
}

}  // namespace tools
