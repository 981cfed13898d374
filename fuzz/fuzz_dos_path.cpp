// Feeds arbitrary DOS paths to the path parser and the resolver on a fixed
// temporary drive tree, and their bytes to the code page 437 and UTF-8
// conversions. The first byte chooses the current directory (its two lowest
// bits), how a new name is spelt (bit 2) and whether the lookup starts
// without any directory listing at hand (bit 3); the rest is the path.
// Whatever the path, its parsed names are the pieces of its text between
// separators, each in UTF-8 and folded, and what it resolves to lies on a
// drive of the tree and agrees with the host about existence.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/dos/dos_file_system.h"
#include "platform/dos/drive_map.h"

namespace {

namespace fs = std::filesystem;

enum class Listings { held, none };

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

fs::path make_temporary_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_dos_path.XXXXXX";
    check(mkdtemp(pattern.data()) != nullptr);
    return fs::canonical(pattern);
}

void make_file(const fs::path& path) {
    std::ofstream(path) << "x";
}

// Drive C with a few names in mixed case, a name with é, two names that differ
// only in case and a file where a directory might be; drive D nested in it;
// drive E naming nothing and drive F naming a file.
class DriveTree {
public:
    DriveTree() : m_top(make_temporary_directory()), m_drive_c(m_top / "c") {
        fs::create_directories(m_drive_c / "Keys");
        fs::create_directories(m_drive_c / "pics" / "deep");
        fs::create_directories(m_drive_c / "TMP");
        make_file(m_drive_c / "MIXOLANE.004");
        make_file(m_drive_c / "Keys" / "PERSO.KEY");
        make_file(m_drive_c / "pics" / "in.tga");
        make_file(m_drive_c / "TMP" / "LIGNE0.IMG");
        make_file(m_drive_c / "r\u00e9ciproque.txt");
        make_file(m_drive_c / "dup.txt");
        make_file(m_drive_c / "DUP.TXT");
        make_file(m_drive_c / "plain");
        m_drives.set('C', m_drive_c);
        m_drives.set('D', m_drive_c / "pics");
        m_drives.set('E', m_top / "missing");
        m_drives.set('F', m_drive_c / "MIXOLANE.004");
        m_current_directories = {m_drive_c, m_drive_c / "Keys", m_drive_c / "pics" / "deep", m_drive_c / "TMP"};
        // A file system takes its current directory once: one for each, keeping its listings.
        for (std::size_t index = 0; index < m_current_directories.size(); ++index) {
            m_file_systems.emplace_back(m_drives);
        }
        m_start_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(m_start_directory >= 0);
    }
    ~DriveTree() {
        close(m_start_directory);
        std::error_code ignored;
        fs::remove_all(m_top, ignored);
    }
    DriveTree(const DriveTree&) = delete;
    DriveTree& operator=(const DriveTree&) = delete;

    // Resolves `dos_path` from the chosen current directory, with the
    // listings this process holds or with none, then returns to the directory
    // the fuzzer runs in (its corpus paths may be relative).
    void resolve_and_check(std::string_view dos_path, std::size_t current, platform::NewNameCase new_name_case,
                           Listings listings) const {
        const std::size_t chosen = current % m_current_directories.size();
        check(chdir(m_current_directories[chosen].c_str()) == 0);
        try {
            platform::DosFileSystem fresh(m_drives);
            platform::DosFileSystem& file_system = listings == Listings::none ? fresh : m_file_systems[chosen];
            check_resolved(dos_path, file_system.resolve(dos_path, new_name_case));
        } catch (const platform::DosError&) {
            // Refusals: bad names, unmapped drives, missing directories, ambiguous case.
        }
        check(fchdir(m_start_directory) == 0);
    }

private:
    void check_resolved(std::string_view dos_path, const platform::ResolvedPath& resolved) const {
        check(resolved.dos == dos_path);
        // Every drive of the tree lies in drive C, and ".." stops at a drive's root.
        const std::string host = resolved.host.string();
        const std::string root = m_drive_c.string();
        check(host == root || host.starts_with(root + "/"));
        for (const fs::path& part : resolved.host) {
            check(part != "." && part != "..");
        }
        struct stat status {};
        const bool on_host = lstat(resolved.host.c_str(), &status) == 0;
        check(on_host == resolved.exists);
        check(resolved.is_directory == (on_host && S_ISDIR(status.st_mode)));
    }

    fs::path m_top;
    fs::path m_drive_c;
    platform::DriveMap m_drives;
    mutable std::vector<platform::DosFileSystem> m_file_systems;
    std::vector<fs::path> m_current_directories;
    int m_start_directory = -1;
};

bool has_separator(std::string_view text) {
    return text.find_first_of("\\/") != std::string_view::npos;
}

// The parsed path of any text: its names, joined again with the drive and
// the separators, give the text back in both character sets; a pattern is
// what follows the directory part; UTF-8 text parses to the same names.
void check_parse(std::string_view text) {
    const platform::DosPath path = platform::parse_dos_path(text);
    check(path.text() == text);
    check(path.shown() == platform::cp437_to_utf8(text));
    check(path.drive().has_value() == platform::starts_with_drive(text));
    check(path.refusal().has_value() == (text.empty() || text.find_first_of("*?\"<>|") != std::string_view::npos ||
                                         std::any_of(text.begin(), text.end(), [](char c) {
                                             return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                                         })));
    std::string joined;
    for (const platform::DosPath::Name& name : path.names()) {
        check(!name.cp437.empty() && !has_separator(name.cp437));
        check(name.host == platform::cp437_to_utf8(name.cp437));
        check(name.folded == platform::dos_upper(name.host));
        joined += name.cp437;
    }
    std::string kept(text.substr(path.drive() ? 2 : 0));
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](char c) { return c == '\\' || c == '/'; }), kept.end());
    check(joined == kept);
    check(!path.is_name_alone() || (path.names().size() == 1 && !has_separator(text)));

    const platform::DosPath argument =
        platform::parse_dos_path(text, platform::PathText::cp437, platform::LastName::pattern);
    if (argument.pattern()) {
        check(argument.text() + argument.pattern()->cp437 == text);
        check(!has_separator(argument.pattern()->cp437));
    } else {
        check(argument.text() == text);
    }

    const std::string utf8 = platform::cp437_to_utf8(text);
    const platform::DosPath written_in_utf8 = platform::parse_dos_path(utf8, platform::PathText::utf8);
    check(written_in_utf8.text() == text);
    check(written_in_utf8.names().size() == path.names().size());
    for (std::size_t index = 0; index < path.names().size(); ++index) {
        check(written_in_utf8.names()[index].host == path.names()[index].host);
    }
}

// Every byte string survives the trip to UTF-8 and back; upper case keeps
// the length and leaves no ASCII lower case letter.
void check_conversions(std::string_view bytes) {
    check(platform::utf8_to_cp437(platform::cp437_to_utf8(bytes)) == bytes);
    check(platform::utf8_to_cp437(bytes).size() <= bytes.size());
    const std::string upper = platform::dos_upper(bytes);
    check(upper.size() == bytes.size());
    for (char c : upper) {
        check(c < 'a' || c > 'z');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DriveTree tree;
    if (size == 0) {
        return 0;
    }
    const std::string_view dos_path(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto new_name_case = (data[0] & 4U) != 0 ? platform::NewNameCase::upper : platform::NewNameCase::as_given;
    const Listings listings = (data[0] & 8U) != 0 ? Listings::none : Listings::held;
    check_parse(dos_path);
    tree.resolve_and_check(dos_path, data[0] & 3U, new_name_case, listings);
    check_conversions(dos_path);
    return 0;
}
