#include "audio_doctor/workspace/PostedCloseWindow.h"

namespace veldranix::audio_doctor
{

namespace
{
/** Keeps a window that has just been shown at the place it was shown at. Right after a native window is mapped,
    the window manager frames it and the framework sends it its bounds again at its first paint; under a busy
    window manager the framework can read back a place the window manager has not settled yet (0,0, or the
    frame's corner) and send the window there, or the window manager can apply that second request against
    where it has just put the frame, and the window lands far from its place (its top-left near the screen's
    centre for a centred dialog). Such a move is undone. The window counts as at its place when the window
    itself or its frame is there.

    The keeper goes when the window has stayed at its place for a moment, at the first press in the window,
    when its size changes (the user or the program has laid it out anew), when it is hidden, after a bounded number of
    corrections (a window manager that insists on a place of its own is not fought for ever), and with the
    window. */
class OpeningPlaceKeeper final : private juce::ComponentListener,
                                 private juce::MouseListener,
                                 private juce::Timer
{
public:
    static void keep (juce::Component& window)
    {
        new OpeningPlaceKeeper (window);   // deletes itself
    }

private:
    explicit OpeningPlaceKeeper (juce::Component& w)
        : window (&w), opening (w.getBounds()), lastMoveMs (juce::Time::getMillisecondCounterHiRes())
    {
        w.addComponentListener (this);
        w.addMouseListener (this, true);
        startTimer (checkIntervalMs);
    }

    ~OpeningPlaceKeeper() override
    {
        stopTimer();
        if (window != nullptr)
        {
            window->removeMouseListener (this);
            window->removeComponentListener (this);
        }
    }

    void finish()
    {
        // Posted, so that no listener callback of the window is still running over this object.
        stopTimer();
        if (finishing)
            return;
        finishing = true;
        juce::MessageManager::callAsync ([keeper = juce::WeakReference<OpeningPlaceKeeper> (this)]
        {
            delete keeper.get();
        });
    }

    /** The window or its frame at the opening top-left. While the framework has not heard of the frame yet, a
        frame's border and title bar are bounded by a generous guess. */
    bool atOpeningPlace() const
    {
        const auto offset = window->getPosition() - opening.getPosition();
        if (offset.isOrigin())
            return true;

        if (auto* peer = window->getPeer())
        {
            if (const auto frame = peer->getFrameSizeIfPresent();
                frame && ((*frame).getLeftAndRight() > 0 || (*frame).getTopAndBottom() > 0))
                return offset.x == (*frame).getLeft() && offset.y == (*frame).getTop();
        }

        constexpr int largestFrameGuess = 64;
        return offset.x >= 0 && offset.y >= 0 && offset.x <= largestFrameGuess && offset.y <= largestFrameGuess;
    }

    void componentMovedOrResized (juce::Component&, bool, bool) override
    {
        if (finishing || window == nullptr)
            return;

        if (window->getWidth() != opening.getWidth() || window->getHeight() != opening.getHeight())
        {
            finish();
            return;
        }

        lastMoveMs = juce::Time::getMillisecondCounterHiRes();
        if (atOpeningPlace() || correctionPending)
            return;

        if (corrections >= maxCorrections)
        {
            finish();
            return;
        }

        // Posted: the framework is still inside its own handling of the move. By the time the correction runs
        // the window may have been told of its place already; then nothing is sent.
        correctionPending = true;
        juce::MessageManager::callAsync ([keeper = juce::WeakReference<OpeningPlaceKeeper> (this)]
        {
            if (auto* k = keeper.get())
                k->correct();
        });
    }

    void correct()
    {
        correctionPending = false;
        if (window == nullptr || finishing || atOpeningPlace())
            return;
        ++corrections;
        window->setTopLeftPosition (opening.getPosition());
    }

    void componentVisibilityChanged (juce::Component& c) override
    {
        if (! c.isVisible())
            finish();
    }

    void componentBeingDeleted (juce::Component& c) override
    {
        // Gone with the window, so that nothing outlives it (a posted deletion finds nothing left to do).
        c.removeMouseListener (this);
        c.removeComponentListener (this);
        window = nullptr;
        delete this;
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        // From the first press on, every move is the user's.
        finish();
    }

    void timerCallback() override
    {
        if (window == nullptr || finishing)
            return;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto settled = ! correctionPending && atOpeningPlace() && now - lastMoveMs >= settledAfterMs;
        if (settled || now - startedMs >= longestKeepMs)
            finish();
    }

    static constexpr int checkIntervalMs = 100;
    static constexpr double settledAfterMs = 1500.0;
    static constexpr double longestKeepMs = 20000.0;
    static constexpr int maxCorrections = 8;

    juce::Component::SafePointer<juce::Component> window;
    const juce::Rectangle<int> opening;
    const double startedMs = juce::Time::getMillisecondCounterHiRes();
    double lastMoveMs;
    int corrections = 0;
    bool correctionPending = false;
    bool finishing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OpeningPlaceKeeper)
};
} // namespace

void PostedCloseWindow::closeButtonPressed()
{
    juce::Component::SafePointer<PostedCloseWindow> window (this);
    juce::MessageManager::callAsync ([window]
    {
        if (window != nullptr && window->onClose)
        {
            auto close = window->onClose;   // a copy: the callback may delete the window
            close();
        }
    });
}

void PostedCloseWindow::showCentred (std::unique_ptr<juce::Component> content, int width, int height)
{
    setContentOwned (content.release(), false);
    centreWithSize (width, height);
    showOnDesktop (*this);
}

void showOnDesktop (juce::DocumentWindow& window)
{
    if (! window.isOnDesktop())
        window.addToDesktop();
    OpeningPlaceKeeper::keep (window);
    window.setVisible (true);
    window.toFront (true);
}

} // namespace veldranix::audio_doctor
