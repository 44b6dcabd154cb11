#include "audio_doctor/engine/SignalGenerator.h"

#include "audio_doctor/engine/PinkNoiseFilter.h"
#include "audio_doctor/engine/TestSignalRandom.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr float twoPiF = juce::MathConstants<float>::twoPi;
    constexpr float belowOne = 0.9999999f; // 0.99999988079071044921875
    constexpr double maxSampleRate = 384000.0;

    float clampUnit (float v) noexcept                   { return juce::jlimit (-1.0f, 1.0f, v); }

    /** A dB weight: 10^(x/20) above -100 dB, else 0. */
    double dbWeight (double db) noexcept                 { return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0; }

    /** Reduces a phase to 0..2pi before it is rounded to float, so that a long sine keeps
        its full precision instead of the float's shrinking resolution at large angles. */
    float wrappedPhase (double x) noexcept
    {
        return static_cast<float> (x - twoPi * std::floor (x / twoPi));
    }

    /** Advances an accumulated phase and keeps it within 0..2pi. Only the sine of the phase (or of
        an integer multiple of it) is used, so the reduction changes nothing but the precision and
        speed of the sine at large angles. */
    void advancePhase (double& theta, double step) noexcept
    {
        theta += step;
        if (theta >= twoPi || theta < 0.0)
            theta -= twoPi * std::floor (theta / twoPi);
    }

    /** Sample count of the basic generators, (int)(seconds * sampleRate), kept within the
        largest signal the normalised ranges allow. */
    int basicLength (double seconds, double sampleRate) noexcept
    {
        const double v = seconds * sampleRate;
        if (! (v > 0.0))
            return 0;
        return static_cast<int> (std::min (v, maxGeneratedSeconds * maxSampleRate));
    }

    /** Sample count of the event generators: max(1, round(sampleRate * seconds)). */
    int eventLength (const GeneratedSignalSpec& s) noexcept
    {
        const double v = std::min (s.sampleRate * s.seconds, maxGeneratedSeconds * maxSampleRate);
        return static_cast<int> (std::max<long long> (1, std::llround (v)));
    }

    /** Signed random value in -1..1 as the basic generators draw it (single precision, limited below 1). */
    float basicDraw (TestSignalRandom& random) noexcept
    {
        const float r = std::min (static_cast<float> (random.next()), belowOne);
        return 2.0f * r - 1.0f;
    }

    Asset makeBasicAsset (double sampleRate, int numSamples)
    {
        Asset asset;
        asset.sampleRate = sampleRate;
        asset.buffer.setSize (2, numSamples);
        asset.buffer.clear();
        return asset;
    }

    void copyLeftToRight (Asset& asset)
    {
        if (asset.buffer.getNumChannels() > 1)
            asset.buffer.copyFrom (1, 0, asset.buffer, 0, 0, asset.buffer.getNumSamples());
    }

    Asset analysed (Asset asset)
    {
        asset.analyse();
        return asset;
    }

    // ---------------------------------------------------------------------------------------
    // Event and texture renderers. Each takes a normalised specification and returns the audio
    // only; the public generators analyse and finish it, the CST event mixes it.

    juce::AudioBuffer<float> makeEventBuffer (const GeneratedSignalSpec& s)
    {
        juce::AudioBuffer<float> audio (s.channels, eventLength (s));
        audio.clear();
        return audio;
    }

    /** A silent event buffer with what every renderer writes through: its length, its
        left and (for stereo) right channel, and the gain of the signal description's level. */
    struct EventCanvas
    {
        juce::AudioBuffer<float> audio;
        int n;
        bool stereo;
        float* left;
        float* right;
        float gain;
    };

    EventCanvas makeEventCanvas (const GeneratedSignalSpec& s)
    {
        auto audio = makeEventBuffer (s);
        const int n = audio.getNumSamples();
        const bool stereo = audio.getNumChannels() > 1;
        auto* left = audio.getWritePointer (0);
        auto* right = stereo ? audio.getWritePointer (1) : nullptr;
        // Moving the buffer keeps its sample memory, so the channel pointers stay valid.
        return { std::move (audio), n, stereo, left, right, signalLevelGain (s.levelDb, s.invert) };
    }

    juce::AudioBuffer<float> renderChargeRiser (const GeneratedSignalSpec& s)
    {
        auto [audio, n, stereo, left, right, gain] = makeEventCanvas (s);
        const double sr = s.sampleRate;
        const double ratio = s.endHz / std::max (s.startHz, 1.0);
        const double nyquistLimit = 0.49 * sr;
        double theta = s.phaseDegrees * twoPi / 360.0;
        TestSignalRandom random (s.seed);

        std::vector<double> weights (static_cast<size_t> (s.harmonicCount) + 1, 0.0);
        for (int h = 2; h <= s.harmonicCount; ++h)
            weights[(size_t) h] = dbWeight (-(h - 1) * s.harmonicRolloffDb);

        const double divisor = std::max (s.harmonicCount * 0.42, 1.0);
        const double width = s.stereoWidth;

        for (int i = 0; i < n; ++i)
        {
            const double G = n < 2 ? 0.0 : static_cast<double> (i) / static_cast<double> (n - 1);
            const double envelope = std::pow (G, s.curve);
            const double f = s.startHz * std::pow (ratio, G);
            advancePhase (theta, f * twoPi / sr);
            const double sin1 = std::sin (theta);
            double tone = sin1;

            if (s.harmonicCount > 1)
            {
                // sin(h theta) by the recurrence sin((h+1)x) = 2 cos x sin(hx) - sin((h-1)x).
                const double twoCos = 2.0 * std::cos (theta);
                double previous = 0.0, current = sin1;
                for (int h = 2; h <= s.harmonicCount; ++h)
                {
                    if (h * f >= nyquistLimit)
                        break;
                    const double next = twoCos * current - previous;
                    previous = current;
                    current = next;
                    tone += current * weights[(size_t) h];
                }
            }

            tone /= divisor;

            double tremolo = std::sin (s.modRateHz * twoPi * G * s.seconds) * 0.5 + 0.5;
            tremolo = tremolo * s.modDepth + (1.0 - s.modDepth);

            const double noise = (2.0 * random.next() - 1.0) * s.noiseAmount;

            left[i] = clampUnit (static_cast<float> ((noise * 0.35 + tone) * envelope * tremolo) * gain);

            if (right != nullptr)
                right[i] = clampUnit (static_cast<float> (((1.0 - width * 0.18) * tone - noise * 0.28 * width)
                                                          * envelope * tremolo) * gain);
        }

        return std::move (audio);
    }

    int shotStartSample (const GeneratedSignalSpec& s, int n) noexcept
    {
        const auto b = std::llround (s.sampleRate * 0.04);
        return static_cast<int> (juce::jlimit<long long> (0, n - 1, b));
    }

    juce::AudioBuffer<float> renderShotImpact (const GeneratedSignalSpec& s)
    {
        auto [audio, n, stereo, left, right, gain] = makeEventCanvas (s);
        const double sr = s.sampleRate;
        const int B = shotStartSample (s, n);

        const double tauBody = std::max (s.bodyDecayMs / 1000.0, 0.005);
        const double tauCrack = 0.55 * tauBody;
        const double tauNoise = std::max (s.transientMs / 1000.0, 0.001);
        double theta = 0.0;        // body phase
        double crackTheta = 0.0;   // 2.7 times the body phase, kept separately so both can be reduced
        TestSignalRandom random (s.seed);

        const float rightScale = 1.0f - static_cast<float> (s.stereoWidth) * 0.12f;

        for (int i = B; i < n; ++i)
        {
            const double t = static_cast<double> (i - B) / sr;
            const double step = (std::exp (-t / 0.035) * 0.85 + 1.0) * s.bodyHz * twoPi / sr;
            advancePhase (theta, step);
            advancePhase (crackTheta, 2.7 * step);

            const double body = std::exp (-t / tauBody) * std::sin (theta);
            const double crack = std::exp (-t / tauCrack) * std::sin (crackTheta) * 0.36;
            const double burst = (2.0 * random.next() - 1.0) * s.crackAmount * std::exp (-t / tauNoise);
            const double click = t < 0.002 ? (1.0 - t / 0.002) * 0.65 : 0.0;

            const float l = clampUnit (static_cast<float> ((body * 0.78 + crack + burst * 0.42 + click) * gain));
            left[i] = l;

            if (right != nullptr)
                right[i] = clampUnit (rightScale * l + static_cast<float> (s.stereoWidth * burst * gain * 0.18));
        }

        return std::move (audio);
    }

    juce::AudioBuffer<float> renderTailDecay (const GeneratedSignalSpec& s)
    {
        auto [audio, n, stereo, left, right, gain] = makeEventCanvas (s);
        const double sr = s.sampleRate;
        const double tau = std::max (s.decayMs / 1000.0, 0.02);
        const double tauNoise = 0.72 * tau;
        const double driftLength = std::max (s.seconds, 0.01);
        double theta[5] = { 0.0, 0.0, 0.0, 0.0, 0.0 };
        double weight[5];
        for (int p = 0; p < 5; ++p)
            weight[p] = dbWeight (-5.5 * p);
        TestSignalRandom random (s.seed);

        for (int i = 0; i < n; ++i)
        {
            const double t = static_cast<double> (i) / sr;
            const double envelope = std::exp (-t / tau);
            const double drift = 1.0 - t / driftLength * s.damping * 0.18;

            double tone = 0.0;
            for (int p = 0; p < 5; ++p)
            {
                const double f = std::max ((p * 0.41 + 1.0) * s.fundamentalHz * drift, 10.0);
                advancePhase (theta[p], f * twoPi / sr);
                tone += std::sin (theta[p]) * weight[p];
            }

            const double noise = (2.0 * random.next() - 1.0) * s.noiseAmount * std::exp (-t / tauNoise);

            left[i] = clampUnit (static_cast<float> ((tone * 0.42 + noise * 0.25) * envelope) * gain);

            if (right != nullptr)
                right[i] = clampUnit (static_cast<float> ((tone * 0.4 - noise * 0.24 * s.stereoWidth) * envelope) * gain);
        }

        // One early reflection 42 ms later; running backwards means every sample receives the
        // echo of the earlier sample as it was before this pass (no feedback).
        const int D = static_cast<int> (sr * 0.042);
        const float e = static_cast<float> (s.earlyReflectionAmount);
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            auto* x = audio.getWritePointer (c);
            for (int i = n - 1; i >= D && i >= 0; --i)
                x[i] = clampUnit (x[i] + e * x[i - D]);
        }

        return std::move (audio);
    }

    juce::AudioBuffer<float> renderBandLimitedNoise (const GeneratedSignalSpec& s)
    {
        auto [audio, n, stereo, left, right, gain] = makeEventCanvas (s);
        const double sr = s.sampleRate;

        const double lo = s.noiseBandLowHz < 10.0 ? 10.0 : std::min (s.noiseBandLowHz, 0.45 * sr);
        const double hi = s.noiseBandHighHz < lo + 1.0 ? lo + 1.0 : std::min (s.noiseBandHighHz, 0.49 * sr);

        constexpr int partials = 36;
        double step[partials];
        double theta[partials];
        TestSignalRandom random (s.seed);
        for (int q = 0; q < partials; ++q)
        {
            const double f = lo * std::pow (hi / lo, q / 35.0);
            step[q] = f * twoPi / sr;
            theta[q] = random.next() * twoPi;
        }

        const float rightScale = 1.0f - static_cast<float> (s.stereoWidth) * 0.2f;

        // Each partial's sine is carried by a rotating unit phasor, set again from the accumulated
        // phase every 256 samples, so the rotation's rounding never builds up beyond ~1e-14.
        constexpr int resyncInterval = 256;
        double rotCos[partials], rotSin[partials], phasorSin[partials], phasorCos[partials];
        for (int q = 0; q < partials; ++q)
        {
            rotCos[q] = std::cos (step[q]);
            rotSin[q] = std::sin (step[q]);
            phasorSin[q] = 0.0;
            phasorCos[q] = 1.0;
        }

        for (int j = 0; j < n; ++j)
        {
            const double E = n < 2 ? 0.0 : static_cast<double> (j) / static_cast<double> (n - 1);
            const double envelope = std::min ({ 1.0, 20.0 * E, 20.0 * (1.0 - E) });

            if (j % resyncInterval == 0)
            {
                for (int q = 0; q < partials; ++q)
                {
                    phasorSin[q] = std::sin (theta[q]);
                    phasorCos[q] = std::cos (theta[q]);
                }
            }

            double sum = 0.0;
            for (int q = 0; q < partials; ++q)
            {
                advancePhase (theta[q], step[q]);
                const double nextSin = phasorSin[q] * rotCos[q] + phasorCos[q] * rotSin[q];
                const double nextCos = phasorCos[q] * rotCos[q] - phasorSin[q] * rotSin[q];
                phasorSin[q] = nextSin;
                phasorCos[q] = nextCos;
                sum += nextSin;   // sin(theta[q])
            }

            const float l = clampUnit (static_cast<float> (sum / 36.0 * envelope) * gain * 3.0f);
            left[j] = l;

            if (right != nullptr)
                right[j] = rightScale * l;
        }

        return std::move (audio);
    }

    juce::AudioBuffer<float> renderHarmonicFusionTest (const GeneratedSignalSpec& s)
    {
        auto [audio, n, stereo, left, right, gain] = makeEventCanvas (s);
        const double sr = s.sampleRate;
        const double d = std::pow (2.0, s.detuneCents / 1200.0);
        const double limit = 0.49 * sr;

        // Which harmonics are present depends only on the signal description: weigh them once (a weight
        // of 0 leaves a harmonic out).
        const int H = s.harmonicCount;
        std::vector<double> weightA ((size_t) H + 1, 0.0), weightB ((size_t) H + 1, 0.0);
        for (int h = 1; h <= H; ++h)
        {
            const double weight = dbWeight (-(h - 1) * s.harmonicRolloffDb);
            if (h * s.fundamentalAHz < limit)
                weightA[(size_t) h] = weight;
            if (h * s.fundamentalBHz * d < limit)
                weightB[(size_t) h] = weight;
        }

        const double fA = s.fundamentalAHz, fB = s.fundamentalBHz * d;
        const double overlap = s.overlapAmount;
        const double sinOffset = std::sin (0.37);

        for (int i = 0; i < n; ++i)
        {
            const double t = static_cast<double> (i) / sr;

            // sin(h x + c) for h = 1..H by the recurrence s(h+1) = 2 cos x s(h) - s(h-1); the base
            // angle is reduced to one period first (the fundamental's phase at time t).
            const double xA = twoPi * (fA * t - std::floor (fA * t));
            const double xB = twoPi * (fB * t - std::floor (fB * t));

            // Both series advance in one loop: two independent recurrences run side by side.
            double a = 0.0, b = 0.0;
            const double twoCosA = 2.0 * std::cos (xA), twoCosB = 2.0 * std::cos (xB);
            double previousA = 0.0, currentA = std::sin (xA);
            double previousB = sinOffset, currentB = std::sin (xB + 0.37);
            for (int h = 1; h <= H; ++h)
            {
                a += currentA * weightA[(size_t) h];
                b += currentB * weightB[(size_t) h];
                const double nextA = twoCosA * currentA - previousA;
                const double nextB = twoCosB * currentB - previousB;
                previousA = currentA;
                currentA = nextA;
                previousB = currentB;
                currentB = nextB;
            }

            left[i] = clampUnit (static_cast<float> (((1.0 - overlap * 0.35) * a + overlap * b) * 0.35) * gain);

            if (right != nullptr)
                right[i] = clampUnit (static_cast<float> ((a * 0.78 + b * 1.05) * 0.28) * gain);
        }

        return std::move (audio);
    }

    Asset finishEvent (juce::AudioBuffer<float>&& audio, const GeneratedSignalSpec& s,
                       std::vector<StageMarker> markers)
    {
        Asset asset;
        asset.sampleRate = s.sampleRate;
        asset.buffer = std::move (audio);
        asset.analyse();
        return finishGeneratedAsset (std::move (asset), s, s.type + " " + s.preset, std::move (markers));
    }

    Asset finishEventAs (const char* type, juce::AudioBuffer<float>&& audio, GeneratedSignalSpec s,
                         std::vector<StageMarker> markers)
    {
        // The label and source path name the generator that made the audio, whatever type the
        // caller's specification carried.
        s.type = type;
        return finishEvent (std::move (audio), s, std::move (markers));
    }

    /** A seed plus a stage offset with wrapping 32-bit arithmetic (no overflow near the limits). */
    int offsetSeed (int seed, unsigned int offset) noexcept
    {
        return static_cast<int> (static_cast<std::uint32_t> (seed) + offset);
    }

    /** Lower limit that also sends NaN to the limit. */
    double notBelow (double v, double lower) noexcept   { return v >= lower ? v : lower; }
}

