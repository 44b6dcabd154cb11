// The desktop window under openbox, without and with a compositing manager. Without one the display cannot show
// through transparent pixels: the window is painted with one-bit alpha and exists only where the editor's pixels
// are drawn, so the root window's colour shows between the cards and a window behind stays visible and takes its
// clicks. What a compositor shows, the window shows without one too: the pictures of the resting mascot, the ring,
// the intro's orbs and Stow's bursts with and without xcompmgr are compared element by element (every patch of
// pixels the compositor shows shows without it), and nothing is black without it that a compositor shows brighter.
// With one (xcompmgr, started and ended by the test) the window keeps every pixel it draws, soft edges and shadows
// too, and leaves out only the fully transparent ones, through which the desktop shows; when the compositor ends,
// nothing transparent of the window is left for the display to show black, and the window takes its one-bit shape
// back the moment it hears of it.
#include <gtest/gtest.h>

#include "tests/app/CardMouse.h"
#include "tests/app/shell/Compositor.h"
#include "tests/app/shell/ScreenPicture.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/WindowPlacement.h"

#include "app/AudioDoctorWindow.h"
#include "mascot/HoloPiboComponent.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using shelltest::Compositor;
using shelltest::ShellWindow;

namespace
{
constexpr juce::uint32 rootRgb = 0x2E6FA8, behindRgb = 0x3CB371;

/** A plain window of one colour that counts the presses it gets. */
struct WindowBehind : juce::Component
{
    explicit WindowBehind (juce::Rectangle<int> screenBounds)
    {
        setName ("Behind");
        setOpaque (true);
        setBounds (screenBounds);
        addToDesktop (0);
        setVisible (true);
    }
    ~WindowBehind() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF000000u | behindRgb)); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    /** Every place and size the window takes after its first, with the time, for a failure's message. */
    void moved() override { noteBounds(); }
    void resized() override { noteBounds(); }
    void noteBounds()
    {
        if (isOnDesktop())
            boundsTaken << " " << getBounds().toString() << " at "
                        << juce::String (juce::Time::getMillisecondCounterHiRes() - madeAt, 1) << " ms;";
    }

    int presses = 0;
    const double madeAt = juce::Time::getMillisecondCounterHiRes();
    juce::String boundsTaken;
};

/** The colour of one screen pixel as 0xRRGGBB (0xFFFFFFFF when it cannot be read). */
juce::uint32 screenPixel (juce::Point<int> p)
{
    const auto rgb = xprobe::grabScreen ({ p.x, p.y, 1, 1 });
    if (rgb.size() != 3)
        return 0xFFFFFFFFu;
    return ((juce::uint32) rgb[0] << 16) | ((juce::uint32) rgb[1] << 8) | rgb[2];
}

/** The whole screen (or an area of it) as a picture. */
void shootScreen (const juce::String& name, juce::Rectangle<int> area = {})
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    area = area.isEmpty() ? display->totalArea : area.getIntersection (display->totalArea);
    EXPECT_TRUE (apptest::savePicture (shelltest::screenPicture (area), "shell", name));
}

/** The editor after its intro, the cards around the mascot; false when the intro did not end. */
bool introEnded (StandalonePiboEditor& editor)
{
    editor.startIntro();
    return veldranix::test::pumpUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; },
                                       60000);
}

/** The editor in the free layout: card 3 pulled out of the column to the work area's top left. */
void enterFreeLayout (StandalonePiboEditor& editor, juce::Rectangle<int> userArea)
{
    ASSERT_TRUE (introEnded (editor));
    apptest::pump (100);
    apptest::CardMouse mouse (editor);
    mouse.place (3, editor.getLocalPoint (nullptr, juce::Point<int> (userArea.getX() + 300, userArea.getY() + 120)));
    apptest::pump (200);
    ASSERT_EQ (editor.getLayoutState(), EditorLayoutState::freeLayout);
}

/** What the desktop window draws, on the screen. */
juce::RectangleList<int> drawnOnScreen (const ShellWindow& shell)
{
    auto drawn = shell.window->getDrawnPixels();
    drawn.offsetAll (shell.window->getScreenPosition());
    return drawn;
}

/** A place on the screen for a 300 x 200 window that lies clear of everything the desktop window draws. */
juce::Rectangle<int> clearPlace (const ShellWindow& shell, juce::Rectangle<int> userArea)
{
    const auto painted = drawnOnScreen (shell);
    for (int y = userArea.getY() + 40; y + 260 < userArea.getBottom(); y += 40)
        for (int x = userArea.getX() + 40; x + 360 < userArea.getRight(); x += 40)
        {
            const juce::Rectangle<int> place (x, y, 300, 200);
            if (! painted.intersectsRectangle (place.expanded (60)))
                return place;
        }
    return {};
}

/** The region of the bounding shape on the server, as text. */
juce::String boundingShape (const ShellWindow& shell)
{
    juce::RectangleList<int> shape;
    EXPECT_TRUE (veldranix::platform::WindowBoundingShape::read (*shell.window, shape));
    return shelltest::describeRegion (shape, shell.window->getLocalBounds());
}

/** The region of the window's drawn pixels, as text. */
juce::String paintedRegion (const ShellWindow& shell)
{
    return shelltest::describeRegion (shell.window->getDrawnPixels(), shell.window->getLocalBounds());
}

/** Where the server has a window and whether it is mapped, for a failure's message. */
juce::String describeOnServer (juce::Component& window)
{
    if (window.getPeer() == nullptr)
        return "no peer";
    const auto seen = xprobe::describeWindow (veldranix::test::nativeWindowOf (window));
    return juce::String ("on the server at ") + juce::String (seen.bounds.x) + "," + juce::String (seen.bounds.y) + " "
           + juce::String (seen.bounds.w) + "x" + juce::String (seen.bounds.h)
           + (seen.mapped ? ", mapped" : ", not mapped") + "; the component at " + window.getScreenBounds().toString();
}

