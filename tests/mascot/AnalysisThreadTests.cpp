// The analysis thread with a real mascot: results arrive on the message thread, a replaced or destroyed owner
// stops or lets go of the analysis at once and never hears from it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "mascot/AnalysisThread.h"
#include "mascot/HoloPiboComponent.h"
#include "platform/WorkerThread.h"
#include "tests/common/LongNoiseFlac.h"
#include "tests/common/WhereWorkRuns.h"
#include "tests/common/UniqueTempFolder.h"
#include "tests/mascot/MascotTestFiles.h"
#include "tests/mascot/MascotTestProcessor.h"

namespace
{
/** Holds an analysis in its work: once armed, the first analysis thread that looks at its stop request stays in that
    look until released (or a minute has passed), and every look is counted by the thread it came on. */
struct HeldAnalysis
{
    HeldAnalysis()
    {
        state() = {};
        HoloPiboComponent::AnalysisThread::setStepWatch (&step);
    }
    ~HeldAnalysis()
    {
        release();
        HoloPiboComponent::AnalysisThread::setStepWatch (nullptr);
    }

    void arm() { state().armed = true; }
    void release() { state().released = true; }
    bool isHeld() const { return state().held.load() && ! state().released.load(); }
    /** True once an analysis is held (within a minute). */
    bool waitUntilHeld() const
    {
        for (int wait = 0; wait < 60000 && ! state().held.load(); ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return state().held.load();
    }
    const veldranix::test::CallsByThread& steps() const { return state().steps; }

private:
    struct State
    {
        std::atomic<bool> armed { false }, held { false }, released { false };
        veldranix::test::CallsByThread steps;
        std::mutex lock;
        std::thread::id heldThread;

        State& operator= (const State&)
        {
            armed = held = released = false;
            steps.reset();
            heldThread = {};
            return *this;
        }
    };
    static State& state()
    {
        static State s;
        return s;
    }

    static void step()
    {
        auto& s = state();
        s.steps.note();
        if (! s.armed.load() || s.released.load())
            return;
        {
            const std::lock_guard<std::mutex> guard (s.lock);
            if (s.heldThread == std::thread::id())
                s.heldThread = std::this_thread::get_id();
            else if (s.heldThread != std::this_thread::get_id())
                return;
        }
        s.held = true;
        for (int wait = 0; wait < 60000 && ! s.released.load(); ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
};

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

// The mascot goes while its analysis is held in its work on the worker: it never waits for the analysis' end, and
// the analysis ran nowhere else. (How long the mascot takes to go is BM_MascotGoesDuringAnalysis's.)
TEST_F (AnalysisThreadTest, DestroyingTheMascotDuringAnalysisReturnsInTime)
{
    const auto longFile = longSurroundFile();
    HeldAnalysis held;
    held.arm();
    auto mascot = std::make_unique<HoloPiboComponent> (mascottest::ProcessorEnvironment::get());
    juce::Component::SafePointer<HoloPiboComponent> watch (mascot.get());
    mascot->startAnalysis (longFile);
    ASSERT_TRUE (held.waitUntilHeld());
    ASSERT_TRUE (mascot->hasAnalysisThread());

    mascot.reset();
    EXPECT_TRUE (held.isHeld()) << "the mascot waited for its analysis to end";
    held.release();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (60000));
    EXPECT_EQ (held.steps().onMessageThread.load(), 0);
    EXPECT_GT (held.steps().elsewhere.load(), 0);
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

/** A mascot that gets a long FLAC (minutes of 96 kHz 24-bit noise, made by sox and flac once for the suite) whose
    checked opening walks every frame of the file before the measurement first looks at its stop request. */
class LongFlacAnalysisTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new juce::File (veldranix::test::createUniqueTempFolder ("mascot_long_flac_"));
        longFlac = new juce::File (veldranix::test::makeLongNoiseFlac (folder->getChildFile ("long.flac"), 900));
    }
    static void TearDownTestSuite()
    {
        // A let-go analysis ends on its own once its opening is done; the files go after it.
        EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (120000));
        folder->deleteRecursively();
        delete longFlac;
        delete folder;
    }

    void SetUp() override { ASSERT_TRUE (longFlac->existsAsFile()) << "sox and flac make the long FLAC"; }

    /** A mono sine at a quarter of full scale (peak -12.04 dBFS). */
    static juce::File quietMonoSine()
    {
        auto f = folder->getChildFile ("mono.wav");
        EXPECT_TRUE (mascottest::writeFloatWav (f, 1, 48000.0, 48000 * 2, 48000 * 2,
                                                [] (int, juce::int64 i)
                                                { return mascottest::sine (i, 1000.0, 48000.0, 0.25); }));
        return f;
    }

