/*
 * Puts the routing component in a desktop window and turns a press of the close button into a call
 * to the owner.
 */
#include "audio_doctor/workspace/BusRoutingWindow.h"

#include "audio_doctor/workspace/PostedCloseWindow.h"

namespace veldranix::audio_doctor
{

BusRoutingWindow::BusRoutingWindow (std::unique_ptr<BusRoutingComponent> content)
    : juce::DocumentWindow ("AUDIO DOCTOR BUS ROUTING", juce::Colour (0xFF101720u), juce::DocumentWindow::closeButton,
                            false)
{
    jassert (content != nullptr);
    // Taken before release() hands the component to the window, which then deletes it; this
    // pointer owns nothing.
    routingComponent = content.get();

    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setContentOwned (content.release(), false);
    centreWithSize (defaultWidth, defaultHeight);
    showOnDesktop (*this);
}

void BusRoutingWindow::closeButtonPressed()
{
    if (onCloseRequested)
        onCloseRequested();
}

} // namespace veldranix::audio_doctor
