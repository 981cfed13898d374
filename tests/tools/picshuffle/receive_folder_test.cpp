/*
 * Drives tools::ReceiveFolder in-process: each test writes files into a temporary folder and hands
 * over the directory events itself, so it decides which events arrive, in what order, and which
 * are missing. A stub restorer returns the bytes it is given and logs the name, which shows how
 * far a file got before it was taken or turned away. Results are then read from three places: the
 * restored files, the two text streams and the counters. A file has to be written before its event
 * is handed over, since the event carries just a name. The last two tests check the naming rule
 * and the folder check without the fixture.
 */
#include "tools/picshuffle/receive_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include "platform/core/dos_error.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/tools_fixtures.h"
#include "tests/tools/picshuffle/picture_png.h"
#include "tools/libraries/picture_io/tga_picture.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;
using tools_fixtures::png_of;
using Kind = platform::DirectoryEvent::Kind;

// A picture whose header is the tools' TGA header, so it can be shown.
std::string tga_picture(std::uint32_t seed) {
    // The seed makes pictures differ from each other, so a test can tell which received file a
    // restored one came from.
    std::string picture = tools_fixtures::patterned_picture(tools_fixtures::k_picture_bytes, seed);
    picture.replace(0, 18, std::string(tools::k_picture_header.begin(), tools::k_picture_header.end()));
    return picture;
}

// The path is only registered here; the file itself need not exist yet, and just one test goes on
// to write it.
platform::ProtectedFiles key_file_at(const std::filesystem::path& path) {
    platform::ProtectedFiles key_file;
    key_file.add("a key file", path);
    return key_file;
}

// A receive folder whose restorer hands the picture back as it came, and
// notes every name it was given.
class ReceiveFolderTest : public testing::Test {
protected:
    // The protected key sits at the very path where the restored picture of a received key.tga
    // would go, so that one name provokes the clash and other names are unaffected.
    ReceiveFolderTest()
        : m_received(m_temp.make_directory("rx")),
          m_restored(m_temp.make_directory("out")),
          m_folder({m_received, m_restored, key_file_at(m_restored / "key.restored.png")},
                   [this](std::span<const std::uint8_t> received, std::string_view name) {
                       // Logged before the throw below, so a refused file still counts as having
                       // reached the restorer.
                       m_restorer_calls.emplace_back(name);
                       if (name == "refused.tga") {
                           throw platform::DosError("No key fits", "recognising the key");
                       }
                       // The second field is the note that ends up in parentheses after the output
                       // path; when it is empty the line ends at the path.
                       return tools::RestoredPicture{{received.begin(), received.end()}, name == "noted.tga" ? "a note" : "", {}};
                   },
                   m_lines, m_notes, [] { return false; }) {}

    // Writing alone triggers nothing: the folder learns of the file through take(), an overflow
    // event or scan().
    void receive(std::string_view name, std::string_view bytes) const { write_file(m_received / std::string(name), bytes); }
    void take(std::string_view name) { m_folder.take({Kind::file_complete, std::string(name)}); }
    // Empties the log as it reads it, so each call returns just the names since the previous call.
    std::vector<std::string> restorer_calls() { return std::exchange(m_restorer_calls, {}); }

    // Members are built in this order and destroyed in reverse: the temporary folder must exist
    // before the two folders made in it.
    test_support::ScopedTempDir m_temp;
    fs::path m_received;
    fs::path m_restored;
    std::ostringstream m_lines;
    std::ostringstream m_notes;
    std::vector<std::string> m_restorer_calls;
    // Declared last because its constructor arguments use the paths and streams above, and its
    // restorer writes to the call log.
    tools::ReceiveFolder m_folder;
};

