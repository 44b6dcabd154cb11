#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/common/PumpUntil.h"
#include "tests/common/XProbe.h"

namespace veldranix::test
{
/** Moves the real pointer onto the middle of a component until the component knows the pointer is over it; true
    then. On a busy machine the window manager may place or raise the window after the component's place on the
    screen was read, and a move made before that reaches another window: each try reads the place again. */
inline bool pointerOn (juce::Component& component, int timeoutMs = 20000)
{
    return pumpUntil (
        [&]
        {
        const auto centre = component.getScreenBounds().getCentre();
        xprobe::movePointer (centre.x - 1, centre.y);
        xprobe::movePointer (centre.x, centre.y);
        return pumpUntil ([&] { return component.isMouseOver (true); }, 2000);
        },
        timeoutMs);
}
} // namespace veldranix::test
