#pragma once

namespace veldranix::audio_doctor
{

/** Which figure renderFigureImage draws. Stored as a plain int in FigureSnapshot::kind;
    any value outside 0..14 draws the Spectrum Overlay. */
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

} // namespace veldranix::audio_doctor
