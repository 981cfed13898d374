// Feeds arbitrary command lines to the command interpreter: each line of the
// input (up to eight, split at LF) is parsed, its first two arguments go
// through the wildcard rules, and then it is run in-process on a throwaway
// drive C that every input finds as built. Drive C is the only drive, and
// the interpreter takes every name through it, so no command can reach past
// its root; a directory beside the drive, which no command may change, shows
// that this holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/cp437.h"
#include "platform/dos/dos_command_interpreter.h"
#include "platform/core/dos_error.h"
#include "platform/dos/dos_file_system.h"
#include "platform/dos/dos_wildcard.h"
#include "platform/dos/drive_map.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t k_most_lines = 8;
constexpr std::string_view k_separators = " \t,;=";

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

fs::path make_temporary_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_command_line.XXXXXX";
    check(mkdtemp(pattern.data()) != nullptr);
    return fs::canonical(pattern);
}

void make_file(const fs::path& path) {
    std::ofstream(path) << "x";
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The sandbox: drive C (as built before every input) and, beside it, a
// directory with one file that must stay as it is.
class Sandbox {
public:
    Sandbox() : m_top(make_temporary_directory()), m_drive_c(m_top / "c"), m_outside(m_top / "outside") {
        fs::create_directories(m_drive_c);
        fs::create_directories(m_outside);
        make_file(m_outside / "CANARY.IMG");
        check(stat(m_top.c_str(), &m_top_status) == 0 && stat(m_outside.c_str(), &m_outside_status) == 0);
        m_start_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(m_start_directory >= 0);
    }
    ~Sandbox() {
        close(m_start_directory);
        std::error_code ignored;
        fs::remove_all(m_top, ignored);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Runs the command lines from C:\WORK, where a restorer's run has left
    // its work directory TMP with line files in it, then returns to the
    // directory the fuzzer runs in (its corpus paths may be relative).
    void run(const std::vector<std::string_view>& command_lines) {
        if (m_built.empty() || names_on_drive() != m_built) {
            rebuild_drive();
            m_built = names_on_drive();
        }
        platform::DriveMap drives;
        drives.set('C', m_drive_c);
        platform::DosFileSystem file_system(drives);
        platform::DosCommandInterpreter interpreter(file_system);
        check(chdir((m_drive_c / "WORK").c_str()) == 0);
        for (std::string_view command_line : command_lines) {
            try {
                interpreter.run(command_line);
            } catch (const platform::DosError&) {
                // The interpreter reports failures as outcomes; a refusal that
                // escapes is still no fault.
            }
        }
        check_sandbox_intact();
        check(fchdir(m_start_directory) == 0);
    }

private:
    // Every name on drive C, a directory's with a slash, in order. The
    // commands only make, rename, delete and remove names (no file's bytes
    // change), so a drive whose names are those it was built with is as it
    // was built, and most inputs leave it so: it is built again only when
    // they differ.
    std::vector<std::string> names_on_drive() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_drive_c)) {
            names.push_back(entry.path().lexically_relative(m_drive_c).string() +
                            (entry.is_directory() ? "/" : ""));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void rebuild_drive() const {
        for (const fs::directory_entry& entry : fs::directory_iterator(m_drive_c)) {
            fs::remove_all(entry.path());
        }
        const fs::path work = m_drive_c / "WORK";
        fs::create_directories(work / "TMP");
        for (std::string_view name : {"keep.txt", "KEEP.IMG", "TMP/LIGNE0.IMG", "TMP/LIGNE1.IMG", "TMP/KIGNE2.IMG"}) {
            make_file(work / name);
        }
        make_file(m_drive_c / "OTHER.IMG");
    }

    void check_sandbox_intact() const {
        const std::string current = fs::current_path().string();
        check(current == m_drive_c.string() || current.starts_with(m_drive_c.string() + "/"));
        struct stat top {};
        struct stat outside {};
        struct stat canary {};
        check(stat(m_top.c_str(), &top) == 0 && same_time(top.st_mtim, m_top_status.st_mtim));
        check(stat(m_outside.c_str(), &outside) == 0 && same_time(outside.st_mtim, m_outside_status.st_mtim));
        check(stat((m_outside / "CANARY.IMG").c_str(), &canary) == 0 && S_ISREG(canary.st_mode));
    }

    fs::path m_top;
    fs::path m_drive_c;
    fs::path m_outside;
    struct stat m_top_status {};
    struct stat m_outside_status {};
    int m_start_directory = -1;
    std::vector<std::string> m_built;  // names_on_drive() as built
};

// The parts of a parsed command line hold no separator; a switch's slash
// comes only first; the command word is upper case.
void check_parsed(std::string_view command_line, const platform::ParsedCommand& parsed) {
    std::size_t characters = parsed.word.size();
    check(parsed.word.find_first_of(k_separators) == std::string::npos);
    for (char c : parsed.word) {
        check(c < 'a' || c > 'z');
    }
    for (const std::string& argument : parsed.arguments) {
        check(!argument.empty());
        check(argument.find_first_of(k_separators) == std::string::npos);
        check(argument.find('/', 1) == std::string::npos);
        characters += argument.size();
    }
    check(characters <= command_line.size());
}

// A name without wildcards matches itself in any case, "*.*" matches every
// name, and a name that REN writes is upper case.
void check_wildcards(const platform::ParsedCommand& parsed) {
    for (const std::string& name : parsed.arguments) {
        check(platform::wildcard_matches("*.*", name));
        if (!platform::has_wildcards(name)) {
            check(platform::wildcard_matches(name, name));
            check(platform::wildcard_matches(name, platform::dos_upper(name)));
        }
    }
    if (parsed.arguments.size() >= 2) {
        platform::wildcard_matches(parsed.arguments[0], parsed.arguments[1]);
        const std::string new_name = platform::expand_rename_pattern(parsed.arguments[0], parsed.arguments[1]);
        check(platform::dos_upper(new_name) == new_name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Sandbox sandbox;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> command_lines;
    for (std::size_t start = 0; start <= input.size() && command_lines.size() < k_most_lines;) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        command_lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    for (std::string_view command_line : command_lines) {
        const platform::ParsedCommand parsed = platform::parse_command_line(command_line);
        check_parsed(command_line, parsed);
        check_wildcards(parsed);
    }
    sandbox.run(command_lines);
    return 0;
}
