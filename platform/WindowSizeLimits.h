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

    /** The size the display shows the component's native window at now, in the component's coordinates (the
        framework's own idea of it can lag behind a resize from outside); empty without a native window. */
    static juce::Rectangle<int> shownSize (juce::Component& window);

    /** Asks the display to show the native window at this size (in the component's coordinates). */
    static bool resizeShown (juce::Component& window, int width, int height);
};

} // namespace veldranix::platform
