/*
 * Cuts the recording into equal slices, at most 512, and keeps one peak for each slice, taken over
 * all channels.
 */
#include "audio_lab/WaveformPeaks.h"

namespace veldranix::audio_lab
{

std::vector<float> computeWaveformPeaks (const juce::AudioBuffer<float>& recording, const std::atomic<bool>* cancel)
{
    const auto samples = recording.getNumSamples();
    const auto channels = recording.getNumChannels();
    if (samples <= 0 || channels <= 0)
        return {};

    // The early return leaves samples at 1 or more, so the division by count is defined. For 48000
    // samples, step is 93 and the peaks cover 47616 samples.
    const auto count = std::min (samples, 512);
    const auto step = samples / count;
    std::vector<float> peaks ((size_t) count, 0.0f);

    for (int k = 0; k < count; ++k)
    {
        if (cancel != nullptr && cancel->load())
            return {};
        const auto start = k * step;
        const auto length = std::min (samples, start + step) - start;
        for (int c = 0; c < channels; ++c)
            peaks[(size_t) k] = std::max (peaks[(size_t) k], recording.getMagnitude (c, start, length));
    }

    return peaks;
}

} // namespace veldranix::audio_lab