// -------------------------------------------------------------------------------------------

juce::String formatSignalNumber (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.precision (6);
    stream << value;
    return stream.str();
}

float signalLevelGain (double levelDb, bool invert)
{
    const double g = juce::Decibels::decibelsToGain (levelDb);
    const float gain = juce::jlimit (0.0f, 1.0f, static_cast<float> (g));
    return invert ? -gain : gain;
}

Asset finishGeneratedAsset (Asset asset, GeneratedSignalSpec spec, const juce::String& label,
                            std::vector<StageMarker> markers)
{
    spec = normaliseSignalSpec (std::move (spec));
    asset.generated = true;
    asset.generatedSignalSpec = spec;
    asset.stageMarkers = std::move (markers);
    asset.sourcePath = "generated:" + spec.type + ":" + spec.preset;
    if (label.isNotEmpty())
        asset.name = label;
    return asset;
}

Asset generateSine (double frequencyHz, double sampleRate, double seconds, double levelDb,
                    double phaseDegrees, bool invert)
{
    const int n = basicLength (seconds, sampleRate);
    auto asset = makeBasicAsset (sampleRate, n);
    const float gain = signalLevelGain (levelDb, invert);
    const double phi = phaseDegrees * twoPi / 360.0;
    const double omega = twoPi * frequencyHz;

    auto* out = asset.buffer.getWritePointer (0);
    for (int i = 0; i < n; ++i)
        out[i] = std::sin (wrappedPhase (i * omega / sampleRate + phi)) * gain;

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

Asset generateHarmonicSeries (double frequencyHz, int harmonicCount, double harmonicRolloffDb,
                              double sampleRate, double seconds, double levelDb,
                              double phaseDegrees, bool invert)
{
    const int K = juce::jlimit (1, 32, harmonicCount);
    const double f0 = juce::jlimit (10.0, std::max (10.0, 0.45 * sampleRate), frequencyHz);
    const int n = basicLength (seconds, sampleRate);
    auto asset = makeBasicAsset (sampleRate, n);
    const float gain = signalLevelGain (levelDb, invert);
    const double phi = phaseDegrees * twoPi / 360.0;

    struct Partial { double omega; double weight; };
    std::vector<Partial> partials;
    double weightSum = 0.0;
    for (int k = 1; k <= K; ++k)
    {
        if (k * f0 < 0.49 * sampleRate)
        {
            const double w = dbWeight (-(k - 1) * harmonicRolloffDb);
            partials.push_back ({ twoPi * k * f0, w });
            weightSum += w;
        }
    }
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
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            out[i] = static_cast<float> (filter.process (basicDraw (random)));
            peak = std::max (peak, std::abs (out[i]));
        }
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
    const int start = static_cast<int> (sampleRate * 0.15);
    const int count = singleSample ? 1 : 16;

    auto* out = asset.buffer.getWritePointer (0);
    for (int k = 0; k < count && start + k < n; ++k)
    {
        const float value = singleSample ? 1.0f : std::exp (-0.45f * static_cast<float> (k));
        out[start + k] = value * gain;
    }

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

Asset generateTransientBurst (double sampleRate, double seconds, double levelDb, double bodyHz,
                              double brightHz, int seed, bool invert)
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
    const float pDenominator = static_cast<float> (std::max (L - 1, 1));

    auto* out = asset.buffer.getWritePointer (0);
    for (int k = 0; k < L; ++k)
    {
        if (start + k >= n)
            break;

        const float kf = static_cast<float> (k);
        const float p = kf / pDenominator;
        const float attack = juce::jlimit (0.0f, 1.0f, p / 0.035f);
        const float noise = basicDraw (random) * 0.18f;
        const float tone = (std::sin (kf * omegaBright / R) * 0.45f + std::sin (kf * omegaBody / R)) * 0.36f;
        out[start + k] = clampUnit ((tone + noise) * attack * std::exp (-9.0f * p) * gain);
    }

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

Asset generateSweep (double sampleRate, double seconds, double startHz, double endHz, double levelDb,
                     double phaseDegrees, bool invert)
{
    const double f1 = startHz < 1.0 ? 1.0 : std::min (startHz, 0.45 * sampleRate);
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
        theta += f1 * std::exp (F * k) * twoPi / sampleRate; // advanced before use
        const double envelope = std::min ({ 1.0, 20.0 * F, 20.0 * (1.0 - F) });
        out[j] = std::sin (wrappedPhase (theta)) * (static_cast<float> (envelope) * gain);
    }

    copyLeftToRight (asset);
    return analysed (std::move (asset));
}

