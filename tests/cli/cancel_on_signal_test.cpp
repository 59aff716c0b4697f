// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C as the tool's process sees it: the first asks for a clean stop, the
// second ends the process, for a stage that cannot look at the stop request.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "terminal/cancel_on_signal.h"

namespace quendavir::cli {
namespace {

// Runs in a child process of the death test (forked, not started anew, so it
// also runs where the build machine cannot execute the test's binary).
[[noreturn]] void signalTwice(int signal) {
    CancelOnSignal cancel;
    std::raise(signal);
    // The watcher thread turns the first into a stop request; the process lives on.
    while (!cancel.token().stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::raise(signal);
    std::_Exit(0);
}

TEST(CancelOnSignalDeathTest, FirstSignalAsksToStopASecondEndsTheProcess) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(signalTwice(signal), ::testing::KilledBySignal(signal), "");
    }
}

}  // namespace
}  // namespace quendavir::cli
