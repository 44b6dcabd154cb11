#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veldranix::audio_doctor
{

/** The play button of the time figures: a wire tetrahedron in a ring that turns while the playhead runs. A
    click plays forwards; a right-click or Ctrl-click plays backwards. */
class TimePyramidPlayButton : public juce::Component, private juce::Timer
{
public:
    TimePyramidPlayButton();

    /** Called on a press with true for reverse playback. */
    std::function<void (bool reverse)> onClick;

    void setColours (juce::Colour accent, juce::Colour ink);

    /** Shows playback (the accent colour, the turning pyramid) or stops it, keeping the direction. */
    void setPlaying (bool shouldPlay, bool reverse);

    bool isPlaying() const noexcept { return playing; }
    bool isReverse() const noexcept { return reverse; }
    float getRotation() const noexcept { return rotationDegrees; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The pyramid in the area, turned by the angle in degrees; active draws it bolder. */
    static void drawTimePyramid (juce::Graphics& g, juce::Rectangle<float> area, float angleDegrees,
                                 juce::Colour colour, bool active);

private:
    void timerCallback() override;

    juce::Colour accent, ink;
    bool hovered = false, playing = false, reverse = false;
    float rotationDegrees = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimePyramidPlayButton)
};

} // namespace veldranix::audio_doctor
