#include "app/DesktopPetWindow.h"

#include "app/StandalonePiboEditor.h"
#include "metering/DisplayPace.h"
#include "platform/DisplayLoss.h"
#include "platform/OneBitAlphaPainting.h"
#include "platform/WindowFrameClock.h"
#include "platform/WindowInputShape.h"
#include "platform/WindowOnEveryDesktop.h"
#include "platform/WindowOpeningPlace.h"

#include <utility>

namespace veldranix
{

DesktopPetWindow::DesktopPetWindow (std::unique_ptr<juce::StandalonePluginHolder> holder)
    : pluginHolder (std::move (holder))
{
    setName ("VELDRANIX");
    setOpaque (false);
    setSize (280, 360);
    setInterceptsMouseClicks (false, true);

    if (pluginHolder != nullptr && pluginHolder->processor != nullptr)
    {
        editor.reset (pluginHolder->processor->createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->setOpaque (false);
            editor->setVisible (true);
            addAndMakeVisible (*editor);
            setSize (editor->getWidth(), editor->getHeight());
        }
    }

    // The editor takes the longest part of the start: a display lost meanwhile ends the program now, with nothing
    // put on the desktop (the quit the loss posted follows the rest of the start at once).
    if (platform::DisplayLoss::checkForHangUp())
        return;

    // Always on top before the native window exists: on this platform changing it later makes a new window.
    // The shadow flag draws nothing here; without it the framework marks a semi-transparent window as a combo-box
    // drop-down, which window managers keep off the taskbar.
    setAlwaysOnTop (true);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowIsSemiTransparent
                      | juce::ComponentPeer::windowHasDropShadow,
                  nullptr);
    // A desktop companion stays on the screen whichever virtual desktop the user switches to.
    platform::showOnEveryDesktop (*this);

    // Placed before the native window is mapped, so that the window manager maps it at its place.
    if (const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        setTopLeftPosition (placeOnWorkArea (main->userArea, getWidth(), getHeight()));

        // Kept there until the user first presses on the window or the editor lays it out anew, with no time
        // limit: the window manager may take its time with a desktop window that is always on top.
        platform::keepOpeningPlace (*this, platform::OpeningPlaceKeeping::untilTheUserTakesIt);
        addMouseListener (this, true);
    }

    // The compositor's comings and goings are watched on a connection of its own, opened before the window shows:
    // a display lost while a connection is still being opened ends the process in the X library (a connection
    // is taken over on a loss only once it is open), so none is opened once the window can be seen.
    if (dynamic_cast<StandalonePiboEditor*> (editor.get()) != nullptr)
    {
        juce::Component::SafePointer<DesktopPetWindow> safeWindow (this);
        compositorWatch = std::make_unique<platform::CompositorWatch> (
            [safeWindow] (bool running)
            {
            if (safeWindow == nullptr || running == safeWindow->compositorRunning)
                return;
            safeWindow->compositorRunning = running;
            safeWindow->framesWhenTheCompositorChanged = safeWindow->framesPainted;
            safeWindow->followPaintedAreas();
            },
            // On the watch's thread, the moment the window manager has moved the window (the watch ends before
            // the window does).
            [this] (int x, int y, int width, int height) {
            shapedFrames.placed ({ x, y, width, height });
        });
    }

    setVisible (true);
    if (compositorWatch != nullptr)
        if (auto* peer = getPeer())
            compositorWatch->shapeWhenTheCompositorEnds (
                (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());

    // From now on the window takes clicks only where the editor does.
    if (auto* pibo = dynamic_cast<StandalonePiboEditor*> (editor.get()))
    {
        juce::Component::SafePointer<DesktopPetWindow> safe (this);
        pibo->onHitAreasChanged = [safe] (const juce::RectangleList<int>& areas)
        {
            if (safe != nullptr)
                safe->applyInputShape (areas);
        };
        applyInputShape (pibo->getHitAreas());

        // Where the editor draws: all the window shows when no compositing manager runs.
        compositorRunning = platform::WindowBoundingShape::compositorRunning();
        followPaintedAreas();

        // At rest the timers slow down and the windows' frame clock with them; what is drawn or done wakes them.
        auto& pace = DisplayPace::getInstance();
        pace.onRestChanged = [] (bool resting) { platform::WindowFrameClock::setResting (resting); };
        platform::WindowFrameClock::setResting (pace.isAtRest());
        // The paced timers keep step with the frame clock: a frame and their tick wake the program once.
        frameClock =
            std::make_unique<juce::VBlankAttachment> (this, [] { DisplayPace::getInstance().noteFrameClockTick(); });
        pace.allowRest (true);
        userActivity = std::make_unique<UserActivity> (*this);
    }
    else
    {
        applyInputShape ({});
    }
}

DesktopPetWindow::~DesktopPetWindow()
{
    compositorWatch.reset();
    userActivity.reset();
    shapedFrames.release();
    frameClock.reset();
    auto& pace = DisplayPace::getInstance();
    pace.allowRest (false);
    pace.onRestChanged = nullptr;
    platform::WindowFrameClock::release();
    removeMouseListener (this);
    deleteEditor();
    pluginHolder.reset();
}

void DesktopPetWindow::deleteEditor()
{
    if (editor != nullptr)
    {
        editor->setCachedComponentImage (nullptr);
        if (auto* pibo = dynamic_cast<StandalonePiboEditor*> (editor.get()))
            pibo->onHitAreasChanged = nullptr;
        if (pluginHolder != nullptr && pluginHolder->processor != nullptr)
            pluginHolder->processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}

std::unique_ptr<juce::StandalonePluginHolder> DesktopPetWindow::releasePluginHolder()
{
    setVisible (false);
    deleteEditor();
    return std::move (pluginHolder);
}

juce::Point<int> DesktopPetWindow::placeOnWorkArea (juce::Rectangle<int> workArea, int width, int height) noexcept
{
    return { workArea.getRight() - width - 30, workArea.getBottom() - height - 30 };
}

void DesktopPetWindow::userTriedToCloseWindow()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

bool DesktopPetWindow::hitTest (int x, int y)
{
    if (editor == nullptr)
        return false;

    const auto local = juce::Point<int> (x, y) - editor->getPosition();
    if (local.x < 0 || local.y < 0 || local.x >= editor->getWidth() || local.y >= editor->getHeight())
        return false;
    return editor->hitTest (local.x, local.y);
}

void DesktopPetWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);

