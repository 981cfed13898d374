// DOS byte access: read and write in place, zeros past the end, never
// truncated, and the fall-backs for files that refuse reading or writing.
#include "platform/dos/byte_file.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "platform/core/dos_error.h"
#include "platform/host/file_descriptor.h"
#include "tests/support/error_message.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::ByteAccess;
using platform::ByteFile;
using platform::DosError;
using test_support::message_of;
using test_support::read_file;
using test_support::ScopedTempDir;
using test_support::write_file;

// The DOS name is fixed, whatever the host file is called. Error details in these tests therefore
// begin with LIGNE0.IMG even when the host path ends in NONE.TGA.
platform::ResolvedPath path_of(const fs::path& host) {
    return file_test_support::resolved_path(host, "LIGNE0.IMG");
}

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Built from the iterators, the string keeps its zero bytes and its full length, which the
// comparisons with zero-filled reads depend on.
std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(ByteFile, ReadsZerosPastTheEndAndAdvancesByTheBytesHeld) {
    struct Case {
        std::string_view name;
        std::string contents;
        std::uint64_t start;
        std::size_t count;
        // Expected text with zeros inside is written with the s suffix, since a plain literal
        // converted to a string would end at its first zero.
        std::string expected;
        // The position moves by the bytes the file held, not by the bytes asked for: reading five
        // from offset 1 of "ABC" delivers B, C and three zeros and ends at 3, not 6.
        std::uint64_t position_after;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"inside", "ABCDEF", 1, 3, "BCD", 4},
        {"over the end", "ABC", 1, 5, "BC\0\0\0"s, 3},
        {"at the end", "ABC", 3, 2, "\0\0"s, 3},
        {"far past the end", "ABC", 1000, 2, "\0\0"s, 3},
        {"empty file", "", 0, 18, std::string(18, '\0'), 0},
    };
    ScopedTempDir temp;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        write_file(temp.path() / "F.IMG", test.contents);
        ByteFile file(path_of(temp.path() / "F.IMG"), ByteAccess::read_write_create, "reading");
        // Filled with 0xEE beforehand, so zeros in the result show that the read wrote them and
        // did not merely leave the buffer alone.
        std::vector<std::uint8_t> at_offset(test.count, 0xEE);
        file.read_at(test.start, at_offset);
        EXPECT_EQ(text(at_offset), test.expected);
        EXPECT_EQ(file.position(), 0u) << "read_at leaves the position alone";

        // Reading a lead of this length brings the position to the start of the case. For the
        // start at 1000 the lead stops at 3, the end of "ABC", and the next read delivers zeros
        // from there.
        std::vector<std::uint8_t> lead(test.start);
        file.read(lead);
        std::vector<std::uint8_t> sequential(test.count, 0xEE);
        file.read(sequential);
        EXPECT_EQ(text(sequential), test.expected);
        EXPECT_EQ(file.position(), test.position_after);
        EXPECT_EQ(read_file(temp.path() / "F.IMG"), test.contents) << "reading changes nothing";
    }
}

TEST(ByteFile, WritesInPlaceExtendAndNeverTruncate) {
    struct Case {
        std::string_view name;
        std::string before;  // empty and absent: created
        bool absent;
        // An offset may lie inside, across or beyond the old end. Writing PING at 3 over HELLO
        // replaces LO and adds two bytes, giving HELPING; writing C at 4 after AB leaves two zeros
        // between them.
        std::uint64_t offset;
        std::string written;
        std::string after;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"absent file is created empty", "", true, 0, "", ""},
        {"absent file, written", "", true, 0, "LINE", "LINE"},
        {"in place, the rest stays", "HELLO WORLD", false, 0, "J", "JELLO WORLD"},
        {"in the middle", "HELLO WORLD", false, 6, "there", "HELLO there"},
        {"extends past the end", "HELLO", false, 3, "PING", "HELPING"},
        {"a gap becomes zeros", "AB", false, 4, "C", "AB\0\0C"s},
    };
    ScopedTempDir temp;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::path host = temp.path() / "F.IMG";
        // The rows share one path, so the file of the row before must go first. Removing a file
        // that is not there is no error, which covers the first row.
        fs::remove(host);
        if (!test.absent) {
            write_file(host, test.before);
        }
        ByteFile file(path_of(host), ByteAccess::read_write_create, "writing");
        // Checked before the write: opening alone has to create the file. The first row then
        // writes no bytes and expects a length of 0.
        EXPECT_TRUE(fs::exists(host));
        file.write_at(test.offset, bytes(test.written));
        EXPECT_EQ(file.length(), test.after.size());
        file.close();
        EXPECT_EQ(read_file(host), test.after);
    }
}

