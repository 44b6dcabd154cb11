#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace veldranix::audio_doctor
{

/** The spectrogram images a repaint draws, coloured once per image and then reused: the light-theme versions,
    remapped once per image and tint, and the analysis images as they are, which colour their pixels each time
    they are read (they keep only palette positions). Either walks every pixel, far too slow to repeat on every
    repaint. An entry keeps its source image alive, so a new image can never be mistaken for an old one.
    Message thread only. */
class LightSpectrogramImages
{
public:
    /** makeLightSpectrogramImage of the image in that tint, from the cache when it was made before. */
    juce::Image get (const juce::Image& source, juce::Colour tint);

    /** The image with its pixels coloured once (a plain copy), from the cache when it was made before. */
    juce::Image coloured (const juce::Image& source);

    int size() const noexcept { return (int) entries.size(); }

private:
    struct Entry
    {
        juce::Image source;
        juce::Colour tint;
        bool light = false;
        juce::Image drawn;
    };

    juce::Image cached (const juce::Image& source, juce::Colour tint, bool light,
                        const std::function<juce::Image()>& make);

    static constexpr size_t capacity = 12; // three palettes of six sources, in either theme
    std::vector<Entry> entries;
};

} // namespace veldranix::audio_doctor
