#pragma once

#include "audio_doctor/engine/AnalysisView.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** A view as the Audio Doctor's selectors choose it: the view selector's id (AnalysisView), the
    Layer Fit figure selector's id (LayerFitFigure; 0 when none is named) and the 2.5D toggle.

    Every name of a view is derived from one table: its token (the figure title, part of export
    file names and a project's "view"), the view name of an export manifest and the title a
    figure shows. The 2.5D toggle counts only in the spectrogram and reverb space views, the
    figure only in the Layer Fit view; a view id outside 1..8 reads as the spectrum. */
struct AnalysisViewChoice
{
    int viewId = (int) AnalysisView::spectrum;
    int figureId = 0;
    bool projection = false;
};

/** "SpectrumOverlay", "TransientEnvelope", "GroupDelay", "SpectrogramABC", "SpectrogramABC2_5D",
    "ReverbSpace", "ReverbSpace2_5D", "DynamicsResponse", "SpatialImage", "LayerFitFusion",
    "LayerFitSpatialImage", "CriticalBandCrystal" or "DodecahedronCrystal". */
juce::String analysisViewToken (const AnalysisViewChoice& choice);

/** "spectrum", "envelope", "groupDelay", "spectrogramABC", "spectrogramABC2_5D", "reverbSpace",
    "reverbSpace2_5D", "dynamicsResponse", "spatialImage" or "layerFitFusion" (every Layer Fit figure). */
juce::String analysisViewExportName (const AnalysisViewChoice& choice);

/** The view a token names, read trimmed and in any letter case: the figure id is 0 unless the
    token names a Layer Fit figure, and a text that names no view gives the spectrum. */
AnalysisViewChoice analysisViewForToken (const juce::String& token);

/** The title a figure shows for a view token given exactly ("Spectrogram A/B/C 2.5D"); empty for
    any other text. */
juce::String analysisViewTitle (const juce::String& token);

} // namespace veldranix::audio_doctor
