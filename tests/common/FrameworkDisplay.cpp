// The framework's X11 declarations (its window system and its display) are only seen with this set before its
// header is read for the first time in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "tests/common/FrameworkDisplay.h"

namespace veldranix::test
{

void handleTheDisplaysEventsNow()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}

} // namespace veldranix::test
