#pragma once

#include <csignal>

#include "platform/host/file_descriptor.h"

namespace platform {

// While it lives, SIGINT and SIGTERM do not end the process: they are held
// and become a request to stop, which a long-running loop checks between
// pieces of work (so the piece in progress is finished). Construct it on the
// main thread before other threads start; it puts the signals' former
// handling back when it goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether SIGINT or SIGTERM came since construction.
    bool requested();
    // A descriptor that becomes readable when a stop signal comes, for a wait
    // that must end then.
    int descriptor() const { return m_signals.get(); }

private:
    FileDescriptor m_signals;
    sigset_t m_previous_mask{};
    bool m_requested = false;
};

}  // namespace platform
