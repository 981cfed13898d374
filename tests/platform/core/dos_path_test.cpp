// A DOS path's text parsed once: drive, rootedness, names in code page 437,
// in UTF-8 and folded, and why the rules refuse it.
#include "platform/core/dos_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::LastName;
using platform::PathRefusal;
using platform::PathText;
using Kind = PathRefusal::Kind;

// The refusal a row expects. Positions count characters from one: in C:\A*.TXT the star is the
// fifth character, so 5. The empty path has no character to point at and uses 0.
struct Refused {
    Kind kind;
    std::size_t position;
};

TEST(ParseDosPath, GivesDriveRootAndNames) {
    struct Case {
        std::string text;
        std::optional<char> drive;
        bool rooted;
        std::vector<std::string> names;   // code page 437, as given
        std::vector<std::string> hosts;   // UTF-8
        // The row with accented letters expects t to become T while é and è stay in lower case, so
        // this is not a full Unicode upper-casing.
        std::vector<std::string> folded;  // DOS upper case of the UTF-8 name
        // Where several characters offend, the first one counts: the row holding A, byte 01, B and
        // a star expects the control character at 2, not the wildcard at 4. The names are still
        // expected in full beside a refusal.
        std::optional<Refused> refused;
        // True for a single name with no drive, root or separator. A refused name can still
        // qualify, as A?.TXT does, but "." does not, although it is one name.
        bool name_alone;
    };
    const Case cases[] = {
        {"C:\\PICS\\IN.TGA", 'C', true, {"PICS", "IN.TGA"}, {"PICS", "IN.TGA"}, {"PICS", "IN.TGA"}, {}, false},
        {"C:NAME", 'C', false, {"NAME"}, {"NAME"}, {"NAME"}, {}, false},
        {"\\ROOT", {}, true, {"ROOT"}, {"ROOT"}, {"ROOT"}, {}, false},
        {"..\\KEYS\\PERSO.KEY", {}, false, {"..", "KEYS", "PERSO.KEY"}, {"..", "KEYS", "PERSO.KEY"},
         {"..", "KEYS", "PERSO.KEY"}, {}, false},
        {"a/b", {}, false, {"a", "b"}, {"a", "b"}, {"A", "B"}, {}, false},
        {"name.txt", {}, false, {"name.txt"}, {"name.txt"}, {"NAME.TXT"}, {}, true},
        {"d:", 'D', false, {}, {}, {}, {}, false},
        {"c:\\Sub\\\\", 'C', true, {"Sub"}, {"Sub"}, {"SUB"}, {}, false},  // a separator at the end adds no name
        {"A\\\\B", {}, false, {"A", "B"}, {"A", "B"}, {"A", "B"}, {}, false},
        {".", {}, false, {"."}, {"."}, {"."}, {}, false},
        {"1:NAME", {}, false, {"1:NAME"}, {"1:NAME"}, {"1:NAME"}, {}, true},  // no drive letter
        {"at 10:15.txt", {}, false, {"at 10:15.txt"}, {"at 10:15.txt"}, {"AT 10:15.TXT"}, {}, true},
        {"\x82t\x8A.key", {}, false, {"\x82t\x8A.key"}, {"\xC3\xA9t\xC3\xA8.key"}, {"\xC3\xA9T\xC3\xA8.KEY"}, {},
         true},
        {"", {}, false, {}, {}, {}, Refused{Kind::empty, 0}, false},
        {"C:\\A*.TXT", 'C', true, {"A*.TXT"}, {"A*.TXT"}, {"A*.TXT"}, Refused{Kind::wildcard, 5}, false},
        {"A?.TXT", {}, false, {"A?.TXT"}, {"A?.TXT"}, {"A?.TXT"}, Refused{Kind::wildcard, 2}, true},
        {"A\x01" "B*", {}, false, {"A\x01" "B*"}, {"A\x01" "B*"}, {"A\x01" "B*"}, Refused{Kind::control_character, 2},
         true},
        {"DIR\\A|B", {}, false, {"DIR", "A|B"}, {"DIR", "A|B"}, {"DIR", "A|B"},
         Refused{Kind::reserved_character, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const platform::DosPath path = platform::parse_dos_path(c.text);
        EXPECT_EQ(path.text(), c.text);
        EXPECT_EQ(path.drive(), c.drive);
        EXPECT_EQ(path.rooted(), c.rooted);
        // Three parallel lists, filled in one pass, so that the same index in each stands for the
        // same path component and a mismatch prints whole lists.
        std::vector<std::string> names, hosts, folded;
        for (const platform::DosPath::Name& name : path.names()) {
            names.push_back(name.cp437);
            hosts.push_back(name.host);
            folded.push_back(name.folded);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(hosts, c.hosts);
        EXPECT_EQ(folded, c.folded);
        // Both sides must agree before the refusal is dereferenced below. Being an ASSERT, a
        // mismatch here ends the whole test and leaves the later rows unchecked.
        ASSERT_EQ(path.refusal().has_value(), c.refused.has_value());
        if (c.refused) {
            EXPECT_EQ(path.refusal()->kind, c.refused->kind);
            EXPECT_EQ(path.refusal()->position, c.refused->position);
        }
        EXPECT_EQ(path.is_name_alone(), c.name_alone);
        // Without LastName::pattern a wildcard is a reason for refusal and is not split off, so
        // even the rows with * or ? expect no pattern.
        EXPECT_FALSE(path.pattern());
    }
}

// A run configuration written in UTF-8 gives its host names as written; its
// DOS text is their code page 437 form.
TEST(ParseDosPath, TakesUtf8TextWithoutGoingThroughCodePage437) {
    struct Case {
        std::string utf8;
        std::string cp437;
        std::vector<std::string> hosts;
        std::string outside;  // the first character code page 437 lacks
    };
    const Case cases[] = {
        {"CL\xC3\xA9.KEY", "CL\x82.KEY", {"CL\xC3\xA9.KEY"}, ""},
        {"C:\\r\xC3\xA9" "ciproque\\\xC3\x89T\xC3\x89.TGA", "C:\\r\x82" "ciproque\\\x90T\x90.TGA",
         {"r\xC3\xA9" "ciproque", "\xC3\x89T\xC3\x89.TGA"}, ""},
        {"C:\\\xE6\x97\xA5\xE6\x9C\xAC.TGA", "C:\\??.TGA", {"\xE6\x97\xA5\xE6\x9C\xAC.TGA"}, "\xE6\x97\xA5"},
        {"PRIX\xE2\x82\xAC*", "PRIX?*", {"PRIX\xE2\x82\xAC*"}, "\xE2\x82\xAC"},  // before the wildcard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const platform::DosPath path = platform::parse_dos_path(c.utf8, PathText::utf8);
        EXPECT_EQ(path.text(), c.cp437);
        EXPECT_EQ(path.shown(), c.utf8);
        std::vector<std::string> hosts;
        for (const platform::DosPath::Name& name : path.names()) {
            hosts.push_back(name.host);
        }
        EXPECT_EQ(hosts, c.hosts);
        // An empty string in the table means that no refusal is expected. Otherwise the refusal
        // must name the first missing character only, even when a second one follows it.
        if (c.outside.empty()) {
            EXPECT_FALSE(path.refusal());
        } else {
            ASSERT_TRUE(path.refusal());
            EXPECT_EQ(path.refusal()->kind, Kind::outside_cp437);
            EXPECT_EQ(path.refusal()->character, c.outside);
        }
    }
}

// REN and DEL take a pattern for the last name; the rules judge only the
// directory part in front of it.
TEST(ParseDosPath, KeepsAPatternApartFromItsDirectory) {
    struct Case {
        std::string text;
        std::optional<std::string> pattern;  // UTF-8
        // The separator or drive colon stays with the directory: C:\TMP\*.img splits into
        // "C:\TMP\" and "*.img", and X:A? into "X:" and "A?".
        std::string directory;               // what is left of the text
        std::vector<std::string> names;
        // An empty directory is no refusal once a pattern has been taken off, as with kign*.IMG,
        // although parsing an empty text as a whole path is refused. In D*\*.IMG the star of the
        // last name is accepted and the one in the directory is refused at 2.
        std::optional<Refused> refused;
    };
    const Case cases[] = {
        {"kign*.IMG", "kign*.IMG", "", {}, {}},
        {"C:\\TMP\\*.img", "*.img", "C:\\TMP\\", {"TMP"}, {}},
        {"X:A?", "A?", "X:", {}, {}},
        {"AB:C*", "AB:C*", "", {}, {}},  // no drive: the whole name is the pattern
        {"\x82*.IMG", "\xC3\xA9*.IMG", "", {}, {}},
        {"D*\\*.IMG", "*.IMG", "D*\\", {"D*"}, Refused{Kind::wildcard, 2}},
        {"A*:B", {}, "A*:B", {"A*:B"}, Refused{Kind::wildcard, 2}},  // wildcards count after the last colon
        {"TMP\\", {}, "TMP\\", {"TMP"}, {}},
        {"LIGNE5.IMG", {}, "LIGNE5.IMG", {"LIGNE5.IMG"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const platform::DosPath path = platform::parse_dos_path(c.text, PathText::cp437, LastName::pattern);
        // The pattern is optional, so its host spelling is read only when it is there. Mapping a
        // missing one to nullopt makes a pattern too many and a pattern too few both fail the
        // comparison.
        EXPECT_EQ(path.pattern() ? std::optional<std::string>(path.pattern()->host) : std::nullopt, c.pattern);
        EXPECT_EQ(path.text(), c.directory);
        std::vector<std::string> names;
        for (const platform::DosPath::Name& name : path.names()) {
            names.push_back(name.cp437);
        }
        EXPECT_EQ(names, c.names);
        ASSERT_EQ(path.refusal().has_value(), c.refused.has_value());
        if (c.refused) {
            EXPECT_EQ(path.refusal()->kind, c.refused->kind);
            EXPECT_EQ(path.refusal()->position, c.refused->position);
        }
    }
}

}  // namespace
