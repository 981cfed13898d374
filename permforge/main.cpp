// permforge: asks for a name and writes a new random key to NAME.KEY.

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "permforge/fatal_report.h"
#include "permforge/key_generation.h"
#include "permforge/permforge_messages.h"
#include "platform/console/console.h"
#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/dos/dos_file_system.h"
#include "platform/dos/drive_map.h"
#include "platform/host/random_source.h"
#include "platform/host/signal_cleanup.h"
#include "platform/host/host_io.h"
#include "platform/host/standard_streams.h"
#include "platform/host/warning.h"

namespace {

constexpr int k_exit_complete = 0;
constexpr int k_exit_check_failed = 1;
constexpr int k_exit_fatal = 255;

constexpr std::string_view k_usage =
    "Usage: permforge\n"
    "Asks for a key name, draws a new random line permutation and mirror flags,\n"
    "and writes them with the inverse permutation to NAME.KEY, a DOS path taken\n"
    "from the current directory. DOS_DRIVE_<X> names the host directory that is\n"
    "the root of drive X (C defaults to $XDG_DATA_HOME/dos/c, ~/.local/share/dos/c).\n"
    "A key that exists under that name is replaced only when the user answers Y to\n"
    "the question permforge asks; with standard input not a terminal it is kept and\n"
    "the run ends with a fatal error.\n"
    "Exit status: 0 complete, 1 a check of the key failed or the existing key was kept,\n"
    "255 a fatal error.\n";

// --help and --version answer and end the program; any other argument is
// ignored, as the program always ignored its arguments (a caller may pass
// some), with a note saying so.
std::optional<int> answer_arguments(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            std::fputs(k_usage.data(), stdout);
            return k_exit_complete;
        }
        if (argument == "--version") {
            std::fputs("permforge " PICMEND_VERSION "\n", stdout);
            return k_exit_complete;
        }
    }
    if (argc > 1) {
        std::fputs("permforge: arguments are ignored; the key name is asked for (it may come from standard "
                   "input)\n",
                   stderr);
    }
    return std::nullopt;
}

// The fatal error report on the console; when standard output is not a
// terminal, the report line goes to standard error as well, whole.
int report(platform::Console& console, const platform::DosError& error) {
    try {
        permforge::write_fatal_report(console, error);
        console.finish();
    } catch (const platform::DosError&) {
        // The console itself failed: standard error is all that is left.
    }
    if (!isatty(STDOUT_FILENO)) {
        static_cast<void>(platform::write_all(
            STDERR_FILENO, platform::with_control_glyphs(platform::fatal_report_line(error, "permforge")) + "\n"));
    }
    return k_exit_fatal;
}

int run(platform::Console& console) {
    permforge::RunOutcome outcome;
    std::string key_name;
    try {
        platform::SystemRandomSource random;
        platform::DosFileSystem files(platform::DriveMap::from_environment());
        permforge::KeyGeneration generation(console, random, files);
        outcome = generation.run();
        key_name = generation.name();
    } catch (...) {
        return report(console, platform::current_error(permforge::messages::k_generating_key));
    }
    // The key file is closed and in place (or an existing key was kept, as
    // the user answered): the run has done its work. A screen that can no
    // longer be written (a closed output, a full disk, a reader gone) loses
    // the picture of the dialogue, not the key.
    try {
        console.finish();
    } catch (const platform::DosError& error) {
        const bool kept = outcome == permforge::RunOutcome::key_kept;
        platform::write_warning(platform::cp437_to_utf8(key_name) + std::string(permforge::messages::k_key_extension) +
                                (kept ? " is kept as it was" : " is written") + "; the screen could not be: " +
                                platform::fatal_report_line(error, "permforge"));
    }
    return outcome == permforge::RunOutcome::complete ? k_exit_complete : k_exit_check_failed;
}

}  // namespace

int main(int argc, char** argv) {
    platform::reserve_standard_streams();
    // A reader that has gone is a write error to report, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (std::optional<int> status = answer_arguments(argc, argv)) {
        return *status;
    }
    platform::install_signal_cleanup();
    // A file size limit is a full disk to DOS: let the write fail and report it.
    std::signal(SIGXFSZ, SIG_IGN);
    std::unique_ptr<platform::Console> console = platform::make_standard_console();
    return run(*console);
}
