// The in-process command interpreter: every command's effect on a real drive
// C and what it says, and the splitting of command lines.
#include "platform/dos/dos_command_interpreter.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

#include "platform/core/cp437.h"
#include "tests/support/file_test_support.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using file_test_support::ScopedCurrentDirectory;
using platform::DosCommandInterpreter;
using platform::DosFileSystem;
using platform::DriveMap;
using test_support::read_file;
using test_support::ScopedTempDir;
using test_support::write_file;

// What a drive holds, one entry a line: "DIR/" for a directory, "NAME" for a
// file that holds its own first name, "NEW<OLD" for a file named NEW that
// holds what OLD held.
std::vector<std::string> listing(const fs::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_directory()) {
            entries.push_back(name + "/");
            continue;
        }
        std::string contents = read_file(entry.path());
        entries.push_back(contents == name ? name : name + "<" + contents);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void create(const fs::path& root, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        if (entry.ends_with('/')) {
            fs::create_directories(root / entry);
        } else {
            write_file(root / entry, entry);
        }
    }
}

struct Drive {
    ScopedTempDir temp;
    fs::path c = temp.make_directory("c");
    DosFileSystem file_system{[this] {
        DriveMap drives;
        drives.set('C', c);
        return drives;
    }()};
    DosCommandInterpreter interpreter{file_system};
};

