/*
 * Forwards a press and a drag on the strip to two optional callbacks; it moves nothing itself and
 * ignores events without a callback.
 */
#include "audio_doctor/workspace/WindowDragHandle.h"

namespace veldranix::audio_doctor
{

WindowDragHandle::WindowDragHandle()
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setWantsKeyboardFocus (false);
}

void WindowDragHandle::mouseDown (const juce::MouseEvent& e)
{
    if (onDragStart)
        onDragStart (e);
}

void WindowDragHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag (e);
}

} // namespace veldranix::audio_doctor