    static juce::File* folder;
    static juce::File* longFlac;
};

juce::File* LongFlacAnalysisTest::folder = nullptr;
juce::File* LongFlacAnalysisTest::longFlac = nullptr;

// The second drop lets the first analysis go while its opening still walks the file (held there in its work): the
// drop does not wait for it, the second file is measured, and the window answers meanwhile; the first ends on its
// own later and nothing of it reaches the mascot. Every analysis runs on a worker. (How long the drop and the
// window's gaps take is BM_MascotGoesDuringAnalysis's and the stall benchmark's.)
TEST_F (LongFlacAnalysisTest, ASecondFileDroppedWhileALongFlacOpensIsMeasuredAndTheWindowAnswers)
{
    HoloPiboComponent mascot (mascottest::ProcessorEnvironment::get());
    mascot.setSize (280, 360);
    const auto secondFile = quietMonoSine();
    HeldAnalysis held;

    held.arm(); // at its first look, in the opening of the file
    mascot.startAnalysis (*longFlac);
    ASSERT_TRUE (held.waitUntilHeld());
    ASSERT_FALSE (mascot.hasResult);
    const auto progressInTheWalk = mascot.getAnalysisProgress();

    mascot.filesDropped ({ secondFile.getFullPathName() }, 10, 10);
    EXPECT_TRUE (held.isHeld()) << "the drop waited for the first analysis to end";
    int passesWithTheResult = 0;
    const auto answered = veldranix::test::pumpCountingAnswers (
        [&] { return held.isHeld(); }, [&] { return mascot.hasResult && ++passesWithTheResult > 2; }, 20000);
    ASSERT_TRUE (mascot.hasResult);
    EXPECT_TRUE (held.isHeld());
    EXPECT_GT (answered, 0) << "the window did not answer while the first analysis was held";
    EXPECT_TRUE (mascot.result.readable);
    EXPECT_EQ (mascot.result.channelCount, 1);
    EXPECT_NEAR (mascot.result.peakDbfs, -12.04f, 0.01f);

    // The first analysis ends on its own and nothing of it reaches the mascot.
    held.release();
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (120000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (mascot.result.channelCount, 1);
    EXPECT_EQ (mascot.panelState, 4);
    EXPECT_EQ (held.steps().onMessageThread.load(), 0);
    EXPECT_GT (held.steps().elsewhere.load(), 1);

    std::cout << "second drop: " << answered << " messages answered while the first analysis was held (the opening's "
              << "progress then: " << progressInTheWalk << ")" << std::endl;
}

// The mascot goes while its analysis is held in the opening's walk through a long FLAC: it never waits for it; the
// let-go analysis finishes in the background and posts nothing.
TEST_F (LongFlacAnalysisTest, TheMascotGoesAtOnceWhileALongFlacOpens)
{
    HeldAnalysis held;
    auto mascot = std::make_unique<HoloPiboComponent> (mascottest::ProcessorEnvironment::get());
    juce::Component::SafePointer<HoloPiboComponent> watch (mascot.get());
    held.arm();
    mascot->startAnalysis (*longFlac);
    ASSERT_TRUE (held.waitUntilHeld());
    ASSERT_TRUE (mascot->hasAnalysisThread());

    mascot.reset();
    EXPECT_TRUE (held.isHeld()) << "the mascot waited for its analysis to end";
    held.release();

    // The let-go analysis finishes its opening in the background and posts nothing.
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (120000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (held.steps().onMessageThread.load(), 0);
}
} // namespace

// The mascot's glow reads the loudest peak of every block since its last tick: a peak in one of several blocks
// between two ticks shows, though the last block before the tick is quiet.
TEST (HoloPiboComponent, ATickReadsThePeakOfEveryBlockSinceTheLast)
{
    auto& processor = mascottest::ProcessorEnvironment::get();
    HoloPiboComponent mascot (processor);
    mascot.stopTimer();
    (void) mascot.makeTickInput(); // what came before this test

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (const auto level : { 0.01f, 0.5f, 0.01f, 0.01f })
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), level, 512);
        processor.processBlock (block, midi);
    }
    const auto in = mascot.makeTickInput();
    EXPECT_NEAR (in.peakLeftDb, -6.02f, 0.01f);
    EXPECT_NEAR (in.peakRightDb, -6.02f, 0.01f);
    EXPECT_EQ (mascot.makeTickInput().peakLeftDb, -90.0f); // nothing since
}
