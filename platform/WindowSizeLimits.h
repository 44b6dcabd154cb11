#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veldranix::platform
{

/** The size limits a window asks its window manager for (WM_NORMAL_HINTS). The framework writes them only for a
    window with the native title bar; a window that draws its own title bar gets them here, so that the window
    manager keeps a resize within them.

    The framework rewrites the window's size hints with its place alone at each move or resize it makes, and each
    time it makes its picture of the window anew (at the first paint, and at the first paint after some seconds
    without one), on its own display connection and at moments no callback of the window tells. So the limits are
    kept rather than set once: a connection of their own watches the window's size hints and writes the limits back
    as soon as anything has written the hints without them. The watch waits on its connection in the message loop
    and wakes only when the hints change. Message thread only. */
class WindowSizeLimits
{
public:
    /** Keeps the limits (the component's coordinates, scaled to the window's physical pixels) in the size hints of
        the component's native window from now on; without one yet, from follow() on. */
    WindowSizeLimits (juce::Component& window, int minimumWidth, int minimumHeight, int maximumWidth,
                      int maximumHeight);
    ~WindowSizeLimits();

    /** Keeps them on the component's native window as it is now: at once when the window is new or its hints
        lack them. Call it when the component may have a new native window (after it was put on the desktop). */
    void follow();

    /** True when the window's size hints on the display hold the limits now (asks the display). */
    bool areShown();

    /** The size the display shows the component's native window at now, in the component's coordinates (the
        framework's own idea of it can lag behind a resize from outside); empty without a native window, and while
        the display does not show it yet (before the window manager has handled a new window's requests, the native
        window still has the size it was made with). */
    static juce::Rectangle<int> shownSize (juce::Component& window);

    /** Asks the display to show the native window at this size (in the component's coordinates). */
    static bool resizeShown (juce::Component& window, int width, int height);

private:
    struct Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (WindowSizeLimits)
};

} // namespace veldranix::platform
