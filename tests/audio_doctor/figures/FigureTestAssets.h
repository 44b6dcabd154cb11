#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace veldranix::audio_doctor::test
{

/** Analysed assets shared by the figure tests, built once per test run. */
struct FigureTestAssets
{
    Asset sine1k; // 1 kHz sine, 2 s, -6 dB
    Asset dry;    // CST event with stage markers
    Asset wetA;   // dry delayed by 10 ms, quieter and darker, with its group delay
    Asset wetB;   // dry through a short feedback echo, with its group delay

    static const FigureTestAssets& get();
};

/** A snapshot of the dry and the two wet assets with plug-ins A and B loaded. */
FigureSnapshot makeRichSnapshot (int kind);

/** The same audio delayed by the given number of samples (zeros in front, same length). */
Asset delayedCopy (const Asset& source, int delaySamples, float gain);

/** Number of pixels in the rectangle whose colour lies within tolerance of the colour. */
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance);

/** True when the two images have the same size and identical pixels. */
bool samePixels (const juce::Image& a, const juce::Image& b);

/** Folder for PNGs a reviewer can open. */
juce::File figureOutputFolder();

} // namespace veldranix::audio_doctor::test
