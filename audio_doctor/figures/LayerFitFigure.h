#pragma once

#include "audio_doctor/engine/LayerFitResult.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSeries.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/LayerFitFocus.h"
#include "audio_doctor/figures/LayerFitFocusSummary.h"
#include "audio_doctor/figures/TerrainScale.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace veldranix::audio_doctor
{

/** FigureKind 14: the Layer Fit & Fusion figure. Runs the layer-fit analysis of the snapshot's
    stems (or display sources) against the bounce on every draw and draws the sub-view chosen by
    the layer-fit figure key, with the detail panel underneath. */
void drawLayerFitFusionFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                               const FigureLook& look);

/** "B01" .. "B24" for band index 0 .. 23; "band --" for a negative index. */
juce::String bandLabel (int index);

/** " and N more": the bands a list of band names leaves out. */
juce::String moreBandsText (int count);

/** The band scale as people name it: "24 Bark bands", "ERB-spaced bands", "log-spaced bands". */
juce::String bandScaleText (const juce::String& scale);

LayerFitFocus layerFitFocus (const LayerFitResult& result, const FigureSnapshot& snapshot);

LayerFitFocusSummary summariseLayerFitFocus (const LayerFitResult& result, const FigureSnapshot& snapshot);

/** The bands with the largest focused values of a metric (0 masking risk, 1 mix gain,
    2 fusion): "B03 / B07 / B12 +4", or "B--". */
juce::String topBandsText (const LayerFitResult& result, const FigureSnapshot& snapshot, int metric);

void drawLayerFitDetailPanel (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                              const FigureSnapshot& snapshot, const std::vector<FigureSeries>& series,
                              const FigureLook& look);

void drawDerivedColourKey (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                           const FigureSnapshot& snapshot, const FigureLook& look);

void drawColourKeyItem (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                        const juce::String& chineseName, const juce::String& englishName, const juce::String& bands,
                        const FigureLook& look);

/** Which main area a layer-fit figure key draws: 1 dodecahedron, 2 critical band crystal,
    3 spatial pair, 4 critical-band terrain pair, 5 2.5D terrain pair. */
int layerFitSubView (const juce::String& figureType);

} // namespace veldranix::audio_doctor