/** The rectangles as text, moved from a window's own pixels to the screen. */
juce::String onScreen (const std::vector<xprobe::XRect>& rects, const xprobe::XRect& window)
{
    juce::StringArray text;
    for (const auto& r : rects)
        text.add (juce::String (window.x + r.x) + "," + juce::String (window.y + r.y) + " " + juce::String (r.w) + "x"
                  + juce::String (r.h));
    return "[" + text.joinIntoString (" ") + "]";
}

/** True when the point (on the screen) lies in one of the rectangles of a window's own pixels. */
bool inside (const std::vector<xprobe::XRect>& rects, const xprobe::XRect& window, int x, int y)
{
    return std::any_of (rects.begin(), rects.end(),
                        [&] (const xprobe::XRect& r) {
        return x >= window.x + r.x && y >= window.y + r.y && x < window.x + r.x + r.w && y < window.y + r.y + r.h;
    });
}

/** What the server has under the pointer, for a click that was lost: each window from the root down to the one a
    press goes to, named when it is the desktop window, the window behind or the window manager's frame of one, with
    its shapes; whether a client holds the pointer; and the desktop window's input shape on the server then. */
juce::String underThePointer (const ShellWindow& shell, WindowBehind& behind, double pointerMovedAt)
{
    const auto desktopId = veldranix::test::nativeWindowOf (*shell.window);
    const auto behindId = veldranix::test::nativeWindowOf (behind);
    const auto desktopFrame = xprobe::topLevelOf (desktopId), behindFrame = xprobe::topLevelOf (behindId);
    const auto nameOf = [&] (unsigned long id) -> juce::String
    {
        if (id == desktopId)
            return "the desktop window";
        if (id == behindId)
            return "the window behind";
        if (id == desktopFrame)
            return "the desktop window's frame";
        if (id == behindFrame)
            return "the frame of the window behind";
        return "another window";
    };

    const auto state = xprobe::pointerState (true);
    juce::String text = "the pointer at " + juce::String (state.x) + "," + juce::String (state.y) + ";";
    if (state.path.empty())
        text << " no window under it but the root;";
    for (const auto& w : state.path)
        text << " " << nameOf (w.id) << " 0x" << juce::String::toHexString ((juce::int64) w.id) << " \""
             << juce::String (w.name) << "\" at " << onScreen ({ w.bounds }, {}) << (w.mapped ? "" : " not viewable")
             << ", shaped " << onScreen (w.bounding, w.bounds) << ", input " << onScreen (w.input, w.bounds) << ";";
    if (state.grabbedByAnotherClient)
        text << " a client holds the pointer;";
    if (state.frozen)
        text << " the pointer is frozen for a grab;";
    text << " focus 0x" << juce::String::toHexString ((juce::int64) state.focus) << " (" << nameOf (state.focus)
         << ").";

    const auto desktop = xprobe::describeWindow (desktopId);
    const auto input = xprobe::inputShape (desktopId);
    text << " The desktop window 0x" << juce::String::toHexString ((juce::int64) desktopId) << " (frame 0x"
         << juce::String::toHexString ((juce::int64) desktopFrame) << ") at " << onScreen ({ desktop.bounds }, {})
         << ", its input shape " << (inside (input, desktop.bounds, state.x, state.y) ? "holds" : "leaves out")
         << " the pointer: " << onScreen (input, desktop.bounds) << ". The window behind 0x"
         << juce::String::toHexString ((juce::int64) behindId) << " (frame 0x"
         << juce::String::toHexString ((juce::int64) behindFrame) << "), " << describeOnServer (behind) << ", presses "
         << juce::String (behind.presses) << ", its bounds since it was made:" << behind.boundsTaken
         << " the pointer moved there at " << juce::String (pointerMovedAt - behind.madeAt, 1)
         << " ms. The program has ";
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const auto* under = source.getComponentUnderMouse();
    text << (under != nullptr ? "\"" + under->getName() + "\"" : juce::String ("nothing")) << " under the pointer at "
         << source.getScreenPosition().roundToInt().toString()
         << (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? ", a button down" : ", no button down")
         << (source.isDragging() ? ", dragging" : "") << ". Stacked bottom to top:";
    for (const auto& w : xprobe::topLevelWindows())
        if (w.mapped)
            text << " " << nameOf (w.id) << " \"" << juce::String (w.name) << "\"";
    return text;
}

/** The centre of a window as the window manager placed it. */
juce::Point<int> centreOnScreen (juce::Component& window) { return window.getScreenBounds().getCentre(); }

/** True once the window's colour shows at its centre on the screen. On a loaded machine the window manager may take
    seconds to frame and map a new window, and a paint that reached the window before it was mapped is lost (it has
    no background of its own, so the root's colour shows through it): the window is asked to paint again now and
    then until its colour shows. */
bool showsItsColour (WindowBehind& behind)
{
    int polls = 0;
    return veldranix::test::pumpUntil (
        [&]
        {
        if (++polls % 50 == 0)
            behind.repaint();
        return screenPixel (centreOnScreen (behind)) == behindRgb;
        },
        20000);
}

/** A desktop of the window manager alone, its root painted in rootRgb and the pointer in its corner, out of the
    way; false (the failure told) when a compositor runs. */
bool desktopWithoutACompositor()
{
    if (xprobe::compositorRunning())
    {
        ADD_FAILURE() << "this test runs under openbox alone";
        return false;
    }
    xprobe::setRootColour (rootRgb);
    xprobe::movePointer (5, 5);
    return true;
}

/** True once the desktop window is shaped to what its editor draws (false after 10 s). */
bool shapedToWhatItDraws (const ShellWindow& shell)
{
    return veldranix::test::pumpUntil ([&] { return shell.window->isShapedToPaintedAreas(); }, 10000);
}

/** True once the display and the desktop window agree whether a compositor runs, and the window has painted a frame
    since it heard of it: the first frame painted for it, and the shape that goes with that frame. */
bool heardAndPainted (const ShellWindow& shell, bool running)
{
    return xprobe::compositorRunning() == running && shell.window->followsACompositor() == running
           && shell.window->getFramesPaintedSinceTheCompositorChanged() > 0;
}
} // namespace

