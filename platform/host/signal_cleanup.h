#pragma once

namespace platform {

// An action that puts the host back in order when SIGINT, SIGTERM or SIGHUP
// ends a program: restore the terminal, close the window, remove temporary
// files. It runs inside a signal handler, so it may only make
// async-signal-safe calls (write, tcsetattr, unlink, unlinkat, rmdir, ...).
using CleanupFunction = void (*)(void* context);

// Installs the handlers for SIGINT, SIGTERM and SIGHUP once per process, from
// the main thread. On a signal every registered action runs on the main
// thread (a signal that lands on another thread is passed on to it), the
// latest first, then the signal is raised again with its default action, so
// the exit status says which signal ended the run.
void install_signal_cleanup();

// Runs every registered action, as a signal would, and ends the process at
// once with `status` (no destructors, no atexit handlers). For a library
// callback that may neither return nor throw; async-signal-safe.
[[noreturn]] void clean_up_and_exit(int status);

// Registers an action for as long as this object lives.
class ScopedSignalCleanup {
public:
    ScopedSignalCleanup(CleanupFunction function, void* context);
    ~ScopedSignalCleanup();
    ScopedSignalCleanup(const ScopedSignalCleanup&) = delete;
    ScopedSignalCleanup& operator=(const ScopedSignalCleanup&) = delete;

private:
    int m_slot;
};

}  // namespace platform
