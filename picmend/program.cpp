#include "picmend/program.h"

#include <csignal>
#include <malloc.h>
#include <iostream>
#include <memory>

#include "picmend/command_line.h"
#include "picmend/fatal_report.h"
#include "picmend/picmend_messages.h"
#include "picmend/run_state.h"
#include "platform/video/display.h"
#include "platform/dos/dos_command_interpreter.h"
#include "platform/core/dos_error.h"
#include "platform/dos/dos_file_system.h"
#include "platform/host/signal_cleanup.h"
#include "platform/host/standard_streams.h"
#include "platform/host/warning.h"

namespace picmend {

int run_program(std::span<const std::string_view> arguments, const ProgramSetting& setting) {
    platform::reserve_standard_streams();
    // A run lasts a fraction of a second: memory it frees stays with it for
    // its next use instead of going back to the system a system call at a
    // time (the work directory's listing is rebuilt several times a run).
    static_cast<void>(mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024));
    // A reader of standard output that has gone must not end the run
    // unseen, leaving its temporary output and TMP: the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    if (auto status = handle_command_line(arguments, platform::DriveMap::from_environment(), std::cout, std::cerr)) {
        return *status;
    }
    platform::install_signal_cleanup();
    // A file size limit is one more way for the disk to be full: let the
    // write fail with EFBIG instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    std::unique_ptr<platform::Display> display;
    try {
        platform::DosFileSystem file_system(platform::DriveMap::from_environment());
        platform::DosCommandInterpreter interpreter(file_system);
        display = platform::make_display_from_environment();
        int status = 0;
        {
            RunPieces pieces{file_system, interpreter, *display, setting.program_directory, std::cout};
            pieces.on_stage = setting.on_stage;
            RunState run(pieces);
            status = run.run();
        }
        if (status == 0) {
            // The picture is restored and in place: a screenshot that cannot
            // be written now loses a picture of the screen, not the restore.
            try {
                display->return_to_start_mode();
            } catch (const platform::DosError& error) {
                platform::write_warning("the picture is restored, but " + platform::fatal_report_line(error, "picmend"));
            }
            return status;
        }
        display->return_to_start_mode();
        return status;
    } catch (...) {
        return write_fatal_report(platform::current_error(messages::k_running), display.get(), std::cout);
    }
}

std::filesystem::path running_program_directory() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace picmend
