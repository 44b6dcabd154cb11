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

} // namespace veldranix::platform
