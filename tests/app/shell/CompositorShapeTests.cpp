// The desktop window under openbox, without and with a compositing manager. Without one the display cannot show
// through transparent pixels: the window is painted with one-bit alpha and exists only where the editor's pixels
// are drawn, so the root window's colour shows between the cards and a window behind stays visible and takes its
// clicks, and what moves (the ring, the intro's orbs, Stow's bursts) and the resting mascot show no black that a
// compositor would not show. With one (xcompmgr, started and ended by the test) the window keeps its whole
// rectangle and the desktop shows through it; when the compositor ends, the window takes its drawn shape back at
// once.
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

    int presses = 0;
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

/** The editor in the free layout: card 3 pulled out of the column to the work area's top left. */
void enterFreeLayout (StandalonePiboEditor& editor, juce::Rectangle<int> userArea)
{
    editor.startIntro();
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; }, 15000));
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
} // namespace

TEST (DesktopWindow, WithoutACompositorOnlyWhatTheEditorDrawsCoversTheDesktop)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    ASSERT_FALSE (xprobe::compositorRunning()) << "this test runs under openbox alone";
    xprobe::setRootColour (rootRgb);

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    enterFreeLayout (editor, display->userArea);
    ASSERT_EQ (shell.window->getScreenBounds(), display->userArea);

    // The window exists only where the editor draws.
    EXPECT_TRUE (shell.window->isShapedToPaintedAreas());
    EXPECT_EQ (boundingShape (shell), paintedRegion (shell));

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
    apptest::pump (100);
    // On a loaded machine a click now and then never reaches any window (the window manager's click-to-focus
    // grab); a second one is tried then. Were the editor's window still there, it would take both.
    const auto clicked = [&]
    {
        xprobe::clickButton (1);
        return veldranix::test::pumpUntil ([&] { return behind.presses > 0; }, 5000);
    };
    EXPECT_TRUE (clicked() || clicked());

    // The shape follows a card that moves.
    apptest::CardMouse mouse (editor);
    mouse.dragHeaderBy (3, { 200, 150 });
    apptest::pump (200);
    EXPECT_EQ (boundingShape (shell), paintedRegion (shell));
    shootScreen ("free_layout_without_compositor");
}

TEST (DesktopWindow, WithACompositorTheWindowKeepsItsWholeRectangle)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    xprobe::setRootColour (rootRgb);

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    enterFreeLayout (editor, display->userArea);
    ASSERT_TRUE (shell.window->isShapedToPaintedAreas());
    const auto place = clearPlace (shell, display->userArea);
    ASSERT_FALSE (place.isEmpty());
    WindowBehind behind (place);

    {
        Compositor compositor;
        ASSERT_TRUE (compositor.started) << "xcompmgr is installed by scripts/setup";
        ASSERT_TRUE (veldranix::test::pumpUntil ([] { return xprobe::compositorRunning(); }, 5000));

        // As soon as the window hears of it (later on a loaded machine) its shape is the whole window again.
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! shell.window->isShapedToPaintedAreas(); }, 10000));
        EXPECT_EQ (boundingShape (shell),
                   shelltest::describeRegion (juce::RectangleList<int> (shell.window->getLocalBounds()),
                                              shell.window->getLocalBounds()));

        // The compositor shows the window behind and the desktop (its own backdrop: it paints the root itself)
        // through the transparent pixels, never black.
        const auto open = behind.getScreenBounds().getTopRight() + juce::Point<int> (30, 20);
        EXPECT_TRUE (showsItsColour (behind))
            << juce::String::toHexString ((int) screenPixel (centreOnScreen (behind)));
        EXPECT_NE (screenPixel (open), 0u);
        shootScreen ("free_layout_with_compositor");

        compositor.stop();
    }

    // Without it again, the window takes its drawn shape back at once: until then the whole work area shows black.
    const auto stopped = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return shell.window->isShapedToPaintedAreas(); }, 10000));
    const auto blackMs = juce::Time::getMillisecondCounterHiRes() - stopped;
    std::cout << "after the compositor ended, the window took its drawn shape back in " << blackMs << " ms"
              << std::endl;
    EXPECT_LT (blackMs, 300.0) << "the whole work area showed black for " << blackMs << " ms";
    ASSERT_FALSE (xprobe::compositorRunning());
    EXPECT_EQ (boundingShape (shell), paintedRegion (shell));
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

/** One state of the editor seen on the screen without and then with a compositor. */
struct BlackCount
{
    juce::String state;
    int withoutCompositor = 0, withCompositor = 0, onlyWithout = 0;
    juce::StringArray firstPlaces; ///< where the first pixels black only without a compositor are (window coordinates)
};

/** The window's screen area without a compositor and then with xcompmgr, the editor standing still: the black
    pixels of each, and those black only without it. Pictures of both go to the shell's test output. */
