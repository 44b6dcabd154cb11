#pragma once

#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/FigureStyle.h"
#include "audio_doctor/figures/FigureTextEntry.h"
#include "audio_doctor/figures/FigureTextLog.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <vector>

namespace veldranix::audio_doctor::test
{

/** What one rendered figure printed, in image pixels. */
struct PrintedFigure
{
    juce::Image image;
    juce::Image background;                         // the same figure with no text drawn
    std::vector<FigureTextEntry> texts;             // boxes, clips and heights in image pixels
    std::vector<juce::Rectangle<float>> plots;      // chart plot areas in image pixels
    std::vector<juce::Rectangle<float>> marks;      // data markers in image pixels
    std::vector<juce::Rectangle<float>> scenes;     // areas of terrains, L-C-R planes and crystals in image pixels
    std::vector<FigureTextLog::Cover> covers;       // shapes filled over earlier text (crystals) in image pixels
    std::vector<juce::Rectangle<float>> pictures;   // spectrogram pictures in image pixels
    std::vector<juce::Rectangle<float>> stageLines; // the stage markers' lines in image pixels
    std::vector<FigureTextLog::TimeAxis> timeAxes;  // time axes (a time chart's plot, a panel) in image pixels
    float scale = 1.0f;                             // image pixels per layout unit
    bool forPrint = false;                          // laid out for print
};

/** A figure style with the name its samples carry. */
struct LegibilityStyle
{
    const char* name;
    FigureStyle style;
};

/** The four styles, each once: light, academic, dark and UI dark. */
inline constexpr LegibilityStyle legibilityStyles[] = { { "light", FigureStyle::light },
                                                        { "academic", FigureStyle::academic },
                                                        { "dark", FigureStyle::dark },
                                                        { "ui_dark", FigureStyle::uiDark } };

/** Writes the picture to test-output/legibility/<name>.png for review. */
void saveLegibilitySample (const juce::Image& image, const juce::String& name);

/** Renders the figure the way the job runner does, with its text and plots logged. */
PrintedFigure printFigure (const FigureSnapshot& snapshot, FigureStyle style, int width, int height);

/** The legibility faults of one picture: text outside the image or cut by its clip, two texts
    overprinting each other, text over a data marker, text under a shape filled after it (a crystal's petal), a line of
    items (joined by " | ", or else " / ") cut inside an item, text below minimumTextPixels, plots under
    minimumPlotPixels. One line per fault, empty when legible. */
std::vector<juce::String> legibilityFaults (const PrintedFigure& printed, float minimumTextPixels,
                                            float minimumPlotPixels);

/** Text that does not stand out from what is behind it: for each text, the contrast of its ink pixels (where the
    image differs from the background picture) against the background there, taken at the strokes' cores (the
    upper fifth of the pixels' contrasts), is below minimumContrast, or the text left no ink at all. One line per
    fault. */
std::vector<juce::String> contrastFaults (const PrintedFigure& printed, float minimumContrast);

/** Every line printed cut short, with "..." for what it left out: a title ("Selected Stems / ..."), a name ("Masking
    r..."), a heading or a row of items ("transient/sustain -10.6 dB | ..."). One line per fault, empty when every text
    is printed whole. */
std::vector<juce::String> cutFaults (const PrintedFigure& printed);

/** Every fault the figure checks count in one picture: legibilityFaults with text of at least 12 layout units and
    plots of at least 120, contrastFaults below 3:1, cutFaults and, for a Layer Fit figure, a band list that reads "B--"
    where no band reaches the threshold. One line per fault, empty when legible. */
std::vector<juce::String> pictureFaults (const PrintedFigure& printed, bool layerFit = false);

/** Prints the figure at 1800 x 1100 (see printFigure), writes it to test-output/figures3d/<name>.png for review and
    expects it legible (no pictureFaults) and, in the dark styles, its sources drawn: their colours fill a share of its
    terrains, planes and crystals (see sourceColourPixels) that frames and grids alone do not. The texts of `dimmed`
    are set faint on purpose (the labels of bands out of focus, as a switched-off control is) and need no contrast. */
PrintedFigure reviewFigure3d (const FigureSnapshot& snapshot, FigureStyle style, const juce::String& name,
                              const juce::StringArray& dimmed = {});

/** The first line printed whose text (before any ellipsis) matches, or nullptr. */
const FigureTextEntry* findText (const PrintedFigure& printed, const std::function<bool (const juce::String&)>& match);

/** The lines, each on a line of its own after a newline: faults for a failure message. */
juce::String joined (const std::vector<juce::String>& lines);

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
