#include "platform/WindowInputShape.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace veldranix::platform
{

namespace
{
    /** A display connection of our own, opened once: shapes belong to the window, whichever
        connection sets them. */
    Display* shapeDisplay()
    {
        static std::once_flag once;
        static Display* display = nullptr;
        static bool hasShape = false;

        std::call_once (once, []
        {
            display = XOpenDisplay (nullptr);
            int eventBase = 0, errorBase = 0;
            hasShape = display != nullptr && XShapeQueryExtension (display, &eventBase, &errorBase);
        });

        return hasShape ? display : nullptr;
    }

    ::Window nativeWindowOf (juce::Component& window, double& scale)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return 0;

        scale = peer->getPlatformScaleFactor();
        return (::Window) reinterpret_cast<std::uintptr_t> (peer->getNativeHandle());
    }
} // namespace

bool WindowInputShape::set (juce::Component& window, const juce::RectangleList<int>& areas)
{
    double scale = 1.0;
    const auto handle = nativeWindowOf (window, scale);
    auto* display = shapeDisplay();

    if (handle == 0 || display == nullptr)
        return false;

    std::vector<XRectangle> rectangles;

    for (const auto& area : areas)
    {
        // Physical pixels, rounded outwards so that no edge of an area loses its input.
        const auto left = (int) std::floor (area.getX() * scale);
        const auto top = (int) std::floor (area.getY() * scale);
        const auto right = (int) std::ceil (area.getRight() * scale);
        const auto bottom = (int) std::ceil (area.getBottom() * scale);

        if (right > left && bottom > top)
            rectangles.push_back ({ (short) left, (short) top, (unsigned short) (right - left), (unsigned short) (bottom - top) });
    }

    XShapeCombineRectangles (display, handle, ShapeInput, 0, 0, rectangles.data(), (int) rectangles.size(),
                             ShapeSet, Unsorted);
    XSync (display, False);
    return true;
}

bool WindowInputShape::clear (juce::Component& window)
{
    double scale = 1.0;
    const auto handle = nativeWindowOf (window, scale);
    auto* display = shapeDisplay();

    if (handle == 0 || display == nullptr)
        return false;

    XShapeCombineMask (display, handle, ShapeInput, 0, 0, None, ShapeSet);
    XSync (display, False);
    return true;
}

bool WindowInputShape::read (juce::Component& window, juce::RectangleList<int>& areas)
{
    double scale = 1.0;
    const auto handle = nativeWindowOf (window, scale);
    auto* display = shapeDisplay();
    areas.clear();

    if (handle == 0 || display == nullptr)
        return false;

    int count = 0, ordering = 0;
    auto* rectangles = XShapeGetRectangles (display, handle, ShapeInput, &count, &ordering);

    for (int i = 0; i < count; ++i)
        areas.addWithoutMerging ({ rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height });

    if (rectangles != nullptr)
        XFree (rectangles);

    return true;
}

} // namespace veldranix::platform