TEST (DesktopWindow, WithoutACompositorOnlyWhatTheEditorDrawsCoversTheDesktop)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    ASSERT_TRUE (desktopWithoutACompositor());

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    enterFreeLayout (editor, display->userArea);
    ASSERT_EQ (shell.window->getScreenBounds(), display->userArea);

    // The window exists only where the editor draws, once the frame painted for the window's new bounds has come
    // (on a loaded machine the window manager's resize for the free layout can follow the last frame).
    EXPECT_TRUE (shell.window->isShapedToPaintedAreas());
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return boundingShape (shell) == paintedRegion (shell); }, 20000))
        << boundingShape (shell) << " against " << paintedRegion (shell);

    const auto place = clearPlace (shell, display->userArea);
    ASSERT_FALSE (place.isEmpty());
    WindowBehind behind (place);
    ASSERT_TRUE (showsItsColour (behind))
        << "the window behind is hidden: " << juce::String::toHexString ((int) screenPixel (centreOnScreen (behind)))
        << ", " << describeOnServer (behind);
    const auto behindCentre = centreOnScreen (behind);

    // Beside the window behind, outside every card: the root window's colour, not black.
    const auto open = behind.getScreenBounds().getTopRight() + juce::Point<int> (30, 20);
    ASSERT_FALSE (drawnOnScreen (shell).containsPoint (open));
    EXPECT_EQ (screenPixel (open), rootRgb) << juce::String::toHexString ((int) screenPixel (open));

    // The cards and the mascot still show. The window behind was just mapped beside the card: on a busy server the
    // card's pixels may reach the screen a moment after the window behind.
    const auto cardCentre = editor.cardAt (3)->getScreenBounds().getCentre();
    const auto cardShown = [&]
    {
        const auto pixel = screenPixel (cardCentre);
        return pixel != rootRgb && pixel != 0u;
    };
    const auto waitStart = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (veldranix::test::pumpUntil (cardShown, 3000))
        << juce::String::toHexString ((int) screenPixel (cardCentre));
    std::cout << "the card showed after " << juce::Time::getMillisecondCounterHiRes() - waitStart << " ms" << std::endl;

    // A click on the window behind reaches it.
    xprobe::movePointer (behindCentre.x - 1, behindCentre.y);
    apptest::pump (100);
    xprobe::movePointer (behindCentre.x, behindCentre.y);
    const auto pointerMovedAt = juce::Time::getMillisecondCounterHiRes();
    // The server has the pointer there, and a press there goes to the window behind (were the desktop window's input
    // shape there, to the desktop window).
    const auto behindId = veldranix::test::nativeWindowOf (behind);
    const auto pressGoesBehind = [&]
    {
        const auto state = xprobe::pointerState();
        return state.x == behindCentre.x && state.y == behindCentre.y && ! state.path.empty()
               && state.path.back().id == behindId;
    };
    ASSERT_TRUE (veldranix::test::pumpUntil (pressGoesBehind, 5000)) << underThePointer (shell, behind, pointerMovedAt);
    // On a loaded machine a click now and then never reaches any window (the window manager's click-to-focus
    // grab); a second one is tried then. Were the editor's window still there, it would take both.
    const auto clicked = [&]
    {
        xprobe::clickButton (1);
        if (veldranix::test::pumpUntil ([&] { return behind.presses > 0; }, 5000))
            return true;
        std::cout << "a click was lost: " << underThePointer (shell, behind, pointerMovedAt) << std::endl;
        return false;
    };
    EXPECT_TRUE (clicked() || clicked());

    // The shape follows a card that moves.
    apptest::CardMouse mouse (editor);
    mouse.dragHeaderBy (3, { 200, 150 });
    apptest::pump (200);
    EXPECT_EQ (boundingShape (shell), paintedRegion (shell));
    shootScreen ("free_layout_without_compositor");
}

TEST (DesktopWindow, WithACompositorTheWindowKeepsEveryPixelItDrawsAndNoTransparentOne)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    ASSERT_TRUE (desktopWithoutACompositor());

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    enterFreeLayout (editor, display->userArea);
    ASSERT_TRUE (shell.window->isShapedToPaintedAreas());
    const auto place = clearPlace (shell, display->userArea);
    ASSERT_FALSE (place.isEmpty());
    WindowBehind behind (place);

    // The one-bit shape of the free layout, once the frame for the window's new bounds has come.
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return boundingShape (shell) == paintedRegion (shell); }, 20000))
        << boundingShape (shell) << " against " << paintedRegion (shell);
    ASSERT_FALSE (shell.window->followsACompositor());
    const auto oneBit = shell.window->getDrawnPixels();

    juce::RectangleList<int> softEdges;
    {
        Compositor compositor;
        ASSERT_TRUE (compositor.started) << "xcompmgr is installed by scripts/setup";

        // Once the window has heard of it (later on a loaded machine) and painted a frame since, its shape holds
        // every pixel it draws, the soft edges and shadows that the one-bit shape left out too, and no fully
        // transparent one.
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return heardAndPainted (shell, true); }, 20000));
        EXPECT_TRUE (shell.window->isShapedToPaintedAreas());
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return boundingShape (shell) == paintedRegion (shell); }, 10000))
            << boundingShape (shell) << " against " << paintedRegion (shell);
        const auto drawn = shell.window->getDrawnPixels();
        auto leftOut = oneBit;
        leftOut.subtract (drawn);
        EXPECT_TRUE (leftOut.isEmpty()) << "drawn pixels left out: " << leftOut.getBounds().toString();
        softEdges = drawn;
        softEdges.subtract (oneBit);
        EXPECT_FALSE (softEdges.isEmpty()) << "no soft edge joined the shape";
        EXPECT_FALSE (drawn.containsRectangle (shell.window->getLocalBounds()));

        // The compositor shows the window behind and the desktop (its own backdrop: it paints the root itself)
        // through the transparent pixels, never black.
        const auto open = behind.getScreenBounds().getTopRight() + juce::Point<int> (30, 20);
        EXPECT_TRUE (showsItsColour (behind))
            << juce::String::toHexString ((int) screenPixel (centreOnScreen (behind)));
        EXPECT_NE (screenPixel (open), 0u);
        shootScreen ("free_layout_with_compositor");

        compositor.stop();
    }

    // Without it again, the first frame the window paints once it has heard of the end is one-bit, and the window
    // takes that frame's shape.
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return heardAndPainted (shell, false); }, 20000));
    EXPECT_TRUE (shell.window->isShapedToPaintedAreas());
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return boundingShape (shell) == paintedRegion (shell); }, 10000))
        << boundingShape (shell) << " against " << paintedRegion (shell);
    // The soft edges have left it (but for the odd pixel of an edge painted in other pieces than before).
    const auto pixelsOf = [] (const juce::RectangleList<int>& region)
    {
        int pixels = 0;
        for (const auto& r : region)
            pixels += r.getWidth() * r.getHeight();
        return pixels;
    };
    auto softEdgesKept = softEdges;
    softEdgesKept.clipTo (shell.window->getDrawnPixels());
    EXPECT_LT (pixelsOf (softEdgesKept), pixelsOf (softEdges) / 10)
        << "soft edges left in the one-bit shape: " << softEdgesKept.getBounds().toString();
}

