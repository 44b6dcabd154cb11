#include "audio_doctor/workspace/AudioEditWindow.h"

namespace veldranix::audio_doctor
{

AudioEditWindow::AudioEditWindow (const juce::String& title, std::unique_ptr<AudioEditComponent> content)
    : PostedCloseWindow (title, juce::Colour (0xFF101720u), juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    showCentred (std::move (content), defaultWidth, defaultHeight);
}

AudioEditComponent* AudioEditWindow::getEditor() const
{
    return dynamic_cast<AudioEditComponent*> (getContentComponent());
}

} // namespace veldranix::audio_doctor
