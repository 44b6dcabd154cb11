/*
 * Wraps the load dialog's content in a fixed-size window that owns it and appears as soon as it is
 * constructed.
 */
#include "audio_doctor/workspace/PluginLoadConfirmWindow.h"

namespace veldranix::audio_doctor
{

PluginLoadConfirmWindow::PluginLoadConfirmWindow (std::unique_ptr<PluginLoadConfirmComponent> content)
    : PostedCloseWindow ("AUDIO DOCTOR PLUGIN LOAD", juce::Colour (0xFF080D14u), juce::DocumentWindow::closeButton,
                         false)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    setResizable (false, false);
    // Comes last, so the native window is created with the settings above already in place.
    showCentred (std::move (content), dialogWidth, dialogHeight);
}

PluginLoadConfirmComponent* PluginLoadConfirmWindow::getConfirmContent() const
{
    return dynamic_cast<PluginLoadConfirmComponent*> (getContentComponent());
}

} // namespace veldranix::audio_doctor
