#pragma once

#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** FigureKind 14: the Layer Fit & Fusion figure. Runs the layer-fit analysis of the snapshot's
    stems (or display sources) against the bounce on every draw and draws the sub-view chosen by
    the layer-fit figure key, with the detail panel underneath. */
void drawLayerFitFusionFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                               bool dark);

} // namespace veldranix::audio_doctor
