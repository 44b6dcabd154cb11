#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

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

    /** The whole window exists again. */
    static bool clear (juce::Component& window);

    /** The bounding shape the display holds for the window, in physical pixels (for checks). */
    static bool read (juce::Component& window, juce::RectangleList<int>& areas);

    /** True while a compositing manager runs on the window's screen (the owner of the screen's
        _NET_WM_CM_S<n> selection); false when none runs or the display cannot be asked. */
    static bool compositorRunning();

    /** On a display connection of the caller's (an X Display*, any thread): gives a top-level window with an alpha
        channel, and the window manager's frame that only wraps it, the shape of the pixels the display holds for it
        that are opaque (alpha from OneBitAlphaPainting::solidFrom), on the screen's part of it. For the moment a
        compositing manager has ended: the display then shows the window's last composited picture raw, black
        wherever it is transparent, until the window's own one-bit frame arrives. False when the window's pixels
        could not be read (no such window, not 32 bits deep, not on the screen). */
    static bool shapeToOpaquePixels (void* display, unsigned long window);

    /** On a display connection of the caller's: the window manager's frame around a top-level window when the
        manager put it into one that only wraps it (0 when it did not). */
    static unsigned long frameAround (void* display, unsigned long window);

    /** On a display connection of the caller's: the window (or a frame around one) shows nothing (an empty shape),
        sent at once without waiting for any answer. For the moment a compositing manager has ended, until
        shapeToOpaquePixels. */
    static void hideAtOnce (void* display, unsigned long window);
};

/** A window shaped to the pixels it draws, whose frames reach the display together with their shape. Each frame's
    pixels are copied into a picture held by the display, which is the window's background, before the window takes
    the frame's shape, and the display then paints the window from that picture. An area that joins the shape is
    painted from the picture by the display itself in the same step, so no pixel inside the shape ever shows anything
    but a drawn pixel of one frame or the next: never the black of a pixel not yet drawn (the display shows a
    transparent pixel of a window with an alpha channel as black when no compositing manager runs), and never a
    shape a frame behind or ahead of its pixels.

    Every request goes out on the framework's own display connection, in order with the frames it sends itself;
    message thread only, but for placed. */
class WindowShapedFrames
{
public:
    WindowShapedFrames() = default;
    ~WindowShapedFrames();

    /** Sends the frame's painted areas (physical pixels of the frame, which lies at origin in the window) to the
        window and, when shape is not null, the window's new bounding shape (physical pixels of the window). False
        when the component has no native window or the display has no shape support. */
    bool show (juce::Component& window, const juce::Image& frame, juce::Point<int> origin,
               const juce::RectangleList<int>& painted, const juce::RectangleList<int>* shape);

    /** The window paints its own pixels again (no background) and the display's picture is freed. For a window
        that is no longer shaped (its shape cleared), unshapeManagerFrame gives the window manager's frame around it
        its whole rectangle back too (a manager that does not follow the window's shape would keep the last one);
        not for a window that goes away, whose frame would show it unshaped for a moment. */
    void release (bool unshapeManagerFrame = false);

    /** True while the display holds a picture of the window's frames. */
    bool holdsAFrame() const;

    /** The window takes these screen bounds (physical pixels) at the program's asking or has been moved to them: what
        it shows moves along when only its place changes, and keeps its place on the screen when its size changes (the
        window grows or shrinks around it), also when the display held the window there before this was called. */
    void expectPlace (juce::Rectangle<int> screenBounds);

    /** Any thread: the display holds the window at these screen bounds now (physical pixels). The window manager
        moves and sizes the window before a frame drawn for its new place can follow, and meanwhile the display
        shows the last frame where the window went (what keeps its place on the screen would jump): when this is the
        place expected and the last frame was drawn for another, the last frame and its shape are moved within the
        window to where they showed on the screen, until the frame for the new place comes. */
    void placed (juce::Rectangle<int> screenBounds);

private:
    /** The window takes the shape (its manager's frame never reaching beyond it meanwhile); the caller holds the
        X lock and the frames' lock. */
    void shapeTo (void* display, const juce::RectangleList<int>& shape);
    /** As release; the caller holds the X lock and the frames' lock. */
    void releasePicture (void* display, bool unshapeManagerFrame);
    /** When the display holds the window at the expected place and the last frame was drawn for another, the last
        frame and its shape move within the window to where they showed on the screen; the caller holds the X lock
        and the frames' lock. */
    void moveLastFrameTo (void* display, juce::Rectangle<int> screenBounds);
    /** The window manager's frame around the window (none: 0), into managerFrame. Finding it asks the display three
        times and waits for each answer, so a frame found is kept for as long as the window keeps the bounds it had
        then and the display tells of no move or resize of it (placed); the caller holds the X lock and the frames'
        lock. */
    void findManagerFrame (void* display, juce::Rectangle<int> windowBounds);

    mutable std::mutex lock; // the window's picture, shape and places, for the thread that tells where the window went
    juce::Rectangle<int> drawnFor, expected; // screen bounds of the last frame's window, and of the one asked for
    juce::Rectangle<int> placeHeard;         // where the display held the window when placed last told
    unsigned long window = 0, picture = 0, shapedFrame = 0;
    juce::RectangleList<int> lastShape;
    bool shapeMoved = false;            // the window's shape was moved with the last frame, not given by a frame
    unsigned long managerFrame = 0;     // the window manager's frame around the window, when known
    juce::Point<int> managerFramePlace; // where the window lies in it
    juce::Rectangle<int> managerFrameArea, frameFor; // the window's rectangle in its coordinates; the window's bounds
    void* context = nullptr;
    void* visual = nullptr;
    int depth = 0, width = 0, height = 0;

    JUCE_DECLARE_NON_COPYABLE (WindowShapedFrames)
};

} // namespace veldranix::platform
