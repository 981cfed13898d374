#include "platform/dos/dos_command_interpreter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/dos/dos_wildcard.h"
#include "platform/dos/folded_names.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// What the interpreter says when a command fails.
constexpr std::string_view k_bad_command = "Bad command or file name";
constexpr std::string_view k_line_too_long = "Command line too long";
constexpr std::string_view k_required_parameter_missing = "Required parameter missing";
constexpr std::string_view k_too_many_parameters = "Too many parameters - ";
constexpr std::string_view k_invalid_switch = "Invalid switch - ";
constexpr std::string_view k_invalid_parameter = "Invalid parameter - ";
constexpr std::string_view k_invalid_drive = "Invalid drive specification";
constexpr std::string_view k_unable_to_create_directory = "Unable to create directory";
constexpr std::string_view k_invalid_directory = "Invalid directory";
constexpr std::string_view k_duplicate_or_not_found = "Duplicate file name or file not found";
constexpr std::string_view k_file_not_found = "File not found";
constexpr std::string_view k_access_denied = "Access denied";
constexpr std::string_view k_cannot_remove_directory = "Invalid path, not directory, or directory not empty";
constexpr std::string_view k_attempt_to_remove_current = "Attempt to remove current directory - ";

// COMMAND.COM takes a command line of at most this many characters.
constexpr std::size_t k_longest_command_line = 124;

// A command's arguments as its line's splitting gives them: each one's text
// and, when every character of it is one a plain name holds, its DOS upper
// case and the hash the listings file that under, made on the way.
class Arguments {
public:
    Arguments(std::span<const std::string_view> texts, std::span<const std::uint64_t> plain_hashes,
              std::string_view line, const char* folded_line)
        : m_texts(texts), m_plain_hashes(plain_hashes), m_line(line), m_folded_line(folded_line) {}

    std::size_t size() const { return m_texts.size(); }
    bool empty() const { return m_texts.empty(); }
    std::string_view operator[](std::size_t at) const { return m_texts[at]; }
    auto begin() const { return m_texts.begin(); }
    auto end() const { return m_texts.end(); }

    // The argument `at`'s DOS upper case and its hash, as
    // fold_plain_characters() gives them; none when it is no plain name's
    // characters.
    struct Folded {
        std::string_view text;
        std::uint64_t hash;
    };
    std::optional<Folded> folded(std::size_t at) const {
        if (m_plain_hashes[at] == 0) {
            return std::nullopt;
        }
        const std::string_view text = m_texts[at];
        return Folded{{m_folded_line + (text.data() - m_line.data()), text.size()}, m_plain_hashes[at]};
    }

private:
    std::span<const std::string_view> m_texts;
    std::span<const std::uint64_t> m_plain_hashes;
    std::string_view m_line;
    const char* m_folded_line;
};

CommandOutcome failure(std::string_view message, std::string_view argument = {}) {
    return {false, std::string(message) + std::string(argument), {}, {}};
}

// A failure the host gave a reason for.
CommandOutcome host_failure(std::string_view message, std::error_code error) {
    return {false, std::string(message), error, reason_for_errno(error.value())};
}

constexpr bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=';
}

