/*
 * Puts a mixolane.004 into a temporary directory that stands for drive C and checks what
 * read_run_configuration makes of it. Items 8, 11 and 14 become the input, output and key paths;
 * since commas and quotes also shape items, an item's number and its line can part. The helpers
 * build the fourteen-line text and vary it, and the fixture supplies the drive and turns a thrown
 * DosError into a value. Later tests cover the notes on where a path stands, and the errors for
 * short or missing files.
 */
#include "picmend/run_configuration.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/common_messages.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

// Reads the run configuration through a file system of its own.
picmend::RunConfiguration read_from(platform::DosFileSystem file_system) {
    // The by-value parameter is a named object here, so callers can hand over the temporary that
    // file_system() returns.
    return picmend::read_run_configuration(file_system);
}

// Lines 1 to 14 of a run configuration: distinct texts, the paths on lines
// 8, 11 and 14.
std::vector<std::string> sample_lines() {
    std::vector<std::string> lines;
    for (int line = 1; line <= 14; ++line) {
        lines.push_back("line " + std::to_string(line));
    }
    lines[7] = "C:\\PICS\\SHUFFLED.TGA";
    lines[10] = "restored.tga";
    lines[13] = "..\\keys\\PERSO.KEY";
    return lines;
}

std::string joined(const std::vector<std::string>& lines, std::string_view line_end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += line_end;
    }
    return text;
}

std::string with_line(int number, std::string text) {
    std::vector<std::string> lines = sample_lines();
    // number counts from 1 and must be 1 to 14, as nothing checks the index. A text with its own
    // line end makes the file a line longer.
    lines[number - 1] = std::move(text);
    return joined(lines);
}

class RunConfigurationReader : public testing::Test {
protected:
    platform::DosFileSystem file_system() const {
        platform::DriveMap drives;
        drives.set('C', m_drive_c.path());
        return platform::DosFileSystem(drives);
    }

    // Empty when the reading succeeds. Only DosError is caught; any other exception goes on to the
    // test framework and fails the test.
    std::optional<platform::DosError> error_of_reading() const {
        try {
            read_from(file_system());
        } catch (const platform::DosError& error) {
            return error;
        }
        return std::nullopt;
    }

    test_support::ScopedTempDir m_drive_c;
};

