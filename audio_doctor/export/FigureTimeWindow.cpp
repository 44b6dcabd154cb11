/*
 * Derives the time spans of figures from a position, timeline length or integration time.
 */
#include "audio_doctor/export/FigureTimeWindow.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace veldranix::audio_doctor
{

FigureTimeWindow computeFigureTimeWindow (float p, float longest, double sampleRate)
{
    longest = juce::jmax (longest, 0.001f);
    // A 4 s timeline gives a 0.34 s window, so position 1 s shows 0.83 to 1.17 s.
    const float half = 0.5f * juce::jlimit (0.08f, 0.42f, longest * 0.085f);
    const auto frame = static_cast<float> (1024.0 / sampleRate);

    FigureTimeWindow w;
    w.start = (p - half < 0.0f) ? 0.0f : juce::jmin (longest, p - half);
    w.end = (w.start + 0.001f > p + half) ? w.start + 0.001f : juce::jmin (longest, p + half);
    w.analysisEnd = juce::jmin (longest, w.end + frame);
    return w;
}

float layerFitCrystalHalfWindow (float integrationTimeMs)
{
    // Integration times up to 50 ms all give 0.04 s.
    return 0.5f * std::max (integrationTimeMs * 0.001f * 1.6f, 0.08f);
}

} // namespace veldranix::audio_doctor
