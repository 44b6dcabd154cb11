// The framework's X11 declarations (its window system and its display) are only seen with this set before its
// header is read for the first time in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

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

bool WindowBoundingShape::setWithTheFrame (juce::Component& window, const juce::RectangleList<int>& areas)
{
    auto* peer = window.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    static std::once_flag once;
    static bool shapeSupported = false;
    std::call_once (once,
                    [display]
                    {
        int eventBase = 0, errorBase = 0;
        shapeSupported = XShapeQueryExtension (display, &eventBase, &errorBase);
    });
    if (! shapeSupported)
        return false;

    std::vector<XRectangle> rectangles;
    for (const auto& area : areas)
        if (! area.isEmpty())
            rectangles.push_back ({ (short) area.getX(), (short) area.getY(), (unsigned short) area.getWidth(),
                                    (unsigned short) area.getHeight() });
    // The display has applied the shape before the frame's pixels, which follow on this connection, reach it: an
    // area that joins the shape shows nothing of its own until it is drawn, and the display would clear it after
    // pixels that came in the same batch as the shape.
    XShapeCombineRectangles (display, nativeWindowOf (*peer), ShapeBounding, 0, 0, rectangles.data(),
                             (int) rectangles.size(), ShapeSet, Unsorted);
    XSync (display, False);

    // Waiting for the display read the events that had come meanwhile into the X library's queue, where the message
    // loop, which looks at the connection, does not see them: they are handed to the framework's handler at once.
    if (XEventsQueued (display, QueuedAlready) > 0)
        juce::MessageManager::callAsync (
            []
            {
            auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
            auto* d = system != nullptr ? system->getDisplay() : nullptr;
            if (d != nullptr && XEventsQueued (d, QueuedAlready) > 0)
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (d));
        });
    return true;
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
