// The framework's X11 declarations (its window system and its display) are only seen with this set before its
// header is read for the first time in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "platform/WindowInputShape.h"

#include "platform/DisplayLoss.h"
#include "platform/OneBitAlphaPainting.h"
#include "platform/OwnDisplay.h"

#include <X11/Xatom.h>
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
        // A connection found broken takes no more requests: the X library would hand the next one no room and
        // the request would be written through a null pointer.
        if (DisplayLoss::isLost())
            return nullptr;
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

    /** The shape of the kind the display holds for a window, in its own coordinates (its whole rectangle when it
        has none of its own). */
    juce::RectangleList<int> shapeOf (Display* display, ::Window window, int kind)
    {
        juce::RectangleList<int> areas;
        int count = 0, ordering = 0;
        auto* rectangles = XShapeGetRectangles (display, window, kind, &count, &ordering);
        for (int i = 0; i < count; ++i)
            areas.addWithoutMerging ({ rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height });
        if (rectangles != nullptr)
            XFree (rectangles);
        return areas;
    }

    bool readShape (juce::Component& window, int kind, juce::RectangleList<int>& areas)
    {
        double scale = 1.0;
        const auto handle = nativeWindowOf (window, scale);
        auto* display = shapeDisplay();
        areas.clear();

        if (handle == 0 || display == nullptr)
            return false;

        areas = shapeOf (display, handle, kind);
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

namespace
{
    /** The framework's display connection, when the server has the shape extension; the caller holds the X lock. */
    Display* frameworkShapeDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr || DisplayLoss::isLost()) // (as shapeDisplay)
            return nullptr;

        static std::once_flag once;
        static bool shapeSupported = false;
        std::call_once (once,
                        [display]
                        {
            int eventBase = 0, errorBase = 0;
            shapeSupported = XShapeQueryExtension (display, &eventBase, &errorBase);
        });
        return shapeSupported ? display : nullptr;
    }

    /** Events the X library read into its queue while it sent or waited (a long request may make it read, so as
        not to block the display) are not seen by the message loop, which looks at the connection: they are handed
        to the framework's handler at once. */
    void handOnQueuedEvents (Display* display)
    {
        if (XEventsQueued (display, QueuedAlready) > 0)
            juce::MessageManager::callAsync (
                []
                {
                auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
                auto* d = system != nullptr ? system->getDisplay() : nullptr;
                if (d != nullptr && XEventsQueued (d, QueuedAlready) > 0)
                    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (d));
            });
    }
} // namespace

namespace
{
    void setRectangles (Display* display, ::Window window, juce::Point<int> offset,
                        const juce::RectangleList<int>& areas)
    {
        if (DisplayLoss::isLost()) // (as shapeDisplay: an answer waited for before may have found it broken)
            return;
        std::vector<XRectangle> rectangles;
        for (const auto& area : areas)
            if (! area.isEmpty())
                rectangles.push_back ({ (short) area.getX(), (short) area.getY(), (unsigned short) area.getWidth(),
                                        (unsigned short) area.getHeight() });
        XShapeCombineRectangles (display, window, ShapeBounding, offset.x, offset.y, rectangles.data(),
                                 (int) rectangles.size(), ShapeSet, Unsorted);
    }

    struct ManagerFrame
    {
        ::Window window = 0;
        juce::Point<int> placeOfWindow;
        juce::Rectangle<int> windowArea; ///< the window's own rectangle, in its coordinates
    };

    /** True when the window manager says it adds nothing around the window (_NET_FRAME_EXTENTS all 0). */
    bool managerAddsNothingAround (Display* display, ::Window window)
    {
        const auto extents = XInternAtom (display, "_NET_FRAME_EXTENTS", True);
        if (extents == None)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const auto read = XGetWindowProperty (display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                              &count, &after, &data)
                              == Success
                          && type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr;
        bool none = false;
        if (read)
        {
            const auto* values = reinterpret_cast<const unsigned long*> (data);
            none = values[0] == 0 && values[1] == 0 && values[2] == 0 && values[3] == 0;
        }
        if (data != nullptr)
            XFree (data);
        return none;
    }

    /** The window manager's frame around a top-level window, when the manager put it into one that adds nothing
        around it (no border or title: the window fills it): its parent below the root, of the window's size. */
    ManagerFrame managerFrameOf (Display* display, ::Window window)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return {};
        if (children != nullptr)
            XFree (children);
        if (parent == 0 || parent == root)
            return {};