BlackCount compareBlack (ShellWindow& shell, const juce::String& state)
{
    BlackCount result;
    result.state = state;
    EXPECT_FALSE (xprobe::compositorRunning());
    shell.editor->repaint();
    apptest::pump (300);
    const auto area = shell.window->getScreenBounds().getIntersection (
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea);
    const auto without = brightness (area);
    shootScreen (state + "_without_compositor", area);

    {
        Compositor compositor;
        EXPECT_TRUE (compositor.started);
        EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return ! shell.window->isShapedToPaintedAreas(); }, 10000));
        shell.editor->repaint();
        apptest::pump (500);
        const auto with = brightness (area);
        shootScreen (state + "_with_compositor", area);
        // Black without a compositor where the compositor shows something clearly brighter (not just the other
        // side of the line between black and dark on an edge pixel).
        for (size_t i = 0; i < without.size(); ++i)
        {
            result.withoutCompositor += without[i] < blackBelow ? 1 : 0;
            result.withCompositor += with[i] < blackBelow ? 1 : 0;
            if (without[i] < blackBelow && with[i] >= without[i] + 40 && ++result.onlyWithout <= 5)
                result.firstPlaces.add (juce::String ((int) i % area.getWidth()) + ","
                                        + juce::String ((int) i / area.getWidth()));
        }
        compositor.stop();
    }
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return shell.window->isShapedToPaintedAreas(); }, 10000));
    apptest::pump (200);
    return result;
}
} // namespace

TEST (DesktopWindow, WithoutACompositorWhatMovesShowsNoBlackACompositorWouldNot)
{
    ASSERT_FALSE (xprobe::compositorRunning()) << "this test runs under openbox alone";
    xprobe::setRootColour (rootRgb);
    xprobe::movePointer (5, 5);

    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    StillEditor still (editor);
    std::vector<BlackCount> counts;

    // The mascot at rest.
    still.ticks (10);
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return shell.window->isShapedToPaintedAreas(); }, 5000));
    counts.push_back (compareBlack (shell, "black_resting_mascot"));

    // The skill ring, opening and open.
    const auto head = SkillRingState::headCircle (inside (editor).mascot->getBounds().toFloat());
    still.pointer = { head.cx, head.cy };
    inside (editor).mascot->onHeadHover();
    still.ticks (6);
    counts.push_back (compareBlack (shell, "black_ring_opening"));
    ASSERT_TRUE (still.ticksUntil ([&] { return inside (editor).ring.ringState == SkillRingState::ringOpen; }, 200));
    counts.push_back (compareBlack (shell, "black_ring_open"));
    inside (editor).ring.closeNow();
    still.pointer = { -100.0f, -100.0f };
    still.ticks (2);

    // The intro's orbs in flight with their trails.
    editor.startIntro();
    still.ticks (12);
    ASSERT_GE (editor.getLayoutState(), EditorLayoutState::introLaunch);
    ASSERT_LE (editor.getLayoutState(), EditorLayoutState::introReveal);
    counts.push_back (compareBlack (shell, "black_intro_orbs"));
    ASSERT_TRUE (still.ticksUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; }, 1000));
    still.ticks (30);

    // Stow's bursts.
    editor.toggleStow();
    still.ticks (8);
    ASSERT_TRUE (inside (editor).bursts.burstsActive);
    counts.push_back (compareBlack (shell, "black_stow_bursts"));

    for (const auto& c : counts)
    {
        std::cout << c.state << ": black without a compositor " << c.withoutCompositor << ", with xcompmgr "
                  << c.withCompositor << ", black only without " << c.onlyWithout << std::endl;
        EXPECT_EQ (c.onlyWithout, 0) << c.state << " at " << c.firstPlaces.joinIntoString ("; ");
    }
}

TEST (DesktopWindow, TheAudioDoctorWindowShowsNoBlackCornersWithOrWithoutACompositor)
{
    ASSERT_FALSE (xprobe::compositorRunning()) << "this test runs under openbox alone";
    xprobe::setRootColour (rootRgb);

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

    const auto withoutCompositor = blackInCorners();
    shootScreen ("audio_doctor_without_compositor", doctor->getScreenBounds().expanded (20));
    int withCompositor = 0;
    {
        Compositor compositor;
        ASSERT_TRUE (compositor.started);
        ASSERT_TRUE (veldranix::test::pumpUntil ([] { return xprobe::compositorRunning(); }, 5000));
        doctor->repaint();
        apptest::pump (1000);
        withCompositor = blackInCorners();
        shootScreen ("audio_doctor_with_compositor", doctor->getScreenBounds().expanded (20));
        compositor.stop();
    }
    apptest::pump (300);
    std::cout << "Audio Doctor corners: black pixels without a compositor " << withoutCompositor << ", with xcompmgr "
              << withCompositor << std::endl;
    EXPECT_EQ (withoutCompositor, 0);
    EXPECT_EQ (withCompositor, 0);
}