TEST_F(ReceiveFolderTest, WritesTheRestoredPictureAsAPngNamedForTheStem) {
    const std::string picture = tga_picture(1);
    receive("rx0042.tga", picture);
    // The bytes after the pixels must not reach the PNG: the expected image below is made from the
    // picture without them.
    receive("noted.tga", tga_picture(2) + "TGA footer");
    take("rx0042.tga");
    take("noted.tga");
    EXPECT_EQ(read_file(m_restored / "rx0042.restored.png"), png_of(picture));
    EXPECT_EQ(read_file(m_restored / "noted.restored.png"), png_of(tga_picture(2)));
    EXPECT_EQ(m_lines.str(), "rx0042.tga -> " + (m_restored / "rx0042.restored.png").string() + "\n" +
                                 "noted.tga -> " + (m_restored / "noted.restored.png").string() + " (a note)\n");
    EXPECT_EQ(m_notes.str(), "");
    EXPECT_EQ(read_file(m_received / "rx0042.tga"), picture);  // received files stay as they came
    EXPECT_EQ(m_folder.restored_count(), 2u);
    EXPECT_EQ(m_folder.skipped_count(), 0u);

    // A later file of the same stem replaces the restored picture.
    receive("rx0042.pic", tga_picture(3));
    // Same stem with another extension, so both received files map to rx0042.restored.png and the
    // later one wins.
    take("rx0042.pic");
    EXPECT_EQ(read_file(m_restored / "rx0042.restored.png"), png_of(tga_picture(3)));
    EXPECT_EQ(read_file(m_received / "rx0042.tga"), picture);
}

// Each file the folder cannot restore is one line on the notes, or nothing
// at all for what is no received picture (another program's temporary
// file, a subdirectory, a file gone already). A restored picture never
// replaces the key or what is no regular file.
TEST_F(ReceiveFolderTest, SkipsWhatIsNoPictureWithOneLine) {
    struct Case {
        std::string_view name;
        std::string_view note;  // "" for none
        // False also for key.tga and dir.tga, which are good pictures: their output path is
        // refused before any restoring is done.
        bool reaches_restorer;
    };
    receive("short.tga", "no picture");
    receive("empty.tga", "");
    receive("refused.tga", tga_picture(3));
    // Eight bits a channel and colour type 2 (RGB) take 3 bytes a pixel, hence 640 * 480 * 3 =
    // 921600 bytes of pixels.
    receive("large.png", tools_fixtures::make_png({640, 480, 8, 2, std::string(640 * 480 * 3, '\x40'), ""}));
    std::string alpha = tga_picture(7);
    alpha[16] = 32;  // an editor's picture with alpha: 32 bits a pixel
    receive("alpha.tga", alpha);
    receive("anim.gif", "GIF89a\x40\x01\x00\x01");
    // A complete, valid picture, so its leading dot is the one reason for passing it over.
    receive(".partial.tga", tga_picture(4));
    // A plain blocking open of a pipe with no writer would hang the test, so this also shows that
    // the file type is looked at first.
    ASSERT_EQ(mkfifo((m_received / "pipe").c_str(), 0666), 0);
    fs::create_directory(m_received / "sub");
    receive("key.tga", tga_picture(5));
    write_file(m_restored / "key.restored.png", "the key");
    receive("dir.tga", tga_picture(6));
    // A directory in the place of the output file: it must be neither replaced nor filled.
    fs::create_directory(m_restored / "dir.restored.png");
    const Case cases[] = {
        {"key.tga", "picshuffle: skipped key.tga: Path/File access error (writing the restored picture of key.tga)",
         false},
        {"dir.tga", "picshuffle: skipped dir.tga: Path/File access error (writing the restored picture of dir.tga)",
         false},
        {"short.tga", "picshuffle: skipped short.tga: Picture too short (reading short.tga): 10 bytes", false},
        {"empty.tga", "picshuffle: skipped empty.tga: Picture too short (reading empty.tga): 0 bytes", false},
        // A received picture cannot be fitted: scaling would mix its lines.
        {"large.png",
         "picshuffle: skipped large.png: Wrong picture size (reading large.png): 640 x 480 pixels; a shuffled "
         "picture is 320 x 256 and restores only at that size (an SSTV mode of 320 x 256 pixels: Martin 1 or 2, "
         "Scottie 1 or 2)\n",
         false},
        {"refused.tga", "picshuffle: skipped refused.tga: No key fits (recognising the key)\n", true},
        {"alpha.tga",
         "picshuffle: skipped alpha.tga: Unsupported TGA file (reading alpha.tga): a TGA file of 320 x 256 pixels, "
         "32 bits a pixel, true colour; a picture is a TGA file of 320 x 256 pixels, 24 bits a pixel, true colour, "
         "uncompressed, with no image id or colour map\n",
         false},
        {"anim.gif",
         "picshuffle: skipped anim.gif: Unsupported image format (reading anim.gif): a GIF image: convert it to PNG "
         "first\n",
         false},
        {"pipe", "picshuffle: skipped pipe: not a regular file\n", false},
        {".partial.tga", "", false},
        {"sub", "", false},
        {"gone.tga", "", false},
    };
    // Counted from the table: nine cases expect a note and three expect silence, so
    // skipped_count() must end at 9. Silent cases are not counted as skipped.
    std::size_t skipped = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Cleared for each case, so that the prefix and the single line end are checked on this
        // file's note alone.
        m_notes.str("");
        take(test.name);
        EXPECT_EQ(restorer_calls().size(), test.reaches_restorer ? 1u : 0u);
        if (test.note.empty()) {
            EXPECT_EQ(m_notes.str(), "");
        } else {
            ++skipped;
            const std::string notes = m_notes.str();
            // Searching backwards from position 0 can match only there, so this means "starts
            // with". Entries ending in a line end fix the whole line; the others leave the rest of
            // it open.
            EXPECT_EQ(notes.rfind(test.note, 0), 0u) << notes;
            EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 1) << notes;
        }
    }
    EXPECT_EQ(m_lines.str(), "");
    EXPECT_EQ(read_file(m_restored / "key.restored.png"), "the key");
    EXPECT_TRUE(fs::is_empty(m_restored / "dir.restored.png"));
    EXPECT_EQ(m_folder.skipped_count(), skipped);
    EXPECT_EQ(m_folder.restored_count(), 0u);
}

