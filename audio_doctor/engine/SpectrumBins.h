#pragma once

#include <vector>

namespace veldranix::audio_doctor
{

/** The averaged magnitudes of the FFT bins behind a spectrum curve, before the display's
    smoothing and log-frequency grid. Peaks are measured here. */
struct SpectrumBins
{
    std::vector<double>
        magnitude; // bin k: the frames' summed |X[k]| per half frame of sound, divided by the FFT size (bin 0 unused)
    // The summed |X[k]| of the frames that lie wholly inside the sound: the Hann window's own shape around a peak,
    // which the frames cut by the start or end of the sound would blur. For a sound shorter than a frame, the frame
    // that starts with it (its shape becomes the window's as the sound fills the frame); empty when there is none.
    std::vector<double> wholeFrameMagnitude;
    // bin k: the energy of the sound in the bin, |X[k]|^2 summed over frames a quarter frame apart that cover every
    // sample of it alike (its quiet tails included), over 4 x the FFT size x the duration it is read per
    // (durationSamples): a steady sound's mean |X[k]|^2 per frame over the FFT size squared, whatever its length.
    std::vector<double> power;
    double sampleRate = 0.0;
    int fftSize = 0; // 0 when there is no spectrum

    // The samples the energy is read per: the sound's audible span, at least half of the smallest transform (a
    // shorter sound reads its energy per that many samples), or the duration of the DRY a WET is compared with.
    double durationSamples = 0.0;

    // What the power of a bin that is not a steady tone's is multiplied by on the curve, so that a broadband
    // (noise-like) sound reads the level a transform of spectrumFftOrder reads as its mean magnitude: the share of the
    // transform of a long sound that this transform is, times pi / 4 (the square of a noise's mean magnitude over its
    // mean square).
    double broadbandPowerGain = 1.0;

    // The sound's audible span over the FFT size (very many when not known): a steady tone reads its level on the curve
    // from a whole frame of a transform that resolves it on, a sound of at most half a frame its energy.
    double framesOfSound = 1.0e9;

    bool empty() const noexcept { return fftSize <= 0 || magnitude.empty(); }
};

} // namespace veldranix::audio_doctor
