#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "mascot/FileLoudnessResult.h"
#include "mascot/HoloPiboComponent.h"
#include "platform/WorkerThread.h"

#include <memory>

/** "PIBO-Analysis": measures one file's loudness (FileLoudnessMeter) on a worker of its own and posts the result to
    the mascot on the message thread.

    The worker owns what it touches (the file's name, its stop request, its progress and the way back to the mascot):
    stop() asks it to end, which it sees within 100 ms of the measurement and, once the checked opening of the file
    looks at it too, of the opening, and waits for that at most stopWaitMs; a worker still busy then is let go and
    ends on its own. Once stop() has been called nothing of this analysis reaches the mascot: a result is posted
    only while the post is open, stop() closes it, and the post holds only a weak reference to the mascot and the
    analysis number it was made for, so a deleted or newer-busy mascot never hears of it. Message thread only. */
class HoloPiboComponent::AnalysisThread
{
public:
    /** The longest stop() waits for the worker to end before it lets it go. */
    static constexpr int stopWaitMs = 50;

    AnalysisThread (const juce::File& file, HoloPiboComponent* owner, int generation);
    /** Stops (see stop()). */
    ~AnalysisThread();

    /** Starts the measurement on the worker. False when no thread could be made (nothing runs then). */
    bool start();

    /** Asks the measurement to stop, closes its post, and waits at most stopWaitMs for the worker to end before it
        lets it go. */
    void stop();

    /** 0 to 1 of the walk the checked opening makes through the file (while it reports it). Any thread. */
    float getProgress() const noexcept;

    /** Called, when set, on the thread that runs an analysis, each time the analysis looks at its stop request (at
        least every 100 ms of its work). For a test or a benchmark that asks where the analysis runs (or holds it
        there). */
    using StepWatch = void (*)();
    static void setStepWatch (StepWatch watch) noexcept;

private:
    struct Job;
    /** Measures the job's file and posts the result unless it was stopped (on the worker). */
    static void run (Job& job);

    std::shared_ptr<Job> job;
    veldranix::platform::WorkerThread worker;

    JUCE_DECLARE_NON_COPYABLE (AnalysisThread)
};
