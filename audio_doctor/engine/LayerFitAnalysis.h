#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/LayerFitResult.h"
#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <array>

namespace veldranix::audio_doctor
{

/** Layer Fit / Fusion: compares up to three stems (null for an unselected position) with their
    bounce (null: the linear sum of the stems) over time frames and critical bands. For each
    cell it measures the stems' and the bounce's band energies, their overlap and dominance,
    the in-band masking risk and fusion tendency and, for masking models containing "cross",
    the masking risk across neighbouring bands. Stems and bounce are read as mono mixes and
    linearly resampled to the first valid stem's rate where theirs differs; the assets are not
    touched. "Stem N" in the result is the position in the array plus one. Never fails: missing
    input gives a result without cells whose summary is not valid. The progress goes through the span; asked to
    stop, the analysis ends early with a result without cells whose summary is not valid. */
LayerFitResult analyseLayerFit (const std::array<const Asset*, 3>& stems, const Asset* bounce,
                                LayerFitSettings settings, ProgressSpan progress = {});

/** The note an automatic bounce carries when the stems that hold audio have different sample
    rates (the analysis then resamples them to the first valid stem's rate before summing);
    empty when they agree. Missing and empty stems are skipped. */
juce::String autoBounceSampleRateNote (const std::array<const Asset*, 3>& stems);

} // namespace veldranix::audio_doctor