        XWindowAttributes inner {}, outer {};
        if (XGetWindowAttributes (display, window, &inner) == 0 || XGetWindowAttributes (display, parent, &outer) == 0)
            return {};
        // While it resizes the window, the manager may have grown its frame before the window inside it: the frame
        // still adds nothing around the window, and still shows its own black pixels wherever its shape reaches
        // beyond the window's.
        const auto atOrigin = inner.x + inner.border_width <= 0 && inner.y + inner.border_width <= 0;
        const auto fits = outer.width <= inner.width + 2 * inner.border_width
                          && outer.height <= inner.height + 2 * inner.border_width;
        if (! atOrigin || ! (fits || managerAddsNothingAround (display, window)))
            return {};
        return { parent,
                 { inner.x + inner.border_width, inner.y + inner.border_width },
                 { 0, 0, inner.width, inner.height } };
    }
} // namespace

namespace
{
    /** The runs of the rows of a 32-bit picture whose alpha reaches the cut, runs that continue the same run of the
        row above merged into one rectangle. */
    std::vector<XRectangle> opaqueRuns (const XImage& image, int cut)
    {
        std::vector<XRectangle> done, open, next;
        for (int y = 0; y < image.height; ++y)
        {
            const auto* row =
                reinterpret_cast<const juce::uint8*> (image.data) + (size_t) y * (size_t) image.bytes_per_line;
            next.clear();
            size_t above = 0;
            for (int x = 0; x < image.width;)
            {
                const auto alphaAt = [&] (int i)
                {
                    const auto* p = row + 4 * (size_t) i;
                    return image.byte_order == LSBFirst ? p[3] : p[0];
                };
                if (alphaAt (x) < cut)
                {
                    ++x;
                    continue;
                }
                const auto start = x;
                while (x < image.width && alphaAt (x) >= cut)
                    ++x;
                while (above < open.size() && open[above].x < start)
                    done.push_back (open[above++]);
                if (above < open.size() && open[above].x == start && open[above].width == x - start)
                {
                    auto grown = open[above++];
                    ++grown.height;
                    next.push_back (grown);
                }
                else
                {
                    next.push_back ({ (short) start, (short) y, (unsigned short) (x - start), 1 });
                }
            }
            while (above < open.size())
                done.push_back (open[above++]);
            open.swap (next);
        }
        done.insert (done.end(), open.begin(), open.end());
        return done;
    }
} // namespace

bool WindowBoundingShape::shapeToOpaquePixels (void* displayToUse, unsigned long window)
{
    auto* display = static_cast<Display*> (displayToUse);
    int eventBase = 0, errorBase = 0;
    if (display == nullptr || window == 0 || ! XShapeQueryExtension (display, &eventBase, &errorBase))
        return false;

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.depth != 32
        || attributes.map_state != IsViewable)
        return false;

    // Only what lies on the screen can be read (and only that shows).
    ::Window child = 0;
    int rootX = 0, rootY = 0;
    if (! XTranslateCoordinates (display, window, attributes.root, 0, 0, &rootX, &rootY, &child))
        return false;
    const auto onScreen =
        juce::Rectangle<int> (rootX, rootY, attributes.width, attributes.height)
            .getIntersection ({ 0, 0, WidthOfScreen (attributes.screen), HeightOfScreen (attributes.screen) })
            .translated (-rootX, -rootY);
    if (onScreen.isEmpty())
        return false;

    auto* image = XGetImage (display, window, onScreen.getX(), onScreen.getY(), (unsigned int) onScreen.getWidth(),
                             (unsigned int) onScreen.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    auto runs =
        image->bits_per_pixel == 32 ? opaqueRuns (*image, OneBitAlphaPainting::solidFrom) : std::vector<XRectangle>();
    const auto read = image->bits_per_pixel == 32;
    XDestroyImage (image);
    if (! read)
        return false;

    // The frame first: it shows the window inside it only where both keep their shape, and the window's own
    // pixels are opaque there.
    const auto frame = managerFrameOf (display, window);
    if (frame.window != 0)
        XShapeCombineRectangles (display, frame.window, ShapeBounding, frame.placeOfWindow.x + onScreen.getX(),
                                 frame.placeOfWindow.y + onScreen.getY(), runs.data(), (int) runs.size(), ShapeSet,
                                 Unsorted);
    XShapeCombineRectangles (display, window, ShapeBounding, onScreen.getX(), onScreen.getY(), runs.data(),
                             (int) runs.size(), ShapeSet, Unsorted);
    XSync (display, False);
    return true;
}

