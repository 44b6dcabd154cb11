// A tone's spectrum moves continuously with its length: a sine burst at the start of a silent file, over a family of
// frequencies (low ones included), amplitudes and phases, and lengths from one sample to a few transforms in steps of
// 7 %. Between neighbouring lengths the curve's top around the tone and the level of its loudest measured peak move
// no more than the energy of the tone's lobe itself does plus the crossing from the energy reading of a sound too
// short for the transform to the reading of a steady tone, spread over the octave below one transform; from one
// transform's length on, the tone reads its level on the stated scale (a sine of amplitude A: 20 log10 A + 47.98 dB).
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/MonoSignal.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

using namespace veldranix::audio_doctor;

namespace
{
struct ToneReading
{
    double curveTop = -1000.0; // the curve's highest point within a factor 1.5 of the tone's frequency
    double peak = -1000.0;     // the peak measured on the bins nearest the tone, within 6 % of it (-1000: none)
    double lineDb = -1000.0;   // 20 log10 of the burst's |X(f)| at the tone's frequency (its amplitude sum there)
};

ToneReading readTone (double hz, double amplitude, double phase, int length)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> buffer (1, 48000);
    buffer.clear();
    for (int i = 0; i < length; ++i)
        buffer.setSample (
            0, i,
            static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate + phase)));
    std::complex<double> sum;
    for (int i = 0; i < length; ++i)
        sum += static_cast<double> (buffer.getSample (0, i))
               * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    const auto bins = mono::averageSpectrumBins (MonoSignal (buffer), rate, spectrumFftOrder);
    const auto curve = spectrumCurve (bins);
    ToneReading reading;
    reading.lineDb = 20.0 * std::log10 (std::max (std::abs (sum), 1.0e-30));
    // around the tone: within a factor 1.5 of its frequency, or within the width of a burst's lobe (the rate over its
    // length) where that is wider, as the point that reads a short burst's tone lies where its energy's centre is
    const double lobeHz = rate / length;
    for (const auto& p : curve)
        if ((p.x > hz / 1.5 && p.x < hz * 1.5) || std::abs (p.x - hz) < lobeHz)
            reading.curveTop = std::max (reading.curveTop, static_cast<double> (p.y));
    // the tone's own peak, not a side lobe of a short burst (1.5 x the rate over its length from it)
    double nearest = std::max (hz * 0.06, lobeHz);
    for (const auto& peak : findSpectrumPeaks (curve, bins))
        if (std::abs (peak.frequencyHz - hz) < nearest)
        {
            nearest = std::abs (peak.frequencyHz - hz);
            reading.peak = peak.dB;
        }
    return reading;
}
} // namespace

