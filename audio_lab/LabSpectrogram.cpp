#include "audio_lab/LabSpectrogram.h"

#include "audio_lab/RoomToneSynthesis.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace veldranix::audio_lab
{

juce::int64 LabSpectrogram::hopsFor (juce::int64 length) noexcept
{
    return length < frameLength ? 0 : (length - frameLength) / hop + 1;
}

juce::int64 LabSpectrogram::columnStart (int k, int count, juce::int64 hops) noexcept
{
    return count > 0 ? (juce::int64) hop * (((juce::int64) k * hops) / count) : 0;
}

LabSpectrogram LabSpectrogram::compute (const juce::AudioBuffer<float>& recording, const std::atomic<bool>* cancel)
{
    LabSpectrogram result;
    const auto length = (juce::int64) recording.getNumSamples();
    if (length < frameLength)
        return result;

    const auto hops = hopsFor (length);
    const auto count = (int) std::min (hops, (juce::int64) maxColumns);

    juce::dsp::FFT fft (10);
    juce::dsp::WindowingFunction<float> window ((size_t) frameLength, juce::dsp::WindowingFunction<float>::hann, true);
    std::array<float, 2 * frameLength> work {};

    float largest = 1.0e-10f;
    result.columns.resize ((size_t) count);

    for (int k = 0; k < count; ++k)
    {
        if (cancel != nullptr && cancel->load())
            return {};
        const auto start = columnStart (k, count, hops);
        // Only the frames shown are mixed to mono, never the whole recording (which may be hours long).
        std::fill (work.begin(), work.end(), 0.0f);
        labMonoMixInto (recording, (int) start, frameLength, work.data());
        window.multiplyWithWindowingTable (work.data(), (size_t) frameLength);
        fft.performFrequencyOnlyForwardTransform (work.data());

        auto& column = result.columns[(size_t) k];
        for (int b = 0; b < numBins; ++b)
        {
            column[(size_t) b] = work[(size_t) b];
            largest = std::max (largest, work[(size_t) b]);
        }
    }

    result.maxLog = std::log10 (largest + 1.0e-10f);
    return result;
}

juce::Colour LabSpectrogram::rampColour (float e, bool warm) noexcept
{
    const juce::Colour stops[2][4] = {
        { juce::Colour (0xFF0A0A18), juce::Colour (0xFF2244AA), juce::Colour (0xFF40C8E0), juce::Colour (0xFFE8E4F0) },
        { juce::Colour (0xFF0A0A04), juce::Colour (0xFF8B6600), juce::Colour (0xFFFFD700), juce::Colour (0xFFFFF8E8) },
    };
    const auto& s = stops[warm ? 1 : 0];

    if (e < 0.3f)
        return s[0].interpolatedWith (s[1], e / 0.3f);
    if (e < 0.6f)
        return s[1].interpolatedWith (s[2], (e - 0.3f) / 0.3f);
    if (e >= 1.0f)
        return s[3]; // the framework's interpolation rounds one step short of its end colour
    return s[2].interpolatedWith (s[3], (e - 0.6f) / 0.4f);
}

juce::Image LabSpectrogram::render (bool warm, const std::atomic<bool>* cancel) const
{
    if (columns.empty())
        return {};

    juce::Image image (juce::Image::ARGB, (int) columns.size(), numBins, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto floor = maxLog - 4.0f;

    for (int i = 0; i < (int) columns.size(); ++i)
    {
        if (cancel != nullptr && cancel->load())
            return {};
        for (int j = 0; j < numBins; ++j)
        {
            const auto level = std::log10 (columns[(size_t) i][(size_t) j] + 1.0e-10f);
            const auto e = juce::jlimit (0.0f, 1.0f, (level - floor) * 0.25f);
            pixels.setPixelColour (i, numBins - 1 - j, rampColour (e, warm));
        }
    }

    return image;
}

} // namespace veldranix::audio_lab
