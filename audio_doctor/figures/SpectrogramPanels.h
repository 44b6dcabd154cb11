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

/** How drawKeyedSpectrogramPanels lays out its panels. */
struct KeyedPanelsOptions
{
    float spanSeconds = 0.0f;   // the time axis's length, at least the longest source's (0: that)
    bool alwaysStacked = false; // stacked however short (under a chart whose time axis they share)
    bool namesTimeAxis = true;  // "seconds" below the tick labels (not under a chart that names it)
    bool logarithmic = false;   // frequency on a log axis from 50 Hz on screen too (always for print)
};

/** The panels of a chart's spectrograms, on a common time scale with their stage markers: each with a frequency axis
    (log for print or options.logarithmic) whose labels stand left of the area, and a colour key of its own at its
    right, stacked from the top where each
    keeps the height for three frequency labels (or always, options.alwaysStacked), else side by side; the time axis
    below the area, of at least options.spanSeconds. */
void drawKeyedSpectrogramPanels (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                 const FigureLook& look, const KeyedPanelsOptions& options);

/** The width the keys of drawKeyedSpectrogramPanels take at the right of its area: the panels span the rest. */
float spectrogramKeyWidth();

/** The width of the column left of drawKeyedSpectrogramPanels's area where its frequency labels stand (off the
    pictures): its callers leave it free. */
float spectrogramLabelColumnWidth();

/** The height the time axis's tick labels take below the panels of drawKeyedSpectrogramPanels (without its name). */
inline constexpr float spectrogramTimeTicksHeight = 30.0f;

/** The panels of the Spectrogram A/B/C figure, stacked from the top, each showing its own source over its own
    length: a log frequency axis (50 Hz to half the sample rate) with its labels on the left, a time axis in seconds
    below, and a colour scale in dB below the file's loudest bin on the right; or "No spectrogram data.". */
void drawSpectrogramAbcPanels (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                               const FigureLook& look);

/** The image resampled to width x height with its rows on a log frequency scale from minHz (bottom) to half the
    sample rate (top): each pixel shows the brightest of the linear rows it covers, in its nearest column. */
juce::Image logFrequencySpectrogramImage (const juce::Image& image, double sampleRate, float minHz, int width,
                                          int height);

/** The same on the image's own linear frequency scale: each pixel shows the brightest of the rows it covers. */
juce::Image linearFrequencySpectrogramImage (const juce::Image& image, double sampleRate, int width, int height);

/** One panel: image scaled to its share of the longest duration, label, frequency scale and,
    when an asset is given, its stage markers. */
void drawSpectrogramPanel (juce::Graphics& g, juce::Rectangle<float> panel, const juce::Image& image, double sampleRate,
                           float durationSeconds, float maxDurationSeconds, const juce::String& label,
                           juce::Colour colour, const FigureLook& look, const Asset* stageMarkerAsset);

/** The dark-palette spectrogram remapped onto light paper in a tint of the colour. */
juce::Image makeLightSpectrogramImage (const juce::Image& image, juce::Colour colour);

/** The dark-palette spectrogram remapped onto white paper with a two-step tint of the colour. */
juce::Image makeAcademicSpectrogramImage (const juce::Image& image, juce::Colour colour);

/** Where the stage markers' labels go over a plot: right of each marker's start, as wide as the text, moved down a
    row while it would overlap an earlier one (at most three rows); empty boxes for markers left without a label. */
std::vector<juce::Rectangle<float>> stageLabelBoxes (juce::Rectangle<float> plot, const Asset* asset,
                                                     float maxTimeSeconds);

/** The asset's stage markers over a plot area with time axis 0..max(maxTimeSeconds, 0.001). */
void drawStageMarkers (juce::Graphics& g, juce::Rectangle<float> plot, const Asset* asset, const FigureLook& look,
                       float maxTimeSeconds, juce::Colour colour, bool withLabels);

} // namespace veldranix::audio_doctor
