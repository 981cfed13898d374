#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

#include "platform/host/directory_watch.h"
#include "platform/host/output_target.h"
#include "tools/picshuffle/restore.h"

namespace tools {

// The folder an SSTV program saves its pictures into, and the folder the
// restored pictures go to, as the user named them; and the key files, which
// no restored picture may replace.
struct ReceiveFolders {
    std::filesystem::path received;
    std::filesystem::path restored;
    platform::ProtectedFiles key_files{};
};

// The name of the restored picture for a received file: its stem and
// ".restored.png" ("rx0042.png" gives "rx0042.restored.png").
std::string restored_name_for(std::string_view received_name);

// Checks the folders before a watch starts: both must be directories
// ("Path not found"), the restored pictures' folder writable and neither the
// received one nor inside it ("Path/File access error").
void check_receive_folders(const ReceiveFolders& folders);

// A picture that a watch restored: the received file, the restored picture
// written, and what its line said (the restorer's note, what was aligned).
struct RestoredFile {
    std::filesystem::path received;
    std::filesystem::path restored;
    std::string note;
    std::string aligned;
};

// What a watch shows beside its lines (picshuffle --show): told of each
// picture restored, and asked between two waits whether the user ended the
// watch.
class WatchView {
public:
    virtual ~WatchView() = default;
    virtual void restored(const RestoredFile& file) = 0;
    // Handles what the user did meanwhile; false once they ended the watch.
    virtual bool keep_watching() = 0;
    // The watch ends: the view goes before the count is written, so that
    // the count stays readable on a terminal the view drew on.
    virtual void close() = 0;
};

// The received folder's files and what became of them. Each complete file
// is read (never changed), restored and written as a PNG image to
// `<restored folder>/<stem>.restored.png` by restore_file(), as one picture
// is, replaced only once complete, with one line on `restored_lines`:
// "NAME -> PATH". A file that is not a
// picture or of the wrong size, or whose restored picture would replace
// what is no regular file, a key or the received file, is skipped with one line on `notes`. Names
// beginning with a dot are other programs' temporary files and are left
// alone. A restored picture that cannot be written is skipped as well (its
// name too long for the folder), but a full disk ends the watch: the error
// escapes, as does one of a restored line that cannot be written.
class ReceiveFolder {
public:
    // `stop_requested` is asked between two files of a scan: when it says
    // yes, the scan ends there.
    // `view`, when given, is told of each picture restored.
    ReceiveFolder(ReceiveFolders folders, PictureRestorer restorer, std::ostream& restored_lines,
                  std::ostream& notes, std::function<bool()> stop_requested, WatchView* view = nullptr);

    // Restores every file of the received folder not read before in the
    // version it has now, in name order.
    void scan();
    // Acts on what the watch saw: restores a complete file (again, if it was
    // rewritten), and after lost events says so on the notes and scans the
    // folder.
    void take(const platform::DirectoryEvent& event);

    std::size_t restored_count() const { return m_restored_count; }
    std::size_t skipped_count() const { return m_skipped_count; }

private:
    // A file's size and modification time when it was read.
    struct Version {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const Version&) const = default;
    };
    enum class Reason { event, scan };
    struct LastRead {
        Version version;
        Reason reason = Reason::event;
    };
    void restore(const std::string& name, Reason reason);
    void restore_version(const std::string& name);

    ReceiveFolders m_folders;
    PictureRestorer m_restorer;
    std::ostream& m_restored_lines;
    std::ostream& m_notes;
    std::function<bool()> m_stop_requested;
    WatchView* m_view;
    // The version of each file last read, so that a scan and an event for
    // the same version take it once, and a rescan takes only what changed.
    std::map<std::string, LastRead> m_last_read;
    std::size_t m_restored_count = 0;
    std::size_t m_skipped_count = 0;
};

// Whether a watch also restores the files already in the folder.
enum class ExistingFiles { leave, restore };

// Watches the received folder and restores what comes in, until SIGINT or
// SIGTERM: the picture in progress is finished, the count is written to
// standard error and the function returns. An error that ends the watch (a
// full disk) escapes after the count is written. The watch is set up before the
// existing files are looked at, so none is missed. With a `view`, the watch
// looks at the user's input every few hundredths of a second while it waits,
// and ends as a signal ends it when the view says so.
void watch_receive_folder(const ReceiveFolders& folders, ExistingFiles existing, const PictureRestorer& restorer,
                          WatchView* view = nullptr);

}  // namespace tools
