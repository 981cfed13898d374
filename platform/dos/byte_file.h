#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // The same for a file named `location.name` in the host directory
    // `directory` (shared, not copied), opened for `operation`: what each of
    // the work directory's many line file opens needs, with nothing made. The
    // file keeps the name it is given; the DOS path only when it is another
    // text.
    ByteFile(FileLocation&& location, std::string_view dos, std::shared_ptr<const std::string> directory,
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
    void open(int directory_fd, const char* name, Links links, bool exists, ByteAccess access, const PathNote& note);
    // The DOS path and the host path, for error details.
    std::string description() const;

    // What failures are reported for.
    std::string operation() const;

    FileDescriptor m_fd;
    std::uint64_t m_position = 0;
    bool m_created = false;
    std::string m_dos;  // unless it is the host name `m_name` in the shared directory
    bool m_dos_is_name = false;
    // The host path, or its directory and the name in it.
    std::string m_host;
    std::shared_ptr<const std::string> m_host_directory;
    std::string m_name;
    std::variant<std::string, std::string_view> m_operation;
};

}  // namespace platform
