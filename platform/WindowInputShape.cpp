#include "platform/WindowInputShape.h"

#include "platform/OwnDisplay.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace veldranix::platform
{

namespace
{
    /** The platform's own display connection, when the server has the shape extension. */
    Display* shapeDisplay()
    {
        static std::once_flag once;
        static bool shapeSupported = false;
        auto* display = ownDisplay();
        std::call_once (once,
                        [display]
                        {
            int eventBase = 0, errorBase = 0;
            shapeSupported = display != nullptr && XShapeQueryExtension (display, &eventBase, &errorBase);
        });
        return shapeSupported ? display : nullptr;
    }

    ::Window nativeWindowOf (juce::Component& window, double& scale)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return 0;

        scale = peer->getPlatformScaleFactor();
        return platform::nativeWindowOf (*peer);
    }

    bool setShape (juce::Component& window, int kind, const juce::RectangleList<int>& areas, bool physical = false)
    {
        double scale = 1.0;
        const auto handle = nativeWindowOf (window, scale);
        if (physical)
            scale = 1.0;
        auto* display = shapeDisplay();

        if (handle == 0 || display == nullptr)
            return false;

        std::vector<XRectangle> rectangles;

        for (const auto& area : areas)
        {
            // Physical pixels, rounded outwards so that no edge of an area is lost.
            const auto left = (int) std::floor (area.getX() * scale);
            const auto top = (int) std::floor (area.getY() * scale);
            const auto right = (int) std::ceil (area.getRight() * scale);
            const auto bottom = (int) std::ceil (area.getBottom() * scale);

            if (right > left && bottom > top)
                rectangles.push_back (
                    { (short) left, (short) top, (unsigned short) (right - left), (unsigned short) (bottom - top) });
        }

        XShapeCombineRectangles (display, handle, kind, 0, 0, rectangles.data(), (int) rectangles.size(), ShapeSet,
                                 Unsorted);
        XSync (display, False);
        return true;
    }

    bool clearShape (juce::Component& window, int kind)
    {
        double scale = 1.0;
        const auto handle = nativeWindowOf (window, scale);
        auto* display = shapeDisplay();

        if (handle == 0 || display == nullptr)
            return false;

        XShapeCombineMask (display, handle, kind, 0, 0, None, ShapeSet);
        XSync (display, False);
        return true;
    }

    bool readShape (juce::Component& window, int kind, juce::RectangleList<int>& areas)
    {
        double scale = 1.0;
        const auto handle = nativeWindowOf (window, scale);
        auto* display = shapeDisplay();
        areas.clear();

        if (handle == 0 || display == nullptr)
            return false;

        int count = 0, ordering = 0;
        auto* rectangles = XShapeGetRectangles (display, handle, kind, &count, &ordering);

        for (int i = 0; i < count; ++i)
            areas.addWithoutMerging ({ rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height });

        if (rectangles != nullptr)
            XFree (rectangles);

        return true;
    }
} // namespace

bool WindowInputShape::set (juce::Component& window, const juce::RectangleList<int>& areas)
{
    return setShape (window, ShapeInput, areas);
}

bool WindowInputShape::clear (juce::Component& window) { return clearShape (window, ShapeInput); }

bool WindowInputShape::read (juce::Component& window, juce::RectangleList<int>& areas)
{
    return readShape (window, ShapeInput, areas);
}

bool WindowBoundingShape::set (juce::Component& window, const juce::RectangleList<int>& areas)
{
    return setShape (window, ShapeBounding, areas);
}

bool WindowBoundingShape::setInPhysicalPixels (juce::Component& window, const juce::RectangleList<int>& areas)
{
    return setShape (window, ShapeBounding, areas, true);
}

bool WindowBoundingShape::clear (juce::Component& window) { return clearShape (window, ShapeBounding); }

bool WindowBoundingShape::read (juce::Component& window, juce::RectangleList<int>& areas)
{
    return readShape (window, ShapeBounding, areas);
}

bool WindowBoundingShape::compositorRunning()
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return false;

    // The compositing manager of screen n owns the selection _NET_WM_CM_Sn for as long as it runs.
    const auto name = "_NET_WM_CM_S" + std::to_string (DefaultScreen (display));
    const auto selection = XInternAtom (display, name.c_str(), False);
    return selection != None && XGetSelectionOwner (display, selection) != None;
}

} // namespace veldranix::platform