TEST(DosCommandInterpreter, CommandsHaveTheirEffectsAndSayWhatFailed) {
    struct Case {
        std::string_view name;
        std::vector<std::string> before;
        std::string_view current;  // below the root of drive C
        std::string command;
        bool succeeded;
        std::string_view message;
        std::vector<std::string> after;
        std::string_view current_after;
    };
    const Case cases[] = {
        // MD
        {"md makes TMP in upper case", {}, "", "md tmp", true, "", {"TMP/"}, ""},
        {"mkdir", {}, "", "MKDIR Work", true, "", {"WORK/"}, ""},
        {"md of an existing directory changes nothing", {"tmp/", "tmp/A"}, "", "md TMP", false,
         "Unable to create directory", {"tmp/", "tmp/A"}, ""},
        {"md over a file", {"TMP"}, "", "md tmp", false, "Unable to create directory", {"TMP"}, ""},
        {"md below a missing directory", {}, "", "md a\\b", false, "Unable to create directory", {}, ""},
        {"md with a path", {"A/"}, "", "md a\\b", true, "", {"A/", "A/B/"}, ""},
        {"md without a name", {}, "", "md", false, "Required parameter missing", {}, ""},
        {"md with two names", {}, "", "md a b", false, "Too many parameters - b", {}, ""},
        {"md on a drive without mapping", {}, "", "md q:\\x", false, "Invalid drive specification", {}, ""},
        {"no shell reads the names", {}, "", "md `id`", true, "", {"`ID`/"}, ""},
        // CD
        {"cd into a directory in any case", {"TMP/"}, "", "CD tmp", true, "", {"TMP/"}, "TMP"},
        {"chdir", {"TMP/"}, "", "CHDIR TMP", true, "", {"TMP/"}, "TMP"},
        {"cd ..", {"TMP/"}, "TMP", "CD ..", true, "", {"TMP/"}, ""},
        {"cd.. without a blank", {"TMP/"}, "TMP", "cd..", true, "", {"TMP/"}, ""},
        {"cd .. stays at the drive root", {}, "", "CD ..", true, "", {}, ""},
        {"cd from the root", {"A/", "A/B/"}, "A/B", "cd \\a", true, "", {"A/", "A/B/"}, "A"},
        {"cd into a missing directory", {}, "", "CD TMP", false, "Invalid directory", {}, ""},
        {"cd into a file", {"TMP"}, "", "CD TMP", false, "Invalid directory", {"TMP"}, ""},
        {"cd alone", {"TMP/"}, "TMP", "cd", true, "", {"TMP/"}, "TMP"},
        // REN with one name
        {"ren one file", {"LIGNE0.IMG"}, "", "REN LIGNE0.IMG KIGNE517.IMG", true, "", {"KIGNE517.IMG<LIGNE0.IMG"},
         ""},
        {"rename, in any case, to upper case", {"ligne0.img"}, "", "RENAME LIGNE0.IMG kigne5.img", true, "",
         {"KIGNE5.IMG<ligne0.img"}, ""},
        {"ren refuses an existing target", {"A.TXT", "B.TXT"}, "", "ren a.txt b.txt", false,
         "Duplicate file name or file not found", {"A.TXT", "B.TXT"}, ""},
        {"ren refuses a target in another case", {"A.TXT", "b.txt"}, "", "ren a.txt B.TXT", false,
         "Duplicate file name or file not found", {"A.TXT", "b.txt"}, ""},
        {"ren onto its own name in another case", {"abc.txt"}, "", "ren abc.txt ABC.TXT", true, "",
         {"ABC.TXT<abc.txt"}, ""},
        {"ren onto its very own name", {"ABC.TXT"}, "", "ren abc.txt ABC.TXT", false,
         "Duplicate file name or file not found", {"ABC.TXT"}, ""},
        {"ren of a missing file", {}, "", "ren a.txt b.txt", false, "Duplicate file name or file not found", {},
         ""},
        {"ren leaves directories alone", {"A/"}, "", "ren a b", false, "Duplicate file name or file not found",
         {"A/"}, ""},
        {"ren in another directory, the file stays there", {"D/", "D/A.TXT"}, "", "ren d\\a.txt b.txt", true, "",
         {"D/", "D/B.TXT<D/A.TXT"}, ""},
        {"ren to a path", {"A.TXT", "D/"}, "", "ren a.txt d\\b.txt", false, "Invalid parameter - d\\b.txt",
         {"A.TXT", "D/"}, ""},
        {"ren with one name", {"A.TXT"}, "", "ren a.txt", false, "Required parameter missing", {"A.TXT"}, ""},
        // REN with wildcards
        {"ren kign*.IMG lign*.IMG",
         {"KIGNE517.IMG", "kigne5.img", "KIGNE2.TXT", "OTHER.IMG", "KIGN.IMG/"}, "", "ren kign*.IMG lign*.IMG",
         true, "",
         {"KIGN.IMG/", "KIGNE2.TXT", "LIGNE5.IMG<kigne5.img", "LIGNE517.IMG<KIGNE517.IMG", "OTHER.IMG"}, ""},
        {"ren with question marks", {"LIGNE1.IMG", "LIGNE2.IMG", "LIGNE12.IMG"}, "", "ren LIGNE?.IMG K?????X.IMG",
         true, "", {"KIGNE1X.IMG<LIGNE1.IMG", "KIGNE2X.IMG<LIGNE2.IMG", "LIGNE12.IMG"}, ""},
        {"ren of extensions", {"A.TXT", "B.TXT", "C.DOC"}, "", "ren *.txt *.bak", true, "",
         {"A.BAK<A.TXT", "B.BAK<B.TXT", "C.DOC"}, ""},
        {"ren of many onto one name renames the first only", {"A.TXT", "B.TXT"}, "", "ren *.TXT C.TXT", false,
         "Duplicate file name or file not found", {"B.TXT", "C.TXT<A.TXT"}, ""},
        // Name order by the bytes: "KIGNE1.I" before "KIGNE100", names that
        // share eight bytes by what follows, a short name before its longer ones.
        {"ren of many onto one name renames the first in name order",
         {"KIGNE12.IMG", "KIGNE100.IMX", "KIGNE120.IMG", "KIGNE100.IMG", "KIGNE1.IMG", "KIGNE.IMG", "KIGNE10.IMG"},
         "", "ren kigne1*.* C.IMG", false, "Duplicate file name or file not found",
         {"C.IMG<KIGNE1.IMG", "KIGNE.IMG", "KIGNE10.IMG", "KIGNE100.IMG", "KIGNE100.IMX", "KIGNE12.IMG",
          "KIGNE120.IMG"}, ""},
        {"ren of many onto one name renames the first that shares eight bytes",
         {"KIGNE100.IMX", "KIGNE100.IMG", "KIGNE100.IM"}, "", "ren kigne100.* C.IMG", false,
         "Duplicate file name or file not found", {"C.IMG<KIGNE100.IM", "KIGNE100.IMG", "KIGNE100.IMX"}, ""},
        {"ren of wildcards that match nothing", {"A.TXT"}, "", "ren *.img *.bak", false,
         "Duplicate file name or file not found", {"A.TXT"}, ""},
        // DEL
        {"del *.img in any case, files only",
         {"A.IMG", "b.img", "C.Img", "D.TXT", "SUB.IMG/", "SUB.IMG/E.IMG", "IMG"}, "", "del *.img", true, "",
         {"D.TXT", "IMG", "SUB.IMG/", "SUB.IMG/E.IMG"}, ""},
        {"erase one file in any case", {"D.TXT", "E.TXT"}, "", "ERASE d.txt", true, "", {"E.TXT"}, ""},
        {"del with nothing to match", {"D.TXT"}, "", "del *.img", false, "File not found", {"D.TXT"}, ""},
        {"del of a missing file", {}, "", "del a.txt", false, "File not found", {}, ""},
        {"del of a directory deletes nothing", {"TMP/", "TMP/A.IMG"}, "", "del tmp", false, "File not found",
         {"TMP/", "TMP/A.IMG"}, ""},
        {"del in another directory", {"TMP/", "TMP/A.IMG", "B.IMG"}, "", "del tmp\\*.img", true, "",
         {"B.IMG", "TMP/"}, ""},
        {"del with a switch deletes nothing", {"A.IMG"}, "", "del *.img /p", false, "Invalid switch - /p",
         {"A.IMG"}, ""},
        // RD
        {"rd of an empty directory", {"TMP/"}, "", "RD TMP", true, "", {}, ""},
        {"rmdir in any case", {"Tmp/"}, "", "rmdir TMP", true, "", {}, ""},
        {"rd of a directory that is not empty", {"TMP/", "TMP/KEEP.TXT"}, "", "RD TMP", false,
         "Invalid path, not directory, or directory not empty", {"TMP/", "TMP/KEEP.TXT"}, ""},
        {"rd of a file", {"TMP"}, "", "RD TMP", false, "Invalid path, not directory, or directory not empty",
         {"TMP"}, ""},
        {"rd of a missing directory", {}, "", "RD TMP", false,
         "Invalid path, not directory, or directory not empty", {}, ""},
        {"rd of the current directory", {"TMP/"}, "TMP", "RD ..\\TMP", false,
         "Attempt to remove current directory - ..\\TMP", {"TMP/"}, "TMP"},
        // Anything else
        {"an unknown command", {}, "", "format c:", false, "Bad command or file name", {}, ""},
        {"a program name", {}, "", "COMMAND.COM /C md x", false, "Bad command or file name", {}, ""},
        {"an empty line", {"A"}, "", "", true, "", {"A"}, ""},
        {"blanks only", {"A"}, "", "   ", true, "", {"A"}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Drive drive;
        create(drive.c, test.before);
        ScopedCurrentDirectory current(drive.c / test.current);
        platform::CommandOutcome outcome = drive.interpreter.run(test.command);
        EXPECT_EQ(outcome.succeeded, test.succeeded);
        EXPECT_EQ(outcome.message, test.message);
        EXPECT_EQ(listing(drive.c), test.after);
        EXPECT_EQ(fs::current_path(), fs::canonical(drive.c / test.current_after));
    }
}

// The commands of a restore, in order, on line files that each hold their name.
TEST(DosCommandInterpreter, RunsTheRestorersCommands) {
    Drive drive;
    ScopedCurrentDirectory current(drive.c);
    auto run = [&](std::string_view command) {
        platform::CommandOutcome outcome = drive.interpreter.run(command);
        EXPECT_TRUE(outcome.succeeded) << command << ": " << outcome.message;
    };
    run("md tmp");
    run("CD TMP");
    const int inverse[] = {2, 0, 3, 1};
    for (int line = 0; line < 4; ++line) {
        write_file(drive.c / "TMP" / ("LIGNE" + std::to_string(line) + ".IMG"), "line " + std::to_string(line));
    }
    for (int line = 0; line < 4; ++line) {
        run("REN LIGNE" + std::to_string(line) + ".IMG KIGNE" + std::to_string(inverse[line]) + ".IMG");
    }
    run("ren kign*.IMG lign*.IMG");
    EXPECT_EQ(listing(drive.c), (std::vector<std::string>{"TMP/", "TMP/LIGNE0.IMG<line 1", "TMP/LIGNE1.IMG<line 3",
                                                          "TMP/LIGNE2.IMG<line 0", "TMP/LIGNE3.IMG<line 2"}));
    run("del *.img");
    run("CD ..");
    run("RD TMP");
    EXPECT_TRUE(fs::is_empty(drive.c));
    EXPECT_EQ(fs::current_path(), fs::canonical(drive.c));
}

// In the held directory REN and DEL find a plain name in its listing; what
// they find and say is what they find and say anywhere else.
// TMP beneath `root` with the directory SUB.IMG and three files, two of
// whose names fold alike; each file holds its path below the drive, as
// listing() shows it.
void create_tmp_of_three_files(const fs::path& root) {
    create(root, {"TMP/", "TMP/SUB.IMG/"});
    for (const char* name : {"TMP/Ab.img", "TMP/Ligne0.img", "TMP/aB.img"}) {
        write_file(root / name, name);
    }
}

TEST(DosCommandInterpreter, RenAndDelFindNamesInAHeldDirectoryAsElsewhere) {
    struct Case {
        const char* command;
        const char* message;  // empty on success
        std::vector<std::string> after;
    };
    const std::vector<std::string> before = {"TMP/", "TMP/Ab.img", "TMP/Ligne0.img", "TMP/SUB.IMG/", "TMP/aB.img"};
    const Case cases[] = {
        {"REN ligne0.img KIGNE7.IMG", "", {"TMP/", "TMP/Ab.img", "TMP/KIGNE7.IMG<TMP/Ligne0.img", "TMP/SUB.IMG/",
                                           "TMP/aB.img"}},
        // The names are found wherever they stand in the line, whatever separates them.
        {"ren;;ligne0.img,kigne7.img", "", {"TMP/", "TMP/Ab.img", "TMP/KIGNE7.IMG<TMP/Ligne0.img", "TMP/SUB.IMG/",
                                            "TMP/aB.img"}},
        {"  REN\t Ab.img = x.img ", "", {"TMP/", "TMP/Ligne0.img", "TMP/SUB.IMG/", "TMP/X.IMG<TMP/Ab.img", "TMP/aB.img"}},
        {"REN LIGNE0.IMG ab.img", "Duplicate file name or file not found", before},  // a name in the way
        {"REN AB.IMG X.IMG", "Duplicate file name or file not found", before},       // two spellings, neither exact
        {"REN Ab.img X.IMG", "", {"TMP/", "TMP/Ligne0.img", "TMP/SUB.IMG/", "TMP/X.IMG<TMP/Ab.img", "TMP/aB.img"}},
        {"REN SUB.IMG X.IMG", "Duplicate file name or file not found", before},      // a directory
        {"REN NONE.IMG X.IMG", "Duplicate file name or file not found", before},
        // A new name's dot of an empty extension is dropped; a new name of
        // dots alone is no name.
        {"REN Ligne0.img x.", "", {"TMP/", "TMP/Ab.img", "TMP/SUB.IMG/", "TMP/X<TMP/Ligne0.img", "TMP/aB.img"}},
        {"REN Ligne0.img ...", "Duplicate file name or file not found", before},
        {"REN Ligne0.img Ligne0.img", "", {"TMP/", "TMP/Ab.img", "TMP/LIGNE0.IMG<TMP/Ligne0.img", "TMP/SUB.IMG/",
                                           "TMP/aB.img"}},  // the new name is written in upper case
        {"DEL LIGNE0.IMG", "", {"TMP/", "TMP/Ab.img", "TMP/SUB.IMG/", "TMP/aB.img"}},
        {"DEL AB.IMG", "File not found", before},
        {"DEL NONE.IMG", "File not found", before},
        // Wildcards: every file matched is renamed or removed in name order,
        // one refused on the way (a name in the way) stopping none of the rest.
        {"REN *.img ?X.*", "Duplicate file name or file not found",
         {"TMP/", "TMP/AX.IMG<TMP/Ab.img", "TMP/LX.IMG<TMP/Ligne0.img", "TMP/SUB.IMG/", "TMP/aB.img"}},
        {"REN a?.img Q*.TXT", "Duplicate file name or file not found",
         {"TMP/", "TMP/Ligne0.img", "TMP/QB.TXT<TMP/Ab.img", "TMP/SUB.IMG/", "TMP/aB.img"}},
        {"DEL *.IMG", "", {"TMP/", "TMP/SUB.IMG/"}},
        {"DEL l*.img", "", {"TMP/", "TMP/Ab.img", "TMP/SUB.IMG/", "TMP/aB.img"}},
    };
    for (bool held : {false, true}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.command) + (held ? ", held" : ", not held"));
            Drive drive;
            create_tmp_of_three_files(drive.c);
            ScopedCurrentDirectory current(drive.c);
            ASSERT_TRUE(drive.interpreter.run("CD TMP").succeeded);
            if (held) {
                ASSERT_NE(drive.file_system.hold_current_directory("holding"), nullptr);
            }
            const platform::CommandOutcome outcome = drive.interpreter.run(test.command);
            EXPECT_EQ(outcome.message, test.message);
            EXPECT_EQ(listing(drive.c), test.after);
        }
    }
}

