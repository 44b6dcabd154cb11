/*
 * Renders five kinds of test sound from a signal description: an exponential sweep that swells, a
 * pitched impact with noise, a decaying tail of inharmonic partials, a noise band built from
 * sines, and two detuned harmonic series mixed together. Each public generator normalises its
 * description, hands it to its renderer, and passes the finished buffer to finishEventAs, which
 * analyses it and attaches the label and any stage markers. The renderers share one canvas holding
 * the cleared buffer, its channel pointers and the level gain, and treat the right channel as
 * optional. Samples are clamped after the gain is applied.
 */
#include "audio_doctor/engine/EventSignalGenerators.h"

#include "audio_doctor/engine/EventSignalRendering.h"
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
    /** Advances an accumulated phase and keeps it within 0..2pi. Only the sine of the phase (or of
        an integer multiple of it) is used, so the reduction changes nothing but the precision and
        speed of the sine at large angles. */
    void advancePhase (double& theta, double step) noexcept
    {
        theta += step;
        // The floor form removes several periods at once and also lifts negative phases: 7.0
        // becomes about 0.717, and -1.0, whose quotient floors to -1, becomes about 5.283.
        if (theta >= twoPi || theta < 0.0)
            theta -= twoPi * std::floor (theta / twoPi);
    }

    /** Sample count of the event generators: max(1, round(sampleRate * seconds)). */
    int eventLength (const GeneratedSignalSpec& s) noexcept
    {
        // The product is capped before it is rounded and cast to int. At 48000 Hz, 0.5 s gives
        // 24000 samples, while 0 s still gives 1, so no renderer meets an empty buffer.
        const double v = std::min (s.sampleRate * s.seconds, maxGeneratedSeconds * maxSampleRate);
        return static_cast<int> (std::max<long long> (1, std::llround (v)));
    }
} // namespace

namespace event_signals
{
    juce::AudioBuffer<float> makeEventBuffer (const GeneratedSignalSpec& s)
    {
        juce::AudioBuffer<float> audio (s.channels, eventLength (s));
        // JUCE leaves a new buffer's samples uninitialised. The impact renderer writes nothing
        // before its start sample, so its lead-in is silent only because of this clear.
        audio.clear();
        return audio;
    }

    namespace
    {
        /** A silent event buffer with what every renderer writes through: its length, its
        left and (for stereo) right channel, and the gain of the signal description's level. */
        struct EventCanvas
        {
            juce::AudioBuffer<float> audio;
            int n;
            bool stereo;
            // Both pointers look into the memory owned by audio, so they hold only while that
            // buffer is neither resized nor destroyed.
            float* left;
            // Null for a mono signal; the renderers test this pointer before they write the second
            // channel.
            float* right;
            float gain;
        };

        EventCanvas makeEventCanvas (const GeneratedSignalSpec& s)
        {
            auto audio = makeEventBuffer (s);
            // Length, channel count and pointers are read before the return statement moves the
            // buffer out of this local.
            const int n = audio.getNumSamples();
            const bool stereo = audio.getNumChannels() > 1;
            auto* left = audio.getWritePointer (0);
            auto* right = stereo ? audio.getWritePointer (1) : nullptr;
            // Moving the buffer keeps its sample memory, so the channel pointers stay valid.
            return { std::move (audio), n, stereo, left, right, signalLevelGain (s.levelDb, s.invert) };
        }
    } // namespace

