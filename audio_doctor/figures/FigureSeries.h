#pragma once

#include "audio_doctor/engine/Asset.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** One source of a spatial or layer-fit figure, built for one drawing. The asset is borrowed
    (it may be null for the bounce series of the critical-band terrain); seriesIndex is the
    display slot or stem slot 0..2 it came from. */
struct FigureSeries
{
    const Asset* asset = nullptr;
    juce::String label;
    juce::Colour colour;
    int seriesIndex = 0;
};

} // namespace veldranix::audio_doctor
