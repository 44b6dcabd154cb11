#include "audio_doctor/workspace/LightSpectrogramImages.h"

#include "audio_doctor/figures/SpectrogramPanels.h"

namespace veldranix::audio_doctor
{

juce::Image LightSpectrogramImages::get (const juce::Image& source, juce::Colour tint)
{
    if (! source.isValid())
        return {};

    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->source == source && it->tint == tint)
        {
            // most recently used last
            auto entry = std::move (*it);
            entries.erase (it);
            entries.push_back (std::move (entry));
            return entries.back().light;
        }

    if (entries.size() >= capacity)
        entries.erase (entries.begin());

    entries.push_back ({ source, tint, makeLightSpectrogramImage (source, tint) });
    return entries.back().light;
}

} // namespace veldranix::audio_doctor
