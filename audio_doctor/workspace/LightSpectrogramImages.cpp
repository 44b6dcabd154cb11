/*
 * Keeps drawn copies of spectrogram images in a short list ordered by use, where both public
 * lookups share one search and differ only in the function that makes a missing copy.
 */
#include "audio_doctor/workspace/LightSpectrogramImages.h"

#include "audio_doctor/figures/SpectrogramPanels.h"

namespace veldranix::audio_doctor
{

juce::Image LightSpectrogramImages::get (const juce::Image& source, juce::Colour tint)
{
    return cached (source, tint, true, [&] { return makeLightSpectrogramImage (source, tint); });
}

juce::Image LightSpectrogramImages::coloured (const juce::Image& source)
{
    return cached (source, {}, false, [&] { return source.createCopy(); });
}

juce::Image LightSpectrogramImages::cached (const juce::Image& source, juce::Colour tint, bool light,
                                            const std::function<juce::Image()>& make)
{
    if (! source.isValid())
        return {};

    // Images compare by shared pixel data, not by content. The light flag keeps an untinted copy
    // apart from a light one.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->source == source && it->light == light && it->tint == tint)
        {
            // most recently used last
            auto entry = std::move (*it);
            entries.erase (it);
            entries.push_back (std::move (entry));
            return entries.back().drawn;
        }

    // Hits move to the back, so the front entry is the least recently used.
    if (entries.size() >= capacity)
        entries.erase (entries.begin());

    entries.push_back ({ source, tint, light, make() });
    return entries.back().drawn;
}

} // namespace veldranix::audio_doctor
