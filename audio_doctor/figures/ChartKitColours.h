#pragma once

#include "audio_doctor/figures/FigureLook.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** Colours only the chart kit uses, per style. */
struct ChartKitColours
{
    juce::Colour frameGrid;
    juce::Colour axisGrid;
    juce::Colour tickLabel;
    juce::Colour guideBase;
    juce::Colour markers[3];

    static ChartKitColours current (const FigureLook& look) noexcept;
};

} // namespace veldranix::audio_doctor
