#pragma once

// Where the window manager shows a window of this process: its size and place as the X server reports them once
// the window manager has placed it, against the size and place the program asked for. Window tests only (they run
// under openbox, see run-under-openbox).

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/common/PumpUntil.h"
#include "tests/common/XProbe.h"

namespace veldranix::test
{
inline juce::Rectangle<int> toRectangle (const xprobe::XRect& r) { return { r.x, r.y, r.w, r.h }; }

/** The window's X id (its peer's native handle), 0 when it is not on the desktop. */
inline unsigned long nativeWindowOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

/** The window as the server shows it, once it is mapped and has stayed where it is for 300 ms (a window manager
    frames and moves a new window a moment after it is mapped, and the program hears of it after that). */
inline xprobe::XTopWindow settledOnScreen (const juce::Component& window, int timeoutMs = 5000)
{
    const auto id = nativeWindowOf (window);
    xprobe::XTopWindow last;
    double stableSince = 0.0;
    pumpUntil (
        [&]
        {
        const auto now = xprobe::describeWindow (id);
        const auto same =
            now.mapped && now.bounds.x == last.bounds.x && now.bounds.y == last.bounds.y
            && now.bounds.w == last.bounds.w && now.bounds.h == last.bounds.h && now.frame.x == last.frame.x
            && now.frame.y == last.frame.y
            && (window.getScreenBounds() == toRectangle (now.bounds)
                || window.getScreenBounds() == toRectangle (now.bounds).withPosition (now.frame.x, now.frame.y));
        const auto time = juce::Time::getMillisecondCounterHiRes();
        if (! same)
            stableSince = time;
        last = now;
        return same && time - stableSince >= 300.0;
        },
        timeoutMs);
    return last;
}

/** A window opened where the program put it: the server shows it mapped, at the asked size, with the window
    itself or its window-manager frame at the asked top-left, the frame wholly inside the work area, and size
    limits that let it have that size (a window that cannot be resized asks for exactly its size). */
inline void expectShownAsAsked (const juce::Component& window, juce::Rectangle<int> asked, bool resizable,
                                const juce::String& what)
{
    SCOPED_TRACE (what.toStdString());
    const auto id = nativeWindowOf (window);
    ASSERT_NE (id, 0u) << "not on the desktop";

    const auto shown = settledOnScreen (window);
    ASSERT_TRUE (shown.mapped) << "never shown";
    const auto client = toRectangle (shown.bounds), frame = toRectangle (shown.frame);

    EXPECT_EQ (client.getWidth(), asked.getWidth()) << client.toString() << " asked " << asked.toString();
    EXPECT_EQ (client.getHeight(), asked.getHeight()) << client.toString() << " asked " << asked.toString();
    EXPECT_TRUE (client.getPosition() == asked.getPosition() || frame.getPosition() == asked.getPosition())
        << "window " << client.toString() << ", frame " << frame.toString() << ", asked " << asked.toString();

    const auto area = toRectangle (xprobe::workArea());
    EXPECT_TRUE (area.contains (frame)) << "frame " << frame.toString() << " outside the work area " << area.toString();

    // The framework's own idea of the window agrees with the server's. (Under a frame it sometimes keeps the place
    // it asked for, where the frame's corner went, and not hear of the frame's title bar and border.)
    const auto believed = window.getScreenBounds();
    EXPECT_TRUE (believed == client || believed == client.withPosition (frame.getPosition()))
        << "the program thinks it is at " << believed.toString() << ", the server shows " << client.toString();

    const auto limits = xprobe::sizeLimits (id);
    if (resizable)
    {
        EXPECT_LE (limits.minW, asked.getWidth());
        EXPECT_LE (limits.minH, asked.getHeight());
        if (limits.maxW > 0)
        {
            EXPECT_GE (limits.maxW, asked.getWidth());
        }
        if (limits.maxH > 0)
        {
            EXPECT_GE (limits.maxH, asked.getHeight());
        }
    }
    else if (limits.minW > 0 || limits.maxW > 0)
    {
        EXPECT_EQ (limits.minW, asked.getWidth());
        EXPECT_EQ (limits.maxW, asked.getWidth());
        EXPECT_EQ (limits.minH, asked.getHeight());
        EXPECT_EQ (limits.maxH, asked.getHeight());
    }
}

/** Where a window of that size goes when it is centred on a point and kept on the work area. */
inline juce::Rectangle<int> centredWithin (juce::Point<int> centre, int width, int height)
{
    const auto area = toRectangle (xprobe::workArea());
    return juce::Rectangle<int> (width, height).withCentre (centre).constrainedWithin (area);
}
} // namespace veldranix::test
