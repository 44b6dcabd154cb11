#pragma once

#include "audio_lab/AudioLabSession.h"

#include <gtest/gtest.h>

namespace veldranix::audio_lab::test
{

/** Cancelled work that ended sessions let end on its own ends before the test program does, as it does before the
    program's own end: a worker still running while the statics go could take the program down after its tests.
    Included by one file of each test program that ends sessions. */
class CancelledLabWorkEnds : public ::testing::Environment
{
public:
    void TearDown() override { EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000)); }
};

inline ::testing::Environment* const cancelledLabWorkEnds =
    ::testing::AddGlobalTestEnvironment (new CancelledLabWorkEnds);

} // namespace veldranix::audio_lab::test