TEST_F(RunConfigurationReader, TakesItems8And11And14) {
    struct Case {
        std::string_view what;
        std::string text;
        std::string input, output, key;
    };
    const std::vector<std::string> lines = sample_lines();
    std::string no_last_line_end = joined(lines);
    no_last_line_end.resize(no_last_line_end.size() - 2);
    const Case cases[] = {
        {"fourteen lines", joined(lines), lines[7], lines[10], lines[13]},
        {"no line end after the 14th", no_last_line_end, lines[7], lines[10], lines[13]},
        {"more lines after the 14th", joined(lines) + "line 15\r\n, \"x\r\n\x1A" "16", lines[7], lines[10],
         lines[13]},
        {"a comma on line 3 moves every later item on", with_line(3, "a,b"), "line 7", "line 10", "line 13"},
        {"a path between quotes keeps its comma", with_line(8, "\"C:\\A,B.TGA\""), "C:\\A,B.TGA", lines[10],
         lines[13]},
        {"blanks after a path go", with_line(11, "  out.tga   "), lines[7], "out.tga", lines[13]},
        {"blanks inside quotes stay", with_line(11, "\" out.tga \"   "), lines[7], " out.tga ", lines[13]},
        {"an empty line 8 is an empty path", with_line(8, ""), "", lines[10], lines[13]},
        {"code page 437 bytes stay as they are", with_line(14, "CL\x82.KEY"), lines[7], lines[10], "CL\x82.KEY"},
        {"a file in UTF-8 gives the same DOS path", with_line(14, "CL\xC3\xA9.KEY"), lines[7], lines[10],
         "CL\x82.KEY"},
        {"CR alone ends lines too", joined(lines, "\r"), lines[7], lines[10], lines[13]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::write_file(m_drive_c.path() / "mixolane.004", c.text);
        const picmend::RunConfiguration configuration = read_from(file_system());
        EXPECT_EQ(configuration.input_path.text(), c.input);
        EXPECT_EQ(configuration.output_path.text(), c.output);
        EXPECT_EQ(configuration.key_path.text(), c.key);
    }
}

TEST_F(RunConfigurationReader, KnowsWhereEachPathIsWritten) {
    struct Case {
        std::string_view what;
        std::string text;
        std::size_t input_line, output_line, key_line;
        std::string input_outside;
        bool lf_only;
    };
    std::string lf_on_line_2 = joined(sample_lines()) + "line 15\r\n";
    lf_on_line_2.replace(lf_on_line_2.find("line 2\r\n"), 8, "line 2\n");
    const Case cases[] = {
        {"fourteen lines", joined(sample_lines()), 8, 11, 14, "", false},
        {"a comma on line 3", with_line(3, "a,b"), 7, 10, 13, "", false},
        {"a quote on line 5 that takes two lines", with_line(5, "\"a\r\nb\""), 9, 12, 15, "", false},
        // "line 2" and "line 3" are one item: every later item comes a line late.
        {"line 2 ends with LF alone", lf_on_line_2, 9, 12, 15, "", true},
        {"a character code page 437 lacks", with_line(8, "C:\\\xE6\x97\xA5\xE6\x9C\xAC.TGA"), 8, 11, 14,
         "\xE6\x97\xA5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::write_file(m_drive_c.path() / "mixolane.004", c.text);
        const picmend::RunConfiguration configuration = read_from(file_system());
        EXPECT_EQ(configuration.input_item.number, 8);
        EXPECT_EQ(configuration.input_item.line, c.input_line);
        EXPECT_EQ(configuration.output_item.line, c.output_line);
        EXPECT_EQ(configuration.key_item.number, 14);
        EXPECT_EQ(configuration.key_item.line, c.key_line);
        EXPECT_EQ(configuration.input_item.outside_cp437, c.input_outside);
        EXPECT_EQ(configuration.lf_only_line_ends, c.lf_only);
    }
}

TEST_F(RunConfigurationReader, ANoteSaysWhereAPathIsWrittenAndWhyItMoved) {
    const std::string where = "c:\\mixolane.004 (" + (m_drive_c.path() / "mixolane.004").string() + ")";
    test_support::write_file(m_drive_c.path() / "mixolane.004", joined(sample_lines()));
    picmend::RunConfiguration in_place = read_from(file_system());
    EXPECT_EQ(picmend::configuration_item_note(in_place, in_place.input_item),
              "; the path is item 8 of " + where + ", which begins on line 8");
    test_support::write_file(m_drive_c.path() / "mixolane.004", with_line(3, "a,b"));
    picmend::RunConfiguration moved = read_from(file_system());
    const std::string note = picmend::configuration_item_note(moved, moved.key_item);
    // rfind from position 0 can match only at the start, so this is a prefix check: the wording
    // after "(a comma" is free to change.
    EXPECT_EQ(note.rfind("; the path is item 14 of " + where + ", which begins on line 13 (a comma", 0), 0u) << note;
}

TEST_F(RunConfigurationReader, FindsTheFileWhateverItsCase) {
    test_support::write_file(m_drive_c.path() / "MIXOLANE.004", joined(sample_lines()));
    EXPECT_EQ(read_from(file_system()).key_path.text(), sample_lines()[13]);
}

TEST_F(RunConfigurationReader, TooFewItemsIsInputPastEnd) {
    std::vector<std::string> thirteen = sample_lines();
    thirteen.pop_back();
    struct Case {
        std::string_view what;
        std::string text;
        std::string detail_end;
    };
    const Case cases[] = {
        {"thirteen lines", joined(thirteen), "the text ends before item 14"},
        {"0x1A on line 10", with_line(10, "li\x1A" "ne 10"), "the text ends before item 11"},
        {"an empty file", "", "the text ends before item 1"},
        {"lines that end with LF alone", joined(sample_lines(), "\n"),
         "the text ends before item 2" + std::string(common::messages::k_lf_only_line_ends)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::write_file(m_drive_c.path() / "mixolane.004", c.text);
        const auto error = error_of_reading();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message_text(), platform::messages::k_input_past_end);
        EXPECT_EQ(error->operation(), "reading the run configuration");
        // The user is told which file to mend, by its DOS and its host name.
        const std::string where =
            "c:\\mixolane.004 (" + (m_drive_c.path() / "mixolane.004").string() + "): ";
        EXPECT_EQ(error->detail(), where + c.detail_end);
    }
}

TEST_F(RunConfigurationReader, MissingFileOrDrive) {
    {
        SCOPED_TRACE("no file");
        // Nothing has been written yet: each test gets a new fixture with its own directory.
        const auto error = error_of_reading();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message_text(), platform::messages::k_file_not_found);
        EXPECT_EQ(error->operation(), "reading the run configuration");
        EXPECT_NE(error->detail().find((m_drive_c.path() / "mixolane.004").string()), std::string::npos)
            << error->detail();
    }
    {
        SCOPED_TRACE("drive C names no directory");
        platform::DriveMap drives;
        drives.set('C', m_drive_c.path() / "absent");
        // error_of_reading() can't serve here because it maps C to the existing directory. A drive
        // without a directory must give a different error from a missing file.
        std::optional<platform::DosError> error;
        try {
            read_from(platform::DosFileSystem(drives));
        } catch (const platform::DosError& caught) {
            error = caught;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message_text(), platform::messages::k_device_unavailable);
        EXPECT_EQ(error->operation(), "reading the run configuration");
    }
}

}  // namespace
