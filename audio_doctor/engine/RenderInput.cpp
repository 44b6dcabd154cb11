/*
 * Builds the one Asset that a render reads from one or more source Assets, and tells later whether
 * given sources would still yield the same audio. Sources are checked first, then a single one is
 * passed through unmixed, while several are summed to stereo at equal gain.
 * isSameRenderInputAudio() repeats that same mix and compares bits, so building and comparing must
 * keep sharing mixSources() and commonSampleRate().
 */
#include "audio_doctor/engine/RenderInput.h"

#include "audio_doctor/engine/SourceSlot.h"

#include <cmath>
#include <cstring>

namespace veldranix::audio_doctor
{

const char* const renderInputRateMismatchError = "Multi-input render currently requires matching sample rates.";

namespace
{
    /** The rate shared by the sources (within 1 Hz of the first one's), false when they differ. */
    bool commonSampleRate (const std::vector<const Asset*>& sources, double& rate)
    {
        // The list must not be empty. Rates are compared with the first one, not with each other:
        // 44100, 44099, 44101 passes, but 44099, 44100, 44101 fails on its last entry. The negated
        // comparison also rejects a NaN rate.
        rate = sources.front()->sampleRate;
        for (const auto* source : sources)
            if (! (std::abs (source->sampleRate - rate) <= 1.0))
                return false;
        return true;
    }

    /** The equal-gain stereo sum of several sources, as long as the longest. */
    void mixSources (const std::vector<const Asset*>& sources, juce::AudioBuffer<float>& mix)
    {
        int length = 0;
        for (const auto* source : sources)
            length = juce::jmax (length, source->buffer.getNumSamples());

        mix.setSize (2, length);
        // addFrom() accumulates and setSize() need not zero the samples, so the buffer has to be
        // cleared first.
        mix.clear();

        // Sources without audio count too: two sources give 0.5 each even if one of them is empty.
        // Shorter sources simply end early, and the gain of the others does not rise after that.
        const auto gain = 1.0f / (float) sources.size();
        for (const auto* source : sources)
        {
            const auto& audio = source->buffer;
            const auto channels = audio.getNumChannels();
            const auto samples = audio.getNumSamples();
            if (channels <= 0 || samples <= 0)
                continue;

            // A mono source feeds both sides from its channel 0; channels after the second are
            // left out.
            mix.addFrom (0, 0, audio, 0, 0, samples, gain);
            mix.addFrom (1, 0, audio, channels > 1 ? 1 : 0, 0, samples, gain);
        }
    }

    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The shapes must match before the memory is compared, since the sizes below are taken
        // from a alone. The comparison is by bits, so 0.0 and -0.0 count as different.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                             sizeof (float) * (size_t) a.getNumSamples())
                != 0)
                return false;
        return true;
    }
} // namespace

bool checkRenderInputSources (const std::vector<const Asset*>& sources, const juce::String& noSourceCause,
                              juce::String& cause)
{
    if (sources.empty())
    {
        cause = noSourceCause;
        return false;
    }

    double rate = 0.0;
    // A single source has nothing to match, so its rate is not looked at.
    if (sources.size() > 1 && ! commonSampleRate (sources, rate))
    {
        cause = renderInputRateMismatchError;
        return false;
    }

    cause = {};
    return true;
}

bool buildRenderInput (const std::vector<const Asset*>& sources, const juce::String& mixName,
                       const juce::String& mixSourcePath, const juce::String& noSourceCause,
                       std::unique_ptr<Asset>& input, juce::String& cause)
{
    // Cleared before the checks, so a failed call leaves no earlier input behind.
    input.reset();

    if (! checkRenderInputSources (sources, noSourceCause, cause))
        return false;

    if (sources.size() == 1)
    {
        // The caller gets an Asset object of its own, which keeps the source's name and path;
        // mixName and mixSourcePath serve mixes only.
        input = std::make_unique<Asset> (*sources.front());
        return true;
    }

    double rate = 0.0;
    // The check above has already accepted the rates, so this call only fetches the first source's
    // rate.
    commonSampleRate (sources, rate);

    auto mix = std::make_unique<Asset>();
    mix->name = mixName;
    mix->sourcePath = mixSourcePath;
    mix->sampleRate = rate;
    mixSources (sources, mix->buffer);
    // Runs last, once the rate and the samples are in place.
    mix->analyse();

    input = std::move (mix);
    cause = {};
    return true;
}

bool buildRenderInput (const juce::String& wetKey, const juce::StringArray& keys,
                       const std::vector<std::shared_ptr<Asset>>& sources, std::shared_ptr<Asset>& input,
                       juce::String& cause)
{
    input.reset();

    // A lone source is shared, not copied, so input and the caller's list point to the same Asset.
    if (sources.size() == 1 && sources.front() != nullptr)
    {
        input = sources.front();
        cause = {};
        return true;
    }

    // Null entries are dropped. If one source remains out of several, the overload above copies it
    // instead of sharing it.
    std::vector<const Asset*> assets;
    for (const auto& source : sources)
        if (source != nullptr)
            assets.push_back (source.get());

    const auto joined = keys.joinIntoString ("+");
    std::unique_ptr<Asset> mix;
    const auto built = buildRenderInput (assets, slotTokenLabel (wetKey) + " mixed input " + joined, "mixed:" + joined,
                                         "No available dry input for " + slotTokenLabel (wetKey), mix, cause);
    // After a failure mix is null, and so is input.
    input = std::move (mix);
    return built;
}

bool isSameRenderInputAudio (const std::vector<const Asset*>& sources, const Asset& renderedInput)
{
    if (sources.empty())
        return false;

    if (sources.size() == 1)
        return sources.front()->sampleRate == renderedInput.sampleRate
               && sameSamples (sources.front()->buffer, renderedInput.buffer);

    double rate = 0.0;
    // The sources may differ by up to 1 Hz, but the rendered input must have exactly the first
    // one's rate, which is what buildRenderInput() stores.
    if (! commonSampleRate (sources, rate) || rate != renderedInput.sampleRate)
        return false;

    // Float sums depend on their order, so the sources must come in the order used for the render;
    // another order can differ in the last bits and compare as changed.
    juce::AudioBuffer<float> mix;
    mixSources (sources, mix);
    return sameSamples (mix, renderedInput.buffer);
}

} // namespace veldranix::audio_doctor
