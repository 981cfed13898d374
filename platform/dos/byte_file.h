#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/dos_path.h"
#include "platform/host/file_descriptor.h"

namespace platform {

// How a byte access file is opened.
enum class ByteAccess {
    // DOS binary access: read and write, an absent file is created empty, an
    // existing one is never truncated; where read and write is refused, falls
    // back to write alone, then to read alone.
    read_write_create,
    // Reading an existing file only; an absent file fails with "File not found".
    read_existing,
};

// Whether a file is opened through a symbolic link at its name.
enum class Links { followed, never_followed };

// Where a file is opened: `name` relative to the directory descriptor
// `directory_fd` (AT_FDCWD with an absolute host path for any file).
struct FileLocation {
    int directory_fd;
    std::string name;
    Links links = Links::followed;
};

// A text that stays as it is for the whole run, as the programs' message
// constants do: a file keeps it as a view, without a copy of its own.
struct FixedText {
    std::string_view text;
};

// Whether the names a file of the held directory is given stay as they are
// while the file is open (names made ready once for the run, the file
// system's own texts), so that the file keeps views of them, or may change
// before it closes (a listing's entry, a path's text), so that it copies them.
enum class NameLife { outlives_file, may_change };

// An open file with DOS byte access semantics: a read returns 0x00 for every
// byte beyond the end of the file, without error; a write overwrites in place
// and extends the file. Errors throw DosError naming the DOS and host path; a
// failure to open it adds what the path's note adds.
class ByteFile {
public:
    ByteFile(const ResolvedPath& path, ByteAccess access, std::string operation);
    // Opens the file at `location`; `path` names it in messages, and whether
    // it exists tells whether to try creating it first.
    ByteFile(const FileLocation& location, const ResolvedPath& path, ByteAccess access, std::string operation);
    // The same for a file that messages name by its DOS path `dos` (code page
    // 437) and its host path `host`, and whether the file exists.
    ByteFile(const FileLocation& location, std::string dos, std::string host, bool exists, ByteAccess access,
             std::string operation);
    // The same for a file named `name` in the host directory `directory`,
    // reached through that directory's descriptor `directory_fd`, never
    // through a link, and named `dos` in messages, for `operation`: what each
    // of the work directory's many line file opens needs, with nothing made.
    // `directory` outlives the file; `name` and `dos` too when `life` says so.
    ByteFile(int directory_fd, FixedText directory, const std::string& name, std::string_view dos, NameLife life,
             bool exists, ByteAccess access, FixedText operation);

    // Whether the open created the file.
    bool created() const { return m_created; }

    // Fills `out` from the current position; bytes beyond the end are 0x00.
    // The position advances by the bytes the file really held.
    void read(std::span<std::uint8_t> out);
    // Fills `out` from `offset`; the current position is left alone.
    void read_at(std::uint64_t offset, std::span<std::uint8_t> out);
    // Writes at the current position and advances it by the whole size. A
    // write that stores fewer bytes than asked fails with "Disk full".
    void write(std::span<const std::uint8_t> bytes);
    // Writes at `offset`; the current position is left alone.
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    std::uint64_t length() const;
    std::uint64_t position() const { return m_position; }
    void close();

private:
    // Opens `name` of `directory_fd`; a failure is reported with `note`, when
    // there is one.
    void open(int directory_fd, const char* name, Links links, bool exists, ByteAccess access, const PathNote* note);
    // Reads into `out` from `offset`, the bytes beyond the end 0x00: the
    // number of bytes the file held there.
    std::size_t read_from(std::uint64_t offset, std::span<std::uint8_t> out);
    // The failures of a read, a write or a close, reported out of the way of
    // the work: "Bad file name or number" for a file closed already, and
    // `message_text` for the host's refusal `error_number`.
    [[noreturn]] void fail_not_open() const;
    [[noreturn]] void fail_with(std::string_view message_text, int error_number) const;
    // The DOS path and the host path, for error details.
    std::string description() const;

    // What failures are reported for.
    std::string operation() const;

    FileDescriptor m_fd;
    std::uint64_t m_position = 0;
    bool m_created = false;
    // The DOS path and the host path; for a file of the held directory the
    // DOS name alone, or nothing when it is kept as `m_dos_kept`.
    std::string m_dos;
    std::string m_host;
    // A file of the held directory: its directory's text (none for any other
    // file), the name in it (kept, or copied to `m_host`), and the DOS name
    // kept.
    std::string_view m_directory;
    std::string_view m_name_kept;
    std::string_view m_dos_kept;
    std::variant<std::string, std::string_view> m_operation;
};

}  // namespace platform
