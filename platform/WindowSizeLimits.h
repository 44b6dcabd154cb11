#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::platform
{

/** The size limits a window asks its window manager for (WM_NORMAL_HINTS). The framework writes them only for a
    window with the native title bar; a window that draws its own title bar gets them here, so that the window
    manager keeps a resize within them. */
class WindowSizeLimits
{
public:
    /** Asks for the limits, in the component's coordinates (scaled to the window's physical pixels). False when
        the component has no native window or there is no display. */
    static bool set (juce::Component& window, int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight);
};

} // namespace veldranix::platform