namespace
{
/** The brightest channel of every pixel of a screen area, by its place in the area. */
std::vector<int> brightness (juce::Rectangle<int> area)
{
    const auto rgb = xprobe::grabScreen ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    std::vector<int> bright ((size_t) area.getWidth() * (size_t) area.getHeight(), 255);
    EXPECT_EQ (rgb.size(), bright.size() * 3);
    if (rgb.size() == bright.size() * 3)
        for (size_t i = 0; i < bright.size(); ++i)
            bright[i] = std::max ({ (int) rgb[i * 3], (int) rgb[i * 3 + 1], (int) rgb[i * 3 + 2] });
    return bright;
}

/** A pixel that shows black or nearly: every channel below 64. */
constexpr int blackBelow = 64;

/** The editor driven by the test alone: its ticks and the mascot's, its clock and the pointer. */
struct StillEditor
{
    explicit StillEditor (StandalonePiboEditor& e) : editor (e)
    {
        editor.stopTimer();
        inside (editor).mascot->stopTimer();
        inside (editor).hiResMilliseconds = [this] { return now; };
        inside (editor).pointerPosition = [this] { return pointer; };
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            now += 16.0;
            editor.timerCallback();
        }
    }

    bool ticksUntil (const std::function<bool()>& done, int most)
    {
        for (int i = 0; i < most && ! done(); ++i)
            ticks (1);
        return done();
    }

    StandalonePiboEditor& editor;
    double now = 1000.0;
    juce::Point<float> pointer { -100.0f, -100.0f };
};

/** A screen area's pixels as 0xRRGGBB, row by row. */
struct ScreenPixels
{
    juce::Rectangle<int> area;
    std::vector<juce::uint32> rgb;

    juce::uint32 at (int x, int y) const { return rgb[(size_t) y * (size_t) area.getWidth() + (size_t) x]; }
};

ScreenPixels grabPixels (juce::Rectangle<int> area)
{
    ScreenPixels pixels { area, {} };
    const auto bytes = xprobe::grabScreen ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        pixels.rgb.push_back (((juce::uint32) bytes[i] << 16) | ((juce::uint32) bytes[i + 1] << 8) | bytes[i + 2]);
    return pixels;
}

/** What the screen shows of the desktop window once its latest frame has reached it and nothing changes any more:
    the editor is asked to paint, the window paints a frame, the server has had the framework's requests (a round
    trip on its connection) and two grabs 150 ms apart agree (a compositing manager paints the
    screen a moment after the window's frame arrives). */
ScreenPixels settledScreen (ShellWindow& shell, juce::Rectangle<int> area)
{
    // The window manager has put the window where the program asked first (on a loaded machine it takes its time with
    // a window that grows for Stow's bursts): a frame painted before would show only what fits the old bounds.
    const auto id = veldranix::test::nativeWindowOf (*shell.window);
    EXPECT_TRUE (veldranix::test::pumpUntil (
        [&]
        {
        const auto seen = xprobe::describeWindow (id);
        return seen.mapped && veldranix::test::toRectangle (seen.bounds) == shell.window->getScreenBounds();
        },
        20000))
        << describeOnServer (*shell.window);
    const auto framesBefore = shell.window->getFramesPainted();
    shell.editor->repaint();
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return shell.window->getFramesPainted() > framesBefore; }, 10000));
    shelltest::roundTripToTheDisplay();
    auto last = grabPixels (area);
    double lastChange = juce::Time::getMillisecondCounterHiRes();
    const auto settled = veldranix::test::pumpUntil (
        [&]
        {
        auto now = grabPixels (area);
        const auto time = juce::Time::getMillisecondCounterHiRes();
        if (now.rgb != last.rgb)
        {
            last = std::move (now);
            lastChange = time;
        }
        return time - lastChange >= 150.0;
        },
        10000);
    EXPECT_TRUE (settled) << "the screen kept changing";
    return last;
}

/** How far a colour lies from another: its largest difference in one channel. */
int colourDistance (juce::uint32 a, juce::uint32 b)
{
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max (most, std::abs ((int) ((a >> shift) & 0xFF) - (int) ((b >> shift) & 0xFF)));
    return most;
}

/** A pixel shows something when it lies at least a quarter of the range away from the desktop's colour. */
bool shows (juce::uint32 pixel) { return colourDistance (pixel, rootRgb) >= 64; }

/** One element of a picture: a connected patch of pixels that show something with a compositor. */
struct Element
{
    juce::Rectangle<int> bounds;
    int pixels = 0, shownWithout = 0, blackWithout = 0;
};

