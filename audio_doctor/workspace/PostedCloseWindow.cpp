#include "audio_doctor/workspace/PostedCloseWindow.h"

namespace veldranix::audio_doctor
{

void PostedCloseWindow::closeButtonPressed()
{
    juce::Component::SafePointer<PostedCloseWindow> window (this);
    juce::MessageManager::callAsync ([window]
    {
        if (window != nullptr && window->onClose)
        {
            auto close = window->onClose;   // a copy: the callback may delete the window
            close();
        }
    });
}

} // namespace veldranix::audio_doctor
