/*
 * Clamps a window size to a work area and centres it there; the editor variant first chooses the
 * display whose work area feeds that rule.
 */
#include "app/AudioDoctorWindowBounds.h"

juce::Rectangle<int> audioDoctorWindowBoundsInArea (juce::Rectangle<int> a)
{
    const auto width = juce::jmin (juce::jmax (a.getWidth() - 24, 640), 1080);
    const auto height = juce::jmin (juce::jmax (a.getHeight() - 24, 520), 820);

    const auto place = [] (int start, int size, int extent)
    {
        auto p = start + size / 2 - extent / 2;
        // In an area 600 wide at 0 the window is 640 wide and would start at -20, so it starts at
        // 0 and overhangs on the right.
        if (p < start)
            return start;
        if (p > start + size - extent)
            return start + size - extent;
        return p;
    };

    return { place (a.getX(), a.getWidth(), width), place (a.getY(), a.getHeight(), height), width, height };
}

juce::Rectangle<int> audioDoctorWindowBounds (const juce::Component& editor)
{
    const auto topLeft = editor.localPointToGlobal (juce::Point<int>());
    const auto bounds = juce::Rectangle<int> (topLeft.x, topLeft.y, editor.getWidth(), editor.getHeight());
    const auto centre =
        juce::Point<int> (bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // The margin applies to this area too: it gives 1056 x 796 at 12, 12.
    if (displays.displays.isEmpty())
        return audioDoctorWindowBoundsInArea ({ 0, 0, 1080, 820 });

    // Matching on the total area lets a centre over a taskbar still find its display.
    for (const auto& d : displays.displays)
        if (d.totalArea.contains (centre))
            return audioDoctorWindowBoundsInArea (d.userArea);

    if (const auto* main = displays.getPrimaryDisplay())
        return audioDoctorWindowBoundsInArea (main->userArea);
    return audioDoctorWindowBoundsInArea (displays.displays.getReference (0).userArea);
}
