#include "platform/host/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

namespace {

bool is_blocked(int signal_number) {
    sigset_t mask;
    sigemptyset(&mask);
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal_number) == 1;
}

// SIGINT and SIGTERM become a request instead of ending the process, and
// their former handling comes back afterwards.
TEST(StopSignals, TurnsSigintAndSigtermIntoARequest) {
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        ASSERT_FALSE(is_blocked(signal_number));
        {
            platform::StopSignals stop;
            EXPECT_FALSE(stop.requested());
            pollfd readable{stop.descriptor(), POLLIN, 0};
            EXPECT_EQ(poll(&readable, 1, 0), 0);
            ASSERT_EQ(raise(signal_number), 0);
            EXPECT_EQ(poll(&readable, 1, 0), 1);
            EXPECT_TRUE(stop.requested());
            EXPECT_TRUE(stop.requested());  // a request stays
        }
        EXPECT_FALSE(is_blocked(signal_number));
    }
}

}  // namespace
