#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::platform
{

/** Asks the window manager to show a window on every virtual desktop, as a desktop companion stays on the screen
    whichever desktop the user switches to: the window's _NET_WM_DESKTOP is set to all desktops (0xFFFFFFFF), which
    the window manager reads when it maps the window, and a window already mapped asks for it as a pager does. False
    when the component has no native window or there is no display. */
bool showOnEveryDesktop (juce::Component& window);

} // namespace veldranix::platform
