#pragma once

#include "audio_doctor/workspace/AudioEditComponent.h"
#include "audio_doctor/workspace/PostedCloseWindow.h"

#include <memory>

namespace veldranix::audio_doctor
{

/** The edit window of a DRY slot ("DRY A Editor"): owns one AudioEditComponent, centred at 900 x 420,
    resizable with a corner resizer, with the platform's title bar, shown and brought to the front on
    construction. Its close button posts onClose. */
class AudioEditWindow : public PostedCloseWindow
{
public:
    static constexpr int defaultWidth = 900;
    static constexpr int defaultHeight = 420;

    AudioEditWindow (const juce::String& title, std::unique_ptr<AudioEditComponent> content);

    AudioEditComponent* getEditor() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditWindow)
};

} // namespace veldranix::audio_doctor