// -------------------------------------------------------------------------------------------

Asset generateChargeRiser (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));
    return finishEventAs ("charge_riser", renderChargeRiser (spec), spec, {});
}

Asset generateShotImpact (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));
    auto audio = renderShotImpact (spec);
    const int B = shotStartSample (spec, audio.getNumSamples());
    const double start = B / spec.sampleRate;
    std::vector<StageMarker> markers { { "Shot", start, std::min (spec.seconds, spec.transientMs / 1000.0 + start) } };
    return finishEventAs ("shot_impact", std::move (audio), spec, std::move (markers));
}

Asset generateTailDecay (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));
    std::vector<StageMarker> markers { { "Tail", 0.0, spec.seconds } };
    return finishEventAs ("tail_decay", renderTailDecay (spec), spec, std::move (markers));
}

Asset generateBandLimitedNoise (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));
    return finishEventAs ("band_limited_noise", renderBandLimitedNoise (spec), spec, {});
}

Asset generateHarmonicFusionTest (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));
    return finishEventAs ("harmonic_fusion_test", renderHarmonicFusionTest (spec), spec, {});
}

void renderCstStage (juce::AudioBuffer<float>& event, const juce::AudioBuffer<float>& stage,
                     std::int64_t offset, float gain)
{
    const std::int64_t eventLength = event.getNumSamples();
    const std::int64_t stageLength = stage.getNumSamples();
    const std::int64_t skip = offset < 0 ? -offset : 0;  // stage samples before the event's start
    const std::int64_t first = offset < 0 ? 0 : offset;   // first event sample written

    if (first >= eventLength || skip >= stageLength)
        return;

    const auto count = static_cast<int> (std::min (eventLength - first, stageLength - skip));
    const int channels = std::min (event.getNumChannels(), stage.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        auto* dst = event.getWritePointer (c, static_cast<int> (first));
        const auto* src = stage.getReadPointer (c, static_cast<int> (skip));
        for (int k = 0; k < count; ++k)
            dst[k] = clampUnit (dst[k] + gain * src[k]);
    }
}

