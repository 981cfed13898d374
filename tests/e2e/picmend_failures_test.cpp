// The restorer's fatal errors end to end: the report, the exit status, and
// that nothing of the user's is lost or half-written.
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/picture_fixture.h"
#include "tests/support/special_files.h"

namespace {

using namespace test_support::restore_names;

// Brings picmend to a fatal error in many ways and checks that it names the cause, exits with 255
// and leaves the user's files as they were. For the table of cases, ready() lays out a start
// directory fit for a complete run, set_up spoils it, and the loop records the tree, runs picmend
// and compares. Two further tests cover a standard output that cannot take the report and a drive
// C variable that is not set. Each run has its own RestoreFixture, so no damage carries over to
// the next.
struct Case {
    std::string_view name;
    // Runs before the tree is recorded, so whatever it creates counts as the user's own and must
    // survive the run as well. Cases that need no damage pass ready itself.
    std::function<void(RestoreFixture&)> set_up;
    std::string_view message;      // the report line begins with it
    std::string_view also_names;   // the report also holds this
    // Root is not held back by permission bits, so the read-only cases fail as intended only when
    // picmend runs as another user.
    bool as_unprivileged_user = false;
    // PICMEND_SCREENSHOT, relative to the start directory; empty: none.
    std::string_view screenshot = {};
};

// A start directory ready for a complete run: picture, key, configuration,
// and an old output picture that a failed run must leave as it was.
void ready(RestoreFixture& fixture) {
    write_file(fixture.work() / "IN.TGA", test_support::distinct_picture());
    write_file(fixture.work() / "PERSO.KEY", KeyFixture::identity().file_text());
    // The checks after the runs compare with this exact text, so it must change there too.
    write_file(fixture.work() / "OUT.TGA", "old output");
    // A case that needs other paths calls write_configuration again after ready(), and the later
    // call is the one picmend reads.
    fixture.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY");
}

// Gives the identity key's text with the first occurrence of `from` replaced; the lengths may
// differ. `from` must occur in the text: otherwise find gives npos and replace throws
// std::out_of_range.
std::string key_text_with(std::string_view from, std::string_view to) {
    std::string text = KeyFixture::identity().file_text();
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Every case goes through the same checks, so a new fatal error needs only a new row. The tree is
// recorded after set_up and before the run, which makes any difference found later picmend's
// doing.
TEST(PicmendFailures, EachFatalErrorReportsAndLosesNothing) {
    const Case cases[] = {
        {"no configuration file", [](RestoreFixture& f) { ready(f); fs::remove(f.drive_c() / "mixolane.004"); },
         "File not found", "mixolane.004"},
        {"configuration of 13 lines",
         [](RestoreFixture& f) {
             ready(f);
             std::string text = read_file(f.drive_c() / "mixolane.004");
             // The key path is the last item, so cutting the text where it starts leaves the 13
             // lines before it whole, line ends included.
             write_file(f.drive_c() / "mixolane.004", text.substr(0, text.rfind("PERSO.KEY")));
         },
         "Input past end of file", "mixolane.004"},
        {"configuration with LF line ends",
         [](RestoreFixture& f) { ready(f); f.write_configuration("IN.TGA", "OUT.TGA", "PERSO.KEY", "\n"); },
         "Input past end of file", "LF alone"},
        {"empty input path", [](RestoreFixture& f) { ready(f); f.write_configuration("", "OUT.TGA", "PERSO.KEY"); },
         "Bad file name or number", ""},
        {"a comma on line 3 moves the input path to item 7's line",
         [](RestoreFixture& f) {
             ready(f);
             std::string text = read_file(f.drive_c() / "mixolane.004");
             write_file(f.drive_c() / "mixolane.004", text.replace(text.find("item3"), 5, "item,3"));
         },
         "File not found", "item 8 of c:\\mixolane.004"},
        {"one configuration line ends with LF alone",
         [](RestoreFixture& f) {
             ready(f);
             std::string text = read_file(f.drive_c() / "mixolane.004");
             // Lines 2 and 3 become one item: a 15th line gives the 14th.
             text.replace(text.find("item2\r\n"), 7, "item2\n");
             write_file(f.drive_c() / "mixolane.004", text + "item15\r\n");
         },
         "File not found", "LF alone"},
        // Its escape byte must not reach the terminal as an escape.
        {"an input path holding an escape sequence",
         [](RestoreFixture& f) { ready(f); f.write_configuration("IN\x1b[31mRED.TGA", "OUT.TGA", "PERSO.KEY"); },
         "Bad file name", "IN\xE2\x86\x90[31mRED.TGA"},
        {"an input path of characters outside code page 437",
         [](RestoreFixture& f) { ready(f); f.write_configuration("\xE6\x97\xA5.TGA", "OUT.TGA", "PERSO.KEY"); },
         "Bad file name", "holds \xE6\x97\xA5, a character outside code page 437"},
        {"absent input picture", [](RestoreFixture& f) { ready(f); fs::remove(f.work() / "IN.TGA"); },
         "File not found", "IN.TGA"},
        {"input on a drive without mapping",
         [](RestoreFixture& f) { ready(f); f.write_configuration("Q:\\IN.TGA", "OUT.TGA", "PERSO.KEY"); },
         "Device unavailable", "DOS_DRIVE_Q"},
        {"input in a directory that does not exist",
         [](RestoreFixture& f) { ready(f); f.write_configuration("NODIR\\IN.TGA", "OUT.TGA", "PERSO.KEY"); },
         "Path not found", ""},
        {"absent key file", [](RestoreFixture& f) { ready(f); fs::remove(f.work() / "PERSO.KEY"); },
         "File not found", "PERSO.KEY"},
        {"key file that is a directory",
         [](RestoreFixture& f) { ready(f); fs::remove(f.work() / "PERSO.KEY"); fs::create_directory(f.work() / "PERSO.KEY"); },
         "Path/File access error", "PERSO.KEY"},
        {"key file of 2307 items",
         [](RestoreFixture& f) {
             ready(f);
             std::string text = KeyFixture::identity().file_text();
             // Searching from the end finds the last 767, so all numbers before it stay valid and
             // the only thing wrong is that the items run out.
             write_file(f.work() / "PERSO.KEY", text.substr(0, text.rfind(" 767 ")));
         },
         "Input past end of file", "PERSO.KEY"},
        {"key item 40000",
         [](RestoreFixture& f) { ready(f); write_file(f.work() / "PERSO.KEY", key_text_with(" 5  6 ", " 5  40000 ")); },
         "Overflow", "PERSO.KEY"},
        {"key whose inverse is no permutation",
         [](RestoreFixture& f) {
             ready(f);
             std::string text = KeyFixture::identity().file_text();
             // The last colon that ends a line stands before the inverse table. Searching from
             // there leaves the earlier 7s alone.
             std::size_t inverse = text.rfind(":\r\n");
             // Entry 7 of the identity inverse holds 7. Now 6 occurs twice and 7 not at all, so
             // the table is no permutation, and the report must point at entry 7.
             text.replace(text.find(" 7 ", inverse), 3, " 6 ");
             write_file(f.work() / "PERSO.KEY", text);
         },
         "Illegal function call", "entry 7"},
        {"a plain file named TMP", [](RestoreFixture& f) { ready(f); write_file(f.work() / "TMP", "my file"); },
         "Path/File access error", "TMP"},
        {"a directory tmp of the user's, which is no work directory",
         [](RestoreFixture& f) {
             ready(f);
             fs::create_directory(f.work() / "tmp");
             // DOS names ignore case, so tmp stands where TMP would go. The photo in it must still
             // be there after the refusal.
             write_file(f.work() / "tmp" / "photo.img", "the user's");
         },
         "Path/File access error", "/tmp is a directory of the user's"},
        {"a directory Tmp of the user's",
         [](RestoreFixture& f) { ready(f); fs::create_directory(f.work() / "Tmp"); },
         "Path/File access error", "/Tmp is a directory of the user's"},
        {"TMP a symbolic link to a directory elsewhere",
         [](RestoreFixture& f) {
             ready(f);
             // The link's target lies outside the start directory but under root(), so the
             // recorded tree would show a file written through the link.
             fs::create_directory(f.root() / "elsewhere");
             fs::create_directory_symlink(f.root() / "elsewhere", f.work() / "TMP");
         },
         "Path/File access error", "TMP is a symbolic link"},
        {"a foreign IMG file in TMP",
         [](RestoreFixture& f) {
             ready(f);
             fs::create_directory(f.work() / "TMP");
             // The LIGNE prefix alone does not make a line file: this name must be refused as
             // foreign and the file kept.
             write_file(f.work() / "TMP" / "LIGNE007.IMG", "mine");
         },
         "Path/File access error", "LIGNE007.IMG"},
        {"a file of a line file's name but longer than a line file, in TMP",
         [](RestoreFixture& f) {
             ready(f);
             fs::create_directory(f.work() / "TMP");
             // Here the name is right and only the size gives the file away, so the report states
             // the 5000 bytes.
             write_file(f.work() / "TMP" / "LIGNE1.IMG", std::string(5000, 'u'));
             // A second file, which the report need not name; the comparison of the tree shows
             // whether it was deleted before the refusal.
             write_file(f.work() / "TMP" / "kigne5.img", "notes\n");
         },
         "Path/File access error", "LIGNE1.IMG holds 5000 bytes"},
        {"an empty input picture",
         [](RestoreFixture& f) { ready(f); write_file(f.work() / "IN.TGA", ""); },
         "Input past end of file", "IN.TGA"},
        {"output inside TMP",
         [](RestoreFixture& f) {
             ready(f);
             fs::create_directory(f.work() / "TMP");
             f.write_configuration("IN.TGA", "TMP\\OUT.IMG", "PERSO.KEY");
         },
         "Path/File access error", "TMP"},
        {"read-only output picture",
         [](RestoreFixture& f) {
             ready(f);
             fs::permissions(f.work() / "OUT.TGA", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "Path/File access error", "OUT.TGA", true},
        {"read-only start directory",
         [](RestoreFixture& f) {
             ready(f);
             fs::path output_dir = f.root() / "out";
             fs::create_directory(output_dir);
             // The output directory is open to everyone, so the output path gives no reason to
             // fail and the error must come from creating TMP.
             fs::permissions(output_dir, fs::perms::all);
             f.write_configuration("IN.TGA", output_dir.string() + "/OUT.TGA", "PERSO.KEY");
             // Mode 0755: the owner keeps write access, while the unprivileged user may read and
             // enter the directory but create nothing in it.
             fs::permissions(f.work(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
         },
         "Path/File access error", "TMP", true},
        {"output a dangling link into TMP",
         [](RestoreFixture& f) {
             ready(f);
             // create_symlink fails if the name is taken, so the old picture has to go first.
             fs::remove(f.work() / "OUT.TGA");
             // A relative target is resolved from the link's own directory, here to TMP/LIGNE5.IMG
             // in the start directory. It need not exist: picmend must work out where the link
             // leads without a file at its end.
             fs::create_symlink("TMP/LIGNE5.IMG", f.work() / "OUT.TGA");
         },
         "Path/File access error", "lies in the work directory TMP"},
        {"output a character device",
         [](RestoreFixture& f) {
             ready(f);
             test_support::make_character_device(f.work() / "NULL");
             f.write_configuration("IN.TGA", "NULL", "PERSO.KEY");
         },
         "Path/File access error", "is a character device"},
        {"output a FIFO",
         [](RestoreFixture& f) {
             ready(f);
             // Opening a FIFO for writing waits until somebody reads it. A run that opened the
             // output before checking its kind would hang instead of reporting.
             test_support::make_fifo(f.work() / "PIPE");
             f.write_configuration("IN.TGA", "PIPE", "PERSO.KEY");
         },
         "Path/File access error", "is a FIFO"},
        {"output a directory",
         [](RestoreFixture& f) {
             ready(f);
             fs::create_directory(f.work() / "PICS");
             f.write_configuration("IN.TGA", "PICS", "PERSO.KEY");
         },
         "Path/File access error", "is a directory"},
        {"output the key file",
         [](RestoreFixture& f) { ready(f); f.write_configuration("IN.TGA", "perso.key", "PERSO.KEY"); },
         "Path/File access error", "is the key file"},
        {"output the run configuration",
         [](RestoreFixture& f) { ready(f); f.write_configuration("IN.TGA", "C:\\MIXOLANE.004", "PERSO.KEY"); },
         "Path/File access error", "is the run configuration"},
        {"output the splash picture",
         [](RestoreFixture& f) {
             ready(f);
             // With a copy in the start directory the output path meets an existing splash
             // picture, in other letter case. The next case has no such file and so gets a
             // different report.
             fs::copy_file(test_support::program_path("mixolane.DAT"), f.work() / "mixolane.DAT");
             f.write_configuration("IN.TGA", "MIXOLANE.DAT", "PERSO.KEY");
         },
         "Path/File access error", "is the splash picture"},
        // The splash picture lies beside the program: a file of its name in
        // the start directory would be taken for it by every later run.
        {"output named like the splash picture",
         [](RestoreFixture& f) { ready(f); f.write_configuration("IN.TGA", "Mixolane.dat", "PERSO.KEY"); },
         "Path/File access error",
         "Mixolane.dat) bears the name of the splash picture (mixolane.DAT) in the start directory"},
        {"output a link to the splash picture's name in the start directory",
         [](RestoreFixture& f) {
             ready(f);
             // The link's own name is harmless and its target does not exist yet; writing through
             // it would create a file of the splash picture's name.
             fs::create_symlink("MIXOLANE.DAT", f.work() / "NEW.TGA");
             f.write_configuration("IN.TGA", "NEW.TGA", "PERSO.KEY");
         },
         "Path/File access error", "NEW.TGA) bears the name of the splash picture"},
        {"screenshot named like the splash picture", ready, "Path/File access error",
         "mixolane.dat bears the name of the splash picture", false, "mixolane.dat"},
        // Standard output is the test's pipe.
        {"screenshot to standard output, a pipe", ready, "Path/File access error", "/dev/stdout is a FIFO", false,
         "/dev/stdout"},
        {"screenshot the key file", ready, "Path/File access error", "is the key file", false, "PERSO.KEY"},
        {"screenshot the input picture", ready, "Path/File access error", "is the input picture", false, "IN.TGA"},
        {"screenshot the output picture", ready, "Path/File access error", "is the output picture", false,
         "OUT.TGA"},
        {"screenshot the output picture not yet written",
         [](RestoreFixture& f) { ready(f); fs::remove(f.work() / "OUT.TGA"); },
         "Path/File access error", "is the output picture", false, "OUT.TGA"},
        {"screenshot a FIFO",
         [](RestoreFixture& f) { ready(f); test_support::make_fifo(f.work() / "shot.png"); },
         "Path/File access error", "is a FIFO", false, "shot.png"},
        {"screenshot read-only (as an unprivileged user)",
         [](RestoreFixture& f) {
             ready(f);
             write_file(f.work() / "shot.png", "an old picture");
             fs::permissions(f.work() / "shot.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "Path/File access error", "read-only", true, "shot.png"},
        {"screenshot in a directory that does not exist", ready, "Path not found", "nodir", false, "nodir/x.png"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        test.set_up(fixture);
        std::map<fs::path, std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(fixture.root())) {
            // is_directory follows links, so a link to a directory needs the second test to be
            // recorded. Plain directories are left out because picmend may create its work
            // directory in the tree.
            if (!entry.is_directory() || entry.is_symlink()) {
                before[entry.path()] = test_support::describe_entry(entry.path());
            }
        }
        test_support::ProcessOptions options;
        options.as_unprivileged_user = test.as_unprivileged_user;
        if (!test.screenshot.empty()) {
            options.environment["PICMEND_SCREENSHOT"] = std::string(test.screenshot);
        }
        auto result = fixture.run_picmend(options);
        EXPECT_EQ(result.exit_status, 255) << "signal " << result.signal << ", timed out " << result.timed_out
                                           << ", output: " << result.standard_output
                                           << ", errors: " << result.standard_error;
        const std::string& out = result.standard_output;
        // rfind from position 0 can match only at the start, so this tests for a prefix: the
        // output must open with a line break and the message, as in "\nFile not found".
        EXPECT_EQ(out.rfind("\n" + std::string(test.message), 0), 0u) << out;
        EXPECT_NE(out.find("picmend"), std::string::npos) << out;
        EXPECT_NE(out.find(test.also_names), std::string::npos) << out;
        // The case with the escape sequence expects a left arrow in place of the byte; this check
        // holds for every report.
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no escape reaches the terminal: " << out;
        EXPECT_EQ(out.find("Hit any key"), std::string::npos) << "output is redirected: no key wait";
        for (const auto& [path, what] : before) {
            EXPECT_EQ(test_support::describe_entry(path), what) << path << " was lost or changed";
        }
        // Passes if the output picture is absent, as where set_up removed it, or still holds the
        // old text. exists follows links, so a dangling OUT.TGA counts as absent.
        EXPECT_FALSE(fs::exists(fixture.work() / "OUT.TGA") && read_file(fixture.work() / "OUT.TGA") != "old output");
        for (const auto& entry : fs::recursive_directory_iterator(fixture.root())) {
            std::string name = entry.path().filename().string();
            // Names already recorded are exempt, since some cases put LIGNE files into TMP
            // themselves.
            EXPECT_FALSE(!before.contains(entry.path()) && (name.starts_with("LIGNE") || name.starts_with("KIGNE")))
                << "line file written: " << name;
            // A new directory, such as an empty TMP, is allowed; a new file of any kind is not.
            EXPECT_TRUE(before.contains(entry.path()) || entry.is_directory()) << "new file: " << entry.path();
        }
    }
}

// A report that standard output cannot take is not lost: it goes to
// standard error. A closed standard output's number goes to no file.
TEST(PicmendFailures, AReportTheScreenCannotTakeGoesToStandardError) {
    struct Case {
        std::string_view name;
        test_support::StandardOutput output;
    };
    // The write fails for a different reason each time: no open descriptor, no space left, no
    // reader at the other end.
    const Case cases[] = {
        {"standard output closed", test_support::StandardOutput::closed},
        {"a full disk", test_support::StandardOutput::full_device},
        {"a pipe nobody reads", test_support::StandardOutput::closed_pipe},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RestoreFixture fixture;
        ready(fixture);
        // A missing key file is a plain way to get a fatal error.
        fs::remove(fixture.work() / "PERSO.KEY");
        test_support::ProcessOptions options;
        options.standard_output = test.output;
        auto result = fixture.run_picmend(options);
        // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default.
        // Signal 0 shows that picmend lived on to use standard error.
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exit_status, 255);
        EXPECT_EQ(result.standard_error.rfind("\nFile not found in picmend: reading the key file", 0), 0u)
            << result.standard_error;
        // With standard output closed, the next file opened could get descriptor 1 and receive the
        // report's text. Both pictures are therefore compared in full.
        EXPECT_EQ(read_file(fixture.work() / "OUT.TGA"), "old output");
        EXPECT_EQ(read_file(fixture.work() / "IN.TGA"), test_support::distinct_picture());
    }
}

// Starts picmend through run_process with an environment set here, in which DOS_DRIVE_C does not
// appear. The report must name both that variable and the directory used in its place.
TEST(PicmendFailures, UnsetDriveCVariableNamesTheDefaultDirectory) {
    RestoreFixture fixture;
    ready(fixture);
    test_support::ProcessOptions options;
    // The default directory lies under HOME. Pointing HOME into the fixture, where this test
    // creates no such directory, keeps the result independent of the real user's files.
    options.environment["HOME"] = (fixture.root() / "home").string();
    options.environment["PICMEND_VIDEO"] = "headless";
    options.working_directory = fixture.work();
    auto result = test_support::run_process(test_support::program_path("picmend"), options);
    EXPECT_EQ(result.exit_status, 255);
    // The missing drive must be reported as such, before any complaint about the configuration
    // file on it.
    EXPECT_EQ(result.standard_output.rfind("\nDevice unavailable", 0), 0u) << result.standard_output;
    EXPECT_NE(result.standard_output.find("DOS_DRIVE_C"), std::string::npos) << result.standard_output;
    EXPECT_NE(result.standard_output.find(".local/share/dos/c"), std::string::npos) << result.standard_output;
}

}  // namespace
