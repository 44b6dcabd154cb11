#pragma once

namespace veldranix::audio_doctor
{

/** Which figure renderFigureImage draws. Stored as a plain int in FigureSnapshot::kind;
    any value outside the kinds draws the Spectrum Overlay. The values follow one another from 0. A kind
    added here is listed below and drawn by the renderer's table of kinds (FigureRenderer.cpp); the
    build checks both for every kind. */
enum FigureKind : int
{
    spectrumOverlay = 0,
    transientEnvelope = 1,
    groupDelay = 2,
    spectrogramABC = 3,
    reverbSpace = 4,
    dynamicsResponse = 5,
    layeringSpectrum = 6,
    cstSpectrogram = 7,
    harmonicFusion = 8,
    groupDelayCombo = 9,
    reverbSpaceCombo = 10,
    dynamicsApparentDucking = 11,
    spatialEnergyTerrain = 12,
    spatialImpression = 13,
    layerFitFusion = 14
};

/** True for every kind above. The switch has no default: a kind added to the enum and not listed
    here stops the build (the project's targets turn a switch that misses a value into an error),
    and the count below, counted from this list, then takes it in. */
constexpr bool isListedFigureKind (FigureKind kind) noexcept
{
    switch (kind)
    {
        case spectrumOverlay:
        case transientEnvelope:
        case groupDelay:
        case spectrogramABC:
        case reverbSpace:
        case dynamicsResponse:
        case layeringSpectrum:
        case cstSpectrogram:
        case harmonicFusion:
        case groupDelayCombo:
        case reverbSpaceCombo:
        case dynamicsApparentDucking:
        case spatialEnergyTerrain:
        case spatialImpression:
        case layerFitFusion:
            return true;
    }
    return false;
}

/** The number of kinds, counted from the list: FigureKind's values are 0 .. figureKindCount - 1. */
constexpr int figureKindCount = []
{
    int count = 0;
    while (isListedFigureKind (static_cast<FigureKind> (count)))
        ++count;
    return count;
}();

/** True for the values of FigureKind. */
constexpr bool isFigureKind (int value) noexcept { return value >= 0 && value < figureKindCount; }

} // namespace veldranix::audio_doctor
