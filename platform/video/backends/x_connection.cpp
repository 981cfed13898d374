#include "platform/video/backends/x_connection.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <unistd.h>

#include "platform/core/dos_messages.h"
#include "platform/host/host_io.h"
#include "platform/host/shared_library.h"
#include "platform/host/signal_cleanup.h"

namespace platform {

namespace {

#ifdef PICMEND_HAVE_X_IO_ERROR_EXIT_HANDLER

// Xlib's own handler prints and ends the program; this one returns, so that
// Xlib goes on to the exit handler below.
int go_on_to_exit_handler(::Display*) {
    return 0;
}

// Xlib calls this in place of exit(); returning leaves the connection marked
// broken, so every later call on it returns without waiting.
void note_connection_lost(::Display*, void* lost) {
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

#else

// An I/O error handler that returns makes Xlib end the program, and one that
// throws unwinds through C code: clean up as a signal would, and end.
int end_on_connection_loss(::Display*) {
    static_cast<void>(write_all(STDERR_FILENO, "\n"));
    static_cast<void>(write_all(STDERR_FILENO, messages::k_device_unavailable));
    static_cast<void>(write_all(STDERR_FILENO, " in "));
    static_cast<void>(write_all(STDERR_FILENO, program_invocation_short_name));
    static_cast<void>(write_all(
        STDERR_FILENO, ": showing the picture: the display was lost (the X server ended or closed the window)\n"));
    clean_up_and_exit(255);
}

#endif

// Xlib's functions, from the library the window's connection already uses.
struct XlibFunctions {
    decltype(&::XSetIOErrorHandler) set_io_error_handler = nullptr;
#ifdef PICMEND_HAVE_X_IO_ERROR_EXIT_HANDLER
    decltype(&::XSetIOErrorExitHandler) set_io_error_exit_handler = nullptr;
#endif
};

const XlibFunctions* load_xlib() {
    static SharedLibrary library("libX11.so.6");
    static XlibFunctions functions;
    static bool found = library.is_loaded() && library.find("XSetIOErrorHandler", functions.set_io_error_handler)
#ifdef PICMEND_HAVE_X_IO_ERROR_EXIT_HANDLER
                        && library.find("XSetIOErrorExitHandler", functions.set_io_error_exit_handler)
#endif
        ;
    return found ? &functions : nullptr;
}

}  // namespace

void watch_x_connection(void* x_display, std::atomic<bool>* lost) {
    const XlibFunctions* xlib = load_xlib();
    if (xlib == nullptr) {
        return;  // no Xlib: the connection is none of Xlib's
    }
#ifdef PICMEND_HAVE_X_IO_ERROR_EXIT_HANDLER
    xlib->set_io_error_handler(&go_on_to_exit_handler);
    xlib->set_io_error_exit_handler(static_cast<::Display*>(x_display), &note_connection_lost, lost);
#else
    static_cast<void>(x_display);
    static_cast<void>(lost);
    xlib->set_io_error_handler(&end_on_connection_loss);
#endif
}

}  // namespace platform
