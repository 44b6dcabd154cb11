// Frames sent with their shape to a window on a display without a compositing manager, where a transparent pixel
// inside the window's shape shows black: read back from the screen at once, before the program hears of anything
// the display did.

#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/WindowInputShape.h"

#include "tests/common/WindowPlacement.h"
#include "tests/common/XProbe.h"

#include <atomic>

#include <dlfcn.h>

using veldranix::platform::WindowShapedFrames;

namespace
{
constexpr unsigned int rootRgb = 0x3A6EA5;

/** A window with an alpha channel that paints the frame it was last given (as a window painted with one-bit alpha
    does when the display asks it to). */
struct FramedWindow : juce::Component
{
    juce::Image shown;

    FramedWindow()
    {
        setOpaque (false);
        setBounds (200, 200, 300, 200);
        addToDesktop (juce::ComponentPeer::windowIsSemiTransparent);
        setVisible (true);
    }

    ~FramedWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        if (shown.isValid())
            g.drawImageAt (shown, 0, 0);
    }
};

/** A one-bit frame: transparent, with opaque squares. */
juce::Image frameWith (int width, int height, const std::vector<juce::Rectangle<int>>& squares)
{
    juce::Image frame (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (const auto& r : squares)
        frame.clear (r, juce::Colour (0xFFD04040));
    return frame;
}

juce::RectangleList<int> shapeOf (const std::vector<juce::Rectangle<int>>& squares)
{
    juce::RectangleList<int> shape;
    for (const auto& r : squares)
        shape.add (r);
    return shape;
}

/** Black pixels the screen shows now within the window's bounds, once the display has done all the program sent. */
int blackOnScreen (juce::Rectangle<int> bounds)
{
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
    }
    const auto pixels = xprobe::grabScreen ({ bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() });
    int black = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        black += pixels[i] < 16 && pixels[i + 1] < 16 && pixels[i + 2] < 16 ? 1 : 0;
    return black;
}
} // namespace

// The window manager moves the window before the program can paint a frame for its new place, and the last frame
// and its shape are moved within the window to where they showed. A frame drawn for other bounds (the window
// passed through them on its way) that repaints only a small area shows its own shape filled with its own pixels,
// not with the moved frame's transparent ones.
TEST (WindowShapedFrames, AFrameAfterTheLastOneWasMovedShowsNoBlack)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs a display (the test runs under xvfb-run)";
    ASSERT_FALSE (xprobe::compositorRunning());
    xprobe::setRootColour (rootRgb);

    FramedWindow window;
    ASSERT_NE (window.getPeer(), nullptr);
    const auto placed = veldranix::test::toRectangle (veldranix::test::settledOnScreen (window).bounds);
    ASSERT_EQ (placed.getWidth(), 300);
    ASSERT_EQ (window.getScreenBounds(), placed);

    // The window grew by 40 on each side around what it shows: a frame of the new size, drawn where it was.
    const std::vector<juce::Rectangle<int>> first { { 20, 20, 60, 60 }, { 200, 100, 50, 50 } };
    window.shown = frameWith (380, 280, first);
    WindowShapedFrames frames;
    const auto whole = juce::RectangleList<int> (window.shown.getBounds());
    const auto firstShape = shapeOf (first);
    ASSERT_TRUE (frames.show (window, window.shown, {}, whole, &firstShape));
    EXPECT_EQ (blackOnScreen (placed), 0) << "the first frame";

    // The window manager moves the window's corner by 40 (as it does when the window grows around what it shows):
    // the last frame moves along within the window, so that it stays where it showed on the screen.
    const auto grown = placed.expanded (40).withSize (380, 280);
    frames.expectPlace (grown);
    frames.placed (grown);
    EXPECT_EQ (blackOnScreen (placed), 0) << "the moved frame";

    // A frame drawn for the bounds the window passed through, its squares where the first frame had them in the
    // window, that repaints only one small area and keeps its shape.
    window.shown = frameWith (380, 280, first); // a burst's particle went out there: no change of shape
    const auto painted = juce::RectangleList<int> ({ 300, 10, 8, 8 });
    ASSERT_TRUE (frames.show (window, window.shown, {}, painted, nullptr));
    EXPECT_EQ (blackOnScreen (placed), 0) << "a frame that keeps its shape after the last frame was moved";

    // A frame that changes its shape, in one small area, after a move: the same.
    frames.expectPlace (placed.expanded (80).withSize (380, 280));
    frames.placed (placed.expanded (80).withSize (380, 280));
    const std::vector<juce::Rectangle<int>> third { { 20, 20, 60, 60 }, { 200, 100, 50, 50 }, { 300, 10, 8, 8 } };
    window.shown = frameWith (380, 280, third);
    const auto thirdShape = shapeOf (third);
    ASSERT_TRUE (frames.show (window, window.shown, {}, painted, &thirdShape));
    EXPECT_EQ (blackOnScreen (placed), 0) << "a frame that changes its shape after the last frame was moved";

    frames.release (true);
}

namespace
{
/** True when the screen shows each square's middle in the frames' colour, with the window's corner at origin. */
bool squaresShowAt (juce::Point<int> origin, const std::vector<juce::Rectangle<int>>& squares)
{
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
    }
    for (const auto& r : squares)
    {
        const auto middle = origin + r.getCentre();
        const auto rgb = xprobe::grabScreen ({ middle.x, middle.y, 1, 1 });
        if (rgb.size() != 3 || rgb[0] < 0xB0 || rgb[1] > 0x60 || rgb[2] > 0x60)
            return false;
    }
    return true;
}
} // namespace