unsigned long WindowBoundingShape::frameAround (void* display, unsigned long window)
{
    return display != nullptr && window != 0 ? managerFrameOf (static_cast<Display*> (display), window).window : 0;
}

void WindowBoundingShape::hideAtOnce (void* displayToUse, unsigned long window)
{
    auto* display = static_cast<Display*> (displayToUse);
    if (display == nullptr || window == 0)
        return;
    XShapeCombineRectangles (display, window, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XFlush (display);
}

WindowShapedFrames::~WindowShapedFrames() { release(); }

bool WindowShapedFrames::show (juce::Component& component, const juce::Image& frame, juce::Point<int> origin,
                               const juce::RectangleList<int>& paintedAreas, const juce::RectangleList<int>* shape)
{
    auto* peer = component.getPeer();
    if (peer == nullptr || ! frame.isValid())
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* display = frameworkShapeDisplay();
    if (display == nullptr)
        return false;
    const std::scoped_lock framesLock (lock);

    // A shape moved with the last frame (placed) is no longer the frame's own: a frame that keeps its shape (drawn
    // for bounds other than those the window went to, when the window manager's move came in steps) gives the window
    // the shape of its opaque pixels again, else what lies inside the moved shape would show the frame's transparent
    // pixels black.
    juce::RectangleList<int> ownShape;
    if (shape == nullptr && shapeMoved)
    {
        ownShape = OneBitAlphaPainting::solidPixels (frame);
        ownShape.offsetAll (origin);
        shape = &ownShape;
    }

    const auto handle = nativeWindowOf (*peer);
    if (handle != window)
    {
        releasePicture (display, false);
        XWindowAttributes attributes {};
        if (handle == 0 || XGetWindowAttributes (display, handle, &attributes) == 0)
            return false;
        window = handle;
        visual = attributes.visual;
        depth = attributes.depth;
    }

    // The display paints the window from its picture whenever it likes: when the window manager resizes the window
    // it paints all of it again. Before the picture changes, the window keeps only what its last shape and the new
    // one share, where both the last frame and this one are drawn; else a resize that comes between the new picture
    // and the new shape would show the new picture's transparent pixels inside the last shape black.
    if (shape != nullptr)
        findManagerFrame (display, juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds()));
    if (shape != nullptr && ! lastShape.isEmpty())
    {
        auto shared = *shape;
        shared.clipTo (lastShape);
        shapeTo (display, shared);
    }

    // The picture covers the whole window; a new one (the window's size changed) gets the whole frame. So does a
    // picture that holds the last frame moved within the window (placed): it is laid out for where the window went,
    // and this frame's areas that were not painted now may lie elsewhere in it (a frame drawn for bounds the window
    // passed through on its way): the display would paint what joins the frame's shape from the moved frame's
    // transparent pixels, black.
    // (the answers waited for above may have found the connection broken)
    if (DisplayLoss::isLost())
        return false;
    const auto pictureWidth = juce::jmax (1, origin.x + frame.getWidth());
    const auto pictureHeight = juce::jmax (1, origin.y + frame.getHeight());
    const auto newPicture = picture == 0 || pictureWidth != width || pictureHeight != height || shapeMoved;
    if (newPicture)
    {
        if (picture != 0)
        {
            XFreeGC (display, static_cast<GC> (context));
            XFreePixmap (display, picture);
        }
        picture = XCreatePixmap (display, window, (unsigned int) pictureWidth, (unsigned int) pictureHeight,
                                 (unsigned int) depth);
        context = XCreateGC (display, picture, 0, nullptr);
        width = pictureWidth;
        height = pictureHeight;
        XSetForeground (display, static_cast<GC> (context), 0);
        XFillRectangle (display, picture, static_cast<GC> (context), 0, 0, (unsigned int) width, (unsigned int) height);
    }

    // A new picture is transparent: of the frame, only what lies inside the window's shape shows, and only that is
    // sent (a window that grows around the mascot is mostly transparent, and the whole of it would keep the display
    // busy for a while).
    auto painted = paintedAreas;
    if (newPicture)
    {
        painted = shape != nullptr ? *shape : lastShape;
        painted.offsetAll (-origin);
        painted.clipTo (frame.getBounds());
        if (painted.isEmpty())
            painted = frame.getBounds();
    }
    painted.clipTo (frame.getBounds());
    if (! painted.isEmpty())
    {
        const auto argb = frame.getFormat() == juce::Image::ARGB ? frame : frame.convertedToFormat (juce::Image::ARGB);
        const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);
        auto* image = XCreateImage (display, static_cast<Visual*> (visual), (unsigned int) depth, ZPixmap, 0,
                                    reinterpret_cast<char*> (pixels.data), (unsigned int) pixels.width,
                                    (unsigned int) pixels.height, 32, pixels.lineStride);
        if (image == nullptr)
            return false;
            // The frame's pixels are words in this machine's byte order; the X library turns them into the display's.
#if JUCE_LITTLE_ENDIAN
        image->byte_order = LSBFirst;
#else
        image->byte_order = MSBFirst;
#endif
        // A large area is sent at once, and the connection may be found broken then: nothing more is sent.
        for (const auto& r : painted)
            if (! DisplayLoss::isLost())
                XPutImage (display, picture, static_cast<GC> (context), image, r.getX(), r.getY(), r.getX() + origin.x,
                           r.getY() + origin.y, (unsigned int) r.getWidth(), (unsigned int) r.getHeight());
        image->data = nullptr; // the frame's, not the X library's
        XDestroyImage (image);
        if (DisplayLoss::isLost())
            return false;
    }

    // The display paints from the picture whatever joins the shape, in the same step as the shape changes, and
    // then the painted area inside the shape: in between, every pixel inside the shape is a drawn pixel of the last
    // frame or of this one.
    if (DisplayLoss::isLost())
        return false;
    XSetWindowBackgroundPixmap (display, window, picture);
    if (shape != nullptr)
    {
        shapeTo (display, *shape);
        shapeMoved = false;
    }
    for (const auto& r : painted)
        XClearArea (display, window, r.getX() + origin.x, r.getY() + origin.y, (unsigned int) r.getWidth(),
                    (unsigned int) r.getHeight(), False);
    XFlush (display);
    handOnQueuedEvents (display);

    // The frame is drawn for the window's bounds as the program asked for them (the window manager may not have
    // applied them yet).
    drawnFor = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());
    if (drawnFor == expected)
        expected = {};
    return true;
}