// Each REN and DEL in the held directory leaves its listing as the directory
// is: the next command finds the new names and not the old ones.
TEST(DosCommandInterpreter, RenAndDelInAHeldDirectoryLeaveItsListingAsTheDirectoryIs) {
    struct Step {
        const char* command;
        const char* message;  // empty on success
    };
    const Step steps[] = {
        {"REN Ab.img C.IMG", ""},
        {"REN c.img D.IMG", ""},
        {"REN Ab.img E.IMG", ""},  // the one name left that folds like it, aB.img
        {"REN ab.img F.IMG", "Duplicate file name or file not found"},
        {"REN *.img ?1.*", ""},
        {"DEL d1.img", ""},
        {"DEL d1.img", "File not found"},
        {"REN l1.img e1.img", "Duplicate file name or file not found"},
        {"DEL *.img", ""},
        {"DEL *.img", "File not found"},
    };
    Drive drive;
    create_tmp_of_three_files(drive.c);
    ScopedCurrentDirectory current(drive.c);
    ASSERT_TRUE(drive.interpreter.run("CD TMP").succeeded);
    ASSERT_NE(drive.file_system.hold_current_directory("holding"), nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(drive.interpreter.run(step.command).message, step.message);
    }
    EXPECT_EQ(listing(drive.c), (std::vector<std::string>{"TMP/", "TMP/SUB.IMG/"}));
}

