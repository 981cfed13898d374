#include "platform/host/signal_cleanup.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

struct Slot {
    std::atomic<CleanupFunction> function{nullptr};
    std::atomic<void*> context{nullptr};
};

constexpr int k_slot_count = 32;
std::array<Slot, k_slot_count> g_slots;
std::atomic<bool> g_installed{false};
std::atomic<pid_t> g_main_thread{0};
constexpr std::array k_signals{SIGINT, SIGTERM, SIGHUP};

// Runs every registered action once, the latest first, with all signals
// blocked: further signals while cleaning up must not start it again.
void run_registered_cleanups() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    for (int slot = k_slot_count - 1; slot >= 0; --slot) {
        CleanupFunction function = g_slots[slot].function.exchange(nullptr);
        if (function != nullptr) {
            function(g_slots[slot].context.load());
        }
    }
}

void run_cleanup_and_reraise(int signal_number) {
    // Libraries start threads of their own (a graphics library's workers); a
    // signal sent to the process may land on one of them while the main
    // thread goes on working. The clean-up belongs to the main thread.
    pid_t main_thread = g_main_thread.load();
    if (main_thread != 0 && static_cast<pid_t>(syscall(SYS_gettid)) != main_thread) {
        syscall(SYS_tgkill, getpid(), main_thread, signal_number);
        return;
    }
    run_registered_cleanups();
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    raise(signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    _Exit(128 + signal_number);
}

}  // namespace

void install_signal_cleanup() {
    if (g_installed.exchange(true)) {
        return;
    }
    g_main_thread.store(static_cast<pid_t>(syscall(SYS_gettid)));
    struct sigaction action{};
    action.sa_handler = run_cleanup_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int signal_number : k_signals) {
        sigaction(signal_number, &action, nullptr);
    }
}

void clean_up_and_exit(int status) {
    run_registered_cleanups();
    _exit(status);
}

ScopedSignalCleanup::ScopedSignalCleanup(CleanupFunction function, void* context) : m_slot(-1) {
    // Registration happens on the main thread only; the context is stored
    // before the function so that a handler never sees a half-filled slot.
    for (int slot = 0; slot < k_slot_count; ++slot) {
        if (g_slots[slot].function.load() == nullptr) {
            g_slots[slot].context.store(context);
            g_slots[slot].function.store(function);
            m_slot = slot;
            return;
        }
    }
    std::abort();  // more live cleanups than slots is a programming error
}

ScopedSignalCleanup::~ScopedSignalCleanup() {
    g_slots[m_slot].function.store(nullptr);
}

}  // namespace platform