Asset generateCstEvent (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));

    // The event's time line. Stage times are kept inside 0..T and in order Charge <= Shot <= Tail,
    // and T obeys the same limit as every generated signal, so no stage is written outside the
    // buffer whatever times the signal description holds. For ordinary times these limits change nothing.
    double T = notBelow (spec.tailStartSec + 0.35, spec.seconds);
    T = std::min (T, maxGeneratedSeconds);

    double S = spec.shotTimeSec < 0.04 ? 0.04 : std::min (spec.shotTimeSec, T - 0.08);
    S = juce::jlimit (0.0, T, notBelow (S, 0.0));

    double L = spec.tailStartSec < S + 0.015 ? S + 0.015 : std::min (spec.tailStartSec, T - 0.02);
    L = juce::jlimit (S, T, notBelow (L, S));

    double C = spec.chargeStartSec < 0.0 ? 0.0 : std::min (spec.chargeStartSec, S - 0.02);
    C = juce::jlimit (0.0, S, notBelow (C, 0.0));

    spec.seconds = T;
    spec = normaliseSignalSpec (std::move (spec));

    auto event = makeEventBuffer (spec);
    const double sr = spec.sampleRate;

    {
        auto charge = spec;
        charge.type = "charge_riser";
        charge.seconds = std::max (S - C, 0.08);
        charge.levelDb = spec.levelDb - 4.0;
        charge.seed = offsetSeed (spec.seed, 11u);
        renderCstStage (event, renderChargeRiser (normaliseSignalSpec (charge)),
                        std::llround (C * sr), static_cast<float> (spec.stageBalance));
    }
    {
        auto shot = spec;
        shot.type = "shot_impact";
        shot.seconds = std::max (T - S, 0.35);
        shot.seed = offsetSeed (spec.seed, 23u);
        renderCstStage (event, renderShotImpact (normaliseSignalSpec (shot)), std::llround (S * sr), 1.0f);
    }
    {
        auto tail = spec;
        tail.type = "tail_decay";
        tail.seconds = std::max (T - L, 0.25);
        tail.levelDb = spec.levelDb - 7.0;
        tail.seed = offsetSeed (spec.seed, 37u);
        renderCstStage (event, renderTailDecay (normaliseSignalSpec (tail)), std::llround (L * sr), 1.0f);
    }

    std::vector<StageMarker> markers { { "Charge", C, S }, { "Shot", S, L }, { "Tail", L, T } };
    return finishEventAs ("cst_event", std::move (event), spec, std::move (markers));
}