TEST(ByteFile, WriteAdvancesThePositionByTheWholeSize) {
    ScopedTempDir temp;
    write_file(temp.path() / "F.IMG", "AB");
    ByteFile file(path_of(temp.path() / "F.IMG"), ByteAccess::read_write_create, "writing");
    // Four bytes are asked of a file that holds two, so the position stops at 2. The two writes
    // then continue at 2 and 4 and leave it at 6, with no gap after AB.
    std::vector<std::uint8_t> header(4);
    file.read(header);
    EXPECT_EQ(file.position(), 2u);
    file.write(bytes("cd"));
    file.write(bytes("ef"));
    EXPECT_EQ(file.position(), 6u);
    file.close();
    EXPECT_EQ(read_file(temp.path() / "F.IMG"), "ABcdef");
}

TEST(ByteFile, RefusalsCarryTheirDosMessages) {
    ScopedTempDir temp;
    fs::create_directory(temp.path() / "DIR");
    struct Case {
        std::string_view name;
        std::function<void()> action;
        std::string_view message;
    };
    // The temporary ByteFile objects do their work in the constructor, so the error has to come
    // from opening. A directory is refused alike under both kinds of access.
    const Case cases[] = {
        {"a directory opened as a file",
         [&] { ByteFile(path_of(temp.path() / "DIR"), ByteAccess::read_write_create, "opening"); },
         "Path/File access error"},
        {"a directory opened for reading",
         [&] { ByteFile(path_of(temp.path() / "DIR"), ByteAccess::read_existing, "opening"); },
         "Path/File access error"},
        {"reading a file that is not there",
         [&] { ByteFile(path_of(temp.path() / "NONE.TGA"), ByteAccess::read_existing, "opening"); },
         "File not found"},
        {"a closed file",
         [&] {
             // This open succeeds and creates F.IMG; the error comes from the write after close().
             ByteFile file(path_of(temp.path() / "F.IMG"), ByteAccess::read_write_create, "writing");
             file.close();
             file.write(bytes("x"));
         },
         "Bad file name or number"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(message_of(test.action), test.message);
    }
    EXPECT_FALSE(fs::exists(temp.path() / "NONE.TGA")) << "reading an existing file creates nothing";
}

TEST(ByteFile, ErrorsNameTheDosAndHostPath) {
    ScopedTempDir temp;
    try {
        ByteFile(path_of(temp.path() / "NONE.TGA"), ByteAccess::read_existing, "opening the input picture");
        ADD_FAILURE();
    } catch (const DosError& error) {
        EXPECT_EQ(error.operation(), "opening the input picture");
        // No reason follows the host path, because the file is simply not there. The directory in
        // the way of a line file, tested next, does add one.
        EXPECT_EQ(error.detail(), "LIGNE0.IMG (" + (temp.path() / "NONE.TGA").string() + ")");
    }
}

TEST(ByteFile, AFileOfTheHeldDirectoryNamesItsHostPathAndOperationAsAnyFileDoes) {
    ScopedTempDir temp;
    // A directory under the file's own name makes the open fail, which brings out the names the
    // error carries.
    fs::create_directory(temp.path() / "LIGNE1.IMG");
    const platform::FileDescriptor directory_fd(open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(directory_fd.is_open());
    const std::string directory = temp.path().string();
    // Kept as views or copied, the names read the same.
    for (platform::NameLife life : {platform::NameLife::outlives_file, platform::NameLife::may_change}) {
        SCOPED_TRACE(life == platform::NameLife::outlives_file ? "kept" : "copied");
        std::string name = "LIGNE1.IMG";
        try {
            // A directory in the way of a line file.
            ByteFile(directory_fd.get(), platform::FixedText{directory}, name, "ligne1.img", life, true,
                     ByteAccess::read_write_create, platform::FixedText{"writing a line file"});
            ADD_FAILURE();
        } catch (const DosError& error) {
            EXPECT_EQ(error.message_text(), "Path/File access error");
            EXPECT_EQ(error.operation(), "writing a line file");
            // The name joined to the directory with one slash.
            EXPECT_EQ(error.detail(), "ligne1.img (" + temp.path().string() + "/LIGNE1.IMG): is a directory");
        }
    }
}

TEST(ByteFile, AFileOfTheHeldDirectoryThatCopiedItsNamesNamesThemAfterTheyChange) {
    ScopedTempDir temp;
    const platform::FileDescriptor directory_fd(open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(directory_fd.is_open());
    const std::string directory = temp.path().string();
    std::string name = "LIGNE2.IMG";
    std::string dos = "ligne2.img";
    ByteFile file(directory_fd.get(), platform::FixedText{directory}, name, dos, platform::NameLife::may_change,
                  false, ByteAccess::read_write_create, platform::FixedText{"reading a line file"});
    // The temporary directory is new, so LIGNE2.IMG did not exist and opening had to create it.
    EXPECT_TRUE(file.created());
    // Both strings change while the file is open. With NameLife::may_change the file has to hold
    // copies: a view kept into either string would now show the new name or dangle.
    name = "KIGNE9.IMG";
    dos = "kigne9.img";
    // Closing first makes the read below fail, and its error is what reveals the names the file
    // kept.
    file.close();
    try {
        std::array<std::uint8_t, 1> byte{};
        file.read_at(0, byte);
        ADD_FAILURE();
    } catch (const DosError& error) {
        EXPECT_EQ(error.detail(), "ligne2.img (" + temp.path().string() + "/LIGNE2.IMG) is not open");
    }
}

// Root opens anything for writing, so these run as nobody.
TEST(ByteFile, FallsBackToWritingAloneThenToReadingAlone) {
    ScopedTempDir temp;
    write_file(temp.path() / "READONLY.TGA", "DATA");
    // The mode bits for other users decide what the child may do: 0644 lets it only read, 0622
    // only write. Setting them explicitly keeps the umask out of it.
    fs::permissions(temp.path() / "READONLY.TGA", fs::perms(0644));
    write_file(temp.path() / "WRITEONLY.TGA", "DATA");
    fs::permissions(temp.path() / "WRITEONLY.TGA", fs::perms(0622));
    // The child's return value comes back as the result: 0 for success, and a different number for
    // each check, so that a failure tells which one it was.
    int read_only = file_test_support::run_in_child([&] {
        ByteFile file(path_of(temp.path() / "READONLY.TGA"), ByteAccess::read_write_create, "opening");
        std::vector<std::uint8_t> got(6);
        file.read(got);
        // Six bytes are asked of four, so the zeros past the end are expected in a file opened for
        // reading alone as well.
        if (text(got) != std::string("DATA\0\0", 6)) {
            return 1;
        }
        return message_of([&] { file.write_at(0, bytes("x")); }) == "Path/File access error" ? 0 : 2;
    });
    EXPECT_EQ(read_only, 0);
    int write_only = file_test_support::run_in_child([&] {
        ByteFile file(path_of(temp.path() / "WRITEONLY.TGA"), ByteAccess::read_write_create, "opening");
        // Writing at 4 puts MORE straight after DATA, so the write-only fall-back can extend a
        // file. Reading through the same object must then be refused.
        file.write_at(4, bytes("MORE"));
        std::vector<std::uint8_t> got(2);
        return message_of([&] { file.read(got); }) == "Path/File access error" ? 0 : 3;
    });
    EXPECT_EQ(write_only, 0);
    EXPECT_EQ(read_file(temp.path() / "READONLY.TGA"), "DATA");
    EXPECT_EQ(read_file(temp.path() / "WRITEONLY.TGA"), "DATAMORE");
    fs::path closed = temp.make_directory("CLOSED");
    // Others may enter and list this directory but not create anything in it, so neither fall-back
    // can help a name that does not exist yet.
    fs::permissions(closed, fs::perms(0755));
    int no_create = file_test_support::run_in_child([&] {
        std::string message =
            message_of([&] { ByteFile(path_of(closed / "NEW.IMG"), ByteAccess::read_write_create, "x"); });
        return message == "Path/File access error" ? 0 : 4;
    });
    EXPECT_EQ(no_create, 0) << "a new file in a read-only directory";
}

TEST(ByteFile, AShortWriteIsDiskFull) {
    ScopedTempDir temp;
    fs::path host = temp.path() / "LIGNE0.IMG";
    // The size limit and the ignored signal hold for a whole process, so they are set in a child
    // and leave the other tests alone.
    int result = file_test_support::run_in_child([&] {
        // The file size limit stands for a full disk; the programs ignore
        // SIGXFSZ so that the write fails instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 100 bytes. The first write of 60 fits; the second would run
        // from 60 to 120, so only 40 of its bytes find room.
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        ByteFile file(path_of(host), ByteAccess::read_write_create, "writing a line file");
        file.write_at(0, std::vector<std::uint8_t>(60, 'a'));
        std::string message = message_of([&] { file.write_at(60, std::vector<std::uint8_t>(60, 'b')); });
        if (message != "Disk full") {
            return 1;
        }
        // After the short write the file counts as closed. Even one byte at offset 0, well within
        // the limit, is refused as a bad file number.
        return message_of([&] { file.write_at(0, bytes("c")); }) == "Bad file name or number" ? 0 : 2;
    }, false);
    EXPECT_EQ(result, 0) << "1: no Disk full; 2: the file stayed open";
    // Read by the parent, which has no such limit: 60 bytes of a and 40 of b make up the 100
    // allowed.
    EXPECT_EQ(read_file(host), std::string(60, 'a') + std::string(40, 'b')) << "what fitted was written";
}

}  // namespace
