#include "platform/dos_path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/dos_error.h"
#include "platform/dos_messages.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The characters of code page 437 from 0x80 to 0xFF.
constexpr std::array<char16_t, 128> k_cp437_high = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',  // 80
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',  // 88
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',  // 90
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',  // 98
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',  // A0
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',  // A8
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',  // B0
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',  // B8
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',  // C0
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',  // C8
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',  // D0
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',  // D8
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',  // E0
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',  // E8
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',  // F0
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',  // F8
};

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// Decodes one UTF-8 character at `text[at]`; `length` is its byte count.
// An invalid sequence yields nothing and a length of one byte.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t at, std::size_t& length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    std::size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (count == 0 || lead > 0xF4 || at + count > text.size()) {
        return std::nullopt;
    }
    char32_t code_point = lead & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code_point = (code_point << 6) | (byte(at + i) & 0x3F);
    }
    constexpr std::array<char32_t, 5> k_smallest{0, 0, 0x80, 0x800, 0x10000};
    if (code_point < k_smallest[count] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point < 0xE000)) {
        return std::nullopt;
    }
    length = count;
    return code_point;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

[[noreturn]] void fail(std::string_view message_text, std::string detail) {
    throw DosError(message_text, {}, std::move(detail));
}

// Wildcards, control characters and the redirection characters name no file.
// Host names may hold anything else, blanks and colons included: a colon
// names a drive only right after the first letter.
void check_characters(std::string_view dos_path) {
    for (std::size_t i = 0; i < dos_path.size(); ++i) {
        auto byte = static_cast<unsigned char>(dos_path[i]);
        std::string_view what;
        if (byte < 0x20 || byte == 0x7F) {
            what = "a control character";
        } else if (byte == '*' || byte == '?') {
            what = "a wildcard";
        } else if (byte == '"' || byte == '<' || byte == '>' || byte == '|') {
            what = "a character that no file name may hold";
        } else {
            continue;
        }
        fail(messages::k_bad_file_name,
             describe_path(dos_path, {}) + ": the path holds " + std::string(what) + " at position " +
                 std::to_string(i + 1));
    }
}

std::vector<std::string_view> split_components(std::string_view rest) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || is_separator(rest[i])) {
            if (i > start) {
                components.push_back(rest.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return components;
}

// The default root of drive C as a user would write it: "~/.local/share/dos/c".
std::string shown_default_root(const fs::path& root) {
    const char* home = std::getenv("HOME");
    std::string text = root.string();
    if (home != nullptr && *home != '\0') {
        std::string prefix = fs::path(home).lexically_normal().string();
        if (!prefix.ends_with('/')) {
            prefix += '/';
        }
        if (text.starts_with(prefix)) {
            return "~/" + text.substr(prefix.size());
        }
    }
    return text;
}

}  // namespace

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            append_utf8(out, k_cp437_high[byte - 0x80]);
        }
    }
    return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = 1;
        std::optional<char32_t> code_point = decode_utf8(utf8, at, length);
        at += length;
        if (code_point && *code_point < 0x80) {
            out += static_cast<char>(*code_point);
            continue;
        }
        auto found = code_point ? std::find(k_cp437_high.begin(), k_cp437_high.end(), *code_point)
                                : k_cp437_high.end();
        out += found == k_cp437_high.end() ? '?' : static_cast<char>(0x80 + (found - k_cp437_high.begin()));
    }
    return out;
}