    // The frequency changes with each sample, so the phase is accumulated step by step; computing
    // it as frequency times time would give the wrong pitch during a sweep.
    juce::AudioBuffer<float> renderChargeRiser (const GeneratedSignalSpec& s)
    {
        auto [audio, n, stereo, left, right, gain] = makeEventCanvas (s);
        const double sr = s.sampleRate;
        const double ratio = s.endHz / std::max (s.startHz, 1.0);
        const double nyquistLimit = 0.49 * sr;
        double theta = s.phaseDegrees * twoPi / 360.0;
        TestSignalRandom random (s.seed);

        // One extra slot lets the index equal the harmonic number. Slots 0 and 1 stay unused
        // because the fundamental enters the sum at full weight; with a 6 dB rolloff, harmonic 3
        // is given -12 dB.
        std::vector<double> weights (static_cast<size_t> (s.harmonicCount) + 1, 0.0);
        for (int h = 2; h <= s.harmonicCount; ++h)
            weights[(size_t) h] = dbWeight (-(h - 1) * s.harmonicRolloffDb);

        // Scales the sum down as harmonics are added, but never boosts it: 2 harmonics give 0.84,
        // raised to 1, and 10 give 4.2.
        const double divisor = std::max (s.harmonicCount * 0.42, 1.0);
        const double width = s.stereoWidth;

        for (int i = 0; i < n; ++i)
        {
            // Progress runs from 0 at the first sample to 1 at the last; a single-sample buffer
            // would otherwise divide by zero.
            const double G = n < 2 ? 0.0 : static_cast<double> (i) / static_cast<double> (n - 1);
            const double envelope = std::pow (G, s.curve);
            // Equal steps of progress multiply the frequency by equal factors: from 100 Hz to 1600
            // Hz the ratio is 16, so halfway through the pitch is 400 Hz, not 850.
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
                    // Harmonics above the limit would alias. The product grows with h, so the
                    // first one over the limit ends the loop: at 48000 Hz the limit is 23520 Hz,
                    // and a pitch of 8000 Hz keeps harmonic 2 but drops harmonic 3. Stopping early
                    // is harmless because the recurrence starts afresh at the next sample.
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
            // Moves the 0..1 oscillation up against 1 so that depth only takes level away: a depth
            // of 0.4 swings between 0.6 and 1.0, and a depth of 0 leaves the level alone.
            tremolo = tremolo * s.modDepth + (1.0 - s.modDepth);

            const double noise = (2.0 * random.next() - 1.0) * s.noiseAmount;

            left[i] = clampUnit (static_cast<float> ((noise * 0.35 + tone) * envelope * tremolo) * gain);

            // The same noise draw enters here with the opposite sign and scaled by the width, so
            // at width 0 this channel carries the tone alone.
            if (right != nullptr)
                right[i] = clampUnit (
                    static_cast<float> (((1.0 - width * 0.18) * tone - noise * 0.28 * width) * envelope * tremolo)
                    * gain);
        }

        // A structured binding is not moved implicitly on return, so without std::move the whole
        // buffer would be copied.
        return std::move (audio);
    }

    // Places the shot 40 ms in, which is sample 1920 at 48000 Hz, or on the last sample of a
    // shorter buffer: with n = 1000 it is 999. It needs n of at least 1. The renderer and the
    // stage marker both use it, which keeps them on the same instant.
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

        // The lower bounds on the decay times keep the exponentials below from dividing by zero.
        const double tauBody = std::max (s.bodyDecayMs / 1000.0, 0.005);
        const double tauCrack = 0.55 * tauBody;
        const double tauNoise = std::max (s.transientMs / 1000.0, 0.001);
        double theta = 0.0;      // body phase
        double crackTheta = 0.0; // 2.7 times the body phase, kept separately so both can be reduced
        TestSignalRandom random (s.seed);

        const float rightScale = 1.0f - static_cast<float> (s.stereoWidth) * 0.12f;

