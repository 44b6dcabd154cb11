#pragma once

#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureLook.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** What every piece of one dodecahedron body shares. */
struct DodecahedronContext
{
    juce::Rectangle<float> body;
    float yaw = -0.68f;
    float pitch = 0.54f;
    FigureLook look;
    int mode = 0;                                 // 0 stems, 1 derived interaction, 2 bounce
    const BandHighlightSettings* bands = nullptr; // borrowed; null: no highlighting
};

} // namespace veldranix::audio_doctor