/** The elements the compositor's picture shows (patches of at least 8 connected pixels that show something), each
    with how many of its pixels show something, and how many black, in the picture without a compositor. */
std::vector<Element> elementsOf (const ScreenPixels& with, const ScreenPixels& without)
{
    const auto w = with.area.getWidth(), h = with.area.getHeight();
    std::vector<int> patch ((size_t) w * (size_t) h, -1);
    std::vector<Element> elements;
    std::vector<juce::Point<int>> pending;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (patch[(size_t) (y * w + x)] >= 0 || ! shows (with.at (x, y)))
                continue;
            Element element;
            element.bounds = { x, y, 1, 1 };
            const auto id = (int) elements.size();
            patch[(size_t) (y * w + x)] = id;
            pending.push_back ({ x, y });
            while (! pending.empty())
            {
                const auto p = pending.back();
                pending.pop_back();
                ++element.pixels;
                element.bounds = element.bounds.getUnion ({ p.x, p.y, 1, 1 });
                const auto other = without.at (p.x, p.y);
                element.shownWithout += shows (other) ? 1 : 0;
                element.blackWithout += colourDistance (other, 0) < blackBelow ? 1 : 0;
                for (const auto& n : { juce::Point<int> (p.x + 1, p.y), juce::Point<int> (p.x - 1, p.y),
                                       juce::Point<int> (p.x, p.y + 1), juce::Point<int> (p.x, p.y - 1) })
                    if (n.x >= 0 && n.y >= 0 && n.x < w && n.y < h && patch[(size_t) (n.y * w + n.x)] < 0
                        && shows (with.at (n.x, n.y)))
                    {
                        patch[(size_t) (n.y * w + n.x)] = id;
                        pending.push_back (n);
                    }
            }
            elements.push_back (element);
        }
    elements.erase (std::remove_if (elements.begin(), elements.end(), [] (const Element& e) { return e.pixels < 8; }),
                    elements.end());
    return elements;
}

juce::Image pictureOf (const ScreenPixels& pixels)
{
    juce::Image picture (juce::Image::RGB, pixels.area.getWidth(), pixels.area.getHeight(), true);
    for (int y = 0; y < pixels.area.getHeight(); ++y)
        for (int x = 0; x < pixels.area.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour (0xFF000000u | pixels.at (x, y)));
    return picture;
}

/** One state of the editor seen on the screen without and then with xcompmgr. */
struct Comparison
{
    juce::String state;
    std::vector<Element> elements;
    int blackOnlyWithout = 0;
    juce::StringArray
        firstBlackPlaces; ///< where the first pixels black only without a compositor are (window coordinates)

    /** The elements that show less than nine in ten of their pixels without a compositor. */
    juce::StringArray lost() const
    {
        juce::StringArray found;
        for (const auto& e : elements)
            if (e.shownWithout * 10 < e.pixels * 9)
                found.add (e.bounds.toString() + ": " + juce::String (e.shownWithout) + " of " + juce::String (e.pixels)
                           + " pixels shown");
        return found;
    }
};

/** The window's screen area without a compositor and then with xcompmgr, the editor standing still, compared
    element by element: every element the compositor shows shows without it too, and nothing is black without it
    where the compositor shows something clearly brighter. Pictures of both go to the shell's test output. */
Comparison compareWithACompositor (ShellWindow& shell, const juce::String& state)
{
    Comparison result;
    result.state = state;
    EXPECT_FALSE (xprobe::compositorRunning());
    const auto area = shell.window->getScreenBounds().getIntersection (
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea);
    const auto without = settledScreen (shell, area);
    EXPECT_TRUE (apptest::savePicture (pictureOf (without), "shell", state + "_without_compositor"));

    ScreenPixels with;
    {
        Compositor compositor;
        EXPECT_TRUE (compositor.started);
        EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return heardAndPainted (shell, true); }, 10000));
        with = settledScreen (shell, area);
        EXPECT_TRUE (apptest::savePicture (pictureOf (with), "shell", state + "_with_compositor"));
        compositor.stop();
    }
    // The next picture without a compositor waits for the window's first one-bit frame (until the window hears of
    // the end it paints its soft edges as drawn, and the display shows them raw).
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return heardAndPainted (shell, false); }, 10000));

    if (with.rgb.size() != without.rgb.size() || with.rgb.empty())
    {
        ADD_FAILURE() << state << ": the screen could not be read";
        return result;
    }
    result.elements = elementsOf (with, without);
    // Black without a compositor where the compositor shows something clearly brighter (not just the other side of
    // the line between black and dark on an edge pixel) that is not dark paint over the desktop: dark ink drawn
    // translucent on purpose (an icon fading in) is drawn at full opacity without a compositor, and shows darker
    // than the desktop with one.
    const auto sum = [] (juce::uint32 c)
    { return (int) ((c >> 16) & 0xFF) + (int) ((c >> 8) & 0xFF) + (int) (c & 0xFF); };
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto bright = colourDistance (without.at (x, y), 0), brightWith = colourDistance (with.at (x, y), 0);
            const auto darkPaint = sum (with.at (x, y)) <= sum (rootRgb) - 10;
            if (bright < blackBelow && brightWith >= bright + 40 && ! darkPaint && ++result.blackOnlyWithout <= 5)
                result.firstBlackPlaces.add (juce::String (x) + "," + juce::String (y));
        }
    return result;
}
} // namespace

