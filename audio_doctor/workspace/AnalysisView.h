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

/** Item ids of the stem and bounce selectors: Auto, Off, then one id per source slot
    (sourceChoiceFirstSlotId + SourceSlot). Id 0 (nothing selected) counts as Auto. */
constexpr int sourceChoiceAutoId = 1;
constexpr int sourceChoiceOffId = 2;
constexpr int sourceChoiceFirstSlotId = 101;

} // namespace veldranix::audio_doctor
