#pragma once

namespace veldranix::audio_doctor
{

/** The figures of the Layer Fit view's figure selector; the values are the selector's item ids. */
enum class LayerFitFigure : int
{
    criticalBandTerrain = 1,
    timeFrequencyTerrain = 2,
    spatialImage = 3,
    criticalBandCrystal = 4,
    dodecahedronCrystal = 5
};

} // namespace veldranix::audio_doctor
