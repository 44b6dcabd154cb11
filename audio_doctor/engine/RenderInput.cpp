#include "audio_doctor/engine/RenderInput.h"

#include "audio_doctor/engine/SourceSlot.h"

#include <cmath>

namespace veldranix::audio_doctor
{

bool buildRenderInput (const juce::String& wetKey, const juce::StringArray& keys,
                       const std::vector<const Asset*>& sources, std::unique_ptr<Asset>& input,
                       juce::String& cause)
{
    input.reset();

    if (sources.empty())
    {
        cause = "No available dry input for " + slotTokenLabel (wetKey);
        return false;
    }

    if (sources.size() == 1)
    {
        input = std::make_unique<Asset> (*sources.front());
        cause = {};
        return true;
    }

    const auto firstRate = sources.front()->sampleRate;
    int length = 0;
    for (const auto* source : sources)
    {
        if (! (std::abs (source->sampleRate - firstRate) <= 1.0))
        {
            cause = "Multi-input render currently requires matching sample rates.";
            return false;
        }
        length = juce::jmax (length, source->buffer.getNumSamples());
    }

    const auto joined = keys.joinIntoString ("+");
    auto mix = std::make_unique<Asset>();
    mix->name = slotTokenLabel (wetKey) + " mixed input " + joined;
    mix->sourcePath = "mixed:" + joined;
    mix->sampleRate = firstRate;
    mix->buffer.setSize (2, length);
    mix->buffer.clear();

    const auto gain = 1.0f / (float) sources.size();
    for (const auto* source : sources)
    {
        const auto& audio = source->buffer;
        const auto channels = audio.getNumChannels();
        const auto samples = audio.getNumSamples();
        if (channels <= 0 || samples <= 0)
            continue;

        mix->buffer.addFrom (0, 0, audio, 0, 0, samples, gain);
        mix->buffer.addFrom (1, 0, audio, channels > 1 ? 1 : 0, 0, samples, gain);
    }

    mix->analyse();
    input = std::move (mix);
    cause = {};
    return true;
}

} // namespace veldranix::audio_doctor
