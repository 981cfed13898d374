/*
 * Deals with the arguments before a run starts: a request for help or the version is answered on
 * `out` and yields status 0, while other arguments only cause a note on `errors`. The usage text
 * and that note share one helper that turns the configuration file's DOS path into its place on
 * this machine.
 */
#include "picmend/command_line.h"

#include <string>

namespace picmend {

namespace {

// Where "c:\mixolane.004" is on this machine, in words.
std::string configuration_location(const platform::DriveMap& drives) {
    // Without a root for drive C this phrase takes the path's place in the caller's sentence, so
    // the help can still be printed.
    auto root = drives.root('C');
    if (!root) {
        return "drive C has no directory (set DOS_DRIVE_C)";
    }
    // The path is only put together, not looked up, so the text may name a file that does not
    // exist.
    std::string text = (*root / "mixolane.004").string();
    text += drives.drive_c_is_default() ? " (DOS_DRIVE_C is unset: drive C is the default)" : " (drive C is DOS_DRIVE_C)";
    return text;
}

void print_usage(const platform::DriveMap& drives, std::ostream& out) {
    out << "Usage: picmend\n"
           "Restores a shuffled SSTV picture with its key. picmend takes no arguments:\n"
           "the run configuration c:\\mixolane.004 names the pictures and the key\n"
           "(line 8: shuffled input picture, line 11: output picture, line 14: key file;\n"
           "14 lines with CR LF line ends; relative paths are taken from the current\n"
           "directory).\n\n"
           "On this machine c:\\mixolane.004 is "
        << configuration_location(drives)
        << ".\n\n"
           "Environment:\n"
           "  DOS_DRIVE_<X>              host directory that is the root of drive X\n"
           "                             (C defaults to $XDG_DATA_HOME/dos/c, ~/.local/share/dos/c)\n"
           "  PICMEND_VIDEO              auto (default), window, terminal, headless or none\n"
           "  PICMEND_SCREENSHOT=FILE    write the final screen there as a PNG\n"
           "  PICMEND_HOLD=SECONDS       keep the final screen shown that long (or until a key)\n"
           "  PICMEND_TERMINAL_GRAPHICS  sixels, kitty, iterm or symbols: how the terminal shows it\n\n"
           "Exit status: 0 restored, 1 splash picture or display refused, 255 fatal error.\n";
}

}  // namespace

std::optional<int> handle_command_line(std::span<const std::string_view> arguments, const platform::DriveMap& drives,
                                       std::ostream& out, std::ostream& errors) {
    // The whole list is searched before the note is written: `x --version` prints the version
    // without a note, and of --help and --version the one given first wins.
    for (std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            print_usage(drives, out);
            return 0;
        }
        if (argument == "--version") {
            out << "picmend " << PICMEND_VERSION << "\n";
            return 0;
        }
    }
    if (!arguments.empty()) {
        errors << "picmend: arguments are ignored; the run is configured by c:\\mixolane.004, which is "
               << configuration_location(drives) << "\n";
    }
    return std::nullopt;
}

}  // namespace picmend
