#pragma once

#include <vector>

namespace veldranix::audio_doctor
{

/** The averaged magnitudes of the FFT bins behind a spectrum curve, before the display's
    smoothing and log-frequency grid. Peaks are measured here. */
struct SpectrumBins
{
    std::vector<double> magnitude;  // bin k: the frames' mean |X[k]| divided by the FFT size (bin 0 unused)
    double sampleRate = 0.0;
    int fftSize = 0;                // 0 when there is no spectrum

    bool empty() const noexcept { return fftSize <= 0 || magnitude.empty(); }
};

} // namespace veldranix::audio_doctor
