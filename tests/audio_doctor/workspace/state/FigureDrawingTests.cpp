// The drawing of the workspace's figures on a worker, without a window: a figure asked for while another is drawn
// waits for the end of the one that no longer shows, which never reaches the window; a quick drawing finishes
// within the paint's wait; stopReading returns only once nothing reads any more; a cancel is remembered until
// another figure is asked for; and the owner leaves in bounded time while a drawing ignores its stop request.

#include "audio_doctor/workspace/state/FigureDrawing.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/MessageThreadGaps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

using namespace veldranix::audio_doctor;

namespace
{
juce::Image imageOf (juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 4, 4, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** A drawing that takes until it is asked to stop (and then ends within a millisecond or so), noting while it
    runs. */
FigureDrawing::Draw drawingUntilStopped (std::shared_ptr<std::atomic<bool>> reading)
{
    return [reading] (ProgressSpan progress)
    {
        reading->store (true);
        for (int i = 0; ! progress.isCancelled(); ++i)
        {
            progress.set (std::min (0.9f, (float) i / 1000.0f));
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        reading->store (false);
        return juce::Image();
        };
}

FigureDrawing::Draw quickDrawing (juce::Colour colour)
{
    return [colour] (ProgressSpan) { return imageOf (colour); };
}

struct Drawn
{
    std::vector<juce::uint64> keys;
    void listen (FigureDrawing& drawing)
    {
        drawing.onDrawn = [this] (juce::uint64 key, const juce::Image& image)
        {
            if (image.isValid())
                keys.push_back (key);
        };
    }
};
} // namespace

TEST (FigureDrawing, AFigureAskedForWhileAnotherIsDrawnStartsWhenThatOneHasEndedAndOnlyItArrives)
{
    FigureDrawing drawing;
    Drawn drawn;
    drawn.listen (drawing);
    auto reading = std::make_shared<std::atomic<bool>> (false);

    EXPECT_TRUE (drawing.request (1, drawingUntilStopped (reading)));
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return drawing.getProgress() > 0.0f; }, 10000));
    EXPECT_TRUE (drawing.isDrawing (1));
    EXPECT_FALSE (drawing.request (1, drawingUntilStopped (reading))); // the same figure is not started again

    // Asked for without a wait: the first is asked to stop, the second waits for its end.
    EXPECT_FALSE (drawing.request (2, quickDrawing (juce::Colours::red)));
    EXPECT_TRUE (drawing.isDrawing (2));
    EXPECT_FALSE (drawing.isDrawing (1));
    EXPECT_EQ (drawing.getDrawingKey(), 2u);

    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! drawing.isDrawing(); }, 10000));
    EXPECT_EQ (drawn.keys, std::vector<juce::uint64> { 2 });
    EXPECT_FALSE (reading->load());
}

TEST (FigureDrawing, AQuickFigureFinishesWithinThePaintsWaitAndIsHeardOfOnce)
{
    FigureDrawing drawing;
    Drawn drawn;
    drawn.listen (drawing);

    ASSERT_TRUE (drawing.request (7, quickDrawing (juce::Colours::green)));
    EXPECT_TRUE (drawing.finishWithin (7, 10000));
    EXPECT_EQ (drawn.keys, std::vector<juce::uint64> { 7 });
    EXPECT_FALSE (drawing.isDrawing());

    // the end the worker posted finds it finished already
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (drawn.keys, std::vector<juce::uint64> { 7 });
    EXPECT_FALSE (drawing.finishWithin (7, 10));
}

TEST (FigureDrawing, StopReadingReturnsOnceTheDrawingHasEndedAndNothingArrives)
{
    FigureDrawing drawing;
    Drawn drawn;
    drawn.listen (drawing);
    auto reading = std::make_shared<std::atomic<bool>> (false);

    ASSERT_TRUE (drawing.request (3, drawingUntilStopped (reading)));
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return reading->load(); }, 10000));
    EXPECT_FALSE (drawing.request (4, quickDrawing (juce::Colours::blue))); // waits for the end of 3

    // It waits for the drawing to see its stop (5 s of the message thread's own time only tell one that never
    // does; how soon drawings see their stop is the stall benchmark's).
    EXPECT_LT (veldranix::test::ownMillisecondsOf ([&] { drawing.stopReading(); }), 5000.0);
    EXPECT_FALSE (reading->load());
    EXPECT_FALSE (drawing.isDrawing()); // the figure asked for meanwhile is dropped too

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (drawn.keys.empty());
}