// A rename the host refuses in the held directory leaves its listing as it
// was: the file of the old name is still listed (the held listing is trusted
// as ours), in the way of a name folding like it, and the new name is free.
TEST(DosCommandInterpreter, ARenameTheHostRefusesLeavesTheHeldListingAsItWas) {
    const struct {
        const char* command;
        bool succeeds;
    } steps[] = {
        {"REN Ab.img C.IMG", false},   // gone from the directory behind the listing's back
        {"REN Ligne0.img AB.IMG", false},  // Ab.img is still listed, in the way
        {"REN Ligne0.img C.IMG", true},
        {"REN c.img ab.IMG", false},
    };
    Drive drive;
    create(drive.c, {"TMP/"});
    for (const char* name : {"TMP/Ab.img", "TMP/Ligne0.img"}) {
        write_file(drive.c / name, name);
    }
    ScopedCurrentDirectory current(drive.c);
    ASSERT_TRUE(drive.interpreter.run("CD TMP").succeeded);
    ASSERT_NE(drive.file_system.hold_current_directory("holding"), nullptr);
    fs::remove(drive.c / "TMP/Ab.img");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        const platform::CommandOutcome outcome = drive.interpreter.run(step.command);
        EXPECT_EQ(outcome.succeeded, step.succeeds);
        EXPECT_EQ(outcome.message, step.succeeds ? "" : "Duplicate file name or file not found");
    }
    EXPECT_EQ(listing(drive.c), (std::vector<std::string>{"TMP/", "TMP/C.IMG<TMP/Ligne0.img"}));
}

