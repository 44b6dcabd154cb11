#pragma once

// For the platform's X11 code only (it brings in the X11 headers and their macros).

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace veldranix::platform
{

/** A display connection of the platform's own, opened once and used from the message thread: what it sets
    (shapes, size hints) belongs to the window, whichever connection sets it, and its requests never mix with the
    framework's. Null without a display. */
Display* ownDisplay();

/** The native window of a component's peer, 0 when it has none. */
::Window nativeWindowOf (const juce::ComponentPeer& peer);

} // namespace veldranix::platform
