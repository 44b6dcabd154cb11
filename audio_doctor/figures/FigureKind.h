#pragma once

namespace veldranix::audio_doctor
{

/** Which figure renderFigureImage draws. Stored as a plain int in FigureSnapshot::kind;
    any value outside 0..14 draws the Spectrum Overlay. A kind added here is drawn by the renderer's
    table of kinds (FigureRenderer.cpp), which the compiler checks for every kind. */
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

/** The number of kinds: FigureKind's values are 0 .. figureKindCount - 1. */
constexpr int figureKindCount = layerFitFusion + 1;

/** True for the values of FigureKind. */
constexpr bool isFigureKind (int value) noexcept { return value >= 0 && value < figureKindCount; }

} // namespace veldranix::audio_doctor