void WindowShapedFrames::shapeTo (void* displayToUse, const juce::RectangleList<int>& shape)
{
    auto* display = static_cast<Display*> (displayToUse);

    // A window manager that puts the window into a frame of its own gives the frame the window's shape when it
    // hears that it changed, a moment later: meanwhile the frame would show its own (black) pixels wherever the
    // window left its shape. The frame takes the part the two shapes share first, and the window's new shape after
    // the window: at no moment does the frame reach beyond the window's shape.
    const ManagerFrame frameWindow { managerFrame, managerFramePlace, managerFrameArea };
    if (frameWindow.window != 0)
    {
        // The first shape after a time without one: the frame keeps what it has now (the whole window, or what
        // another connection gave it when a compositing manager ended).
        if (frameWindow.window != shapedFrame)
        {
            lastShape = shapeOf (display, frameWindow.window, ShapeBounding);
            lastShape.offsetAll (-frameWindow.placeOfWindow);
        }
        // Nor beyond the window's own rectangle (a frame grown before the window).
        auto shared = shape;
        shared.clipTo (lastShape);
        shared.clipTo (frameWindow.windowArea);
        setRectangles (display, frameWindow.window, frameWindow.placeOfWindow, shared);
    }
    setRectangles (display, window, {}, shape);
    if (frameWindow.window != 0)
    {
        auto inWindow = shape;
        inWindow.clipTo (frameWindow.windowArea);
        setRectangles (display, frameWindow.window, frameWindow.placeOfWindow, inWindow);
    }
    shapedFrame = frameWindow.window;
    lastShape = shape;
}

void WindowShapedFrames::findManagerFrame (void* displayToUse, juce::Rectangle<int> windowBounds)
{
    if (managerFrame != 0 && windowBounds == frameFor)
        return;
    const auto found = managerFrameOf (static_cast<Display*> (displayToUse), window);
    managerFrame = found.window;
    managerFramePlace = found.placeOfWindow;
    managerFrameArea = found.windowArea;
    // None found is looked for again with the next shape (the manager may not have put the window into it yet).
    frameFor = managerFrame != 0 ? windowBounds : juce::Rectangle<int>();
}

