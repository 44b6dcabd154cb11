#pragma once

#include "audio_doctor/engine/LayerFitCells.h"
#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/engine/LayerFitSummary.h"

namespace veldranix::audio_doctor
{

/** What analyseLayerFit produced: the settings it used (after resolving the band scale), the
    summary, and the cells frame by frame (all bands of frame 0, then of frame 1, ...). */
struct LayerFitResult
{
    LayerFitSettings settings;
    LayerFitSummary summary;
    LayerFitCells cells;
};

} // namespace veldranix::audio_doctor
