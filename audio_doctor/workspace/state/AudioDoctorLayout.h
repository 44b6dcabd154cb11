#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veldranix::audio_doctor
{

class AudioDoctorWorkspaceState;

/** Where every control and panel of the Audio Doctor workspace goes for a content size and a view
    state: pure geometry, worked out once per layout and read by resized(), paint() and the mouse
    handling. Every rectangle shrinks to what remains in a small window and never has a negative
    size; controls that the view does not show get empty bounds. */
struct AudioDoctorLayout
{
    // Top block, row 1.
    juce::Rectangle<int> loadDryButton, generateButton;
    std::array<juce::Rectangle<int>, 3> insertSlots;

    // Top block, row 2.
    juce::Rectangle<int> editButton, busButton, exportButton, resetButton;
    juce::Rectangle<int> viewBox, themeBox, bandBox, angleLabel, angleBox;

    // Status row.
    juce::Rectangle<int> statusLabel, pluginsLabel;

    // Time strip of the time-figure views.
    juce::Rectangle<int> projectionButton, flipTimeButton, timeLabel, timeSlider, pyramidButton;
    std::array<juce::Rectangle<int>, 3> stemLabels, stemBoxes;
    juce::Rectangle<int> bounceLabel, bounceBox, figureLabel, figureBox;

    // Panels and the strip along the top edge that drags the window.
    juce::Rectangle<int> topPanel, statusPanel, analysisPanel, dragHandle;

    /** The analysis panel inset 14, less the time strip in the time-figure views (never negative). */
    juce::Rectangle<int> analysisArea;

    static AudioDoctorLayout compute (int width, int height, const AudioDoctorWorkspaceState& state);
};

} // namespace veldranix::audio_doctor