TEST (DesktopWindow, WithoutACompositorWhatMovesShowsEveryElementAndNoBlackACompositorWouldNot)
{
    ASSERT_TRUE (desktopWithoutACompositor());

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    StillEditor still (editor);
    std::vector<Comparison> comparisons;

    // The mascot at rest, with its vial.
    still.ticks (10);
    ASSERT_TRUE (shapedToWhatItDraws (shell));
    comparisons.push_back (compareWithACompositor (shell, "black_resting_mascot"));

    // The skill ring, opening and open.
    const auto head = SkillRingState::headCircle (inside (editor).mascot->getBounds().toFloat());
    still.pointer = { head.cx, head.cy };
    inside (editor).mascot->onHeadHover();
    still.ticks (6);
    comparisons.push_back (compareWithACompositor (shell, "black_ring_opening"));
    ASSERT_TRUE (still.ticksUntil ([&] { return inside (editor).ring.ringState == SkillRingState::ringOpen; }, 200));
    comparisons.push_back (compareWithACompositor (shell, "black_ring_open"));
    inside (editor).ring.closeNow();
    still.pointer = { -100.0f, -100.0f };
    still.ticks (2);

    // The intro's orbs in flight with their trails.
    editor.startIntro();
    still.ticks (12);
    ASSERT_GE (editor.getLayoutState(), EditorLayoutState::introLaunch);
    ASSERT_LE (editor.getLayoutState(), EditorLayoutState::introReveal);
    comparisons.push_back (compareWithACompositor (shell, "black_intro_orbs"));
    ASSERT_TRUE (still.ticksUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; }, 1000));
    still.ticks (30);

    // Stow's bursts.
    editor.toggleStow();
    still.ticks (8);
    ASSERT_TRUE (inside (editor).bursts.burstsActive);
    comparisons.push_back (compareWithACompositor (shell, "black_stow_bursts"));

    for (const auto& c : comparisons)
    {
        int shown = 0;
        for (const auto& e : c.elements)
            shown += e.shownWithout * 10 >= e.pixels * 9 ? 1 : 0;
        std::cout << c.state << ": " << shown << " of " << c.elements.size()
                  << " elements shown without a compositor, black only without " << c.blackOnlyWithout << std::endl;
        EXPECT_GT (c.elements.size(), 0u) << c.state;
        EXPECT_EQ (c.lost().joinIntoString ("; "), "") << c.state;
        EXPECT_EQ (c.blackOnlyWithout, 0) << c.state << " at " << c.firstBlackPlaces.joinIntoString ("; ");
    }
}

TEST (DesktopWindow, TheAudioDoctorWindowShowsNoBlackCornersWithOrWithoutACompositor)
{
    ASSERT_TRUE (desktopWithoutACompositor());

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    shell.editor->openAudioDoctorWindow();
    juce::Component* doctor = shell.editor->getAudioDoctorWindow();
    ASSERT_NE (doctor, nullptr);
    apptest::pump (1000);

    // The 4 px squares at the window's four corners, outside its rounded frame: the desktop shows there.
    const auto corners = [doctor]
    {
        const auto b = doctor->getScreenBounds();
        return std::vector<juce::Rectangle<int>> { { b.getX(), b.getY(), 4, 4 },
                                                   { b.getRight() - 4, b.getY(), 4, 4 },
                                                   { b.getX(), b.getBottom() - 4, 4, 4 },
                                                   { b.getRight() - 4, b.getBottom() - 4, 4, 4 } };
    };
    const auto blackInCorners = [&]
    {
        int black = 0;
        for (const auto& corner : corners())
            for (auto bright : brightness (corner))
                black += bright < blackBelow ? 1 : 0;
        return black;
    };

    // Read a second after the window shows or the compositor starts, and again until no corner is black: on a
    // loaded machine the compositor may take longer to paint the window; corners that stay black fail.
    const auto settledCorners = [&]
    {
        int black = blackInCorners();
        veldranix::test::pumpUntil (
            [&]
            {
            black = blackInCorners();
            return black == 0;
            },
            10000);
        return black;
    };
    const auto withoutCompositor = settledCorners();
    shootScreen ("audio_doctor_without_compositor", doctor->getScreenBounds().expanded (20));
    int withCompositor = 0;
    {
        Compositor compositor;
        ASSERT_TRUE (compositor.started);
        ASSERT_TRUE (veldranix::test::pumpUntil ([] { return xprobe::compositorRunning(); }, 5000));
        doctor->repaint();
        apptest::pump (1000);
        withCompositor = settledCorners();
        shootScreen ("audio_doctor_with_compositor", doctor->getScreenBounds().expanded (20));
        compositor.stop();
    }
    apptest::pump (300);
    std::cout << "Audio Doctor corners: black pixels without a compositor " << withoutCompositor << ", with xcompmgr "
              << withCompositor << std::endl;
    EXPECT_EQ (withoutCompositor, 0);
    EXPECT_EQ (withCompositor, 0);
}

namespace
{
/** The screen area a sampler watches, black grabs counted against the most black pixels one grab showed at rest. */
struct BlackWhileMoving
{
    juce::String what;
    int grabs = 0, grabsWithBlack = 0, mostBlack = 0;
};

/** Runs action while a sampler grabs the area over and over until done() (or the time-out), then counts the grabs
    that showed more pure black than the rest did; the worst grab goes to the shell's test output. */
BlackWhileMoving sampleBlack (const juce::String& what, juce::Rectangle<int> area, int atRest,
                              const std::function<void()>& action, const std::function<bool()>& done, int timeoutMs)
{
    BlackWhileMoving result;
    result.what = what;
    xprobe::BlackSampler sampler ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    action();
    EXPECT_TRUE (veldranix::test::pumpUntil (done, timeoutMs)) << what;
    // The screen as it stands once the action is done is grabbed at least once (on a loaded machine the sampler's
    // first grab can come long after a quick action is over).
    const auto grabsWhenDone = sampler.grabsMade.load();
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return sampler.grabsMade.load() > grabsWhenDone; }, 10000))
        << what << ": the screen was not grabbed once it was done";
    apptest::pump (100);
    sampler.stop();
    result.grabs = sampler.grabs;
    for (auto black : sampler.blackPerGrab)
    {
        result.grabsWithBlack += black > atRest ? 1 : 0;
        result.mostBlack = std::max (result.mostBlack, black - atRest);
    }
    if (result.grabsWithBlack > 0 && ! sampler.worstGrab.empty())
    {
        juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto* p = &sampler.worstGrab[((size_t) y * (size_t) area.getWidth() + (size_t) x) * 3];
                picture.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2]));
            }
        EXPECT_TRUE (apptest::savePicture (picture, "shell", "black_while_" + what));
    }
    std::cout << what << ": " << result.grabsWithBlack << " of " << result.grabs << " grabs showed black, at most "
              << result.mostBlack << " pixels" << std::endl;
    return result;
}
} // namespace

