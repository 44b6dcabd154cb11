/*
 * Turns a handful of parameters into a finished two-channel test signal. The generators share one
 * path: work out the sample count, allocate a silent asset, write the left channel, copy it to the
 * right, then analyse. The copy must come before the analysis, which would otherwise measure a
 * silent right channel. No state outlives a call; the noise and burst generators build their own
 * random source from the seed they are given.
 */
#include "audio_doctor/engine/BasicSignalGenerators.h"

#include "audio_doctor/engine/PinkNoiseFilter.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/SignalSampleMath.h"
#include "audio_doctor/engine/TestSignalRandom.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

using namespace signal_math;

namespace
{
    constexpr float twoPiF = juce::MathConstants<float>::twoPi;
    constexpr float belowOne = 0.9999999f; // 0.99999988079071044921875

    /** Reduces a phase to 0..2pi before it is rounded to float, so that a long sine keeps
        its full precision instead of the float's shrinking resolution at large angles. */
    float wrappedPhase (double x) noexcept { return static_cast<float> (x - twoPi * std::floor (x / twoPi)); }

    /** Sample count of the basic generators, (int)(seconds * sampleRate), kept within the
        largest signal the normalised ranges allow. */
    int basicLength (double seconds, double sampleRate) noexcept
    {
        // The negated comparison also turns a NaN product into an empty signal; testing v <= 0.0
        // instead would let NaN through to the cast.
        const double v = seconds * sampleRate;
        if (! (v > 0.0))
            return 0;
        // The limit is applied while the value is still a double, because converting a double
        // outside int's range is undefined. The cast drops the fraction: 0.5 s at 44101 Hz is
        // 22050.5, so 22050 samples.
        return static_cast<int> (std::min (v, maxGeneratedSeconds * maxSampleRate));
    }

    /** Signed random value in -1..1 as the basic generators draw it (single precision, limited below 1). */
    float basicDraw (TestSignalRandom& random) noexcept
    {
        // A value just under 1 can round up to 1 as a float, so the limit comes after the
        // conversion. Then 0 maps to -1, 0.5 to 0 and the limit to just under 1.
        const float r = std::min (static_cast<float> (random.next()), belowOne);
        return 2.0f * r - 1.0f;
    }

    Asset makeBasicAsset (double sampleRate, int numSamples)
    {
        Asset asset;
        asset.sampleRate = sampleRate;
        // setSize alone does not zero the new memory, and the impulse and burst write only part of
        // the channel, so the clear is what makes the rest silent.
        asset.buffer.setSize (2, numSamples);
        asset.buffer.clear();
        return asset;
    }

    void copyLeftToRight (Asset& asset)
    {
        if (asset.buffer.getNumChannels() > 1)
            asset.buffer.copyFrom (1, 0, asset.buffer, 0, 0, asset.buffer.getNumSamples());
    }

    // Last step of the generators; both channels must hold their final samples by now, since the
    // results describe the buffer as it is at this moment.
    Asset analysed (Asset asset)
    {
        asset.analyse();
        return asset;
    }
} // namespace

