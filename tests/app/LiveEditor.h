#pragma once

#include "mascot/HoloPiboComponent.h"
#include "tests/app/AppPictures.h"
#include "tests/app/EditorTestRig.h"
#include "tests/common/WindowPlacement.h"

namespace apptest
{
/** The editor on the desktop as its own window, fed 16 ms of a generated signal per tick from an open (fake)
    input. */
struct LiveEditor : EditorRig
{
    LiveEditor()
    {
        openFakeInput();
        apptest::makeTestSignal (48000 * 30, 48000.0, signalLeft, signalRight);
        auto& e = makeEditor();
        inside (e).mascot->startTimer (16); // the mascot lives on its own timer in the pictures
        e.addToDesktop (juce::ComponentPeer::windowIsSemiTransparent);
        e.setTopLeftPosition (700, 300);
        e.setVisible (true);
        apptest::pump (30);
        settle();
    }

    /** Runs the message loop until the display holds the window where the program believes it is and it has
        stayed there a moment. The window manager answers a show, move or resize in its own time; on a loaded
        machine a late answer hands the window an earlier place or size for a while, and a place read from the
        window then (where the mascot is on the screen, what a picture holds) is not the one the user sees. */
    void settle() { veldranix::test::settledOnScreen (*editor, 10000); }

    ~LiveEditor() { editor->removeFromDesktop(); }

    void liveTicks (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            feedNext (768);
            ticks (1);
            if (i % 4 == 3)
                apptest::pump (2);
        }
        apptest::pump (20);
    }

    void feedNext (int frames)
    {
        frames = (int) std::min<size_t> ((size_t) frames, signalLeft.size() - position);
        std::vector<float> l (signalLeft.begin() + (long) position, signalLeft.begin() + (long) position + frames);
        std::vector<float> r (signalRight.begin() + (long) position, signalRight.begin() + (long) position + frames);
        feed (l, r);
        position += (size_t) frames;
    }

    /** The window (or the part of it given) over a desk-like backdrop (the editor itself is transparent), as
        <area>/<name>.png. */
    void shoot (const juce::String& name, const juce::String& area = "editor", juce::Rectangle<int> part = {})
    {
        // A window manager that is slow to answer a resize can hand the window its earlier size for a moment (the
        // framework reads the size back from the server on every configure event), so an empty picture is taken
        // again once the answers have come, for up to five seconds.
        settle();
        juce::Image snapshot;
        const auto end = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        do
        {
            apptest::pump (20);
            const auto shown =
                part.isEmpty() ? editor->getLocalBounds() : part.getIntersection (editor->getLocalBounds());
            snapshot = editor->createComponentSnapshot (shown, true, 1.0f);
        } while (apptest::pixelsDifferentFrom (snapshot, juce::Colours::transparentBlack) <= 2000
                 && juce::Time::getMillisecondCounterHiRes() < end);
        EXPECT_TRUE (apptest::savePicture (apptest::onDeskBackdrop (snapshot), area, name));
        EXPECT_GT (apptest::pixelsDifferentFrom (snapshot, juce::Colours::transparentBlack), 2000) << name;
    }

    void openRing()
    {
        const auto head = SkillRingState::headCircle (inside (*editor).mascot->getBounds().toFloat());
        pointer = { head.cx, head.cy + head.r * 2.0f };
        inside (*editor).mascot->onHeadHover();
        liveTicks (14);
        ASSERT_EQ (inside (*editor).ring.ringState, SkillRingState::ringOpen);
    }

    void pressSlot (int slot)
    {
        const auto centre =
            SkillRingState::slotBounds (inside (*editor).mascot->getBounds().toFloat(), slot).getCentre();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(), editor.get(),
                                  juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
        ASSERT_TRUE (editor->hitTest ((int) centre.x, (int) centre.y));
        editor->mouseDown (e);
        editor->mouseUp (e);
    }

    int slotOf (SkillID skill) const
    {
        for (int i = 0; i < 5; ++i)
            if (inside (*editor).skillLoadout[(size_t) i] == skill)
                return i;
        return -1;
    }

    std::vector<float> signalLeft, signalRight;
    size_t position = 0;
};
} // namespace apptest
