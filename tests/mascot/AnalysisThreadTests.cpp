// The analysis thread with a real mascot: results arrive on the message thread, a replaced or destroyed owner
// stops the thread within its time-out and never hears from it again.
#include <gtest/gtest.h>

#include "mascot/AnalysisThread.h"
#include "mascot/HoloPiboComponent.h"
#include "tests/common/UniqueTempFolder.h"
#include "tests/mascot/MascotTestFiles.h"
#include "tests/mascot/MascotTestProcessor.h"

namespace
{
class AnalysisThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = veldranix::test::createUniqueTempFolder ("mascot_thread_");
        ASSERT_TRUE (folder.isDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    /** A 600 s, 8-channel, 48 kHz file of a quiet tone (written sparse: only the first second holds samples). */
    juce::File longSurroundFile()
    {
        auto f = folder.getChildFile ("long8.wav");
        EXPECT_TRUE (mascottest::writeFloatWav (f, 8, 48000.0, 600LL * 48000, 48000,
                                                [] (int, juce::int64 i)
                                                { return mascottest::sine (i, 1000.0, 48000.0, 0.1); }));
        return f;
    }

    juce::File stereoSine (double amplitude)
    {
        auto f = folder.getChildFile ("stereo.wav");
        EXPECT_TRUE (mascottest::writeFloatWav (f, 2, 48000.0, 48000 * 2, 48000 * 2,
                                                [amplitude] (int, juce::int64 i)
                                                { return mascottest::sine (i, 1000.0, 48000.0, amplitude); }));
        return f;
    }

    juce::File folder;
};

TEST_F (AnalysisThreadTest, ResultReachesTheMascotAndOpensTheCard)
{
    HoloPiboComponent mascot (mascottest::ProcessorEnvironment::get());
    mascot.setSize (280, 360);
    mascot.startAnalysis (stereoSine (0.5));
    EXPECT_EQ (mascot.panelState, 3);

    ASSERT_TRUE (mascottest::pumpUntil ([&] { return mascot.panelState == 4; }, 10000));
    EXPECT_TRUE (mascot.hasResult);
    EXPECT_TRUE (mascot.result.readable);
    EXPECT_EQ (mascot.result.channelCount, 2);
    EXPECT_NEAR (mascot.result.peakDbfs, -6.02f, 0.01f);
    EXPECT_FALSE (mascot.burstActive);
}

TEST_F (AnalysisThreadTest, SecondDropStopsTheFirstWithoutAPost)
{
    HoloPiboComponent mascot (mascottest::ProcessorEnvironment::get());
    mascot.setSize (280, 360);
    const auto longFile = longSurroundFile();
    const auto shortFile = stereoSine (1.0);

    int results = 0;
    mascot.startAnalysis (longFile);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    mascot.startAnalysis (shortFile);

    // Only the stereo result arrives, and nothing else follows it.
    ASSERT_TRUE (mascottest::pumpUntil ([&] { return mascot.hasResult; }, 10000));
    ++results;
    EXPECT_EQ (mascot.result.channelCount, 2);
    EXPECT_TRUE (mascot.burstActive); // full scale
    mascot.hasResult = false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_FALSE (mascot.hasResult);
    EXPECT_EQ (results, 1);
}

TEST_F (AnalysisThreadTest, DestroyingTheMascotDuringAnalysisReturnsInTime)
{
    const auto longFile = longSurroundFile();
    auto mascot = std::make_unique<HoloPiboComponent> (mascottest::ProcessorEnvironment::get());
    juce::Component::SafePointer<HoloPiboComponent> watch (mascot.get());
    mascot->startAnalysis (longFile);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_TRUE (mascot->hasAnalysisThread());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    mascot.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (took, 5000.0);
    EXPECT_LT (took, 1000.0); // the exit check between chunks keeps it far shorter
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (watch.getComponent(), nullptr);
}

TEST_F (AnalysisThreadTest, EarPressStopsTheAnalysis)
{
    HoloPiboComponent mascot (mascottest::ProcessorEnvironment::get());
    mascot.setSize (280, 360);
    mascot.startAnalysis (longSurroundFile());
    juce::Image image (juce::Image::ARGB, 280, 360, true);
    juce::Graphics g (image);
    mascot.paintEntireComponent (g, false); // paint stores the hit areas

    const auto ear = mascot.earAreas[0].getCentre();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    juce::MouseEvent press (source, ear, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0,
                            &mascot, &mascot, now, ear, now, 1, false);
    int closed = 0;
    mascot.onPanelClosed = [&] { ++closed; };
    mascot.mouseDown (press);
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (mascot.hasAnalysisThread());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_FALSE (mascot.hasResult);
}

TEST_F (AnalysisThreadTest, UnreadableFileShowsAsUnreadableWithoutBurst)
{
    HoloPiboComponent mascot (mascottest::ProcessorEnvironment::get());
    mascot.setSize (280, 360);
    auto f = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (f.replaceWithText ("RIFF but not really"));
    mascot.startAnalysis (f);
    ASSERT_TRUE (mascottest::pumpUntil ([&] { return mascot.hasResult; }, 5000));
    EXPECT_FALSE (mascot.result.readable);
    EXPECT_FALSE (mascot.burstActive);
}
} // namespace
