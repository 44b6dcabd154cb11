#pragma once

namespace veldranix::audio_doctor
{

/** The views of the Audio Doctor's view selector; the values are the selector's item ids. */
enum class AnalysisView : int
{
    spectrum = 1,
    envelope = 2,
    groupDelay = 3,
    spectrogram = 4,
    reverbSpace = 5,
    dynamics = 6,
    spatialImage = 7,
    layerFitFusion = 8
};

} // namespace veldranix::audio_doctor
