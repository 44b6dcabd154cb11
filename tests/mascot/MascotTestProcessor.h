#pragma once

#include <gtest/gtest.h>

#include "metering/VELDRANIXAudioProcessor.h"
#include "tests/common/PumpUntil.h"

#include <memory>

namespace mascottest
{
/** One processor for the whole test run (its rewind ring is large), deleted by a test environment before the
    framework shuts down. */
class ProcessorEnvironment : public ::testing::Environment
{
public:
    static VELDRANIXAudioProcessor& get()
    {
        static ProcessorEnvironment* environment = []
        {
            auto* e = new ProcessorEnvironment();
            ::testing::AddGlobalTestEnvironment (e);
            return e;
        }();

        if (environment->processor == nullptr)
        {
            environment->processor = std::make_unique<VELDRANIXAudioProcessor>();
            environment->processor->setPlayConfigDetails (2, 2, 48000.0, 512);
            environment->processor->prepareToPlay (48000.0, 512);
        }
        return *environment->processor;
    }

    void TearDown() override { processor.reset(); }

private:
    std::unique_ptr<VELDRANIXAudioProcessor> processor;
};

using veldranix::test::pumpUntil;
} // namespace mascottest