// The host directory that the directory part of an argument names (the
// current directory when it names none), which must be a directory.
fs::path directory_of(DosFileSystem& file_system, const DosPath& directory_part) {
    if (directory_part.text().empty()) {
        return file_system.current_directory();
    }
    ResolvedPath directory = file_system.resolve(directory_part, NewNameCase::as_given);
    struct stat status {};
    if (!directory.exists || stat(directory.host.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw DosError(messages::k_path_not_found, {}, describe_path(directory_part, directory.host.string()));
    }
    return directory.host;
}

// A file that a pattern matches, as it is sorted: a name's first eight bytes
// as one number, the first one the most significant and none past the end
// (no name holds a zero byte), order names as their bytes do; only names that
// share them are compared on.
struct Match {
    std::uint64_t first_bytes;
    const DirectoryEntry* entry;
    std::uint64_t hash;  // the one the entry is filed under, carried to the change
};

// The files an argument of REN or DEL stands for, in name order, each as its
// entry and the hash the listings file it under, worked out once for the
// lookup and the change. In the held directory, the current one, the entries
// are those of its listing (`listed`), which nothing but the change of each
// file itself changes; elsewhere they are copies, as any other listing may be
// read again on the way.
struct NamedFiles {
    NamedFiles() = default;
    // Moved, never copied: the copies' places, which `files` point to, move along.
    NamedFiles(NamedFiles&&) = default;
    NamedFiles& operator=(NamedFiles&&) = default;
    NamedFiles(const NamedFiles&) = delete;
    NamedFiles& operator=(const NamedFiles&) = delete;

    std::vector<Match> files;
    std::vector<DirectoryEntry> copies;
    bool listed = false;
};

// The one file `entry` of a directory other than the held one.
NamedFiles one_copied_file(DirectoryEntry entry) {
    NamedFiles named;
    const std::uint64_t hash = FoldedNames::hash_of_name(entry.name);
    named.copies.push_back(std::move(entry));
    named.files.push_back({0, &named.copies.front(), hash});
    return named;
}

// The first eight bytes of `name` as Match::first_bytes holds them: read as
// one word, the first byte made the most significant.
std::uint64_t first_bytes_of(std::string_view name) {
    std::uint64_t word = 0;
    if (name.size() >= sizeof word) {
        std::memcpy(&word, name.data(), sizeof word);
    } else {
        std::memcpy(&word, name.data(), name.size());
    }
    if constexpr (std::endian::native == std::endian::little) {
        word = (word & 0xFF) << 56 | (word & 0xFF00) << 40 | (word & 0xFF0000) << 24 | (word & 0xFF000000) << 8 |
               (word >> 8 & 0xFF000000) | (word >> 24 & 0xFF0000) | (word >> 40 & 0xFF00) | word >> 56;
    }
    return word;
}

// Sorts `matches` by their first bytes, stably: a counting sort by each byte,
// the last one first, only where the matches differ in it (the work
// directory's names share their first five). A few passes over the matches,
// and no comparison of names.
void sort_by_first_bytes(std::vector<Match>& matches) {
    if (matches.size() < 2) {
        return;
    }
    std::uint64_t differing = 0;
    for (const Match& match : matches) {
        differing |= match.first_bytes ^ matches.front().first_bytes;
    }
    std::vector<Match> sorted(matches.size());
    for (unsigned shift = 0; shift < 64; shift += 8) {
        if ((differing >> shift & 0xFF) == 0) {
            continue;  // every match holds the same byte there
        }
        std::array<std::uint32_t, 0x100> places{};
        for (const Match& match : matches) {
            ++places[match.first_bytes >> shift & 0xFF];
        }
        // Each count becomes the place where the matches of that byte begin.
        std::uint32_t start = 0;
        for (std::uint32_t& place : places) {
            start += std::exchange(place, start);
        }
        for (const Match& match : matches) {
            sorted[places[match.first_bytes >> shift & 0xFF]++] = match;
        }
        matches.swap(sorted);
    }
}

// The files (not directories) in `directory` that match `pattern`, in name
// order, read once before anything is changed; the error when the directory
// could not be read.
Result<NamedFiles> matching_files(DosFileSystem& file_system, const fs::path& directory, std::string_view pattern) {
    // Visited where the listing holds them: nothing changes the directory
    // before the matches are copied.
    Result<const FoldedNames*> entries = file_system.listed_entries(directory);
    if (!entries) {
        return entries.error();
    }
    // Sorted as views of the entries, which stay put, and only then copied
    // (outside the held directory).
    NamedFiles named;
    std::vector<Match>& matches = named.files;
    matches.reserve((*entries)->size());
    const WildcardPattern wildcard(pattern);
    (*entries)->visit_all_with_hashes([&](const DirectoryEntry& entry, std::uint64_t hash) {
        if (!entry.is_directory && wildcard.matches(entry.name)) {
            matches.push_back({first_bytes_of(entry.name), &entry, hash});
        }
    });
    sort_by_first_bytes(matches);
    // Names that share their first eight bytes go on by the rest.
    for (auto run = matches.begin(); run != matches.end();) {
        auto run_end = std::find_if(run + 1, matches.end(),
                                    [&](const Match& match) { return match.first_bytes != run->first_bytes; });
        if (run_end - run > 1) {
            std::sort(run, run_end, [](const Match& a, const Match& b) { return a.entry->name < b.entry->name; });
        }
        run = run_end;
    }
    named.listed = *entries == file_system.held_entries_in_current();
    if (!named.listed) {
        named.copies.reserve(matches.size());
        for (Match& match : matches) {
            named.copies.push_back(*match.entry);
            match.entry = &named.copies.back();
        }
    }
    return named;
}

// The host directory that an argument of REN or DEL names: the current
// directory, held by reference (a name alone, as every line file is), or
// another one.
class ArgumentDirectory {
public:
    void set_current(const fs::path& current) {
        m_current = &current;
        m_other.reset();
    }
    void set(fs::path other) { m_other = std::move(other); }
    const fs::path& path() const { return m_other ? *m_other : *m_current; }

private:
    const fs::path* m_current = nullptr;
    std::optional<fs::path> m_other;
};

// The files one argument of REN or DEL stands for, in the host directory
// `directory` it names: the one file it names, or every file its wildcards
// match; the error when the directory could not be read.
Result<NamedFiles> files_named(DosFileSystem& file_system, std::string_view argument, ArgumentDirectory& directory) {
    // A plain name in the held directory is looked up as it stands, with no
    // path made of it, when the listing answers it plainly.
    if (is_plain_name(argument)) {
        const std::string folded = dos_upper(argument);
        const std::uint64_t hash = FoldedNames::hash_of_name(folded);
        const DirectoryCache::HeldFind held = file_system.held_lookup_in_current(hash, folded, argument);
        if (held.kind == DirectoryCache::HeldLookup::Kind::absent ||
            (held.kind == DirectoryCache::HeldLookup::Kind::found && held.entry->is_directory)) {
            return NamedFiles{};
        }
        if (held.kind == DirectoryCache::HeldLookup::Kind::found) {
            directory.set_current(file_system.current_directory());
            // The entry folds to the name: it is filed under the same hash.
            NamedFiles named;
            named.files.push_back({0, held.entry, hash});
            named.listed = true;
            return named;
        }
    }
    const DosPath path = parse_dos_path(argument, PathText::cp437, LastName::pattern);
    if (path.pattern()) {
        directory.set(directory_of(file_system, path));
        return matching_files(file_system, directory.path(), path.pattern()->host);
    }
    if (path.is_name_alone()) {
        std::optional<DirectoryEntry> entry = file_system.entry_named(path);
        if (!entry || entry->is_directory) {
            return NamedFiles{};
        }
        directory.set_current(file_system.current_directory());
        return one_copied_file(std::move(*entry));
    }
    ResolvedPath resolved = file_system.resolve(path, NewNameCase::as_given);
    if (!resolved.exists || resolved.is_directory) {
        return NamedFiles{};
    }
    directory.set(resolved.host.parent_path());
    return one_copied_file(DirectoryEntry{resolved.host.filename().string(), false});
}

std::optional<CommandOutcome> check_count(Arguments arguments, std::size_t count) {
    for (std::string_view argument : arguments) {
        if (argument.starts_with('/')) {
            return failure(k_invalid_switch, argument);
        }
    }
    if (arguments.size() < count) {
        return failure(k_required_parameter_missing);
    }
    if (arguments.size() > count) {
        return failure(k_too_many_parameters, arguments[count]);
    }
    return std::nullopt;
}

CommandOutcome make_directory(DosFileSystem& file_system, Arguments arguments) {
    if (auto refusal = check_count(arguments, 1)) {
        return *refusal;
    }
    ResolvedPath path = file_system.resolve(arguments[0], NewNameCase::upper);
    if (std::error_code error = file_system.make_directory(path)) {
        return host_failure(k_unable_to_create_directory, error);
    }
    return {};
}

CommandOutcome change_directory(DosFileSystem& file_system, Arguments arguments) {
    if (arguments.empty()) {
        return {};  // DOS shows the current directory, and that is all
    }
    if (auto refusal = check_count(arguments, 1)) {
        return *refusal;
    }
    ResolvedPath path = file_system.resolve(arguments[0], NewNameCase::as_given);
    if (std::error_code error = file_system.change_directory(path)) {
        return host_failure(k_invalid_directory, error);
    }
    return {};
}

// What REN says after its renames, the first refusal among them given.
CommandOutcome rename_outcome(std::error_code first_error) {
    if (!first_error) {
        return {};
    }
    // A name in the way is what DOS says; any other refusal keeps its reason.
    return first_error == std::errc::file_exists || first_error == std::errc::invalid_argument
               ? failure(k_duplicate_or_not_found)
               : host_failure(k_duplicate_or_not_found, first_error);
}

// What a REN of a plain name came to: left to the general way, no such
// file, or the rename tried, with its error if any.
struct PlainRename {
    enum class Kind { not_plain, not_found, tried };
    Kind kind = Kind::not_plain;
    std::error_code error;
};

// REN of a plain name to a plain name in the held directory, as every line
// file's is: the one file found by the name's hash alone, the new name its
// text in upper case, with no list of matches and no pattern expanded.
// not_plain when the listing cannot answer it so plainly: the general way
// then renames it, with the same outcome.
PlainRename rename_plain_file(DosFileSystem& file_system, Arguments arguments) {
    const std::string_view old_argument = arguments[0];
    const std::string_view new_pattern = arguments[1];
    const auto is_dots = [](std::string_view name) { return name == "." || name == ".."; };
    // Each name was read once, as the line was split, for whether it is
    // plain, its upper case and its hash. The new name takes nothing of the
    // old one: it is the pattern in upper case, but for the dot of an empty
    // extension (a plain character, so the pattern is plain when the rest
    // is), which leaves a name to fold again.
    const std::optional<Arguments::Folded> old_folded = arguments.folded(0);
    std::optional<Arguments::Folded> new_folded = arguments.folded(1);
    if (!old_folded || !new_folded || is_dots(old_argument) || is_dots(new_pattern)) {
        return {};
    }
    if (new_pattern.ends_with('.')) {
        new_folded->text.remove_suffix(1);
        new_folded->hash = FoldedNames::hash_of_name(new_folded->text);
    }
    const DirectoryCache::HeldFind held =
        file_system.held_lookup_in_current(old_folded->hash, old_folded->text, old_argument);
    if (held.kind == DirectoryCache::HeldLookup::Kind::absent ||
        (held.kind == DirectoryCache::HeldLookup::Kind::found && held.entry->is_directory)) {
        return {PlainRename::Kind::not_found, {}};
    }
    if (held.kind != DirectoryCache::HeldLookup::Kind::found) {
        return {};
    }
    const std::string_view new_name = new_folded->text;
    if (new_name.empty() || is_dots(new_name)) {
        return {PlainRename::Kind::tried, std::make_error_code(std::errc::invalid_argument)};
    }
    // The entry folds to the old name: it is filed under the same hash.
    return {PlainRename::Kind::tried,
            file_system.rename_listed_file(*held.entry, old_folded->hash, std::string(new_name), new_folded->hash)};
}

CommandOutcome rename_files(DosFileSystem& file_system, Arguments arguments) {
    if (auto refusal = check_count(arguments, 2)) {
        return *refusal;
    }
    const std::string_view new_pattern = arguments[1];
    // A plain new name holds none of the characters refused below.
    const PlainRename plain = rename_plain_file(file_system, arguments);
    if (plain.kind == PlainRename::Kind::not_found) {
        return failure(k_duplicate_or_not_found);
    }
    if (plain.kind == PlainRename::Kind::tried) {
        return rename_outcome(plain.error);
    }
    // The new name is a name only: the files stay in their directory.
    if (std::any_of(new_pattern.begin(), new_pattern.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\' || c == ':' || c == '"' ||
                   c == '<' || c == '>' || c == '|';
        })) {
        return failure(k_invalid_parameter, new_pattern);
    }
    ArgumentDirectory directory;
    Result<NamedFiles> old_names = files_named(file_system, arguments[0], directory);
    if (!old_names) {
        return host_failure(k_duplicate_or_not_found, old_names.error());
    }
    if (old_names->files.empty()) {
        return failure(k_duplicate_or_not_found);
    }
    // The matches were collected first: a renamed file is not matched again.
    // Host names are UTF-8; an ASCII pattern, as nearly every one is, is the same bytes.
    const bool ascii = std::all_of(new_pattern.begin(), new_pattern.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string utf8_pattern = ascii ? std::string() : cp437_to_utf8(new_pattern);
    const std::string_view pattern = ascii ? new_pattern : std::string_view(utf8_pattern);
    const RenamePattern rename_pattern(pattern);
    std::error_code first_error;
    std::array<char, 2 * k_longest_command_line + 1> expanded;
    for (const Match& old_file : old_names->files) {
        const std::string& old_name = old_file.entry->name;
        // Made on the stack when it can be, as every line file's is.
        const std::optional<std::size_t> expanded_size = rename_pattern.expand_into(old_name, expanded);
        const std::string new_name = expanded_size ? std::string(expanded.data(), *expanded_size)
                                                   : rename_pattern.expand(old_name);
        std::error_code error;
        if (new_name.empty() || new_name == "." || new_name == "..") {
            error = std::make_error_code(std::errc::invalid_argument);
        } else if (old_names->listed) {
            error = file_system.rename_listed_file(*old_file.entry, old_file.hash, new_name,
                                                   FoldedNames::hash_of_name(new_name));
        } else {
            error = file_system.rename_file(directory.path(), old_name, old_file.hash, new_name);
        }
        if (!first_error) {
            first_error = error;
        }
    }
    return rename_outcome(first_error);
}

CommandOutcome delete_files(DosFileSystem& file_system, Arguments arguments) {
    if (auto refusal = check_count(arguments, 1)) {
        return *refusal;
    }
    ArgumentDirectory directory;
    Result<NamedFiles> names = files_named(file_system, arguments[0], directory);
    if (!names) {
        return host_failure(k_file_not_found, names.error());
    }
    if (names->files.empty()) {
        return failure(k_file_not_found);
    }
    std::error_code first_error;
    std::vector<std::string> left;
    for (const Match& file : names->files) {
        std::error_code error = names->listed ? file_system.remove_listed_file(*file.entry, file.hash)
                                              : file_system.remove_file(directory.path(), file.entry->name, file.hash);
        if (error) {
            first_error = first_error ? first_error : error;
            left.push_back(file.entry->name);
        }
    }
    if (!first_error) {
        return {};
    }
    CommandOutcome outcome = host_failure(k_access_denied, first_error);
    outcome.reason = reason_for_errno(first_error.value()) + " (" + std::to_string(left.size()) +
                     " left, such as " + (directory.path() / left.front()).string() + ")";
    return outcome;
}

CommandOutcome remove_directory(DosFileSystem& file_system, Arguments arguments) {
    if (auto refusal = check_count(arguments, 1)) {
        return *refusal;
    }
    ResolvedPath path = file_system.resolve(arguments[0], NewNameCase::as_given);
    if (!path.exists || !path.is_directory) {
        return failure(k_cannot_remove_directory);
    }
    if (path.host == file_system.current_directory()) {
        return failure(k_attempt_to_remove_current, arguments[0]);
    }
    if (std::error_code error = file_system.remove_directory(path)) {
        return host_failure(k_cannot_remove_directory, error);
    }
    return {};
}

using Handler = CommandOutcome (*)(DosFileSystem&, Arguments);

// The longest word word_key() takes; no command word is longer.
constexpr std::size_t k_longest_keyed_word = 7;

// A word of at most seven characters in DOS upper case as one number: its
// bytes from the lowest up, and its length in the top byte.
constexpr std::uint64_t word_key(std::string_view word) {
    std::uint64_t key = std::uint64_t{word.size()} << 56;
    for (std::size_t at = 0; at < word.size(); ++at) {
        key |= std::uint64_t{static_cast<unsigned char>(dos_upper(word[at]))} << (8 * at);
    }
    return key;
}

struct Command {
    std::uint64_t name;       // word_key() of the short name and the long one
    std::uint64_t long_name;
    Handler handler;
    std::string_view failure;  // what the command says when a name is no good
};

constexpr Command k_commands[] = {
    {word_key("MD"), word_key("MKDIR"), &make_directory, k_unable_to_create_directory},
    {word_key("CD"), word_key("CHDIR"), &change_directory, k_invalid_directory},
    {word_key("REN"), word_key("RENAME"), &rename_files, k_duplicate_or_not_found},
    {word_key("DEL"), word_key("ERASE"), &delete_files, k_file_not_found},
    {word_key("RD"), word_key("RMDIR"), &remove_directory, k_cannot_remove_directory},
};

// The command that `word` names in any case, found by one number per
// table row; none for any other word.
const Command* command_named(std::string_view word) {
    if (word.size() > k_longest_keyed_word) {
        return nullptr;
    }
    const std::uint64_t key = word_key(word);
    for (const Command& command : k_commands) {
        if (key == command.name || key == command.long_name) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace

namespace {

// Splits a command line as parse_command_line() says: the command word as
// given, and the arguments into `arguments`, views of the line.
// What each byte is to the splitting of a command line, as bits.
constexpr std::uint8_t k_separates = 1;     // blanks, tabs, commas, semicolons, '='
constexpr std::uint8_t k_ends_word = 2;     // a separator, '.', '/' or '\\'
constexpr std::uint8_t k_ends_argument = 4; // a separator or '/'
constexpr std::array<std::uint8_t, 0x100> k_byte_kinds = [] {
    std::array<std::uint8_t, 0x100> kinds{};
    for (int byte = 0; byte < 0x100; ++byte) {
        const char c = static_cast<char>(byte);
        if (is_separator(c)) {
            kinds[byte] = k_separates | k_ends_word | k_ends_argument;
        } else if (c == '/') {
            kinds[byte] = k_ends_word | k_ends_argument;
        } else if (c == '.' || c == '\\') {
            kinds[byte] = k_ends_word;
        }
    }
    return kinds;
}();

std::string_view split_command_line(std::string_view command_line, std::vector<std::string_view>& arguments,
                                    std::vector<std::uint64_t>& plain_hashes, std::span<char> folded_line) {
    arguments.clear();
    plain_hashes.clear();
    const std::array<char, 0x100>& plain_upper = plain_upper_case();
    std::size_t at = 0;
    const auto is = [&](std::uint8_t kind) {
        return (k_byte_kinds[static_cast<unsigned char>(command_line[at])] & kind) != 0;
    };
    auto skip_separators = [&] {
        while (at < command_line.size() && is(k_separates)) {
            ++at;
        }
    };
    skip_separators();
    // The command word ends where a name or a switch may begin: "cd.." is
    // CD with "..", "cd\tmp" is CD with "\tmp".
    std::size_t word_start = at;
    while (at < command_line.size() && !is(k_ends_word)) {
        ++at;
    }
    if (at == word_start) {
        while (at < command_line.size() && !is(k_separates)) {
            ++at;
        }
    }
    const std::string_view word = command_line.substr(word_start, at - word_start);
    for (;;) {
        skip_separators();
        if (at >= command_line.size()) {
            break;
        }
        // Each character is taken for the argument's DOS upper case and its
        // hash as the argument is read, as fold_plain_characters() takes it;
        // one that no plain name holds makes it no plain name's characters.
        const std::size_t start = at;
        std::uint64_t hash = FoldedNames::k_hash_start;
        bool plain = true;
        do {  // the first character is the argument's, a switch's slash included
            const char upper = plain_upper[static_cast<unsigned char>(command_line[at])];
            plain = plain && upper != '\0';
            folded_line[at] = upper;
            hash = FoldedNames::hash_step(hash, static_cast<unsigned char>(upper));
            ++at;
        } while (at < command_line.size() && !is(k_ends_argument));
        arguments.push_back(command_line.substr(start, at - start));
        plain_hashes.push_back(plain ? FoldedNames::hash_end(hash) : 0);
    }
    return word;
}

}  // namespace

ParsedCommand parse_command_line(std::string_view command_line) {
    std::vector<std::string_view> arguments;
    std::vector<std::uint64_t> plain_hashes;
    std::string folded_line(command_line.size(), '\0');
    ParsedCommand parsed;
    parsed.word = dos_upper(split_command_line(command_line, arguments, plain_hashes, folded_line));
    parsed.arguments.assign(arguments.begin(), arguments.end());
    return parsed;
}

DosCommandInterpreter::DosCommandInterpreter(DosFileSystem& file_system) : m_file_system(file_system) {}

CommandOutcome DosCommandInterpreter::run(std::string_view command_line) {
    if (command_line.size() > k_longest_command_line) {
        return failure(k_line_too_long);
    }
    static_assert(sizeof(m_folded_line) >= k_longest_command_line);
    const std::string_view word = split_command_line(command_line, m_arguments, m_plain_hashes, m_folded_line);
    if (word.empty()) {
        return {};
    }
    if (const Command* command = command_named(word)) {
        try {
            return command->handler(m_file_system,
                                    Arguments(m_arguments, m_plain_hashes, command_line, m_folded_line.data()));
        } catch (const DosError& error) {
            if (error.message_text() == messages::k_device_unavailable) {
                return failure(k_invalid_drive);
            }
            return failure(command->failure);
        }
    }
    return failure(k_bad_command);
}

}  // namespace platform
