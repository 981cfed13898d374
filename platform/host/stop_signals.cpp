#include "platform/host/stop_signals.h"

#include <cerrno>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/core/dos_error.h"

namespace platform {

namespace {

sigset_t stop_signal_set() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

StopSignals::StopSignals() {
    const sigset_t signals = stop_signal_set();
    // Blocked signals stay pending until the descriptor reads them, so none
    // can end the process between two checks.
    pthread_sigmask(SIG_BLOCK, &signals, &m_previous_mask);
    m_signals = FileDescriptor(signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!m_signals.is_open()) {
        const int error_number = errno;
        pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
        throw DosError(message_for_errno(error_number), "waiting for stop signals", reason_for_errno(error_number));
    }
}

StopSignals::~StopSignals() {
    // Take the signals still pending, so that putting the old mask back does
    // not deliver one that was already answered.
    requested();
    static_cast<void>(m_signals.close());
    pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
}

bool StopSignals::requested() {
    signalfd_siginfo information{};
    while (::read(m_signals.get(), &information, sizeof information) == sizeof information) {
        m_requested = true;
    }
    return m_requested;
}

}  // namespace platform