// The framework sends the request for a window's new bounds, and waits for the display's answer to another question,
// before the window hears of them: the window manager may have applied them, and the display told where the window
// went, first (a busy machine keeps the message thread waiting in between). Whichever comes first, the program's
// word or the display's, the last frame keeps its place on the screen while the window grows around it.
TEST (WindowShapedFrames, TheLastFrameKeepsItsPlaceWhicheverTellsOfTheNewBoundsFirst)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs a display (the test runs under xvfb-run)";
    ASSERT_FALSE (xprobe::compositorRunning());
    xprobe::setRootColour (rootRgb);

    for (const auto displayFirst : { false, true })
    {
        SCOPED_TRACE (displayFirst ? "the display told first" : "the program told first");
        FramedWindow window;
        ASSERT_NE (window.getPeer(), nullptr);
        const auto id = veldranix::test::nativeWindowOf (window);
        const auto placed = veldranix::test::toRectangle (veldranix::test::settledOnScreen (window).bounds);
        ASSERT_EQ (window.getScreenBounds(), placed);

        const std::vector<juce::Rectangle<int>> squares { { 20, 20, 60, 60 }, { 200, 100, 50, 50 } };
        window.shown = frameWith (300, 200, squares);
        WindowShapedFrames frames;
        const auto shape = shapeOf (squares);
        ASSERT_TRUE (
            frames.show (window, window.shown, {}, juce::RectangleList<int> (window.shown.getBounds()), &shape));
        ASSERT_TRUE (squaresShowAt (placed.getPosition(), squares)) << "the first frame";

        // The window grows by 40 on every side; the message loop does not run from here on (no frame follows).
        const auto grown = placed.expanded (40);
        window.getPeer()->setBounds (grown, false);
        bool applied = false;
        for (const auto start = juce::Time::getMillisecondCounterHiRes();
             ! applied && juce::Time::getMillisecondCounterHiRes() - start < 10000.0; juce::Thread::sleep (5))
            applied = veldranix::test::toRectangle (xprobe::describeWindow (id).bounds) == grown;
        ASSERT_TRUE (applied) << "the window manager did not give the window " << grown.toString();

        if (displayFirst)
        {
            frames.placed (grown);
            frames.expectPlace (grown);
        }
        else
        {
            frames.expectPlace (grown);
            frames.placed (grown);
        }
        EXPECT_TRUE (squaresShowAt (placed.getPosition(), squares)) << "the frame left its place on the screen";
        EXPECT_EQ (blackOnScreen (grown), 0);

        frames.release (true);
    }
}

// Asking the display something waits for its answer and wakes the program's message thread: with a live input the
// mascot may change its shape on every frame (60 a second), and the frames must not ask the display where the
// window manager's frame around the window lies on each of them. Counted as the display is asked for the window
// tree (the first question of that search), not timed.
namespace
{
std::atomic<int> treeQueries { 0 }, attributeQueries { 0 };
} // namespace

extern "C" Status XQueryTree (Display* display, Window window, Window* root, Window* parent, Window** children,
                              unsigned int* count)
{
    ++treeQueries;
    using Next = Status (*) (Display*, Window, Window*, Window*, Window**, unsigned int*);
    static const auto next = reinterpret_cast<Next> (dlsym (RTLD_NEXT, "XQueryTree"));
    return next (display, window, root, parent, children, count);
}

extern "C" Status XGetWindowAttributes (Display* display, Window window, XWindowAttributes* attributes)
{
    ++attributeQueries;
    using Next = Status (*) (Display*, Window, XWindowAttributes*);
    static const auto next = reinterpret_cast<Next> (dlsym (RTLD_NEXT, "XGetWindowAttributes"));
    return next (display, window, attributes);
}

TEST (WindowShapedFrames, FramesThatChangeTheirShapeAskTheDisplayNothingWhileTheWindowKeepsItsPlace)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs a display (the test runs under xvfb-run)";
    ASSERT_FALSE (xprobe::compositorRunning());
    xprobe::setRootColour (rootRgb);

    FramedWindow window;
    ASSERT_NE (window.getPeer(), nullptr);
    const auto placed = veldranix::test::toRectangle (veldranix::test::settledOnScreen (window).bounds);
    ASSERT_EQ (window.getScreenBounds(), placed);

    WindowShapedFrames frames;
    const auto shownWithShape = [&] (int step)
    {
        // A square that grows and shrinks by a pixel from frame to frame, as the mascot's glow does.
        const std::vector<juce::Rectangle<int>> squares { { 20, 20, 60 + step % 2, 60 }, { 200, 100, 50, 50 } };
        window.shown = frameWith (300, 200, squares);
        const auto shape = shapeOf (squares);
        return frames.show (window, window.shown, {}, juce::RectangleList<int> ({ 20, 20, 62, 62 }), &shape);
    };
    ASSERT_TRUE (shownWithShape (0));
    ASSERT_TRUE (shownWithShape (1));

    const int trees = treeQueries, attributes = attributeQueries;
    constexpr int framesShown = 60;
    for (int step = 0; step < framesShown; ++step)
        ASSERT_TRUE (shownWithShape (step));
    EXPECT_EQ (treeQueries - trees, 0) << "the window tree asked for on " << framesShown << " frames";
    EXPECT_EQ (attributeQueries - attributes, 0) << "window attributes asked for on " << framesShown << " frames";
    EXPECT_EQ (blackOnScreen (placed), 0);

    // The window manager moves the window: the frame around it is looked for again, once.
    const auto moved = placed.translated (30, 0);
    frames.placed (moved);
    const int treesBeforeMove = treeQueries;
    ASSERT_TRUE (shownWithShape (0));
    ASSERT_TRUE (shownWithShape (1));
    EXPECT_EQ (treeQueries - treesBeforeMove, 1);

    frames.release (true);
}
