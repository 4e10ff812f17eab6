/*
 * Checks that after catching stop signals, raising SIGTERM or SIGINT records its number instead of
 * ending the test process.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "platform/system/ThisProcess.h"

namespace {

TEST(ThisProcessTest, AStopSignalIsNotedInsteadOfEndingTheProgram) {
    platform::CatchStopSignals();
    EXPECT_EQ(platform::StopSignal(), 0);

    for (const int signalNumber : {SIGTERM, SIGINT}) {
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_EQ(platform::StopSignal(), signalNumber);
    }
}

}  // namespace