Asset generateSine (double frequencyHz, double sampleRate, double seconds, double levelDb, double phaseDegrees,
                    bool invert)
{
    const int n = basicLength (seconds, sampleRate);
    auto asset = makeBasicAsset (sampleRate, n);
    const float gain = signalLevelGain (levelDb, invert);
    const double phi = phaseDegrees * twoPi / 360.0;
    const double omega = twoPi * frequencyHz;

    auto* out = asset.buffer.getWritePointer (0);
    // The phase is computed from the index rather than accumulated, so rounding errors do not
    // build up over a long signal. At 12000 Hz and a rate of 48000, sample 1 has a phase of pi/2
    // and equals the gain. A rate of 0 gives n = 0, so the division is never reached.
    for (int i = 0; i < n; ++i)
        out[i] = std::sin (wrappedPhase (i * omega / sampleRate + phi)) * gain;

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

Asset generateHarmonicSeries (double frequencyHz, int harmonicCount, double harmonicRolloffDb, double sampleRate,
                              double seconds, double levelDb, double phaseDegrees, bool invert)
{
    const int K = juce::jlimit (1, 32, harmonicCount);
    // The inner max keeps the upper bound from falling below 10 at very low rates, since jlimit
    // needs ordered bounds.
    const double f0 = juce::jlimit (10.0, std::max (10.0, 0.45 * sampleRate), frequencyHz);
    const int n = basicLength (seconds, sampleRate);
    auto asset = makeBasicAsset (sampleRate, n);
    const float gain = signalLevelGain (levelDb, invert);
    const double phi = phaseDegrees * twoPi / 360.0;

    struct Partial
    {
        double omega;
        double weight;
    };
    std::vector<Partial> partials;
    double weightSum = 0.0;
    for (int k = 1; k <= K; ++k)
    {
        // Partials close to or above half the rate are dropped, as they would fold back to wrong
        // frequencies. At 48000 Hz the bound is 23520: a 5000 Hz fundamental keeps partials 1 to 4
        // and loses the fifth at 25000.
        if (k * f0 < 0.49 * sampleRate)
        {
            // The exponent counts from the fundamental, which sits at 0 dB; with a rolloff of 6
            // the third partial is at -12 dB. A negative rolloff makes the higher partials louder.
            const double w = dbWeight (-(k - 1) * harmonicRolloffDb);
            partials.push_back ({ twoPi * k * f0, w });
            weightSum += w;
        }
    }
    // Dividing by the sum of the weights keeps the mix within -1..1 even where the partials peak
    // together, as they do at sample 0 with a phase of 90 degrees. The floor of 1 avoids dividing
    // by zero when no partial was kept.
    const double norm = std::max (1.0, weightSum);

    auto* out = asset.buffer.getWritePointer (0);
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        double s = 0.0;
        for (const auto& p : partials)
            s += p.weight * std::sin (p.omega * t + phi);
        out[i] = clampUnit (static_cast<float> (s / norm) * gain);
    }

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

Asset generateNoise (bool pink, double sampleRate, double seconds, double levelDb, int seed, bool invert)
{
    const int n = basicLength (seconds, sampleRate);
    auto asset = makeBasicAsset (sampleRate, n);
    const float gain = signalLevelGain (levelDb, invert);
    TestSignalRandom random (seed);

    auto* out = asset.buffer.getWritePointer (0);
    if (pink)
    {
        // White draws shaped to -3 dB per octave, then scaled so that the peak sits at the
        // requested level, as white noise's does: nothing clips.
        PinkNoiseFilter filter (sampleRate);
        // The peak is known only after the whole channel has been filtered, hence the two passes
        // over the same buffer.
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            out[i] = static_cast<float> (filter.process (basicDraw (random)));
            peak = std::max (peak, std::abs (out[i]));
        }
        // A peak of 0, from an empty or silent signal, gives a scale of 0 instead of a division by
        // zero. With gain 0.5 and peak 0.25 the scale is 2. The peak is a magnitude, so the sign
        // of the gain carries through.
        const double scale = peak > 0.0f ? static_cast<double> (gain) / static_cast<double> (peak) : 0.0;
        for (int i = 0; i < n; ++i)
            out[i] = clampUnit (static_cast<float> (static_cast<double> (out[i]) * scale));
    }
    else
    {
        for (int i = 0; i < n; ++i)
            out[i] = clampUnit (basicDraw (random) * gain);
    }

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

Asset generateImpulse (double sampleRate, double seconds, double levelDb, bool singleSample, bool invert)
{
    const int n = basicLength (seconds, sampleRate);
    auto asset = makeBasicAsset (sampleRate, n);
    const float gain = signalLevelGain (levelDb, invert);
    // The first 0.15 s stay silent: at 48000 Hz the impulse starts at sample 7200. A signal no
    // longer than that has no impulse at all, because the loop below stops at n.
    const int start = static_cast<int> (sampleRate * 0.15);
    const int count = singleSample ? 1 : 16;

    auto* out = asset.buffer.getWritePointer (0);
    for (int k = 0; k < count && start + k < n; ++k)
    {
        // The longer form decays from 1 to exp(-6.75), about 0.0012, at its sixteenth sample.
        const float value = singleSample ? 1.0f : std::exp (-0.45f * static_cast<float> (k));
        out[start + k] = value * gain;
    }

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

Asset generateTransientBurst (double sampleRate, double seconds, double levelDb, double bodyHz, double brightHz,
                              int seed, bool invert)
{
    const int n = basicLength (seconds, sampleRate);
    auto asset = makeBasicAsset (sampleRate, n);
    const float gain = signalLevelGain (levelDb, invert);
    const int start = static_cast<int> (sampleRate * 0.15);
    const int L = static_cast<int> (sampleRate * 0.12);
    TestSignalRandom random (seed);

    const float omegaBody = static_cast<float> (bodyHz) * twoPiF;
    const float omegaBright = static_cast<float> (brightHz) * twoPiF;
    const float R = static_cast<float> (sampleRate);
    // Makes p run from exactly 0 to 1 over the burst; the max prevents 0/0 when the burst is a
    // single sample.
    const float pDenominator = static_cast<float> (std::max (L - 1, 1));

    auto* out = asset.buffer.getWritePointer (0);
    for (int k = 0; k < L; ++k)
    {
        if (start + k >= n)
            break;

        const float kf = static_cast<float> (k);
        const float p = kf / pDenominator;
        // The attack is a linear ramp over the first 3.5 percent of the burst, about 4.2 ms, so
        // the burst starts from zero without a step.
        const float attack = juce::jlimit (0.0f, 1.0f, p / 0.035f);
        const float noise = basicDraw (random) * 0.18f;
        const float tone = (std::sin (kf * omegaBright / R) * 0.45f + std::sin (kf * omegaBody / R)) * 0.36f;
        // The tone stays within 1.45 * 0.36 = 0.522 and the noise within 0.18, so the sum is at
        // most about 0.70 before the gain; the clamp acts only on gains well above 1. The decay
        // ends at exp(-9), about 0.0001.
        out[start + k] = clampUnit ((tone + noise) * attack * std::exp (-9.0f * p) * gain);
    }

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

Asset generateSweep (double sampleRate, double seconds, double startHz, double endHz, double levelDb,
                     double phaseDegrees, bool invert)
{
    const double f1 = startHz < 1.0 ? 1.0 : std::min (startHz, 0.45 * sampleRate);
    // The sweep only rises: an end less than 1 Hz above the start becomes start + 1, so 1000 to
    // 500 sweeps from 1000 to 1001 Hz.
    const double f2 = endHz < f1 + 1.0 ? f1 + 1.0 : std::min (endHz, 0.49 * sampleRate);
    const int n = basicLength (seconds, sampleRate);
    auto asset = makeBasicAsset (sampleRate, n);
    const float gain = signalLevelGain (levelDb, invert);
    const double k = std::log (f2 / f1);
    double theta = phaseDegrees * twoPi / 360.0;

    auto* out = asset.buffer.getWritePointer (0);
    for (int j = 0; j < n; ++j)
    {
        const double F = static_cast<double> (j) / static_cast<double> (n);
        // The frequency is f1 * (f2 / f1)^F, which spends equal time on each octave: 100 to 10000
        // Hz passes 1000 Hz at the middle. Since it changes with each sample, the phase has to be
        // summed step by step.
        theta += f1 * std::exp (F * k) * twoPi / sampleRate; // advanced before use
        // Fades in and out over one twentieth of the length at each end: the factor is 0 at F = 0,
        // 0.5 at F = 0.025 and 1 from F = 0.05 to 0.95.
        const double envelope = std::min ({ 1.0, 20.0 * F, 20.0 * (1.0 - F) });
        out[j] = std::sin (wrappedPhase (theta)) * (static_cast<float> (envelope) * gain);
    }

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

} // namespace veldranix::audio_doctor