// After the kernel dropped events, the folder is looked at again: what came
// meanwhile is restored, what was taken already in the version it has is not.
TEST_F(ReceiveFolderTest, LostEventsMakeItRescanForWhatItHasNotTaken) {
    receive("a.tga", tga_picture(1));
    take("a.tga");
    // No event is delivered for b.tga and c.tga, as if the kernel had dropped them.
    receive("b.tga", tga_picture(2));
    receive("c.tga", tga_picture(3));
    EXPECT_EQ(restorer_calls(), std::vector<std::string>{"a.tga"});
    m_folder.take({Kind::overflow, ""});
    EXPECT_EQ(restorer_calls(), (std::vector<std::string>{"b.tga", "c.tga"}));
    EXPECT_EQ(m_notes.str(), "picshuffle: the system dropped events of " + m_received.string() +
                                 "; looking at every file again\n");
    // Nothing changed since the last look, so a second overflow must restore nothing.
    m_folder.take({Kind::overflow, ""});
    EXPECT_EQ(restorer_calls(), std::vector<std::string>{});
    // The extra bytes change the file's size too, so the new version does not differ by its time
    // stamp alone.
    receive("a.tga", tga_picture(4) + "longer now");
    m_folder.take({Kind::overflow, ""});
    EXPECT_EQ(restorer_calls(), std::vector<std::string>{"a.tga"});
    EXPECT_EQ(read_file(m_restored / "a.restored.png"), png_of(tga_picture(4)));
    // One each for a, b and c, then a again in its new version: restoring a file anew counts
    // again.
    EXPECT_EQ(m_folder.restored_count(), 4u);
}

