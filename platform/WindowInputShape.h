#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::platform
{

/** Where a window takes pointer input. A desktop window with transparent parts would otherwise
    swallow the clicks meant for the programs behind it; the window's input shape limits its input
    to the given areas, so clicks anywhere else pass through to the desktop. (The framework has no
    such call on this platform: it is set here through the X shape extension.) */
class WindowInputShape
{
public:
    /** Limits the input of the component's native window to the areas (in the component's own
        coordinates, scaled to the window's physical pixels). An empty list takes no input at
        all. False when the component has no native window or the display has no shape support. */
    static bool set (juce::Component& window, const juce::RectangleList<int>& areas);

    /** Lets the whole window take input again. */
    static bool clear (juce::Component& window);

    /** The input shape the display holds for the window, in physical pixels (for checks). */
    static bool read (juce::Component& window, juce::RectangleList<int>& areas);
};

/** Where a window exists on the screen at all. Without a compositing manager the display has no
    way to show through the transparent pixels of a window: they are painted black over whatever
    lies behind. A window whose bounding shape is the union of what it draws covers nothing else,
    and the windows behind it stay visible. With a compositing manager the shape is not needed:
    transparent pixels show the desktop. (Set through the X shape extension, as the input shape.) */
class WindowBoundingShape
{
public:
    /** Limits the component's native window to the areas (the component's coordinates, scaled to
        physical pixels). Its input is limited to them as well, whatever its input shape says.
        False when the component has no native window or the display has no shape support. */
    static bool set (juce::Component& window, const juce::RectangleList<int>& areas);

    /** As set, with the areas in the native window's physical pixels already. */
    static bool setInPhysicalPixels (juce::Component& window, const juce::RectangleList<int>& areas);

    /** As setInPhysicalPixels, for the frame being painted: the request goes out on the framework's own display
        connection, after the earlier frames' pixels and just before this frame's, and the display has applied it
        when the call returns, so that it never shows the window in one frame's shape with another frame's pixels
        (the transparent pixels of the one would show black in the shape of the other). Call it while the frame is
        painted; message thread only. */
    static bool setWithTheFrame (juce::Component& window, const juce::RectangleList<int>& physicalPixels);

    /** The whole window exists again. */
    static bool clear (juce::Component& window);

    /** The bounding shape the display holds for the window, in physical pixels (for checks). */
    static bool read (juce::Component& window, juce::RectangleList<int>& areas);

    /** True while a compositing manager runs on the window's screen (the owner of the screen's
        _NET_WM_CM_S<n> selection); false when none runs or the display cannot be asked. */
    static bool compositorRunning();
};

} // namespace veldranix::platform