    // The frame goes to the screen after this paint returns, and reaches the display when the message loop next
    // talks to it: what waited for it runs a moment later.
    ++framesPainted;
    DisplayPace::getInstance().noteActivity();
    if (afterFirstPaint != nullptr)
        afterFirstPaintSettles.callAfter (firstPaintSettleMs, std::exchange (afterFirstPaint, nullptr));
}

void DesktopPetWindow::callAfterFirstPaint (std::function<void()> afterPaint)
{
    if (framesPainted > 0)
        afterFirstPaintSettles.callAfter (firstPaintSettleMs, std::move (afterPaint));
    else
        afterFirstPaint = std::move (afterPaint);
}

void DesktopPetWindow::moved() { followBounds(); }

void DesktopPetWindow::resized()
{
    followBounds();
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void DesktopPetWindow::followBounds()
{
    // The window grows or shrinks around what it shows, which keeps its place on the screen while the window manager
    // moves the window, until the frame drawn for the new bounds comes; a window that only moves takes it along.
    if (shapedToPaintedAreas)
        shapedFrames.expectPlace (juce::Desktop::getInstance().getDisplays().logicalToPhysical (getScreenBounds()));
}

void DesktopPetWindow::mouseDown (const juce::MouseEvent&)
{
    // From the first press on, every move is the user's (or the editor's, which follows the user).
    platform::releaseOpeningPlace (*this);
}

void DesktopPetWindow::applyInputShape (const juce::RectangleList<int>& areas)
{
    // The editor fills the window, so its coordinates are the window's.
    inputAreas = areas;
    if (editor != nullptr)
        inputAreas.offsetAll (editor->getPosition());
    platform::WindowInputShape::set (*this, inputAreas);
}

void DesktopPetWindow::followPaintedAreas()
{
    if (editor == nullptr)
        return;

    // The window exists only where the editor draws, with a compositing manager too. Without one the frames are
    // painted with one-bit alpha (the display cannot show through a pixel). With one they keep their alpha, and the
    // compositor shows the desktop through the soft edges and shadows as drawn; only the pixels that are fully
    // transparent are left out of the shape, which changes nothing that shows. The moment a compositing manager
    // ends, the display draws the window's own pixels raw, black wherever they are transparent, and it does so
    // before the window can hear of it: then no transparent pixel is left in the window to show black.
    using Alpha = platform::OneBitAlphaPainting::Alpha;
    const auto alpha = compositorRunning ? Alpha::asDrawn : Alpha::oneBit;
    if (auto* current = dynamic_cast<platform::OneBitAlphaPainting*> (editor->getCachedComponentImage());
        current != nullptr && current->getAlpha() == alpha)
        return;

    juce::Component::SafePointer<DesktopPetWindow> safe (this);
    auto* painting = new platform::OneBitAlphaPainting (
        *editor,
        [safe, alpha] (const juce::Image& frame, const juce::RectangleList<int>& painted,
                       const juce::RectangleList<int>* changedShape)
        {
        if (safe == nullptr || (safe->compositorRunning ? Alpha::asDrawn : Alpha::oneBit) != alpha)
            return;
        auto* peer = safe->getPeer();
        const auto scale = peer != nullptr ? peer->getPlatformScaleFactor() : 1.0;
        const auto origin = (safe->editor->getPosition().toDouble() * scale).roundToInt();
        if (changedShape == nullptr)
        {
            safe->shapedFrames.show (*safe, frame, origin, painted, nullptr);
            return;
        }
        auto shape = *changedShape;
        shape.offsetAll (origin);
        safe->shapedToPaintedAreas = safe->shapedFrames.show (*safe, frame, origin, painted, &shape);
        },
        alpha);
    editor->setCachedComponentImage (painting);

    // From the moment a compositing manager ends, the compositor watch has given the window the shape of its opaque
    // pixels on its own thread already; the window takes the shape of the editor's picture at once (what shows inside
    // it is the last frame a compositor showed), and the frame that draws it with one-bit alpha follows at the full
    // pace. When a compositing manager starts, the frame painted as drawn follows alike.
    if (auto* peer = getPeer())
        painting->shapeNow ((float) peer->getPlatformScaleFactor());
    DisplayPace::getInstance().noteActivity();
    editor->repaint();
}

juce::RectangleList<int> DesktopPetWindow::getDrawnPixels() const
{
    juce::RectangleList<int> pixels;
    if (editor == nullptr)
        return pixels;
    if (auto* painting = dynamic_cast<platform::OneBitAlphaPainting*> (editor->getCachedComponentImage()))
    {
        const auto scale = getPeer() != nullptr ? getPeer()->getPlatformScaleFactor() : 1.0;
        for (const auto& r : painting->getShape())
            pixels.add ((r.toDouble() / scale).getSmallestIntegerContainer() + editor->getPosition());
    }
    return pixels;
}

} // namespace veldranix
