#include "platform/WindowOpeningPlace.h"

#include "platform/OwnDisplay.h"

namespace veldranix::platform
{

namespace
{
    /** Watches one window from just before or after it is shown until its opening place is settled (see
    keepOpeningPlace). Lives on the message thread; deletes itself. */
    class OpeningPlaceKeeper final : private juce::ComponentListener, private juce::MouseListener, private juce::Timer
    {
    public:
        static void keep (juce::Component& window, juce::Rectangle<int> opening, OpeningPlaceKeeping keeping)
        {
            JUCE_ASSERT_MESSAGE_THREAD
            release (window); // one keeper per window: the newest opening place holds
            new OpeningPlaceKeeper (window, opening, keeping);
        }

        static void release (juce::Component& window)
        {
            JUCE_ASSERT_MESSAGE_THREAD
            for (auto* keeper : keepers())
                if (keeper->window == &window)
                    keeper->finish();
        }

    private:
        OpeningPlaceKeeper (juce::Component& w, juce::Rectangle<int> openingBounds, OpeningPlaceKeeping k)
            : window (&w), opening (openingBounds), keeping (k), lastMoveMs (juce::Time::getMillisecondCounterHiRes())
        {
            // A window that is not where it is meant to open (the framework read back an unsettled place before this
            // keeper was there) is sent there first.
            if (w.getBounds() != opening)
                w.setBounds (opening);

            keepers().add (this);
            w.addComponentListener (this);
            w.addMouseListener (this, true);
            if (keeping == OpeningPlaceKeeping::untilSettled)
                startTimer (checkIntervalMs);
        }

        ~OpeningPlaceKeeper() override
        {
            stopTimer();
            keepers().removeFirstMatchingValue (this);
            if (window != nullptr)
            {
                window->removeMouseListener (this);
                window->removeComponentListener (this);
            }
        }

        static juce::Array<OpeningPlaceKeeper*>& keepers()
        {
            static juce::Array<OpeningPlaceKeeper*> all;
            return all;
        }

        void finish()
        {
            // Posted, so that no listener callback of the window is still running over this object.
            stopTimer();
            if (finishing)
                return;
            finishing = true;
            juce::MessageManager::callAsync ([keeper = juce::WeakReference<OpeningPlaceKeeper> (this)]
                                             { delete keeper.get(); });
        }

        /** The window at the opening top-left, or, for a window with a title bar, its frame there. While the
        framework has not heard of the frame yet, a frame's border and title bar are bounded by a generous guess. */
        bool atOpeningPlace() const
        {
            const auto offset = window->getPosition() - opening.getPosition();
            if (offset.isOrigin())
                return true;

            if (auto* peer = window->getPeer())
            {
                if ((peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0)
                    return false; // no frame to stand in for the window

                if (const auto frame = peer->getFrameSizeIfPresent();
                    frame && ((*frame).getLeftAndRight() > 0 || (*frame).getTopAndBottom() > 0))
                    return offset.x == (*frame).getLeft() && offset.y == (*frame).getTop();
            }

            constexpr int largestFrameGuess = 64;
            return offset.x >= 0 && offset.y >= 0 && offset.x <= largestFrameGuess && offset.y <= largestFrameGuess;
        }

        /** True while the server has not shown the window yet: a size the framework reports then is not one the user
            or the window manager gave (the window manager passes a hidden window's requests on as they are), but
            the native window's, read back before the window manager handled the program's requests (the size it
            was made with, or that size within the window's size limits). */
        bool notShownYet() const
        {
            auto* peer = window->getPeer();
            auto* display = ownDisplay();
            if (peer == nullptr || display == nullptr || window->getParentComponent() != nullptr)
                return false;
            XWindowAttributes attributes {};
            return XGetWindowAttributes (display, nativeWindowOf (*peer), &attributes) != 0
                   && attributes.map_state == IsUnmapped;
        }

        void componentMovedOrResized (juce::Component&, bool, bool) override
        {
            if (finishing || window == nullptr)
                return;

            if (window->getWidth() != opening.getWidth() || window->getHeight() != opening.getHeight())
            {
                // A size read back from the native window before the window manager has handled the window's
                // requests is undone at once: the framework would send it as the window's size at its first paint.
                if (corrections < maxCorrections && notShownYet())
                {
                    ++corrections;
                    window->setBounds (opening);
                    return;
                }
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
            juce::MessageManager::callAsync (
                [keeper = juce::WeakReference<OpeningPlaceKeeper> (this)]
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
            const auto settled =
                window->isShowing() && ! correctionPending && atOpeningPlace() && now - lastMoveMs >= settledAfterMs;
            if (settled || now - startedMs >= longestKeepMs)
                finish();
        }

        static constexpr int checkIntervalMs = 100;
        static constexpr double settledAfterMs = 1500.0;
        static constexpr double longestKeepMs = 20000.0;
        static constexpr int maxCorrections = 8;

        juce::Component::SafePointer<juce::Component> window;
        const juce::Rectangle<int> opening;
        const OpeningPlaceKeeping keeping;
        const double startedMs = juce::Time::getMillisecondCounterHiRes();
        double lastMoveMs;
        int corrections = 0;
        bool correctionPending = false;
        bool finishing = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (OpeningPlaceKeeper)
    };
} // namespace

void keepOpeningPlace (juce::Component& window, OpeningPlaceKeeping keeping)
{
    OpeningPlaceKeeper::keep (window, window.getBounds(), keeping);
}

void keepOpeningPlace (juce::Component& window, juce::Rectangle<int> opening, OpeningPlaceKeeping keeping)
{
    OpeningPlaceKeeper::keep (window, opening, keeping);
}

void releaseOpeningPlace (juce::Component& window) { OpeningPlaceKeeper::release (window); }

} // namespace veldranix::platform
