#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "mascot/FileLoudnessResult.h"
#include "mascot/HoloPiboComponent.h"

/** "PIBO-Analysis": measures one file's loudness (FileLoudnessMeter) and posts the result to the mascot on the
    message thread. The post holds only a weak reference, so a mascot deleted meanwhile is never called; a thread
    asked to exit stops at the next chunk and posts nothing. */
class HoloPiboComponent::AnalysisThread : public juce::Thread
{
public:
    AnalysisThread (const juce::File& file, HoloPiboComponent* owner, int generation);
    ~AnalysisThread() override;

    void run() override;

    /** Posts result to the owner, resolved on the message thread. */
    void postResult (const FileLoudnessResult& result);

private:
    const juce::File file;
    juce::Component::SafePointer<HoloPiboComponent> owner;
    const int
        generation; ///< the owner's analysis number when this thread was made; later posts of older threads are dropped

    JUCE_DECLARE_NON_COPYABLE (AnalysisThread)
};
