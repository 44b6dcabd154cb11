#pragma once

#include "audio_doctor/figures/ComboLayout.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** Transient envelopes over the frequency-dependent delay, with the group-delay metric strip. */
void drawGroupDelayCombo (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                          const FigureLook& look);

/** RMS envelopes over the apparent attenuation delta, with the dynamics metric strip. */
void drawDynamicsApparentDucking (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                  const FigureLook& look);

/** Energy decay curves over the spectrograms with their stage markers, with the reverb strip. */
void drawReverbSpaceCombo (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                           const FigureLook& look);

/** RMS envelopes with display source 1's stage markers over the spectrograms. */
void drawCstSpectrogram (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                         const FigureLook& look);

/** The spectrograms of the display sources. */
void drawSpectrogramAbc (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                         const FigureLook& look);

} // namespace veldranix::audio_doctor
