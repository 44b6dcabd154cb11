#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/FigureStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

namespace veldranix::audio_doctor::test
{

/** A stereo noise burst panned by pan (-1 left .. +1 right) with a centred low thump and a
    decorrelated, wide tail; deterministic for a seed; analysed. */
Asset makePannedNoiseBurst (double sampleRate, double seconds, float pan, int seed);

/** Three analysed stereo stems of a layered sound: a centred kick, a slightly wide pad and
    right-panned hats. */
std::array<Asset, 3> makeLayerStems (double sampleRate, double seconds);

/** Assets built once per test run: bursts at 48 kHz (2 s, left and right) and three 2 s stems. */
struct Figure3dAssets
{
    Asset burstLeft;  // 2.0 s, panned left
    Asset burstRight; // 1.5 s, panned right
    Asset burstWide;  // 2.0 s, centred at 44.1 kHz
    std::array<Asset, 3> stems;

    static const Figure3dAssets& get();
};

/** Snapshot with the two bursts as display sources. */
FigureSnapshot makeSpatialSnapshot (int kind);

/** Snapshot of the Layer Fit figure with the three stems and the given sub-view key. */
FigureSnapshot makeLayerFitSnapshot (const juce::String& figureKey);

/** Draws into a new RGB image with the given style, the way the figure renderer does: the
    background of the style, then draw (g, figure area). */
juce::Image renderWith (int width, int height, FigureStyle style,
                        const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& draw);

/** Pixels of the areas within 90 (in each of red, green and blue) of one of the style's three source colours: the
    sources' surfaces, planes and petals, drawn in those colours and shades of them. */
int sourceColourPixels (const juce::Image& image, const std::vector<juce::Rectangle<float>>& areas, FigureStyle style);

/** Writes a PNG under test-output/figures3d/ and returns its file. */
juce::File writeFigure3dPng (const juce::Image& image, const juce::String& name);

} // namespace veldranix::audio_doctor::test