        for (int i = B; i < n; ++i)
        {
            const double t = static_cast<double> (i - B) / sr;
            // The pitch starts at 1.85 times bodyHz and falls towards bodyHz with a 35 ms time
            // constant: for 60 Hz it begins at 111 Hz and is near 79 Hz after 35 ms.
            const double step = (std::exp (-t / 0.035) * 0.85 + 1.0) * s.bodyHz * twoPi / sr;
            advancePhase (theta, step);
            // Multiplying the reduced theta by 2.7 instead would make the sine jump at each wrap,
            // since 2.7 is not a whole number.
            advancePhase (crackTheta, 2.7 * step);

            const double body = std::exp (-t / tauBody) * std::sin (theta);
            const double crack = std::exp (-t / tauCrack) * std::sin (crackTheta) * 0.36;
            const double burst = (2.0 * random.next() - 1.0) * s.crackAmount * std::exp (-t / tauNoise);
            // A straight ramp from 0.65 down to 0 over the first 2 ms, 0.325 after 1 ms, gives the
            // onset a hard edge that the body's sine, starting near zero, lacks.
            const double click = t < 0.002 ? (1.0 - t / 0.002) * 0.65 : 0.0;

            const float l = clampUnit (static_cast<float> ((body * 0.78 + crack + burst * 0.42 + click) * gain));
            left[i] = l;

            // Built from the finished left sample, which already includes the gain, so only the
            // added burst is multiplied by it. At width 0 both channels are equal.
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
            // The pitch sinks linearly over the sound; with damping 1 it ends at 0.82 of its
            // starting value.
            const double drift = 1.0 - t / driftLength * s.damping * 0.18;

            double tone = 0.0;
            for (int p = 0; p < 5; ++p)
            {
                // The partials lie at 1, 1.41, 1.82, 2.23 and 2.64 times the fundamental, so they
                // form no harmonic series. Each needs its own phase because the drift changes its
                // frequency.
                const double f = std::max ((p * 0.41 + 1.0) * s.fundamentalHz * drift, 10.0);
                advancePhase (theta[p], f * twoPi / sr);
                tone += std::sin (theta[p]) * weight[p];
            }

            // The shared envelope multiplies this noise again below, so its combined time constant
            // is about 0.42 tau and it dies away well before the tone.
            const double noise = (2.0 * random.next() - 1.0) * s.noiseAmount * std::exp (-t / tauNoise);

            left[i] = clampUnit (static_cast<float> ((tone * 0.42 + noise * 0.25) * envelope) * gain);

            if (right != nullptr)
                right[i] =
                    clampUnit (static_cast<float> ((tone * 0.4 - noise * 0.24 * s.stereoWidth) * envelope) * gain);
        }

