#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veldranix::audio_doctor
{

/** The thin strip along the top edge of the Audio Doctor that moves its window: it shows the
    dragging hand and hands its press and drag to the workspace. */
class WindowDragHandle : public juce::Component
{
public:
    WindowDragHandle();

    std::function<void (const juce::MouseEvent&)> onDragStart;
    std::function<void (const juce::MouseEvent&)> onDrag;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowDragHandle)
};

} // namespace veldranix::audio_doctor
