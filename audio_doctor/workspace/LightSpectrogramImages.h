#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** The light-theme versions of spectrogram images, remapped once per image and tint and then reused: the
    remap walks every pixel, far too slow to repeat on every repaint. An entry keeps its source image alive,
    so a new image can never be mistaken for an old one. Message thread only. */
class LightSpectrogramImages
{
public:
    /** makeLightSpectrogramImage of the image in that tint, from the cache when it was made before. */
    juce::Image get (const juce::Image& source, juce::Colour tint);

    int size() const noexcept { return (int) entries.size(); }

private:
    struct Entry
    {
        juce::Image source;
        juce::Colour tint;
        juce::Image light;
    };

    static constexpr size_t capacity = 12;   // three palettes of six sources
    std::vector<Entry> entries;
};

} // namespace veldranix::audio_doctor