// -------------------------------------------------------------------------------------------

Asset generateSignal (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));
    const auto& type = spec.type;

    if (type == "charge_riser")          return generateChargeRiser (spec);
    if (type == "shot_impact")           return generateShotImpact (spec);
    if (type == "tail_decay")            return generateTailDecay (spec);
    if (type == "cst_event")             return generateCstEvent (spec);
    if (type == "harmonic_fusion_test")  return generateHarmonicFusionTest (spec);
    if (type == "band_limited_noise")    return generateBandLimitedNoise (spec);

    Asset asset;
    juce::String label;

    if (type == "sine")
    {
        asset = generateSine (spec.frequencyHz, spec.sampleRate, spec.seconds, spec.levelDb, spec.phaseDegrees, spec.invert);
        label = "sine " + formatSignalNumber (spec.frequencyHz) + " Hz";
    }
    else if (type == "harmonic_series")
    {
        asset = generateHarmonicSeries (spec.frequencyHz, spec.harmonicCount, spec.harmonicRolloffDb, spec.sampleRate,
                                        spec.seconds, spec.levelDb, spec.phaseDegrees, spec.invert);
        label = "harmonic_series " + formatSignalNumber (spec.frequencyHz) + " Hz";
    }
    else if (type == "white_noise" || type == "noise")
    {
        asset = generateNoise (false, spec.sampleRate, spec.seconds, spec.levelDb, spec.seed, spec.invert);
        label = "white_noise " + spec.preset;
    }
    else if (type == "pink_noise")
    {
        asset = generateNoise (true, spec.sampleRate, spec.seconds, spec.levelDb, spec.seed, spec.invert);
        label = "pink_noise " + spec.preset;
    }
    else if (type == "sweep")
    {
        asset = generateSweep (spec.sampleRate, spec.seconds, spec.startHz, spec.endHz, spec.levelDb,
                               spec.phaseDegrees, spec.invert);
        label = "sweep " + formatSignalNumber (spec.startHz) + "-" + formatSignalNumber (spec.endHz) + " Hz";
    }
    else if (type == "transient_burst")
    {
        asset = generateTransientBurst (spec.sampleRate, spec.seconds, spec.levelDb, spec.frequencyHz, spec.endHz,
                                        spec.seed, spec.invert);
        label = "transient_burst " + spec.preset;
    }
    else if (type == "click")
    {
        asset = generateImpulse (spec.sampleRate, spec.seconds, spec.levelDb, false, spec.invert);
        label = "click " + spec.preset;
    }
    else
    {
        asset = generateImpulse (spec.sampleRate, spec.seconds, spec.levelDb, true, spec.invert);
        label = "impulse " + spec.preset;
    }

    return finishGeneratedAsset (std::move (asset), spec, label, {});
}

} // namespace veldranix::audio_doctor
