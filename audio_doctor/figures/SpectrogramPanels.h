#pragma once

#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/SpectrogramPanelEntry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** One entry per display source, in order, that exists and whose image of its index is valid. */
std::vector<SpectrogramPanelEntry> collectSpectrogramPanels (const FigureSnapshot& snapshot, const FigureLook& look);

/** The panels stacked from the top on a common time scale, or "No spectrogram data.". */
void drawSpectrogramPanels (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                            const FigureLook& look, bool withStageMarkers);

/** One panel: image scaled to its share of the longest duration, label, frequency scale and,
    when an asset is given, its stage markers. */
void drawSpectrogramPanel (juce::Graphics& g, juce::Rectangle<float> panel, const juce::Image& image,
                           double sampleRate, float durationSeconds, float maxDurationSeconds,
                           const juce::String& label, juce::Colour colour, const FigureLook& look, const Asset* stageMarkerAsset);

/** The dark-palette spectrogram remapped onto light paper in a tint of the colour. */
juce::Image makeLightSpectrogramImage (const juce::Image& image, juce::Colour colour);

/** The dark-palette spectrogram remapped onto white paper with a two-step tint of the colour. */
juce::Image makeAcademicSpectrogramImage (const juce::Image& image, juce::Colour colour);

/** The asset's stage markers over a plot area with time axis 0..max(maxTimeSeconds, 0.001). */
void drawStageMarkers (juce::Graphics& g, juce::Rectangle<float> plot, const Asset* asset, const FigureLook& look,
                       float maxTimeSeconds, juce::Colour colour, bool withLabels);

} // namespace veldranix::audio_doctor