// Without a compositor, what moves shows no black in any grab of the screen, however fast the grabs follow each
// other: the window's shape and its frame reach the display together (a shape ahead of its frame shows the old
// frame's transparent pixels black), and so does the shape of the window manager's frame around it, from the click
// that starts the intro through a click on the mascot, the ring and Stow's bursts; a compositor starting shows the
// mascot and its cards as they were or as they will be, never black.
TEST (DesktopWindow, WithoutACompositorNothingShowsBlackWhileItMovesOrACompositorStarts)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    ASSERT_TRUE (desktopWithoutACompositor());

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    ASSERT_TRUE (shapedToWhatItDraws (shell));

    // Around the mascot, as far as the intro's window and the cards beside it reach.
    const auto mascot = inside (editor).mascot->getScreenBounds();
    const auto area = mascot.expanded (560, 420).getIntersection (display->totalArea);
    int atRest = 0;
    {
        xprobe::BlackSampler rest ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
        apptest::pump (300);
        rest.stop();
        for (auto black : rest.blackPerGrab)
            atRest = std::max (atRest, black);
    }
    std::cout << "at rest: " << atRest << " pure black pixels" << std::endl;

    std::vector<BlackWhileMoving> results;
    const auto clickMascot = [&]
    {
        const auto centre = inside (editor).mascot->getScreenBounds().getCentre();
        xprobe::movePointer (centre.x - 1, centre.y + 20);
        apptest::pump (50);
        xprobe::movePointer (centre.x, centre.y + 20);
        apptest::pump (50);
        xprobe::clickButton (1);
    };

    // A click on the mascot starts the intro: the window grows, the orbs fly and the cards unfold. A click that
    // did not reach the mascot (the pointer's move not yet seen on a loaded machine) changes nothing, and the
    // mascot is clicked again.
    auto clicked = juce::Time::getMillisecondCounterHiRes();
    const auto clickAgainUntil = [&] (std::function<bool()> reached)
    {
        if (reached())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() - clicked > 5000)
        {
            clickMascot();
            clicked = juce::Time::getMillisecondCounterHiRes();
        }
        return false;
    };
    const auto clickNow = [&]
    {
        clickMascot();
        clicked = juce::Time::getMillisecondCounterHiRes();
    };
    results.push_back (sampleBlack (
        "intro", area, atRest, clickNow,
        [&]
        {
        return clickAgainUntil ([&] { return editor.getLayoutState() != EditorLayoutState::mascotOnly; })
               && editor.getLayoutState() == EditorLayoutState::aroundMascot;
        },
        60000));
    apptest::pump (300);

    // The ring opens over the mascot's head and closes again.
    results.push_back (sampleBlack (
        "ring", area, atRest,
        [&]
        {
        const auto head = SkillRingState::headCircle (inside (editor).mascot->getBounds().toFloat());
        const auto onHead = editor.localPointToGlobal (juce::Point<float> (head.cx, head.cy)).roundToInt();
        xprobe::movePointer (onHead.x, onHead.y);
        },
        [&] { return inside (editor).ring.ringState == SkillRingState::ringOpen; }, 30000));
    xprobe::movePointer (5, 5);
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&] { return inside (editor).ring.ringState == SkillRingState::ringClosed; }, 10000));

    // Stow: the window grows for the bursts, they fly, and it shrinks back.
    results.push_back (sampleBlack (
        "stow", area, atRest, [&] { editor.toggleStow(); },
        [&] { return ! inside (editor).bursts.burstsActive && ! inside (editor).windowGrownForBursts; }, 60000));

    // A click on the mascot brings the stowed cards back: they glide into their column and the window takes the
    // size of the mascot and its cards again (clicked again while the cards stay stowed).
    results.push_back (sampleBlack (
        "mascot_click", area, atRest, clickNow,
        [&]
        {
        return clickAgainUntil ([&] { return ! inside (editor).stow.anyStowed(); })
               && editor.getLayoutState() == EditorLayoutState::aroundMascot;
        },
        60000));
    apptest::pump (1500);

    // A compositor starts and ends, three times, with the cards beside the mascot. Its start shows nothing black:
    // the window keeps its drawn shape until the compositor draws the windows. Its end is only told here: the window
    // keeps the soft edges and shadows it draws while a compositor runs, and from the compositor's end the display
    // draws them raw, dark, until the compositor watch's thread hears of it and gives the window the shape of its
    // opaque pixels (how soon it hears depends on the machine's load). That nothing transparent of the window shows
    // black is ACompositorThatEndsShowsNothingBlackOverTheWindow. Each sampling ends once the window has painted
    // its first frame since it heard of the start or end.
    std::vector<BlackWhileMoving> ends;
    for (int time = 0; time < 3; ++time)
    {
        std::unique_ptr<Compositor> compositor;
        results.push_back (sampleBlack (
            "compositor_start", area, atRest, [&] { compositor = std::make_unique<Compositor>(); },
            [&] { return heardAndPainted (shell, true); }, 10000));
        ends.push_back (sampleBlack (
            "compositor_end", area, atRest, [&] { compositor->stop(); }, [&] { return heardAndPainted (shell, false); },
            10000));
    }

    for (const auto& r : results)
    {
        EXPECT_GT (r.grabs, 0) << r.what;
        EXPECT_EQ (r.grabsWithBlack, 0) << r.what << ": up to " << r.mostBlack << " black pixels";
    }
    for (const auto& r : ends)
        EXPECT_GT (r.grabs, 0) << r.what;
}

