#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a name that does not exist yet is spelt when it is created: as the user
// gave it (paths of the run configuration, the typed key name), or in upper
// case as DOS stores names (the names the programs make up themselves).
enum class NewNameCase { as_given, upper };

// The character set a path's text is written in: code page 437, as every DOS
// text is, or UTF-8, as a Linux editor writes a run configuration.
enum class PathText { cp437, utf8 };

// What the last name of a path may be: a name, or, in an argument of REN or
// DEL, a pattern whose wildcards stand for the names it matches.
enum class LastName { name, pattern };

// What whoever gave a path adds at the end of a report of a failure about it
// (where the path was written, what to write there): told the failure's
// message text, the words to add, or none. Asked only when a failure is
// reported, so that nothing is put into words on success.
using PathNote = std::function<std::string(std::string_view message_text)>;

// Why the DOS rules refuse the text of a path. The path is parsed all the
// same; the refusal is reported when the path is first used.
struct PathRefusal {
    enum class Kind {
        empty,               // no text at all
        control_character,   // below 0x20, or 0x7F
        wildcard,            // * or ?
        reserved_character,  // " < > |, which no file name may hold
        outside_cp437,       // a UTF-8 character that code page 437 lacks
    };
    Kind kind = Kind::empty;
    std::size_t position = 0;  // of the character in the code page 437 text, from 1
    std::string character;     // for outside_cp437: the character's UTF-8 bytes
};

// A DOS path, parsed once: an optional drive letter and colon, then names
// separated by `\` or `/`; rooted when a separator comes first (after the
// drive). The names are kept in code page 437 as given, in UTF-8 as the host
// spells names, and in DOS upper case, as listings find them. Made by
// parse_dos_path() (one made without it is the empty path); the DOS file
// system walks it.
class DosPath {
public:
    struct Name {
        std::string cp437;   // as given
        std::string host;    // UTF-8
        std::string folded;  // `host` in DOS upper case (ASCII letters only)
    };

    DosPath() = default;

    // The text as given, in code page 437 (for a path written in UTF-8, its
    // code page 437 form), and the same text in UTF-8, as messages show it.
    const std::string& text() const { return m_text; }
    const std::string& shown() const { return m_shown_is_text ? m_text : m_shown; }

    // The drive letter, in upper case, when the path names one.
    std::optional<char> drive() const { return m_drive; }
    // Whether the path starts at the root of its drive.
    bool rooted() const { return m_rooted; }
    // The names in order, "." and ".." among them; a separator at the end
    // adds none.
    const std::vector<Name>& names() const { return m_names; }
    // Why the DOS rules refuse the text, if they do.
    const std::optional<PathRefusal>& refusal() const { return m_refusal; }

    // For LastName::pattern: the last name when its wildcards make it a
    // pattern. The path itself (its text, names and refusal) is then the
    // directory part in front of it, which may be empty.
    const std::optional<Name>& pattern() const { return m_pattern; }

    // Whether the path is a name alone: no drive, no separator, neither "."
    // nor "..".
    bool is_name_alone() const;

    // What the giver of the path adds to reports about it (none: nothing);
    // the path resolved carries it on.
    const PathNote& note() const { return m_note; }
    void set_note(PathNote note) { m_note = std::move(note); }

private:
    friend DosPath parse_dos_path(std::string_view text, PathText written_in, LastName last_name);

    std::string m_text;
    std::string m_shown;          // unless ASCII text is shown as it is
    bool m_shown_is_text = true;
    std::optional<char> m_drive;
    bool m_rooted = false;
    bool m_ends_with_separator = false;
    std::vector<Name> m_names;
    // A path that no parse made is the empty path, and refused as it is.
    std::optional<PathRefusal> m_refusal = PathRefusal{};
    std::optional<Name> m_pattern;
    PathNote m_note;
};

// Parses the text of a DOS path, once, into its drive, rootedness and names,
// each name converted to UTF-8 and folded once. Never fails: a text the DOS
// rules refuse (empty; a control character, a wildcard or one of `"<>|`
// anywhere, the first one found; for UTF-8 text, a character code page 437
// lacks, before anything else) is parsed all the same and carries its
// refusal. A colon names a drive only right after a first letter A to Z.
DosPath parse_dos_path(std::string_view text, PathText written_in = PathText::cp437,
                       LastName last_name = LastName::name);

// Whether a DOS path's text begins with a drive letter (A to Z, either case)
// and its colon: "C:\\K.KEY", "c:NAME".
bool starts_with_drive(std::string_view dos_path);

// A DOS path and the host path it stands for.
struct ResolvedPath {
    std::string dos;               // as given (code page 437 bytes)
    std::filesystem::path host;    // absolute host path
    bool exists = false;           // whether the last component exists on the host
    bool is_directory = false;     // whether it is a directory (not a link to one)
    PathNote note = {};            // what the path's giver adds to reports about it
    // For a Linux path that a user typed (a tool's argument): the path as
    // typed, its bytes as they came, which reports name alone, in place of
    // the DOS path and the host path. Empty for a DOS path.
    std::string typed = {};
};

}  // namespace platform