// The bound between neighbouring lengths L1 < L2 is the change of the energy at the tone's frequency (|X(f)|^2 of the
// burst: its main lobe's energy grows as that while the sound is shorter than the transform, by (L2 / L1)^2 =
// 0.59 dB per 7 % at most once it is longer), plus the crossing from the energy reading of a sound of half a frame to
// the steady tone's level, spread evenly over the octave of length below a whole frame: the two readings of a line
// differ by 10 log10 (16384 / 2048 x 4 / pi) = 10.1 dB in the smallest transform, up to 6 dB more where the curve
// smooths the broadband reading over several bins (high frequencies), so at most 16 dB x log2 (L2 / L1) = 1.56 dB per
// 7 %; plus 0.5 dB for the interpolation of the peak between bins. Where the transform doubles between the two, a
// line too low for the smaller transform reads its power in a bin of half the width on the broadband scale: 3 dB more.
// From one transform on, the level is checked within 0.6 dB: a low tone's peak is interpolated over frames cut by
// the sound's ends (100 Hz in a 4096-point transform reads up to 0.56 dB high at some phases, as before).
TEST (SpectrumToneLength, ATonesSpectrumMovesContinuouslyWithItsLength)
{
    std::vector<int> lengths;
    for (double l = 1.0; l <= 40000.0; l *= 1.07)
        if (lengths.empty() || static_cast<int> (std::ceil (l)) > lengths.back())
            lengths.push_back (static_cast<int> (std::ceil (l)));

    struct Tone
    {
        double hz, amplitude, phase;
    };
    const Tone tones[] = { { 40.0, 0.5, 0.0 },     { 100.0, 0.5, 0.0 },  { 100.0, 0.02, 1.3 },
                           { 440.0, 0.25, 2.1 },   { 1000.0, 0.5, 0.0 }, { 1234.5, 0.5, 0.7 },
                           { 1234.5, 0.003, 2.9 }, { 8000.0, 0.5, 0.0 }, { 15000.0, 0.1, 1.9 } };

    double worstCurveStep = 0.0, worstPeakStep = 0.0, worstLevel = 0.0;
    juce::String worstCurveAt, worstPeakAt;
    double worstOverEnergy = 0.0; // the curve's step beyond the change of the energy at the tone's frequency
    for (const auto& tone : tones)
    {
        SCOPED_TRACE (juce::String (tone.hz) + " Hz, amplitude " + juce::String (tone.amplitude) + ", phase "
                      + juce::String (tone.phase));
        const double level = 20.0 * std::log10 (tone.amplitude) + spectrumFullScaleSineDb;
        // One transform: the smallest one, and at least four of its bins up to the tone (its main lobe, two bins
        // either side of its loudest bin, clear of the bins next to DC)
        int oneTransform = 2048;
        while (tone.hz * oneTransform / 48000.0 < 4.0)
            oneTransform *= 2;

        ToneReading previous;
        int previousLength = 0;
        for (const int length : lengths)
        {
            const auto reading = readTone (tone.hz, tone.amplitude, tone.phase, length);
            if (previousLength > 0 && previous.curveTop > -66.0) // from the first sample that is not zero
            {
                const double ratio = static_cast<double> (length) / previousLength;
                const bool transformGrows = std::floor (std::log2 (length)) > std::floor (std::log2 (previousLength))
                                            && length >= 4096 && length <= (1 << spectrumFftOrder);
                // below 1 ms (48 samples) a burst is read as a click and more and more as a tone over the two
                // octaves of length up to there: that crossing may add twice as much again
                const bool click = previousLength < 48;
                const double bound = std::abs (reading.lineDb - previous.lineDb)
                                     + (click ? 48.0 : 16.0) * std::log2 (ratio) + 0.5 + (transformGrows ? 3.01 : 0.0);
                worstOverEnergy = std::max (worstOverEnergy, std::abs (reading.curveTop - previous.curveTop)
                                                                 - std::abs (reading.lineDb - previous.lineDb));
                const auto checkStep =
                    [&] (const char* what, double before, double after, double& worst, juce::String& worstAt)
                {
                    const double step = std::abs (after - before);
                    if (step > worst && length >= 64)
                    {
                        worst = step;
                        worstAt = juce::String (tone.hz) + " Hz " + juce::String (previousLength) + " -> "
                                  + juce::String (length);
                    }
                    EXPECT_LE (step, bound) << what << " " << before << " dB at " << previousLength << " samples, "
                                            << after << " dB at " << length;
                };
                checkStep ("curve top", previous.curveTop, reading.curveTop, worstCurveStep, worstCurveAt);
                if (reading.peak > -1000.0 && previous.peak > -1000.0)
                    checkStep ("peak", previous.peak, reading.peak, worstPeakStep, worstPeakAt);
            }
            if (length >= oneTransform)
            {
                worstLevel = std::max (worstLevel, std::abs (reading.curveTop - level));
                EXPECT_NEAR (reading.curveTop, level, 0.6) << length << " samples";
                if (reading.peak > -1000.0) // the peak finder may miss a low tone whose bins are wider than its reach
                {
                    EXPECT_NEAR (reading.peak, level, 0.6) << length << " samples";
                }
            }
            previous = reading;
            previousLength = length;
        }
    }
    std::printf ("worst step between neighbouring lengths from 64 samples: curve %.2f dB (%s), peak %.2f dB (%s); "
                 "worst step beyond the change of energy %.2f dB; worst level from one transform on %.2f dB\n",
                 worstCurveStep, worstCurveAt.toRawUTF8(), worstPeakStep, worstPeakAt.toRawUTF8(), worstOverEnergy,
                 worstLevel);
}