TEST (FigureDrawing, ACancelIsRememberedUntilAnotherFigureIsAskedFor)
{
    FigureDrawing drawing;
    Drawn drawn;
    drawn.listen (drawing);
    auto reading = std::make_shared<std::atomic<bool>> (false);

    ASSERT_TRUE (drawing.request (5, drawingUntilStopped (reading)));
    drawing.cancel();
    EXPECT_TRUE (drawing.wasCancelled (5));
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! drawing.isDrawing(); }, 10000));
    EXPECT_TRUE (drawing.wasCancelled (5));
    EXPECT_TRUE (drawn.keys.empty());

    // Dropped (the view no longer shows a figure), a drawing is not remembered as cancelled.
    ASSERT_TRUE (drawing.request (6, drawingUntilStopped (reading)));
    EXPECT_FALSE (drawing.wasCancelled (5));
    drawing.drop();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! drawing.isDrawing(); }, 10000));
    EXPECT_FALSE (drawing.wasCancelled (6));

    ASSERT_TRUE (drawing.request (5, quickDrawing (juce::Colours::white)));
    EXPECT_TRUE (drawing.finishWithin (5, 10000));
    EXPECT_EQ (drawn.keys, std::vector<juce::uint64> { 5 });
}

TEST (FigureDrawing, TheOwnerLeavesInBoundedTimeWhileADrawingIgnoresItsStop)
{
    // A drawing that does not look at its stop, held until the test releases it: the owner's end waits its bound and
    // goes while the drawing is still held, never waiting for it.
    auto started = std::make_shared<std::atomic<bool>> (false);
    auto release = std::make_shared<std::atomic<bool>> (false);
    auto ended = std::make_shared<std::atomic<bool>> (false);
    bool heard = false;
    {
        FigureDrawing drawing;
        drawing.onDrawn = [&heard] (juce::uint64, const juce::Image&) { heard = true; };
        drawing.request (9,
                         [started, release, ended] (ProgressSpan)
                         {
            started->store (true);
            for (int wait = 0; wait < 60000 && ! release->load(); ++wait)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            ended->store (true);
            return imageOf (juce::Colours::black);
        });
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return started->load(); }, 10000));

        bool shutDownEnded = true;
        const auto ownMs = veldranix::test::ownMillisecondsOf ([&] { shutDownEnded = drawing.shutDown (50); });
        EXPECT_FALSE (shutDownEnded);
        EXPECT_FALSE (ended->load()) << "the owner waited for the drawing";
        std::cout << "the owner went in " << juce::roundToInt (ownMs) << " ms of its own" << std::endl;
        EXPECT_FALSE (drawing.request (10, quickDrawing (juce::Colours::red))); // nothing starts after the end
    }
    release->store (true);

    // The drawing let go ends on its own, and nothing of it reaches anyone.
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (10000));
    EXPECT_TRUE (ended->load());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (heard);
}

TEST (FigureDrawing, FollowingThePlayheadADrawingOfTheSameFigureRunsToItsEndAndTheLatestTimeFollows)
{
    FigureDrawing drawing;
    Drawn drawn;
    drawn.listen (drawing);

    // A drawing of one figure (family 100) at one time, held until released.
    auto release = std::make_shared<std::atomic<bool>> (false);
    const auto heldDrawing = [release] (juce::Colour colour)
    {
        return [release, colour] (ProgressSpan progress)
        {
            for (int i = 0; ! release->load() && ! progress.isCancelled(); ++i)
            {
                progress.set (std::min (0.9f, (float) i / 1000.0f));
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            return progress.isCancelled() ? juce::Image() : imageOf (colour);
            };
    };
    ASSERT_TRUE (drawing.request (1, heldDrawing (juce::Colours::red), 100, true));
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return drawing.getProgress() > 0.0f; }, 10000));

    // Later times of the same figure wait, the latest in place of the one before; the running one goes on.
    EXPECT_FALSE (drawing.request (2, quickDrawing (juce::Colours::green), 100, true));
    EXPECT_FALSE (drawing.request (3, quickDrawing (juce::Colours::blue), 100, true));
    EXPECT_TRUE (drawing.isDrawing (1));
    EXPECT_TRUE (drawing.isDrawing (3));
    EXPECT_FALSE (drawing.isDrawing (2));
    EXPECT_GT (drawing.getProgress(), 0.0f); // the running one's progress shows meanwhile

    release->store (true);
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! drawing.isDrawing(); }, 10000));
    EXPECT_EQ (drawn.keys, (std::vector<juce::uint64> { 1, 3 }));

    // Another figure (or the same one asked for without following a playhead) stops the running drawing.
    release->store (false);
    for (const auto& [family, following] : { std::pair<juce::uint64, bool> { 200, true }, { 100, false } })
    {
        drawn.keys.clear();
        ASSERT_TRUE (drawing.request (4, heldDrawing (juce::Colours::red), 100, true));
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return drawing.getProgress() > 0.0f; }, 10000));
        EXPECT_FALSE (drawing.request (5, quickDrawing (juce::Colours::green), family, following));
        EXPECT_FALSE (drawing.isDrawing (4));
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! drawing.isDrawing(); }, 10000));
        EXPECT_EQ (drawn.keys, std::vector<juce::uint64> { 5 });
    }
}
