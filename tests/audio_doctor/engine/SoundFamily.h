#pragma once

// A family of sounds drawn at random for the spectrum's and the spectrogram's tests: tones, band-limited white and
// pink noise with or without fades, and tones in noise, each a function of time (so that the same sound can be
// sampled at another rate), between stretches of digital silence.

#include "tests/audio_doctor/engine/TimeNoise.h"
#include "tests/common/IndependentTruth.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace engine_test
{

using veldranix::test::logUniform;
using veldranix::test::numberFromEnvironment;
using veldranix::test::Worst;

enum class SoundKind
{
    tone,
    white,
    pink,
    toneInNoise
};

inline const char* soundKindName (SoundKind k)
{
    return k == SoundKind::tone    ? "tone"
           : k == SoundKind::white ? "white"
           : k == SoundKind::pink  ? "pink"
                                   : "tone+noise";
}

/** One sound of a family, stored at rate after lead and before tail seconds of silence, and again at otherRate
    between otherLead and otherTail; gainDb is a gain the test applies as it chooses. */
struct SoundDraw
{
    int index = 0;
    SoundKind kind = SoundKind::tone;
    double rate = 48000.0, otherRate = 48000.0;
    double hz = 1000.0, amplitude = 0.25, phase = 0.0;
    double noiseRms = 0.1;
    double seconds = 0.1, fadeIn = 0.0, fadeOut = 0.0;
    double lead = 0.0, tail = 0.0, otherLead = 0.0, otherTail = 0.0;
    double gainDb = 0.0;
    std::uint64_t noiseSeed = 1;

    bool hasTone() const noexcept { return kind == SoundKind::tone || kind == SoundKind::toneInNoise; }

    /** The noise of the sound lasting seconds (none for a tone). */
    std::unique_ptr<TimeNoise> noiseOf (double soundSeconds) const
    {
        if (kind == SoundKind::tone)
            return nullptr;
        return std::make_unique<TimeNoise> (noiseSeed, soundSeconds, kind == SoundKind::pink, noiseRms);
    }

    /** The sound lasting soundSeconds at t seconds from its start (noise from noiseOf (soundSeconds)). */
    double valueAt (double t, double soundSeconds, const TimeNoise* noise) const
    {
        constexpr double pi = 3.14159265358979323846;
        double v = 0.0;
        if (hasTone())
            v += amplitude * std::sin (2.0 * pi * hz * t + phase);
        if (noise != nullptr)
            v += noise->at (t);
        if (fadeIn > 0.0 && t < fadeIn)
            v *= 0.5 - 0.5 * std::cos (pi * t / fadeIn);
        if (fadeOut > 0.0 && soundSeconds - t < fadeOut)
            v *= 0.5 - 0.5 * std::cos (pi * (soundSeconds - t) / fadeOut);
        return v;
    }

    juce::String name (bool withPhase) const
    {
        juce::String s;
        s << "#" << index << " " << soundKindName (kind);
        if (hasTone())
        {
            s << " " << juce::String (hz, 2) << " Hz " << juce::String (20.0 * std::log10 (amplitude), 1) << " dBFS";
            if (withPhase)
                s << " phase " << juce::String (phase, 2);
        }
        if (kind != SoundKind::tone)
            s << " noise " << juce::String (20.0 * std::log10 (noiseRms), 1) << " dBFS";
        s << ", " << juce::String (seconds * 1000.0, 2) << " ms";
        if (fadeIn > 0.0 || fadeOut > 0.0)
            s << " (fades " << juce::String (fadeIn * 1000.0, 1) << "/" << juce::String (fadeOut * 1000.0, 1) << " ms)";
        s << " at " << rate << " Hz after " << juce::String (lead, 3) << " s, before " << juce::String (tail, 3)
          << " s";
        return s;
    }
};

/** The ranges a family draws from. */
struct SoundFamilyRanges
{
    double shortestSeconds = 0.03, longestSeconds = 1.0;
    double shortestToneSeconds = 0.0;    // a tone alone from this long (0: from shortestSeconds)
    double longestSilenceSeconds = 0.25; // each silence: none (30 %) or 1 ms to this, on a logarithmic scale
    double toneOverNoiseLowDb = 0.0;     // a tone in noise lies this to 40 dB above the noise
    bool drawsFrequencyEnds = false;     // one tone in ten at 20 Hz or 20 kHz exactly
    double gainLowDb = -12.0, gainHighDb = 0.0;
};

/** count sounds drawn from seed: tones (45 %), white (25 %) and pink noise (15 %), tones in noise (15 %) at 44.1, 48
    or 96 kHz, tones of 20 Hz to 20 kHz and -50 to -3 dBFS, noise of -50 to -12 dBFS. */
inline std::vector<SoundDraw> drawSoundFamily (std::uint64_t seed, int count, const SoundFamilyRanges& ranges)
{
    std::mt19937_64 g (seed);
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const auto uniform = [&g] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (g); };
    const auto silence = [&]
    { return uniform (0.0, 1.0) < 0.3 ? 0.0 : logUniform (g, 0.001, ranges.longestSilenceSeconds); };
    std::vector<SoundDraw> draws;
    for (int i = 0; i < count; ++i)
    {
        SoundDraw d;
        d.index = i;
        const double k = uniform (0.0, 1.0);
        d.kind = k < 0.45   ? SoundKind::tone
                 : k < 0.7  ? SoundKind::white
                 : k < 0.85 ? SoundKind::pink
                            : SoundKind::toneInNoise;
        d.rate = rates[std::uniform_int_distribution<int> (0, 2) (g)];
        d.otherRate = rates[std::uniform_int_distribution<int> (0, 2) (g)];
        d.hz = logUniform (g, 20.0, 20000.0);
        if (ranges.drawsFrequencyEnds)
            if (const double end = uniform (0.0, 1.0); end < 0.1)
                d.hz = end < 0.05 ? 20.0 : 20000.0;
        d.amplitude = std::pow (10.0, uniform (-50.0, -3.0) / 20.0);
        d.phase = uniform (0.0, 2.0 * 3.14159265358979323846);
        d.noiseRms = std::pow (10.0, uniform (-50.0, -12.0) / 20.0);
        if (d.kind == SoundKind::toneInNoise)
            d.noiseRms = d.amplitude * std::pow (10.0, -uniform (ranges.toneOverNoiseLowDb, 40.0) / 20.0);
        const double shortest = d.kind == SoundKind::tone && ranges.shortestToneSeconds > 0.0
                                    ? ranges.shortestToneSeconds
                                    : ranges.shortestSeconds;
        d.seconds = logUniform (g, shortest, ranges.longestSeconds);
        if (d.kind == SoundKind::white || d.kind == SoundKind::pink)
            if (uniform (0.0, 1.0) < 0.5)
            {
                d.fadeIn = uniform (0.0, 0.3) * d.seconds;
                d.fadeOut = uniform (0.0, 0.3) * d.seconds;
            }
        d.lead = silence();
        d.tail = silence();
        d.otherLead = silence();
        d.otherTail = silence();
        d.gainDb = uniform (ranges.gainLowDb, ranges.gainHighDb);
        d.noiseSeed = g();
        draws.push_back (d);
    }
    return draws;
}

/** The draw's sound lasting seconds at a rate, after lead and before tail seconds of digital silence (none: the file
    holds the sound alone), times gain; also the sound's own samples alone (what numpy reads). */
inline juce::AudioBuffer<float> storedSound (const SoundDraw& d, double rate, double lead, double tail, double seconds,
                                             double gain, std::vector<float>* soundOnly = nullptr)
{
    const int leadSamples = static_cast<int> (std::llround (lead * rate));
    const int length = std::max (1, static_cast<int> (std::llround (seconds * rate)));
    const int total = leadSamples + length + static_cast<int> (std::llround (tail * rate));
    juce::AudioBuffer<float> buffer (1, total);
    buffer.clear();
    const auto noise = d.noiseOf (seconds);
    if (soundOnly != nullptr)
        soundOnly->resize (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
    {
        const auto sample = static_cast<float> (d.valueAt (i / rate, seconds, noise.get()) * gain);
        buffer.setSample (0, leadSamples + i, sample);
        if (soundOnly != nullptr)
            (*soundOnly)[static_cast<size_t> (i)] = sample;
    }
    return buffer;
}

} // namespace engine_test
