#pragma once

#include "audio_doctor/engine/TaskProgress.h"
#include "platform/WorkerThread.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace veldranix::audio_doctor
{

/** The drawing of the workspace's figures on a worker, one at a time, so that a figure that takes long (a Layer
    Fit figure over an hour of audio) never holds the window: the window asks for the figure of a view state (its
    key), shows the progress while it is drawn and takes the image when it is done.

    A drawing reads the workspace's sources in place: the owner calls stopReading() before it changes or drops any
    of them, which asks the drawing to stop and waits for its end (a drawing looks at its stop request every few
    milliseconds). Asking for another figure only asks the running drawing to stop: the new one starts when it has
    ended, and the window never waits for that. When the owner goes, the drawing is asked to stop and waited for at
    most a bound, then left to end on its own: the drawing must own, or share the ownership of, what it reads.

    Message thread only, apart from the drawing itself. */
class FigureDrawing
{
public:
    /** Draws the figure, on the worker, through the progress span (which also says when to stop). */
    using Draw = std::function<juce::Image (ProgressSpan)>;

    FigureDrawing() = default;
    /** Shuts down (see shutDown). */
    ~FigureDrawing();

    FigureDrawing (const FigureDrawing&) = delete;
    FigureDrawing& operator= (const FigureDrawing&) = delete;

    /** Draws the figure of that key, unless it is already being drawn: a drawing of another key is asked to stop,
        and this one starts once that has ended. A key the user cancelled is forgotten. True when the drawing
        started here and now.

        The family names the figure apart from the playhead's time (0: none). With followingPlayhead, a running
        drawing of the same family is left to end (it shows an earlier time of the same figure, which a playhead
        that runs on could never catch up with if each new time stopped the last one): this one waits in place of
        any other waiting, and starts when that has ended. */
    bool request (juce::uint64 key, Draw draw, juce::uint64 family = 0, bool followingPlayhead = false);

    /** The user chose the figure again: a cancelled one is drawn at the next paint. */
    void forgetCancel() noexcept { cancelledKey = 0; }

    /** True while the figure of that key is being drawn or waits to be (and has not been asked to stop). */
    bool isDrawing (juce::uint64 key) const noexcept;

    /** Waits at most waitMs for the running drawing of that key to end; when it did, it is finished here (onDrawn
        runs before this returns true). For a figure that is drawn quickly, so that it shows at once. */
    bool finishWithin (juce::uint64 key, int waitMs);

    /** True while a drawing runs or waits to start. */
    bool isDrawing() const noexcept { return running != nullptr || pending != nullptr; }

    /** The key of the figure being drawn or about to be (0 when none). */
    juce::uint64 getDrawingKey() const noexcept;

    /** How far the running drawing has come, 0 .. 1 (0 while the one that runs has been asked to stop). */
    float getProgress() const noexcept;

    /** The Cancel button: the drawing stops, and its key is not drawn again until another one has been asked for. */
    void cancel();

    /** True when the user cancelled the drawing of that key (and no other has been asked for since). */
    bool wasCancelled (juce::uint64 key) const noexcept { return key != 0 && key == cancelledKey; }

    /** The view no longer shows a figure: the drawing stops, and a cancelled one is forgotten. */
    void drop();

    /** Asks the drawing to stop and waits for its end: after this, nothing reads the sources until the next
        request. For the owner, before it changes or drops a source. */
    void stopReading();

    /** Stops for good: the drawing is asked to stop and waited for at most waitMs, then left to end on its own;
        no onDrawn runs any more. True when nothing is left running. */
    bool shutDown (int waitMs);

    /** A drawing has ended with its image (message thread). */
    std::function<void (juce::uint64 key, const juce::Image& image)> onDrawn;
    /** A drawing started or ended, or the one waiting was dropped (message thread). */
    std::function<void()> onStateChanged;

private:
    struct Job
    {
        juce::uint64 key = 0, family = 0;
        Draw draw;
        TaskProgress progress;
        std::mutex lock;
        std::condition_variable doneSignal;
        bool done = false;
        juce::Image image;
    };

    bool start (std::shared_ptr<Job> job);
    void ended (const std::shared_ptr<Job>& job);
    void changed();
    /** Asks the running drawing to stop and drops the one waiting to start. */
    void stop();
    /** Lets go of the worker of a drawing that has ended: joined when its thread has ended, else kept until it
        has (it is past its last step, but a busy machine may not run it again at once, and the window does not
        wait for that). */
    void retire();
    /** Joins the retired workers whose threads have ended. */
    void joinRetired();

    std::unique_ptr<platform::WorkerThread> worker = std::make_unique<platform::WorkerThread>();
    std::vector<std::unique_ptr<platform::WorkerThread>> retired;
    std::shared_ptr<Job> running, pending;
    juce::uint64 cancelledKey = 0;
    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
};

} // namespace veldranix::audio_doctor
