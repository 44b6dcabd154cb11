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
    // The summed |X[k]| of the frames that lie wholly inside the sound (empty when none does): the Hann window's
    // own shape around a peak, which the frames cut by the start or end of the sound would blur.
    std::vector<double> wholeFrameMagnitude;
    std::vector<double> power; // bin k: the frames' summed |X[k]|^2 per half frame of sound, over the FFT size squared
    double sampleRate = 0.0;
    int fftSize = 0; // 0 when there is no spectrum

    // What the magnitude of a bin that is not a steady tone's is multiplied by on the curve, so that a broadband
    // (noise-like) sound reads the level it reads when it is long: the frames cut by the start and the end of a sound
    // weigh its noise more than its tones (a frame that holds half of a noise holds 71 % of its magnitude, half of a
    // tone's), and a smaller transform (a sound shorter than the analysis's) puts more of a noise into each bin.
    double broadbandGain = 1.0;

    bool empty() const noexcept { return fftSize <= 0 || magnitude.empty(); }
};

} // namespace veldranix::audio_doctor
