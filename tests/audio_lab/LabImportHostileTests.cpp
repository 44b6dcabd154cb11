// The Audio Lab's import against hostile files: each is refused with the checked reader's reason, at once,
// without the memory its header asks for, and the audio loaded before stays.
#include "tests/audio_lab/LabSessionTestSupport.h"
#include "tests/common/HostileAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_lab;
using namespace veldranix::audio_lab::test;
using namespace veldranix::test;

TEST (LabImportHostile, EveryHostileFileIsRefusedWithItsReasonAndTheLoadedAudioStays)
{
    ScopedTempFolder temp ("audio_lab_hostile_");
    PostedCalls calls;
    AudioLabSession session (nullptr, calls.poster());

    const auto take = temp.folder.getChildFile ("take.wav");
    ASSERT_TRUE (writeTestWav (take, testTake (2, 48000), 48000.0));
    juce::String error;
    ASSERT_TRUE (session.importFile (take, error)) << error;

    for (const auto& c : hostileAudioCases())
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make (temp.folder);
        const CostProbe cost;
        error.clear();
        EXPECT_FALSE (session.importFile (file, error));
        EXPECT_EQ (error, c.message);
        EXPECT_LT (cost.seconds(), maxHostileSeconds);
        EXPECT_LT (cost.peakGrowthMegabytes(), maxHostileMegabytes);
        EXPECT_EQ (session.getLoadedPath(), take.getFullPathName());
        EXPECT_EQ (session.getLengthInSamples(), 48000);
    }
}
