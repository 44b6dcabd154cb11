#pragma once

#include "audio_doctor/figures/FigureLook.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** What every petal of one crystal body shares: band count, body area, camera and style. */
struct CrystalPetalContext
{
    int bandCount = 1;
    juce::Rectangle<float> body;
    int camera = 2;
    FigureLook look;
};

} // namespace veldranix::audio_doctor
