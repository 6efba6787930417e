/*
 * Checks that raised signals come out of the pipe in the order raised, not in the order
 * registered, and that its destruction restores default handling.
 */
#include "platform/signals/signal_pipe.h"

#include <signal.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SignalPipe, DeliversRaisedSignalsInOrderAndRestoresTheDefaults) {
    {
        SignalPipe pipe{SIGUSR1, SIGUSR2};
        EXPECT_EQ(pipe.Next(), 0);
        ::raise(SIGUSR2);
        ::raise(SIGUSR1);
        EXPECT_EQ(pipe.Next(), SIGUSR2);
        EXPECT_EQ(pipe.Next(), SIGUSR1);
        EXPECT_EQ(pipe.Next(), 0);
    }
    struct sigaction current {};
    // A null new action makes this a pure query.
    sigaction(SIGUSR1, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace platform