// A compositor that ends, ten times over, with the cards laid out freely (the window covers the whole work area and
// draws only its cards): from the moment the compositor is gone the display draws the window's own pixels, black
// wherever they are transparent, unless the window's shape already leaves those pixels out; and it is gone before the
// program can hear of it. The window paints a whole frame right then, as it does whenever something in it moves. No
// grab of a place of the window where nothing is drawn (the desktop shows there) shows black, in any of the ten ends,
// from the stop until the window has painted its first frame since it heard of the end.
TEST (DesktopWindow, ACompositorThatEndsShowsNothingBlackOverTheWindow)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    ASSERT_TRUE (desktopWithoutACompositor());

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    enterFreeLayout (*shell.editor, display->userArea);
    ASSERT_TRUE (shapedToWhatItDraws (shell));
    const auto area = clearPlace (shell, display->userArea);
    ASSERT_FALSE (area.isEmpty());
    ASSERT_TRUE (shell.window->getScreenBounds().contains (area));
    int atRest = 0;
    {
        xprobe::BlackSampler rest ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return rest.grabsMade.load() >= 3; }, 20000));
        rest.stop();
        for (auto black : rest.blackPerGrab)
            atRest = std::max (atRest, black);
    }

    std::vector<BlackWhileMoving> ends;
    for (int time = 0; time < 10; ++time)
    {
        SCOPED_TRACE ("end " + std::to_string (time + 1));
        std::unique_ptr<Compositor> compositor = std::make_unique<Compositor>();
        ASSERT_TRUE (compositor->started) << "xcompmgr is installed by scripts/setup";
        // The window has heard of the compositor and painted a frame for it.
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return heardAndPainted (shell, true); }, 20000));
        ends.push_back (sampleBlack (
            "compositor_end_" + juce::String (time + 1), area, atRest,
            [&]
            {
            compositor->stop();
            shell.editor->repaint();
            },
            [&] { return heardAndPainted (shell, false); }, 20000));
    }

    int endsWithBlack = 0;
    for (const auto& r : ends)
    {
        EXPECT_GT (r.grabs, 0) << r.what;
        endsWithBlack += r.grabsWithBlack > 0 ? 1 : 0;
    }
    int mostBlack = 0;
    for (const auto& r : ends)
        mostBlack = std::max (mostBlack, r.mostBlack);
    std::cout << "a compositor's end showed black in " << endsWithBlack << " of " << ends.size() << " ends, at most "
              << mostBlack << " pixels" << std::endl;
    EXPECT_EQ (endsWithBlack, 0);
}

namespace
{
/** The share of the drawn pixels of before (those not of the root's colour) that picture shows alike. */
double sameDrawnPixels (const juce::Image& before, const juce::Image& picture)
{
    int drawn = 0, same = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            const auto a = before.getPixelAt (x, y);
            if ((a.getARGB() & 0xFFFFFFu) == rootRgb)
                continue;
            ++drawn;
            same += colourDistance (a.getARGB(), picture.getPixelAt (x, y).getARGB()) < 24 ? 1 : 0;
        }
    return drawn > 0 ? (double) same / drawn : 0.0;
}
} // namespace

// Without a compositor, when the window grows around what it shows (Stow's bursts need room around the cards), the
// window manager moves the window's corner before the program can paint a frame for its new place, and the display
// shows the last frame relative to the moved window: the mascot jumped by the growth for 110-190 ms. What the window
// showed stays where it was on the screen until the new frame comes: checked while the message thread paints
// nothing at all.
TEST (DesktopWindow, WithoutACompositorWhatTheWindowShowsStaysInPlaceWhileTheWindowGrowsAroundIt)
{
    ASSERT_TRUE (desktopWithoutACompositor());

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    ASSERT_TRUE (shapedToWhatItDraws (shell));
    StillEditor still (editor);
    editor.startIntro();
    ASSERT_TRUE (still.ticksUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; }, 1000));

    // Away from the screen's edges, so that the grown window fits on it as asked.
    const auto window = (unsigned long) (juce::pointer_sized_uint) shell.window->getPeer()->getNativeHandle();
    shell.window->setTopLeftPosition (400, 300);
    const auto heldAsAsked = [&] (juce::Rectangle<int> asked)
    {
        const auto b = xprobe::describeWindow (window).bounds;
        return juce::Rectangle<int> (b.x, b.y, b.w, b.h) == asked;
    };
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return heldAsAsked (shell.window->getScreenBounds()); }, 10000));
    apptest::pump (500);

    const auto mascot = inside (editor).mascot->getScreenBounds().reduced (30);
    const auto grown = shell.window->getScreenBounds().expanded (80);
    const auto before = shelltest::screenPicture (mascot);
    const auto frames = shell.window->getFramesPainted();

    // The window grows by the bursts' room on every side; the request reaches the display (a round trip on the
    // framework's connection sends it) and the message thread then waits here, handling nothing.
    editor.toggleStow();
    shelltest::roundTripToTheDisplay();
    double same = 0.0;
    bool placed = false;
    for (const auto start = juce::Time::getMillisecondCounterHiRes();
         juce::Time::getMillisecondCounterHiRes() - start < 10000.0;)
    {
        placed = heldAsAsked (grown);
        same = sameDrawnPixels (before, shelltest::screenPicture (mascot));
        if (placed && same > 0.8)
            break;
        juce::Thread::sleep (5);
    }
    const auto shownMeanwhile = shelltest::screenPicture (mascot.expanded (100));
    EXPECT_EQ (shell.window->getFramesPainted(), frames) << "the message thread painted while it waited";
    const auto held = xprobe::describeWindow (window).bounds;
    EXPECT_TRUE (placed) << "the window manager did not give the window " << grown.toString() << " but " << held.x
                         << " " << held.y << " " << held.w << " " << held.h;
    EXPECT_GT (same, 0.8) << "the mascot left its place while the window grew (" << same << " of its pixels showed)";
    EXPECT_TRUE (apptest::savePicture (shownMeanwhile, "shell", "stow_window_grown_before_its_frame"));

    // The bursts fly and the window shrinks back.
    EXPECT_TRUE (still.ticksUntil (
        [&] { return ! inside (editor).bursts.burstsActive && ! inside (editor).windowGrownForBursts; }, 2000));
}