TEST(DosCommandInterpreter, CommandLinesAreAtMost124Characters) {
    Drive drive;
    ScopedCurrentDirectory current(drive.c);
    std::string longest = "md " + std::string(121, 'A');
    ASSERT_EQ(longest.size(), 124u);
    EXPECT_TRUE(drive.interpreter.run(longest).succeeded);
    std::string too_long = "md " + std::string(122, 'B');
    platform::CommandOutcome outcome = drive.interpreter.run(too_long);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message, "Command line too long");
    EXPECT_EQ(listing(drive.c), std::vector<std::string>{std::string(121, 'A') + "/"});
}

TEST(DosCommandInterpreter, SplitsCommandLinesAsDosDoes) {
    struct Case {
        std::string_view line;
        std::string_view word;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"md tmp", "MD", {"tmp"}},
        {"REN LIGNE0.IMG KIGNE517.IMG", "REN", {"LIGNE0.IMG", "KIGNE517.IMG"}},
        {"  ren\tkign*.IMG,lign*.IMG ", "REN", {"kign*.IMG", "lign*.IMG"}},
        {"ren a;b=c", "REN", {"a", "b", "c"}},
        {"cd..", "CD", {".."}},
        {"cd\\tmp", "CD", {"\\tmp"}},
        {"del *.img/p", "DEL", {"*.img", "/p"}},
        {"del /p/q", "DEL", {"/p", "/q"}},
        {"\\bin\\x y", "\\BIN\\X", {"y"}},
        {"", "", {}},
        {" ,;= ", "", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        platform::ParsedCommand parsed = platform::parse_command_line(test.line);
        EXPECT_EQ(parsed.word, test.word);
        EXPECT_EQ(parsed.arguments, test.arguments);
    }
}

// Arbitrary bytes never crash or stall the splitting, and what comes out
// keeps its rules: no empty argument and no separator inside one.
TEST(DosCommandInterpreter, SplittingIsTotalOnArbitraryBytes) {
    std::mt19937 generator(4711);
    std::uniform_int_distribution<int> length(0, 200);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        std::string line(static_cast<std::size_t>(length(generator)), '\0');
        for (char& c : line) {
            c = static_cast<char>(round % 2 == 0 ? byte(generator) : " ,;=/\\.a*"[byte(generator) % 9]);
        }
        platform::ParsedCommand parsed = platform::parse_command_line(line);
        EXPECT_EQ(parsed.word, platform::dos_upper(parsed.word));
        for (const std::string& argument : parsed.arguments) {
            ASSERT_FALSE(argument.empty());
            ASSERT_EQ(argument.find_first_of(" \t,;="), std::string::npos) << argument;
            ASSERT_EQ(argument.find('/', 1), std::string::npos) << argument;
        }
    }
}

}  // namespace
