#pragma once

#include <vector>

namespace veldranix::audio_doctor
{

/** The energies of the FFT bins behind a spectrum curve, before the display's smoothing and log-frequency grid. Peaks
    and steady tones are measured here. */
struct SpectrumBins
{
    // bin k: the energy of the sound in the bin, |X[k]|^2 summed over frames a quarter frame apart that cover every
    // sample of it alike (its quiet tails included), over 4 x the FFT size x the duration it is read per
    // (durationSamples): a steady sound's mean |X[k]|^2 per frame over the FFT size squared, whatever its length.
    std::vector<double> power;
    double sampleRate = 0.0;
    int fftSize = 0; // 0 when there is no spectrum

    // The samples the energy is read per: the sound's audible span, at least minimumSpectrumSeconds of it (a shorter
    // sound reads its energy per that time), or the duration of the DRY a WET is compared with.
    double durationSamples = 0.0;

    // The seconds the sound's audible span lasts: a burst of that length keeps its energy close to its frequency,
    // within a width that follows from it (the lobe a steady tone is read over).
    double soundSeconds = 0.0;

    // What the power of a bin is multiplied by for the curve's broadband reading, so that a broadband (noise-like)
    // sound reads its mean magnitude in a bandwidth of spectrumBroadbandBandwidthHz whatever the rate and the size of
    // the transform: that bandwidth over the bin's, times pi / 4 (the square of a noise's mean magnitude over its mean
    // square).
    double broadbandPowerGain = 1.0;

    bool empty() const noexcept { return fftSize <= 0 || power.empty(); }
};

} // namespace veldranix::audio_doctor
