#pragma once

#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/FigureStyle.h"
#include "audio_doctor/figures/FigureTextEntry.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace veldranix::audio_doctor::test
{

/** What one rendered figure printed, in image pixels. */
struct PrintedFigure
{
    juce::Image image;
    juce::Image background;                     // the same figure with no text drawn
    std::vector<FigureTextEntry> texts;         // boxes, clips and heights in image pixels
    std::vector<juce::Rectangle<float>> plots;  // chart plot areas in image pixels
    std::vector<juce::Rectangle<float>> marks;  // data markers in image pixels
    std::vector<juce::Rectangle<float>> scenes; // areas of terrains, L-C-R planes and crystals in image pixels
    float scale = 1.0f;                         // image pixels per layout unit
    bool forPrint = false;                      // laid out for print
};

/** Renders the figure the way the job runner does, with its text and plots logged. */
PrintedFigure printFigure (const FigureSnapshot& snapshot, FigureStyle style, int width, int height);

/** The legibility faults of one picture: text outside the image or cut by its clip, two texts
    overprinting each other, text over a data marker, a line of items (joined by " | ", or else " / ") cut inside an
    item, text below minimumTextPixels, plots under minimumPlotPixels. One line per fault, empty when
    legible. */
std::vector<juce::String> legibilityFaults (const PrintedFigure& printed, float minimumTextPixels,
                                            float minimumPlotPixels);

/** Text that does not stand out from what is behind it: for each text, the contrast of its ink pixels (where the
    image differs from the background picture) against the background there, taken at the strokes' cores (the
    upper fifth of the pixels' contrasts), is below minimumContrast, or the text left no ink at all. One line per
    fault. */
std::vector<juce::String> contrastFaults (const PrintedFigure& printed, float minimumContrast);

/** Titles, labels and lines of items elided in `smaller` that are printed whole in `larger` (a layout
    fault: they fit). */
std::vector<juce::String> elisionFaults (const std::vector<FigureTextEntry>& smaller,
                                         const std::vector<FigureTextEntry>& larger);

/** The snapshots the legibility checks draw: every figure kind (the layer-fit figure once per
    sub-view) with sources that exercise it: a tone with harmonics, its +12 dB EQ boost and a
    20 ms delay for the spectrum kinds, an impulse through a reverb for the reverb kinds, a noise
    event for the time kinds and panned noise bursts and stems for the spatial kinds. Keyed by name. */
const std::map<juce::String, FigureSnapshot>& legibilitySnapshots();

} // namespace veldranix::audio_doctor::test
