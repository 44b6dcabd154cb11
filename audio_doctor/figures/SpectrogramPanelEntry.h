#pragma once

#include "audio_doctor/engine/Asset.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** One display source's spectrogram as a figure panel, built per render. */
struct SpectrogramPanelEntry
{
    const Asset* asset = nullptr; // borrowed
    juce::Image image;
    double sampleRate = 0.0;
    float durationSeconds = 0.0f;
    juce::String label;
    juce::Colour colour;
    int position = 0; // display position 0..2, also the palette of the image
};

} // namespace veldranix::audio_doctor
