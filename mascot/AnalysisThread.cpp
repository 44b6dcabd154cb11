#include "mascot/AnalysisThread.h"

#include "mascot/FileLoudnessMeter.h"

HoloPiboComponent::AnalysisThread::AnalysisThread (const juce::File& fileToAnalyse, HoloPiboComponent* ownerComponent,
                                                   int analysisGeneration)
    : juce::Thread ("PIBO-Analysis"), file (fileToAnalyse), owner (ownerComponent), generation (analysisGeneration)
{
}

HoloPiboComponent::AnalysisThread::~AnalysisThread()
{
    // The owner stops the thread with its own time-out first; this only covers a thread deleted while running.
    stopThread (5000);
}

void HoloPiboComponent::AnalysisThread::run()
{
    FileLoudnessResult result;
    if (! FileLoudnessMeter::measureFile (file, result, [this] { return threadShouldExit(); }))
        return;

    if (! threadShouldExit())
        postResult (result);
}

void HoloPiboComponent::AnalysisThread::postResult (const FileLoudnessResult& result)
{
    // A thread that finished just before a newer analysis replaced it has posted already: its result is stale.
    juce::MessageManager::callAsync (
        [target = owner, result, number = generation]
        {
        if (auto* mascot = target.getComponent())
            if (mascot->analysisGeneration == number)
                mascot->handleAnalysisResult (result);
    });
}
