#pragma once

#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/SpectrumBins.h"
#include "audio_doctor/engine/SpectrumPeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace veldranix::audio_doctor
{

/** The spectrum's dB scale: 20 log10 (|X| / fftSize) + 54 with a Hann window normalised to a sum of fftSize, so a
    sine of peak amplitude A reads 20 log10 (A / 2) + 54 and a full-scale one +47.98 dB. Charts and the manifest
    name it with spectrumScaleText, so that a reader can convert (subtract 48 for a sine's dBFS). */
inline constexpr float spectrumFullScaleSineDb = 47.98f;
inline constexpr const char* spectrumScaleText = "0 dBFS sine = +48 dB";

/** The order of the transform of every source's spectrum (Asset::spectrum): 16384 points, fewer for a sound
    shorter than that. A broadband sound reads on every curve the level it reads in a transform of this size. */
inline constexpr int spectrumFftOrder = 14;

/** Averaged magnitude spectrum: exactly 2200 log-spaced points (Hz, dB) from 20 Hz to 20 kHz,
    or empty when the rate is not positive or the audio is shorter than the FFT. The average is
    taken over the part that is audible (mono::averageSpectrumBins), alike for every source however it
    arrived. While the order is above 11 and that part is shorter than the FFT, the order is lowered. */
std::vector<CurvePoint> computeAverageSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                                int fftOrder);

/** The display curve of averaged bins: 2200 log-spaced points from 20 Hz to 20 kHz, smoothed in
    power over more bins as the frequency rises (a readable curve for noise), the point nearest a
    steady tone's true peak reading that peak (a tone keeps its level at any frequency); empty when
    the bins are. */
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

/** The same peaks, each measured on the unsmoothed bins behind the curve: frequency
    interpolated between bins and level at the true peak of the Hann window's response. */
std::vector<SpectrumPeak> findSpectrumPeaks (const std::vector<CurvePoint>& spectrum, const SpectrumBins& bins);

/** Estimated fundamental in Hz (0 when there are no peaks). */
float estimateFundamental (const std::vector<SpectrumPeak>& peaks);

/** The loudest peak per harmonic number among the near-harmonic peaks; at most 18, ascending. */
std::vector<SpectrumPeak> selectHarmonicPeaks (const std::vector<SpectrumPeak>& peaks);

} // namespace veldranix::audio_doctor
