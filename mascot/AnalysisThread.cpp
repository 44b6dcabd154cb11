#include "mascot/AnalysisThread.h"

#include "mascot/FileLoudnessMeter.h"

#include <atomic>
#include <mutex>
#include <system_error>

namespace
{
std::atomic<HoloPiboComponent::AnalysisThread::StepWatch> stepWatch { nullptr };
} // namespace

/** What the worker of one analysis owns: it outlives the AnalysisThread when the worker is let go. */
struct HoloPiboComponent::AnalysisThread::Job
{
    Job (const juce::File& fileToAnalyse, HoloPiboComponent* ownerComponent, int analysisGeneration)
        : file (fileToAnalyse), owner (ownerComponent), generation (analysisGeneration)
    {
    }

    const juce::File file;
    const juce::Component::SafePointer<HoloPiboComponent> owner;
    const int generation; ///< the owner's analysis number when this analysis was made; posts of older ones are dropped

    std::atomic<bool> stopRequested { false };
    std::atomic<float> progress { 0.0f };

    std::mutex postLock;
    bool postOpen = true; ///< guarded by postLock: a post happens only while it is open, stop() closes it
};

HoloPiboComponent::AnalysisThread::AnalysisThread (const juce::File& fileToAnalyse, HoloPiboComponent* ownerComponent,
                                                   int analysisGeneration)
    : job (std::make_shared<Job> (fileToAnalyse, ownerComponent, analysisGeneration))
{
}

HoloPiboComponent::AnalysisThread::~AnalysisThread() { stop(); }

bool HoloPiboComponent::AnalysisThread::start()
{
    try
    {
        worker.start ([work = job] { run (*work); });
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void HoloPiboComponent::AnalysisThread::stop()
{
    job->stopRequested.store (true);
    {
        // A post under way finishes first; none follows.
        const std::lock_guard<std::mutex> guard (job->postLock);
        job->postOpen = false;
    }
    worker.stop (stopWaitMs);
}

float HoloPiboComponent::AnalysisThread::getProgress() const noexcept { return job->progress.load(); }

void HoloPiboComponent::AnalysisThread::setStepWatch (StepWatch watch) noexcept { stepWatch.store (watch); }

void HoloPiboComponent::AnalysisThread::run (Job& work)
{
    juce::Thread::setCurrentThreadName ("PIBO-Analysis");

    FileLoudnessResult result;
    const auto shouldStop = [&work]
    {
        if (auto* watch = stepWatch.load())
            watch();
        return work.stopRequested.load();
    };
    if (! FileLoudnessMeter::measureFile (work.file, result, shouldStop, &work.progress))
        return;

    const std::lock_guard<std::mutex> guard (work.postLock);
    if (! work.postOpen)
        return;

    juce::MessageManager::callAsync (
        [target = work.owner, result, number = work.generation]
        {
        if (auto* mascot = target.getComponent())
            if (mascot->analysisGeneration == number)
                mascot->handleAnalysisResult (result);
    });
}