std::string dos_upper(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

DosFileSystem::DosFileSystem(DriveMap drives)
    : m_drives(std::move(drives)), m_cache(std::make_shared<DirectoryCache>()) {}

fs::path DosFileSystem::current_directory() const {
    std::error_code error;
    fs::path current = fs::current_path(error);
    if (error) {
        fail(message_for_errno(error.value()) == messages::k_file_not_found ? messages::k_path_not_found
                                                                            : message_for_errno(error.value()),
             "the current directory is gone (" + error.message() + ")");
    }
    return current;
}

fs::path DosFileSystem::drive_root(char letter, std::string_view dos_path) const {
    letter = dos_upper(std::string_view(&letter, 1))[0];
    std::string variable = DriveMap::variable_name(letter);
    std::string where = describe_path(dos_path, {}) + ": ";
    std::optional<fs::path> root = m_drives.root(letter);
    if (!root) {
        fail(messages::k_device_unavailable, where + "drive " + std::string(1, letter) + " has no host directory; " +
                                                 variable + " is unset: set it to the directory that is to be the "
                                                 "drive's root");
    }
    struct stat status {};
    bool exists = stat(root->c_str(), &status) == 0;
    if (!exists || !S_ISDIR(status.st_mode)) {
        std::string what = exists ? "which is not a directory" : "which does not exist";
        if (letter == 'C' && m_drives.drive_c_is_default()) {
            fail(messages::k_device_unavailable, where + variable + " is unset; drive C defaults to " +
                                                     shown_default_root(*root) + ", " + what + ": create it (mkdir -p " +
                                                     root->string() + ") or set " + variable);
        }
        fail(messages::k_device_unavailable, where + variable + " names " + root->string() + ", " + what);
    }
    std::error_code error;
    fs::path real = fs::canonical(*root, error);
    return error ? *root : real;
}

fs::path DosFileSystem::floor_of(const fs::path& directory, std::string_view dos_path) const {
    std::optional<char> drive = m_drives.drive_holding(directory);
    return drive ? drive_root(*drive, dos_path) : directory.root_path();
}

ResolvedPath DosFileSystem::resolve(std::string_view dos_path, NewNameCase new_name_case) const {
    if (dos_path.empty()) {
        fail(messages::k_bad_file_name_or_number, "the path is empty");
    }
    check_characters(dos_path);

    std::string_view rest = dos_path;
    fs::path at;                   // the host directory reached so far
    std::optional<fs::path> floor;  // ".." stops here; found when first needed
    if (rest.size() >= 2 && rest[1] == ':' && is_ascii_letter(rest[0])) {
        // "C:NAME" is taken from the root of drive C, like "C:\NAME".
        at = drive_root(rest[0], dos_path);
        floor = at;
        rest.remove_prefix(2);
    } else if (is_separator(rest[0])) {
        at = floor_of(current_directory(), dos_path);
        floor = at;
    } else {
        at = current_directory();
    }
    const fs::path start = at;

    std::vector<std::string_view> components = split_components(rest);
    ResolvedPath result;
    result.dos = std::string(dos_path);
    result.directory_cache = m_cache;
    result.exists = true;  // a path that ends in no name names a directory
    result.is_directory = true;
    for (std::size_t index = 0; index < components.size(); ++index) {
        std::string_view component = components[index];
        bool last = index + 1 == components.size();
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            if (!floor) {
                floor = floor_of(start, dos_path);
            }
            if (at != *floor) {
                at = at.parent_path();
            }
            continue;
        }
        std::string name = cp437_to_utf8(component);
        std::string folded = dos_upper(name);
        fs::path candidate = at / name;
        // A listing at hand answers at once; otherwise the exact spelling is
        // tried before the directory is read.
        std::error_code error;
        std::optional<std::vector<DirectoryCache::Entry>> entries =
            m_cache->held_entries_folding_to(at, folded, error);
        if (!entries) {
            struct stat status {};
            if (lstat(candidate.c_str(), &status) == 0) {
                entries.emplace(1, DirectoryCache::Entry{name, S_ISDIR(status.st_mode)});
            } else if (int error_number = errno; error_number == ENOTDIR) {
                fail(messages::k_path_not_found,
                     describe_path(dos_path, candidate.string()) + ": " + at.string() + " is not a directory");
            } else if (error_number != ENOENT) {
                fail(message_for_errno(error_number), describe_path(dos_path, candidate.string()) + ": " +
                                                          std::generic_category().message(error_number));
            } else {
                entries = m_cache->entries_folding_to(at, folded, error);
                if (error) {
                    fail(error.value() == ENOENT ? messages::k_path_not_found : message_for_errno(error.value()),
                         describe_path(dos_path, at.string()) + ": " + error.message());
                }
            }
        }
        // The exact spelling wins; two others for one DOS name are no answer.
        auto exact = std::find_if(entries->begin(), entries->end(),
                                  [&](const DirectoryCache::Entry& entry) { return entry.name == name; });
        std::optional<DirectoryCache::Entry> found;
        if (exact != entries->end()) {
            found = *exact;
        } else if (entries->size() == 1) {
            found = entries->front();
        } else if (entries->size() > 1) {
            std::vector<std::string> names;
            for (const auto& entry : *entries) {
                names.push_back(entry.name);
            }
            std::sort(names.begin(), names.end());
            fail(messages::k_path_file_access_error,
                 describe_path(dos_path, candidate.string()) + ": the DOS name " + name + " fits both \"" +
                     names[0] + "\" and \"" + names[1] + "\" in " + at.string() +
                     "; DOS names do not tell case apart, so rename one of them");
        }
        if (found) {
            name = found->name;
        } else if (last && new_name_case == NewNameCase::upper) {
            name = folded;
        }
        candidate = at / name;
        if (last) {
            at = candidate;
            result.exists = found.has_value();
            result.is_directory = found && found->is_directory;
            break;
        }
        // A link to a directory leads on as the directory would.
        struct stat status {};
        bool leads_on = found && (found->is_directory ||
                                  (stat(candidate.c_str(), &status) == 0 && S_ISDIR(status.st_mode)));
        if (!leads_on) {
            fail(messages::k_path_not_found, describe_path(dos_path, candidate.string()) + ": " +
                                                 (found ? "not a directory" : "no such directory"));
        }
        at = candidate;
    }
    result.host = at;
    return result;
}

}  // namespace platform
