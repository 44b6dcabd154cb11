#pragma once

#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/figures/TimeWindow.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_doctor
{

/** Trimmed, lower-cased, hyphens and blanks turned into underscores. */
juce::String jobOptionForm (const juce::String& text);

TerrainCamera parseJobTerrainCamera (const juce::String& text);
TimeWindow parseJobTimeWindow (const juce::String& text);
juce::String timeWindowToken (int window);

// Job-level view options: root keys first, then the "export" object's; the last present key wins.
TerrainCamera readJobTerrainCamera (const juce::var& job);
bool readJobTimeReversed (const juce::var& job);
TimeWindow readJobTimeWindow (const juce::var& job);
float readJobTimePosition (const juce::var& job);
float readJobYaw (const juce::var& job);
float readJobPitch (const juce::var& job);
bool readJobSharedScale (const juce::var& job);

/** The time direction of one thesis request, over the job-level one. */
bool readRequestTimeReversed (const juce::var& job, const juce::var& request);

/** The views to draw (root "views", view form), never empty: "reverb_space" by default. */
juce::StringArray readViews (const juce::var& job);

/** "#RRGGBB", "RRGGBB" or "AARRGGBB" as 0xAARRGGBB; anything else gives the fallback. */
std::uint32_t parseArgbColour (const juce::String& text, std::uint32_t fallback);

/** The band highlight of the request (may be void), else of "export", else of the root. */
BandHighlightSettings readBandHighlight (const juce::var& job, const juce::var& request);

/** Sets "bandHighlight" on the target object when the settings are enabled. */
void bandHighlightToVar (juce::DynamicObject& target, const BandHighlightSettings& settings);

/** The request's "layerFitFusion"/"maskingFusion", else the root's; void when none. */
juce::var findLayerFitRequest (const juce::var& job, const juce::var& request);

/** A crystal figure type named in any option form becomes its figure type, drawn on 24 Bark bands (see
    applyFigureTypeBands); other texts change nothing. */
void applyLayerFitFigureType (LayerFitSettings& settings, const juce::String& figureType);

/** The Layer Fit settings of the request's section, else the root's; without either, the views'
    figure types. */
LayerFitSettings readJobLayerFitSettings (const juce::var& job, const juce::var& request);

/** The stems the request's section (else the root's) chooses. */
JobLayerFitStems readLayerFitStemChoices (const juce::var& job, const juce::var& request);

/** The bounce slot key, or the empty text for the automatic bounce. */
juce::String readLayerFitBounce (const juce::var& job, const juce::var& request);

/** Settings, stems and bounce of the request's section over the job's. */
JobLayerFit readJobLayerFit (const juce::var& job, const juce::var& request);

} // namespace veldranix::audio_doctor
