#pragma once

#include "audio_doctor/engine/SpatialHeatmap.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace veldranix::audio_doctor
{

/** The spectrogram and the heatmap read frames that last as long at every rate (their lengths are those in samples
    at 48 kHz), on a grid of frame starts a hop apart that runs through the sound's onset (so silence before a sound
    moves no frame against it), each through a transform of the size the spectrum's rule gives for the rate
    (spectrumTransformOrder), so that the same sound reads the same cells at every rate. The frame at the onset is
    always read, zero-padded past the file's end as silence after the sound would be: a file shorter than a frame reads
    the frames the same samples read inside a longer one. */
inline constexpr double spectrogramFrameSeconds = 1024.0 / 48000.0;  // the frames the columns stand for (21.3 ms)
inline constexpr double spectrogramHopSeconds = 256.0 / 48000.0;     // 5.33 ms
inline constexpr double spectrogramWindowSeconds = 4096.0 / 48000.0; // the Kaiser window of a column (85.3 ms)
inline constexpr double heatmapFrameSeconds = 1024.0 / 48000.0;      // the heatmap's Hann frames (21.3 ms)
inline constexpr double heatmapHopSeconds = 256.0 / 48000.0;

/** The cells of a spectrogram in dB: column k is centred columnCentreSeconds[k] into the file, row r is the band
    [r, r + 1] x rowHz (rowHz = rate / 1024, so 512 rows reach the Nyquist frequency) and reads the largest magnitude
    of the transform's bins from its lower edge to its upper one over the window's sum, so a steady sine of amplitude A
    reads 20 log10 (A / 2) at every rate (within 0.2 dB, the bins lying half the window's resolution apart). */
struct SpectrogramLevels
{
    int columns = 0;
    int rows = 0;
    double rowHz = 0.0;
    int fftSize = 0;
    int windowSamples = 0;
    std::vector<double> columnCentreSeconds;
    std::vector<float> dB; // rows x columns, row by row from row 0 (the lowest band)

    float at (int row, int column) const noexcept
    {
        return dB[static_cast<size_t> (row) * static_cast<size_t> (columns) + static_cast<size_t> (column)];
    }
};

/** The spectrogram's cells of the mono mix (empty when the images would be null). */
SpectrogramLevels spectrogramLevels (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Spectrogram image (at most 2048 columns x 512 rows, low frequencies at the bottom) in
    palette 0 (blue), 1 (yellow) or 2 (pink; any other value gives 0). Null when the rate is not
    positive or the audio holds no sample. */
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

/** Time x frequency stereo-width analysis. Callers pass maxTimeBins 1536 and fftOrder 10 (a 1024-point transform at
    48 kHz: the frames are heatmapFrameSeconds long at every rate). Every pass looks at the stop request of progress
    (when given) every few milliseconds of its work, and progress moves as it goes; stopped, the heatmap is invalid. */
SpatialHeatmap computeSpatialHeatmap (const juce::AudioBuffer<float>& buffer, double sampleRate, int maxTimeBins,
                                      int fftOrder, ProgressSpan progress = {});

} // namespace veldranix::audio_doctor
