#pragma once

// Building blocks of the analysis pass that work on an already mixed mono signal, so that
// Asset::analyse mixes the audio once and every analysis reads the same samples. The public
// buffer-based functions of LevelAnalysis.h, SpectrumAnalysis.h and SpectrogramAnalysis.h wrap
// these. Sample positions and every product of them are 64-bit.

#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/DynamicsMetrics.h"
#include "audio_doctor/engine/ReverbSpaceMetrics.h"
#include "audio_doctor/engine/SpatialHeatmap.h"
#include "audio_doctor/engine/SpectrumBins.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace veldranix::audio_doctor::mono
{

/** Mean of all channels into out (resized to the buffer's length). */
void mixInto (const juce::AudioBuffer<float>& buffer, std::vector<float>& out);

std::int64_t onsetSample (const float* x, std::int64_t length, float dbBelowPeak);

std::vector<CurvePoint> peakEnvelope (const float* x, std::int64_t length, double sampleRate);

std::vector<CurvePoint> energyDecayCurve (const float* x, std::int64_t length, double sampleRate,
                                          std::int64_t onset);

std::vector<CurvePoint> rmsEnvelope (const float* x, std::int64_t length, double sampleRate, double windowMs);

double sumOfSquares (const float* x, std::int64_t length, std::int64_t start, std::int64_t end);

ReverbSpaceMetrics reverbMetrics (const float* x, std::int64_t length, const juce::AudioBuffer<float>& buffer,
                                  double sampleRate, std::int64_t onset, const std::vector<CurvePoint>& energyDecay);

DynamicsMetrics dynamicsMetrics (const float* x, std::int64_t length, double sampleRate, std::int64_t onset,
                                 const std::vector<CurvePoint>& rmsEnvelope);

/** The averaged bins behind the spectrum (empty when the audio is shorter than the FFT). */
SpectrumBins averageSpectrumBins (const float* x, std::int64_t length, double sampleRate, int fftOrder);

std::vector<CurvePoint> averageSpectrum (const float* x, std::int64_t length, double sampleRate, int fftOrder);

/** The spectrogram in the palettes asked for (null images when the audio is too short). */
std::array<juce::Image, 3> spectrogramImages (const float* x, std::int64_t length, double sampleRate,
                                              const std::array<bool, 3>& palettesWanted);

SpatialHeatmap spatialHeatmap (const juce::AudioBuffer<float>& buffer, double sampleRate, int maxTimeBins,
                               std::int64_t onset);

} // namespace veldranix::audio_doctor::mono