// A file found by a scan and then announced by its event is restored once;
// an event after that (the file rewritten) restores it again, and so does
// every further event.
TEST_F(ReceiveFolderTest, AScanAndTheEventForTheSameFileRestoreItOnce) {
    receive("a.tga", tga_picture(1));
    m_folder.scan();
    // The scan has already taken this version, so its late event adds no call.
    take("a.tga");
    EXPECT_EQ(restorer_calls(), std::vector<std::string>{"a.tga"});
    receive("a.tga", tga_picture(2) + "rewritten");
    take("a.tga");
    // The file has not changed since the line before, yet it is restored again: only the event
    // that follows a scan is held back, not repeats in general.
    take("a.tga");
    EXPECT_EQ(restorer_calls(), (std::vector<std::string>{"a.tga", "a.tga"}));
    EXPECT_EQ(read_file(m_restored / "a.restored.png"), png_of(tga_picture(2)));
}

// A watched folder that goes away ends the watch with an error: nothing
// more can come.
TEST_F(ReceiveFolderTest, AFolderThatGoesIsAnError) {
    try {
        m_folder.take({Kind::directory_gone, ""});
        // Without this, a take() that returned normally would let the test pass with nothing
        // checked.
        ADD_FAILURE() << "no error";
    } catch (const platform::DosError& error) {
        EXPECT_EQ(error.message_text(), "Path not found");
        EXPECT_EQ(error.detail(), m_received.string() + " was removed or moved away");
    }
}

TEST(RestoredName, IsTheStemAndDotRestoredPng) {
    struct Case {
        std::string_view received;
        std::string_view restored;
    };
    // Only the last extension is dropped: the dot in "13.05" stays, a name with no extension keeps
    // its full length, and an already restored name gets a second ".restored".
    const Case cases[] = {
        {"rx0042.png", "rx0042.restored.png"},
        {"rx0042.jpg", "rx0042.restored.png"},
        {"rx0042", "rx0042.restored.png"},
        {"2026-12-24 13.05 Martin 1.png", "2026-12-24 13.05 Martin 1.restored.png"},
        {"rx0042.restored.png", "rx0042.restored.restored.png"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.received);
        EXPECT_EQ(tools::restored_name_for(test.received), test.restored);
    }
}

TEST(ReceiveFolders, AreRefusedWhenRestoredPicturesWouldLandInTheWatchedFolder) {
    test_support::ScopedTempDir temp;
    const fs::path received = temp.make_directory("rx");
    temp.make_directory("rx/out");
    temp.make_directory("out");
    write_file(temp.path() / "file", "");
    // A second path to the same folder, which a comparison of path texts would miss.
    fs::create_directory_symlink(received, temp.path() / "link to rx");
    struct Case {
        std::string_view name;
        fs::path received;
        fs::path restored;
        std::string_view message;  // "" for accepted folders
        std::string_view detail;   // part of it
    };
    // The rule is one-sided: the restored folder may contain the received one, as outputs then
    // land beside rx, but it may not be rx or lie within it.
    const Case cases[] = {
        {"two folders", received, temp.path() / "out", "", ""},
        {"the received folder inside the restored one", received, temp.path(), "", ""},
        {"the same folder", received, received, "Path/File access error", " is the received pictures' folder"},
        {"the same folder spelt otherwise", received, received / "." / ".." / "rx", "Path/File access error",
         " is the received pictures' folder"},
        {"the same folder through a link", received, temp.path() / "link to rx", "Path/File access error",
         " is the received pictures' folder"},
        {"inside the received folder", received, received / "out", "Path/File access error", " lies inside "},
        {"no restored folder", received, temp.path() / "missing", "Path not found", "missing does not exist"},
        {"a file as restored folder", received, temp.path() / "file", "Path not found", "file is no directory"},
        {"no received folder", temp.path() / "missing", temp.path() / "out", "Path not found", "missing does not exist"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            tools::check_receive_folders({test.received, test.restored});
            // Reached only when the folders were accepted, so a case that expects a refusal fails
            // here.
            EXPECT_EQ(test.message, "");
        } catch (const platform::DosError& error) {
            // An accepted case that throws fails here, since its expected message is empty.
            EXPECT_EQ(error.message_text(), test.message);
            EXPECT_NE(error.detail().find(test.detail), std::string::npos) << error.detail();
        }
    }
}

}  // namespace
