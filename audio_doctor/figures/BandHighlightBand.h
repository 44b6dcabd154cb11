#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_doctor
{

/** One frequency band that the spatial and layer-fit figures can highlight. */
struct BandHighlightBand
{
    juce::String band; // key: "low", "mid", "high"
    juce::String label;
    float minHz = 20.0f;
    float maxHz = 20000.0f;
    std::uint32_t colour = 0xFFFFFFFF; // ARGB
    bool active = true;
};

} // namespace veldranix::audio_doctor
