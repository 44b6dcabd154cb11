/*
 * Defers close requests to the message loop and brings windows up in a fixed order: size and
 * place, native window, then visible and in front.
 */
#include "audio_doctor/workspace/PostedCloseWindow.h"

#include "platform/WindowOpeningPlace.h"

namespace veldranix::audio_doctor
{

void PostedCloseWindow::closeButtonPressed()
{
    // Turns null if the window is deleted before the message runs.
    juce::Component::SafePointer<PostedCloseWindow> window (this);
    juce::MessageManager::callAsync (
        [window]
        {
        if (window != nullptr && window->onClose)
        {
            auto close = window->onClose; // a copy: the callback may delete the window
            close();
        }
    });
}

void PostedCloseWindow::showCentred (std::unique_ptr<juce::Component> content, int width, int height)
{
    // False: the window does not resize to its content.
    setContentOwned (content.release(), false);
    centreWithSize (width, height);
    showOnDesktop (*this);
}

void showOnDesktop (juce::DocumentWindow& window)
{
    if (! window.isOnDesktop())
        window.addToDesktop();
    platform::keepOpeningPlace (window);
    window.setVisible (true);
    window.toFront (true);
}

} // namespace veldranix::audio_doctor
