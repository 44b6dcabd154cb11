#pragma once

#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** The rectangles of a combo figure: a framed panel with a header, an upper and a lower view
    and a metric strip. */
struct ComboLayout
{
    juce::Rectangle<float> header;
    juce::Rectangle<float> chartRegion;
    juce::Rectangle<float> upper;
    juce::Rectangle<float> lower;
    juce::Rectangle<float> strip;

    /** The layout of a figure area with a header of at most headerHeight, a strip of at most
        stripValue, a gap q above the strip and the upper view's share of the chart region. */
    static ComboLayout compute (juce::Rectangle<float> area, float headerHeight, float stripValue, float q, float share);
};

/** Transient envelopes over the frequency-dependent delay, with the group-delay metric strip. */
void drawGroupDelayCombo (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot, bool dark);

/** RMS envelopes over the apparent attenuation delta, with the dynamics metric strip. */
void drawDynamicsApparentDucking (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot, bool dark);

/** Energy decay curves over the spectrograms with their stage markers, with the reverb strip. */
void drawReverbSpaceCombo (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot, bool dark);

/** RMS envelopes with display source 1's stage markers over the spectrograms. */
void drawCstSpectrogram (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot, bool dark);

/** The spectrograms of the display sources. */
void drawSpectrogramAbc (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot, bool dark);

} // namespace veldranix::audio_doctor
