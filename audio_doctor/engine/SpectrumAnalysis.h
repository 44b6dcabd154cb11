#pragma once

#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/SpectrumBins.h"
#include "audio_doctor/engine/SpectrumPeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <vector>

namespace veldranix::audio_doctor
{

/** The spectrum's dB scale: 20 log10 (|X| / fftSize) + 54 with a Hann window normalised to a sum of fftSize, so a
    sine of peak amplitude A reads 20 log10 (A / 2) + 54 and a full-scale one +47.98 dB. Charts and the manifest
    name it with spectrumScaleText, so that a reader can convert (subtract 48 for a sine's dBFS). */
inline constexpr float spectrumFullScaleSineDb = 47.98f;
inline constexpr const char* spectrumScaleText = "0 dBFS sine = +48 dB";

/** The order of the transform of every source's spectrum (Asset::spectrum) at 48 kHz: 16384 points (341 ms). */
inline constexpr int spectrumFftOrder = 14;

/** The order of a transform that lasts as long at sampleRate as one of fftOrder does at 48 kHz, to the nearest power
    of two (14 at 44.1 and 48 kHz, 15 at 88.2 and 96 kHz): its bins are about as wide in hertz at every rate. */
inline int spectrumTransformOrder (int fftOrder, double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return fftOrder;
    return fftOrder + static_cast<int> (std::lround (std::log2 (sampleRate / 48000.0)));
}

/** A broadband (noise-like) sound reads on the curve its mean magnitude in a band this wide (a bin of a 16384-point
    transform at 48 kHz), whatever the rate and the transform: the same sound reads the same at every rate. */
inline constexpr double spectrumBroadbandBandwidthHz = 48000.0 / 16384.0;

/** A sound shorter than this reads its energy per this time (1024 samples at 48 kHz); a steady sound from this long
    up reads its level. */
inline constexpr double minimumSpectrumSeconds = 1024.0 / 48000.0;

/** A steady tone reads its level on the curve and at its peak from this many periods of it, and from
    minimumSpectrumSeconds: a shorter tone reads less, in proportion to its energy, and more or less as a tone as its
    lobe stands out from its surroundings. */
inline constexpr double toneReadPeriods = 4.0;

/** Averaged magnitude spectrum: exactly 2200 log-spaced points (Hz, dB) from 20 Hz to 20 kHz, or empty when the rate
    is not positive or the file holds no sample (a file of any length otherwise: digital silence reads the floor,
    -66 dB). It reads the energy of all that sounds in
    a transform of spectrumTransformOrder (mono::averageSpectrumBins), alike for every source however it arrived. */
std::vector<CurvePoint> computeAverageSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                int fftOrder);

/** The display curve of the bins: 2200 log-spaced points from 20 Hz to 20 kHz, a broadband sound's mean magnitude
    in spectrumBroadbandBandwidthHz, smoothed in power over more bins as the frequency rises (a readable curve for
    noise), and the point nearest a steady tone's frequency reading the tone's level (a tone keeps its level at any
    frequency and rate); empty when the bins are. */
std::vector<CurvePoint> spectrumCurve (const SpectrumBins& bins);

/** The bands whose energies the layering figure and the stage markers give: low 20-250 Hz,
    mid 250 Hz-2 kHz, high 2-20 kHz. */
inline constexpr int spectrumBandCount = 3;
inline constexpr std::array<double, spectrumBandCount + 1> spectrumBandEdgesHz { 20.0, 250.0, 2000.0, 20000.0 };
inline constexpr float spectrumBandNothingDb = -120.0f;

/** The energy of the bins in [lowHz, highHz) on the spectrum's scale: their power sum over the Hann
    window's noise bandwidth, so that a steady tone in the band reads its level (a -12 dBFS sine
    +36 dB) and any sound the level of a sine of the band's power. spectrumBandNothingDb when the
    bins are empty (no spectrum) or the band holds no energy. */
float spectrumBandEnergyDb (const SpectrumBins& bins, double lowHz, double highHz);

/** spectrumBandEnergyDb of each of the spectrum bands, low to high. */
std::array<float, spectrumBandCount> spectrumBandEnergies (const SpectrumBins& bins);

/** At most 48 prominent peaks, ascending frequency, labelled against the estimated fundamental,
    read from the curve alone (frequencies on its grid, levels of its smoothing). */
std::vector<SpectrumPeak> findSpectrumPeaks (const std::vector<CurvePoint>& spectrum);

/** The same peaks, each a steady tone's placed at the tone's frequency measured on the bins behind the curve, and from
    the curve's start (20 Hz); every peak reads the curve at its point. */
std::vector<SpectrumPeak> findSpectrumPeaks (const std::vector<CurvePoint>& spectrum, const SpectrumBins& bins);

/** Estimated fundamental in Hz (0 when there are no peaks). */
float estimateFundamental (const std::vector<SpectrumPeak>& peaks);

/** The loudest peak per harmonic number among the near-harmonic peaks; at most 18, ascending. */
std::vector<SpectrumPeak> selectHarmonicPeaks (const std::vector<SpectrumPeak>& peaks);

} // namespace veldranix::audio_doctor