        // One early reflection 42 ms later; running backwards means every sample receives the
        // echo of the earlier sample as it was before this pass (no feedback).
        const int D = static_cast<int> (sr * 0.042);
        const float e = static_cast<float> (s.earlyReflectionAmount);
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            auto* x = audio.getWritePointer (c);
            // A buffer of D samples or fewer passes through unchanged: at 44100 Hz D is 1852. The
            // sum is clamped again because the echo can push a sample past the limit.
            for (int i = n - 1; i >= D && i >= 0; --i)
                x[i] = clampUnit (x[i] + e * x[i - D]);
        }

        return std::move (audio);
    }

    // The noise is a sum of 36 steady sines with random starting phases, so nothing lies outside
    // the chosen band except what the fades and clamping add. Random numbers are drawn once per
    // partial, not per sample.
    juce::AudioBuffer<float> renderBandLimitedNoise (const GeneratedSignalSpec& s)
    {
        auto [audio, n, stereo, left, right, gain] = makeEventCanvas (s);
        const double sr = s.sampleRate;

        const double lo = s.noiseBandLowHz < 10.0 ? 10.0 : std::min (s.noiseBandLowHz, 0.45 * sr);
        // Keeps the upper edge above the lower one: a request for 5 to 8 Hz becomes 10 to 11 Hz.
        const double hi = s.noiseBandHighHz < lo + 1.0 ? lo + 1.0 : std::min (s.noiseBandHighHz, 0.49 * sr);

        constexpr int partials = 36;
        double step[partials];
        double theta[partials];
        TestSignalRandom random (s.seed);
        for (int q = 0; q < partials; ++q)
        {
            // Spaces the partials by equal ratios with one on each band edge: from 100 to 3200 Hz,
            // every seventh partial is an octave higher, so q = 7 lies at 200 Hz.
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
            // Fades in over the first 5% and out over the last 5%: at E = 0.025 the level is 0.5.
            // The first and last samples are zero.
            const double envelope = std::min ({ 1.0, 20.0 * E, 20.0 * (1.0 - E) });

            // The reset comes before this sample's advance, so phasor and accumulated phase stand
            // at the same angle and then take the same step. It also runs at j = 0, which puts the
            // random starting phases into the phasors.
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
                // The phase must advance on every sample even though the sum uses the phasor,
                // because the next reset reads it.
                advancePhase (theta[q], step[q]);
                const double nextSin = phasorSin[q] * rotCos[q] + phasorCos[q] * rotSin[q];
                // Uses the old sine as well, so both new values are computed before either is
                // stored.
                const double nextCos = phasorCos[q] * rotCos[q] - phasorSin[q] * rotSin[q];
                phasorSin[q] = nextSin;
                phasorCos[q] = nextCos;
                sum += nextSin; // sin(theta[q])
            }

            // With scattered phases the 36 sines have an RMS of about 4.24, or 0.118 after the
            // division; the factor 3 raises that to roughly 0.35 before the gain, and the clamp
            // catches rare peaks.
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
        // Turns cents into a frequency factor: 1200 cents double the frequency, 100 cents give
        // about 1.0595.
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
        // The recurrence needs the term before h = 1, which is the sine of the offset alone:
        // sin(0.37) for series B, and 0 for series A, which has no offset.
        const double sinOffset = std::sin (0.37);

        for (int i = 0; i < n; ++i)
        {
            // Both frequencies are constant, so the phase follows directly from the time and no
            // rounding builds up from sample to sample.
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

            // The overlap brings in series B while lowering A: at 0 the left channel holds A
            // alone, at 1 it holds 0.65 A + B, before the common factor 0.35.
            left[i] = clampUnit (static_cast<float> (((1.0 - overlap * 0.35) * a + overlap * b) * 0.35) * gain);

            if (right != nullptr)
                right[i] = clampUnit (static_cast<float> ((a * 0.78 + b * 1.05) * 0.28) * gain);
        }

        return std::move (audio);
    }

    static Asset finishEvent (juce::AudioBuffer<float>&& audio, const GeneratedSignalSpec& s,
                              std::vector<StageMarker> markers)
    {
        Asset asset;
        asset.sampleRate = s.sampleRate;
        asset.buffer = std::move (audio);
        // The analysis takes its input from the asset itself, so rate and buffer must both be set
        // before it runs.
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
} // namespace event_signals

// -------------------------------------------------------------------------------------------

using namespace event_signals;

Asset generateChargeRiser (GeneratedSignalSpec spec)
{
    // Normalising comes first because the renderer sizes its buffer and weight table from the
    // description without checks of its own.
    spec = normaliseSignalSpec (std::move (spec));
    // The description is copied rather than moved: the order in which arguments are evaluated is
    // unspecified, so a move could empty it before the renderer reads it.
    return finishEventAs ("charge_riser", renderChargeRiser (spec), spec, {});
}

Asset generateShotImpact (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));
    // Kept in a local because the marker needs its length before it is moved away.
    auto audio = renderShotImpact (spec);
    const int B = shotStartSample (spec, audio.getNumSamples());
    const double start = B / spec.sampleRate;
    // With a 12 ms transient at 48000 Hz the marker runs from 0.040 to 0.052 s; its end is cut at
    // the length of the sound.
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
    // The asset is finished with the same normalised description that was rendered, so what is
    // recorded matches what is heard.
    return finishEventAs ("harmonic_fusion_test", renderHarmonicFusionTest (spec), spec, {});
}

} // namespace veldranix::audio_doctor