void WindowShapedFrames::expectPlace (juce::Rectangle<int> screenBounds)
{
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* display = frameworkShapeDisplay();
    const std::scoped_lock framesLock (lock);
    if (picture == 0 || drawnFor.isEmpty())
        return;
    // A window that only moves takes what it shows along.
    if (screenBounds.getWidth() == drawnFor.getWidth() && screenBounds.getHeight() == drawnFor.getHeight())
    {
        drawnFor = screenBounds;
        expected = {};
        return;
    }
    expected = screenBounds;

    // The framework sends the request for the new bounds and waits for the display's answer to another question
    // before the window hears of them: the window manager may have applied them, and the display told where the
    // window went, before this runs (a busy machine keeps the message thread waiting in between). The last frame
    // then moves now.
    if (display != nullptr && placeHeard == screenBounds)
        moveLastFrameTo (display, screenBounds);
}

void WindowShapedFrames::placed (juce::Rectangle<int> screenBounds)
{
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* display = frameworkShapeDisplay();
    if (display == nullptr)
        return;
    const std::scoped_lock framesLock (lock);
    // The display has moved or resized the window: its manager's frame is looked up again with the next shape.
    managerFrame = 0;
    frameFor = {};
    placeHeard = screenBounds;
    moveLastFrameTo (display, screenBounds);
}

void WindowShapedFrames::moveLastFrameTo (void* displayToUse, juce::Rectangle<int> screenBounds)
{
    auto* display = static_cast<Display*> (displayToUse);
    if (picture == 0 || expected.isEmpty() || screenBounds != expected || drawnFor == expected || drawnFor.isEmpty())
        return;
    expected = {};

    // The window manager has moved the window and the display shows the last frame relative to its new place: the
    // frame goes into a picture of the window's new size where it lies on the screen, the window takes its shape
    // there, and the display paints the window from that picture, all in one go.
    const auto shift = drawnFor.getPosition() - screenBounds.getPosition();
    const auto moved = XCreatePixmap (display, window, (unsigned int) screenBounds.getWidth(),
                                      (unsigned int) screenBounds.getHeight(), (unsigned int) depth);
    auto* gc = static_cast<GC> (context);
    XSetForeground (display, gc, 0);
    XFillRectangle (display, moved, gc, 0, 0, (unsigned int) screenBounds.getWidth(),
                    (unsigned int) screenBounds.getHeight());
    XCopyArea (display, picture, moved, gc, 0, 0, (unsigned int) width, (unsigned int) height, shift.x, shift.y);
    XFreePixmap (display, picture);
    picture = moved;
    width = screenBounds.getWidth();
    height = screenBounds.getHeight();
    drawnFor = screenBounds;

    XSetWindowBackgroundPixmap (display, window, picture);
    auto shape = lastShape;
    shape.offsetAll (shift);
    findManagerFrame (display, screenBounds);
    shapeTo (display, shape);
    shapeMoved = true;
    XClearArea (display, window, 0, 0, 0, 0, False);
    XFlush (display);
    handOnQueuedEvents (display);
}

bool WindowShapedFrames::holdsAFrame() const
{
    const std::scoped_lock framesLock (lock);
    return picture != 0;
}

void WindowShapedFrames::release (bool unshapeManagerFrame)
{
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const std::scoped_lock framesLock (lock);
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    releasePicture (windowSystem != nullptr ? windowSystem->getDisplay() : nullptr, unshapeManagerFrame);
}

void WindowShapedFrames::releasePicture (void* displayToUse, bool unshapeManagerFrame)
{
    if (picture == 0)
    {
        window = managerFrame = 0;
        frameFor = {};
        return;
    }

    if (auto* display = static_cast<Display*> (displayToUse); display != nullptr && ! DisplayLoss::isLost())
    {
        XSetWindowBackgroundPixmap (display, window, None);
        // A window manager that does not follow the window's shape would keep the frame in the last one.
        if (unshapeManagerFrame && shapedFrame != 0)
            XShapeCombineMask (display, shapedFrame, ShapeBounding, 0, 0, None, ShapeSet);
        XFreeGC (display, static_cast<GC> (context));
        XFreePixmap (display, picture);
        XFlush (display);
    }
    picture = 0;
    context = nullptr;
    window = shapedFrame = managerFrame = 0;
    frameFor = {};
    width = height = 0;
    lastShape.clear();
    drawnFor = expected = placeHeard = {};
    shapeMoved = false;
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
