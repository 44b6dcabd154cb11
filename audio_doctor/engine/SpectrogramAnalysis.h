#pragma once

#include "audio_doctor/engine/SpatialHeatmap.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veldranix::audio_doctor
{

/** Spectrogram image (at most 2048 columns x 512 rows, low frequencies at the bottom) in
    palette 0 (blue), 1 (yellow) or 2 (pink; any other value gives 0). Null when the rate is not
    positive or the audio has fewer than 1024 samples. */
juce::Image renderSpectrogramImage (const juce::AudioBuffer<float>& buffer, double sampleRate, int palette);

/** The colour of a level v (0 = 80 dB below the file's loudest bin, 1 = that bin) in palette 0, 1 or 2 (any
    other value gives 0), as the spectrogram images draw it; for their colour scales. */
juce::Colour spectrogramPaletteColour (int palette, float level);

/** The level range of the spectrogram images: the loudest bin of the file down to this many dB below it. */
constexpr float spectrogramRangeDb = 80.0f;

/** The three palette images at once; they share one analysis and differ only in colour. */
std::array<juce::Image, 3> renderSpectrogramImages (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Heatmap colour ramp: cyan -> yellow -> red over 0..1, alpha 0..1. */
juce::Colour heatmapColour (float value, float alpha);

/** Time x frequency stereo-width analysis. Callers pass maxTimeBins 1536 and fftOrder 10. */
SpatialHeatmap computeSpatialHeatmap (const juce::AudioBuffer<float>& buffer, double sampleRate, int maxTimeBins,
                                      int fftOrder);

} // namespace veldranix::audio_doctor
