#include "audio_doctor/engine/LevelAnalysis.h"

#include "audio_doctor/engine/DecayReading.h"
#include "audio_doctor/engine/LineFit.h"

#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/WorkPool.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veldranix::audio_doctor
{

float amplitudeToDb (float amplitude) noexcept
{
    if (! (amplitude > 0.0f))
        return -120.0f;
    return std::max (20.0f * std::log10 (amplitude), -120.0f);
}

namespace mono
{

    namespace
    {
        /** The larger of peak and the largest magnitude of the count samples. The comparisons are
            made four samples at a time on two running values each: the largest is the same in any
            order, as a NaN never wins a comparison and a magnitude has no sign. The running value
            is kept in a local: a reference to it could alias the samples. */
        float runningPeak (float peak, const float* samples, std::int64_t count) noexcept
        {
            std::int64_t i = 0;
#if defined(__SSE2__)
            if (count >= 8)
            {
                // The larger of a magnitude and a running value, with the running value second: the
                // comparison hands back its second operand when the first is a NaN.
                const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
                __m128 first = _mm_set1_ps (peak), second = first;
                for (; i + 8 <= count; i += 8)
                {
                    first = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i), magnitudeBits), first);
                    second = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i + 4), magnitudeBits), second);
                }
                alignas (16) float largest[8];
                _mm_store_ps (largest, first);
                _mm_store_ps (largest + 4, second);
                for (const auto p : largest)
                    peak = std::max (peak, p);
            }
#endif
            for (; i < count; ++i)
                peak = std::max (peak, std::abs (samples[i]));
            return peak;
        }

        /** Samples read between two looks at a stop request: a millisecond or a few of work. */
        constexpr std::int64_t stretchBetweenLooks = 1 << 20;

        /** The largest magnitude of the samples [start, end), read in stretches side by side. The
            largest of the stretches' largest is the largest of all (a NaN never wins a comparison).
            Each stretch looks at the stop request first (stopped: a stretch is left out). */
        float largestMagnitude (const MonoSignal& x, std::int64_t start, std::int64_t end, ProgressSpan progress = {})
        {
            constexpr std::int64_t stretch = stretchBetweenLooks;
            const auto stretches = std::max<std::int64_t> ((end - start + stretch - 1) / stretch, 0);
            std::vector<float> peaks (static_cast<size_t> (stretches), 0.0f);
            WorkPool::forEachOnActive (static_cast<int> (stretches),
                                       [&] (int i)
                                       {
                if (progress.stopRequested())
                    return;
                const auto first = start + i * stretch;
                float peak = 0.0f;
                x.forEachBlock (first, std::min (end, first + stretch),
                                [&peak] (const float* s, std::int64_t, std::int64_t n)
                                { peak = runningPeak (peak, s, n); });
                peaks[static_cast<size_t> (i)] = peak;
            });
            return runningPeak (0.0f, peaks.data(), stretches);
        }

        // The sums below are kept out of line: inlined into a loop that also reads the next block
        // (a call), the running sum would live in memory for every sample added.

        /** sum plus the squares of the count samples, added in order (in double precision). */
        [[gnu::noinline]] double squaresAdded (double sum, const float* samples, std::int64_t count) noexcept
        {
            for (std::int64_t k = 0; k < count; ++k)
                sum += static_cast<double> (samples[k]) * static_cast<double> (samples[k]);
            return sum;
        }

        /** sum plus the squares of the count samples, added from the last to the first. */
        [[gnu::noinline]] double squaresAddedBackwards (double sum, const float* samples, std::int64_t count) noexcept
        {
            for (std::int64_t k = count - 1; k >= 0; --k)
                sum += static_cast<double> (samples[k]) * static_cast<double> (samples[k]);
            return sum;
        }
    } // namespace

    void mixInto (const juce::AudioBuffer<float>& buffer, std::vector<float>& out)
    {
        const int length = std::max (buffer.getNumSamples(), 0);
        out.assign (static_cast<size_t> (length), 0.0f);
        if (length > 0)
            MonoSignal (buffer).read (0, length, out.data());
    }

    std::int64_t onsetSample (const MonoSignal& x, float dbBelowPeak, ProgressSpan progress)
    {
        const std::int64_t length = x.size();
        if (length <= 0)
            return 0;

        const float peak = largestMagnitude (x, 0, length, progress);
        if (progress.isCancelled())
            return 0;

        const float threshold = (-dbBelowPeak > -100.0f) ? peak * std::pow (10.0f, -dbBelowPeak / 20.0f) : 0.0f;
        if (! (threshold > 0.0f))
            return 0;

        // (A stretch at a time, so that a late onset in a long signal is searched with looks at the stop request.)
        std::int64_t onset = -1;
        for (std::int64_t start = 0; start < length && onset < 0; start += stretchBetweenLooks)
        {
            if (progress.stopRequested())
                return 0;
            x.forEachBlock (start, std::min (length, start + stretchBetweenLooks),
                            [threshold, &onset] (const float* s, std::int64_t first, std::int64_t n)
                            {
                for (std::int64_t i = 0; i < n; ++i)
                {
                    if (std::abs (s[i]) >= threshold)
                    {
                        onset = first + i;
                        return false;
                    }
                }
                return true;
            });
        }
        return std::max<std::int64_t> (onset, 0);
    }

    std::vector<CurvePoint> peakEnvelope (const MonoSignal& x, double sampleRate)
    {
        std::vector<CurvePoint> curve;
        const std::int64_t length = x.size();
        if (length <= 0 || sampleRate <= 0.0)
            return curve;

        // Each point is the peak of its own stretch: groups of points are measured side by side.
        const std::int64_t n = std::min<std::int64_t> (length, 1200);
        curve.resize (static_cast<size_t> (n));
        constexpr std::int64_t pointsPerGroup = 75;
        WorkPool::forEachOnActive (static_cast<int> ((n + pointsPerGroup - 1) / pointsPerGroup),
                                   [&] (int group)
                                   {
            const auto first = group * pointsPerGroup;
            for (auto k = first; k < std::min (n, first + pointsPerGroup); ++k)
            {
                const std::int64_t start = k * length / n;
                const std::int64_t end = (k + 1) * length / n;
                float peak = 0.0f;
                x.forEachBlock (start, end,
                                [&peak] (const float* s, std::int64_t, std::int64_t count)
                                { peak = runningPeak (peak, s, count); });
                curve[static_cast<size_t> (k)] = { static_cast<float> (static_cast<double> (start) / sampleRate),
                                                   amplitudeToDb (peak) };
            }
        });
        return curve;
    }

    std::vector<CurvePoint> energyDecayCurve (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                              double floorPower, std::int64_t end)
    {
        std::vector<CurvePoint> curve;
        const std::int64_t length = x.size();
        if (length <= 0 || sampleRate <= 0.0 || onset < 0)
            return curve;
        end = end < 0 ? length : std::min (end, length);

        const std::int64_t n = end - onset;
        if (n <= 0)
            return curve;

        // The points lie 1 ms apart (evenly over decayCurveEvenSeconds, wider only beyond: decayCurvePointStep), and
        // the last on the last sample: a decay has the same points in a file of any length.
        std::vector<std::int64_t> positions { 0 };
        for (double seconds = 0.0;;)
        {
            seconds += decayCurvePointStep (0.001, seconds);
            const auto position = std::llround (seconds * sampleRate);
            if (position >= n - 1)
                break;
            if (position > positions.back())
                positions.push_back (position);
        }
        if (n - 1 > positions.back())
            positions.push_back (n - 1);
        const auto count = static_cast<std::int64_t> (positions.size());
        std::vector<double> energies (static_cast<size_t> (count), 0.0);

        // Only the energies at the curve's sample positions are kept: the backward sum runs once
        // from the end, a block at a time, and is read off as it passes each position.
        std::vector<float> scratch (static_cast<size_t> (MonoSignal::blockSize));
        double sum = 0.0;
        std::int64_t k = end - 1;
        for (std::int64_t i = count - 1; i >= 0; --i)
        {
            const std::int64_t target = onset + positions[static_cast<size_t> (i)];
            while (k >= target)
            {
                const std::int64_t first = std::max<std::int64_t> (target, k - MonoSignal::blockSize + 1);
                const int blockLength = static_cast<int> (k - first + 1);
                const float* s = x.samplesAt (first, blockLength, scratch.data());
                sum = squaresAddedBackwards (sum, s, blockLength) - floorPower * blockLength;
                k = first - 1;
            }
            energies[static_cast<size_t> (i)] = sum;
        }

        const double ref = std::max (energies[0], 1.0e-18);
        curve.reserve (static_cast<size_t> (count));
        for (std::int64_t i = 0; i < count; ++i)
        {
            const double ratio = std::max (energies[static_cast<size_t> (i)] / ref, 1.0e-18);
            const double db = juce::jlimit (-100.0, 0.0, 10.0 * std::log10 (ratio));
            curve.push_back (
                { static_cast<float> (static_cast<double> (positions[static_cast<size_t> (i)]) / sampleRate),
                  static_cast<float> (db) });
        }
        return curve;
    }

    std::vector<CurvePoint> rmsEnvelope (const MonoSignal& x, double sampleRate, double windowMs)
    {
        std::vector<CurvePoint> curve;
        const std::int64_t length = x.size();
        if (length <= 0 || sampleRate <= 0.0)
            return curve;

        const std::int64_t half = rmsWindowSamples (sampleRate, windowMs) / 2;
        const std::int64_t count = std::min<std::int64_t> (length, 1200);
        curve.reserve (static_cast<size_t> (count));

        for (std::int64_t i = 0; i < count; ++i)
        {
            const std::int64_t c = rmsPointCentre (i, length, count);
            const std::int64_t s = juce::jlimit<std::int64_t> (0, length, c - half);
            const std::int64_t e = (c + half >= s + 1) ? std::min (length, c + half) : s + 1;
            const double sum = sumOfSquares (x, s, e);
            const double rms = std::sqrt (sum / static_cast<double> (e - s));
            curve.push_back ({ static_cast<float> (static_cast<double> (c) / sampleRate),
                               amplitudeToDb (static_cast<float> (rms)) });
        }
        return curve;
    }

    std::int64_t rmsWindowSamples (double sampleRate, double windowMs) noexcept
    {
        const double windowSamples = sampleRate * windowMs / 1000.0;
        return std::max<std::int64_t> (
            16, std::isfinite (windowSamples) ? static_cast<std::int64_t> (std::min (windowSamples, 9.0e15)) : 16);
    }

    double sumOfSquares (const MonoSignal& x, std::int64_t start, std::int64_t end, ProgressSpan progress)
    {
        const std::int64_t length = x.size();
        const std::int64_t s = juce::jlimit<std::int64_t> (0, std::max<std::int64_t> (length, 0), start);
        const std::int64_t e = juce::jlimit<std::int64_t> (s, std::max<std::int64_t> (length, s), end);
        // (The stretches are whole blocks of the signal's reading: the squares are added in the same order as in one
        // walk, and the sum is the same to the last bit.)
        static_assert (stretchBetweenLooks % MonoSignal::blockSize == 0);
        double sum = 0.0;
        for (std::int64_t first = s; first < e; first += stretchBetweenLooks)
        {
            if (progress.stopRequested())
                return sum;
            x.forEachBlock (first, std::min (e, first + stretchBetweenLooks),
                            [&sum] (const float* samples, std::int64_t, std::int64_t count)
                            { sum = squaresAdded (sum, samples, count); });
            progress.set (static_cast<float> (static_cast<double> (std::min (e, first + stretchBetweenLooks) - s)
                                              / static_cast<double> (e - s)));
        }
        return sum;
    }

    ChannelProducts channelProducts (const juce::AudioBuffer<float>& buffer)
    {
        ChannelProducts p;
        const int n = buffer.getNumSamples();
        if (buffer.getNumChannels() < 1 || n < 1)
            return p;

        const float* l = buffer.getReadPointer (0);
        if (buffer.getNumChannels() == 1)
        {
            p.leftPeak = p.rightPeak = runningPeak (0.0f, l, n);
            p.leftLeft = p.rightRight = squaresAdded (0.0, l, n);
            return p;
        }

        // Five sums and two peaks side by side in one pass: each waits only for its own previous
        // step. The peaks are those of runningPeak (a NaN never wins a comparison).
        const float* r = buffer.getReadPointer (1);
        double lr = 0.0, ll = 0.0, rr = 0.0, side = 0.0, mid = 0.0;
        float leftPeak = 0.0f, rightPeak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            leftPeak = std::max (leftPeak, std::abs (l[i]));
            rightPeak = std::max (rightPeak, std::abs (r[i]));
            const double a = l[i], b = r[i];
            lr += a * b;
            ll += a * a;
            rr += b * b;
            const double s = (a - b) * 0.5, md = (a + b) * 0.5;
            side += s * s;
            mid += md * md;
        }
        p.stereo = true;
        p.leftPeak = leftPeak;
        p.rightPeak = rightPeak;
        p.leftRight = lr;
        p.leftLeft = ll;
        p.rightRight = rr;
        p.side = side;
        p.mid = mid;
        return p;
    }

    ReverbEnergies reverbEnergies (const MonoSignal& x, const juce::AudioBuffer<float>& buffer, double sampleRate,
                                   std::int64_t onset, const ChannelProducts* products)
    {
        ReverbEnergies e;
        const std::int64_t length = x.size();
        if (length <= 0 || sampleRate <= 0.0)
            return e;

        const std::int64_t o = onset;
        const auto directEnd = static_cast<std::int64_t> (reverbDirectWindowSeconds * sampleRate);
        const auto earlyEnd = static_cast<std::int64_t> (reverbEarlyWindowEndSeconds * sampleRate);
        if (products != nullptr)
            e.products = *products;

        // The late energy and the channel products each read the whole file: they are summed side
        // by side (each sum still adds its samples in order).
        WorkPool::forEachOnActive (products == nullptr && buffer.getNumChannels() > 1 ? 2 : 1,
                                   [&] (int part)
                                   {
            if (part == 0)
            {
                e.direct = sumOfSquares (x, o, o + directEnd);
                e.early = sumOfSquares (x, o + directEnd, o + earlyEnd);
                e.late = sumOfSquares (x, o + earlyEnd, length);
                return;
            }
            e.products = channelProducts (buffer);
        });
        return e;
    }

    ReverbSpaceMetrics reverbMetrics (const ReverbEnergies& energies, std::int64_t length, double sampleRate,
                                      std::int64_t onset, const DecayReading& decay)
    {
        ReverbSpaceMetrics m;
        if (length <= 0 || sampleRate <= 0.0)
            return m;

        const std::int64_t o = onset;
        const auto directEnd = static_cast<std::int64_t> (reverbDirectWindowSeconds * sampleRate);
        const auto earlyEnd = static_cast<std::int64_t> (reverbEarlyWindowEndSeconds * sampleRate);

        const double ed = energies.direct;
        const double ee = energies.early;
        const double el = energies.late;

        m.valid = true;
        m.onsetSeconds = static_cast<float> (static_cast<double> (o) / sampleRate);
        m.directEnergyDb = amplitudeToDb (
            static_cast<float> (std::sqrt (ed / static_cast<double> (std::max<std::int64_t> (directEnd, 1)))));
        m.earlyEnergyDb = amplitudeToDb (static_cast<float> (
            std::sqrt (ee / static_cast<double> (std::max<std::int64_t> (earlyEnd - directEnd, 1)))));
        m.lateEnergyDb = amplitudeToDb (static_cast<float> (
            std::sqrt (el / static_cast<double> (std::max<std::int64_t> (length - o - earlyEnd, 1)))));
        m.drrDb = static_cast<float> (10.0 * std::log10 ((ed + 1.0e-18) / (ee + el + 1.0e-18)));
        m.earlyLateDb = static_cast<float> (10.0 * std::log10 ((ed + ee + 1.0e-18) / (el + 1.0e-18)));

        applyDecayReading (decay, m, static_cast<double> (length - o) / sampleRate);

        if (const auto& p = energies.products; p.stereo)
        {
            m.stereoCorrelation =
                static_cast<float> (p.leftRight / std::sqrt ((p.rightRight + 1.0e-18) * (p.leftLeft + 1.0e-18)));
            m.sideToMidDb = static_cast<float> (10.0 * std::log10 ((p.side + 1.0e-18) / (p.mid + 1.0e-18)));
        }
        return m;
    }

    ReverbSpaceMetrics reverbMetrics (const MonoSignal& x, const juce::AudioBuffer<float>& buffer, double sampleRate,
                                      std::int64_t onset)
    {
        return reverbMetrics (reverbEnergies (x, buffer, sampleRate, onset), x.size(), sampleRate, onset,
                              readDecay (x, sampleRate, onset));
    }

    DynamicsMetrics dynamicsMetrics (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                     const std::vector<CurvePoint>& rmsEnvelope)
    {
        DynamicsMetrics m;
        const std::int64_t length = x.size();
        if (length <= 0 || sampleRate <= 0.0)
            return m;

        std::vector<float> v;
        v.reserve (rmsEnvelope.size());
        for (const auto& p : rmsEnvelope)
            if (p.y > -119.0f)
                v.push_back (p.y);
        if (v.empty())
            return m;
        std::sort (v.begin(), v.end());

        const std::int64_t o = onset;
        const std::int64_t L = length;
        const auto n50 = static_cast<std::int64_t> (0.05 * sampleRate);
        const std::int64_t t50 = o + n50;
        const std::int64_t t500 = o + static_cast<std::int64_t> (0.5 * sampleRate);

        const std::int64_t a0 = juce::jlimit<std::int64_t> (0, L, o);
        const std::int64_t a1 = juce::jlimit<std::int64_t> (a0, L, t50);
        const std::int64_t b0 = juce::jlimit<std::int64_t> (0, L, t50);
        const std::int64_t b1 = juce::jlimit<std::int64_t> (b0, L, t500);

        const double transientRms =
            std::sqrt (sumOfSquares (x, a0, a1) / static_cast<double> (std::max<std::int64_t> (a1 - a0, 1)));
        const double sustainRms =
            std::sqrt (sumOfSquares (x, b0, b1) / static_cast<double> (std::max<std::int64_t> (b1 - b0, 1)));

        auto seconds = [sampleRate] (std::int64_t s)
        { return static_cast<float> (static_cast<double> (s) / sampleRate); };

        m.valid = true;
        m.onsetSeconds = m.transientWindowStartSeconds = seconds (o);
        m.transientWindowEndSeconds = m.sustainWindowStartSeconds = seconds (t50);
        m.sustainWindowEndSeconds = seconds (t500);
        m.actualTransientWindowStartSeconds = seconds (a0);
        m.actualTransientWindowEndSeconds = seconds (a1);
        m.actualSustainWindowStartSeconds = seconds (b0);
        m.actualSustainWindowEndSeconds = seconds (b1);

        if (b1 - b0 < n50)
            m.warning = "Sustain window shorter than 50 ms; transient/sustain ratio uses the actual available window.";

        const int w = static_cast<int> (v.size()) - 1;
        auto percentile = [&v, w] (float fraction)
        {
            const int index = juce::jlimit (0, w, static_cast<int> (std::round (fraction * static_cast<float> (w))));
            return v[static_cast<size_t> (index)];
        };
        m.rmsP10Db = percentile (0.1f);
        m.rmsP50Db = percentile (0.5f);
        m.rmsP90Db = percentile (0.9f);
        m.rmsRangeDb = m.rmsP90Db - m.rmsP10Db;
        // The ratio exists only where both windows sound: a sustain window that is empty (the audio ends within
        // 50 ms of the onset) or silent (at most silenceAmplitude, or more than audibleRangeBelowPeak below the
        // transient) has no level to compare with.
        if (b1 <= b0)
            m.transientToSustainReason = transientToSustainNoSustainWindow;
        else if (! (sustainRms > static_cast<double> (silenceAmplitude))
                 || sustainRms < transientRms * static_cast<double> (audibleRangeBelowPeak))
            m.transientToSustainReason = transientToSustainSilentSustain;
        m.sustainSilent = *m.transientToSustainReason != 0;
        m.transientToSustainDb =
            m.sustainSilent
                ? 0.0f
                : static_cast<float> (20.0 * std::log10 ((transientRms + 1.0e-12) / (sustainRms + 1.0e-12)));
        return m;
    }

} // namespace mono

juce::AudioBuffer<float> toStereo (const juce::AudioBuffer<float>& in)
{
    const int length = std::max (in.getNumSamples(), 0);
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    if (in.getNumChannels() <= 0 || length == 0)
        return out;

    out.copyFrom (0, 0, in, 0, 0, length);
    out.copyFrom (1, 0, in, in.getNumChannels() >= 2 ? 1 : 0, 0, length);
    return out;
}

juce::AudioBuffer<float> mixToMono (const juce::AudioBuffer<float>& in)
{
    const int length = std::max (in.getNumSamples(), 0);
    juce::AudioBuffer<float> out (1, length);
    if (length > 0)
        MonoSignal (in).read (0, length, out.getWritePointer (0));
    return out;
}

namespace
{
    bool resamplingWanted (double fromRate, double toRate)
    {
        return ! (fromRate <= 0.0 || toRate <= 0.0 || std::abs (fromRate - toRate) <= 0.5);
    }

    int resampledLength (std::int64_t length, double fromRate, double toRate)
    {
        const auto wanted = std::llround (static_cast<double> (length) * toRate / fromRate);
        return static_cast<int> (juce::jlimit<long long> (1, std::numeric_limits<int>::max(), wanted));
    }

    /** count samples of x (at least one sample long) taken step input samples apart, each by linear
        interpolation between its two neighbours. The input is read a block at a time as the
        positions advance through it. */
    void resampleInto (const MonoSignal& x, double step, float* dst, int count, const std::atomic<bool>* stop = nullptr)
    {
        const std::int64_t length = x.size();
        std::vector<float> scratch (static_cast<size_t> (MonoSignal::blockSize));
        const float* window = nullptr; // the samples [windowStart, windowEnd)
        std::int64_t windowStart = 0, windowEnd = 0;
        for (int i = 0; i < count; ++i)
        {
            if (stop != nullptr && i % MonoSignal::blockSize == 0 && stop->load (std::memory_order_relaxed))
            {
                std::fill (dst + i, dst + count, 0.0f);
                return;
            }

            const double p = static_cast<double> (i) * step;
            const auto j = juce::jlimit<std::int64_t> (0, length - 1, static_cast<std::int64_t> (std::floor (p)));
            const auto k = std::min<std::int64_t> (j + 1, length - 1);
            if (k >= windowEnd)
            {
                const int size = static_cast<int> (std::min<std::int64_t> (MonoSignal::blockSize, length - j));
                window = x.samplesAt (j, size, scratch.data());
                windowStart = j;
                windowEnd = j + size;
            }
            const float a = window[j - windowStart], b = window[k - windowStart];
            dst[i] = static_cast<float> (a + (b - a) * (p - static_cast<double> (j)));
        }
    }
} // namespace

std::vector<float> mono::resampleLinear (const MonoSignal& x, double fromRate, double toRate)
{
    const std::int64_t length = x.size();
    if (length < 1 || ! resamplingWanted (fromRate, toRate))
    {
        std::vector<float> unchanged (static_cast<size_t> (std::max<std::int64_t> (length, 0)));
        x.forEachBlock (0, length,
                        [&unchanged] (const float* s, std::int64_t first, std::int64_t n)
                        { std::copy (s, s + n, unchanged.begin() + first); });
        return unchanged;
    }

    std::vector<float> out (static_cast<size_t> (resampledLength (length, fromRate, toRate)));
    resampleInto (x, fromRate / toRate, out.data(), static_cast<int> (out.size()));
    return out;
}

juce::AudioBuffer<float> resampleLinear (const juce::AudioBuffer<float>& in, double fromRate, double toRate,
                                         const std::atomic<bool>* stop)
{
    const int length = in.getNumSamples();
    if (in.getNumChannels() < 1 || length < 1 || ! resamplingWanted (fromRate, toRate))
        return juce::AudioBuffer<float> (in);

    juce::AudioBuffer<float> out (1, resampledLength (length, fromRate, toRate));
    resampleInto (MonoSignal (in.getReadPointer (0), length), fromRate / toRate, out.getWritePointer (0),
                  out.getNumSamples(), stop);
    return out;
}

AudioStats computeAudioStats (const juce::AudioBuffer<float>& buffer, double sampleRate,
                              const ChannelProducts* products, ProgressSpan progress)
{
    AudioStats s;
    s.sampleRate = sampleRate;
    s.channels = buffer.getNumChannels();
    s.samples = buffer.getNumChannels() > 0 ? buffer.getNumSamples() : 0;
    s.durationSeconds = sampleRate > 0.0 ? static_cast<double> (s.samples) / sampleRate : 0.0;

    // Each channel's peak and sum of squares (a pass over the whole channel each) side by side,
    // then combined in channel order; those of one or two channels may be known already.
    const int n = buffer.getNumSamples();
    std::vector<float> channelPeaks (static_cast<size_t> (std::max (buffer.getNumChannels(), 0)), 0.0f);
    std::vector<double> channelSums (channelPeaks.size(), 0.0);
    if (products != nullptr && (buffer.getNumChannels() == 1 || buffer.getNumChannels() == 2))
    {
        channelPeaks[0] = products->leftPeak;
        channelSums[0] = products->leftLeft;
        if (channelSums.size() > 1)
        {
            channelPeaks[1] = products->rightPeak;
            channelSums[1] = products->rightRight;
        }
    }
    else
    {
        // A stretch of each channel at a time, with a look at the stop request before each (the peak is the same
        // in any order, and the squares are added in the same order as in one walk).
        WorkPool::forEachOnActive (buffer.getNumChannels(),
                                   [&] (int ch)
                                   {
            const float* data = buffer.getReadPointer (ch);
            float peak = 0.0f;
            double sum = 0.0;
            for (std::int64_t first = 0; first < n; first += mono::stretchBetweenLooks)
            {
                if (progress.stopRequested())
                    return;
                const auto count = std::min<std::int64_t> (mono::stretchBetweenLooks, n - first);
                peak = mono::runningPeak (peak, data + first, count);
                sum = mono::squaresAdded (sum, data + first, count);
                if (ch == 0)
                    progress.set (static_cast<float> (static_cast<double> (first + count) / static_cast<double> (n)));
            }
            channelPeaks[static_cast<size_t> (ch)] = peak;
            channelSums[static_cast<size_t> (ch)] = sum;
        });
    }

    float peak = 0.0f;
    double sum = 0.0;
    for (size_t ch = 0; ch < channelPeaks.size(); ++ch)
    {
        peak = std::max (peak, channelPeaks[ch]);
        sum += channelSums[ch];
    }

    const double count = static_cast<double> (buffer.getNumChannels()) * static_cast<double> (n);
    const double rms = count > 0.0 ? std::sqrt (sum / count) : 0.0;
    s.peakDb = amplitudeToDb (peak);
    s.rmsDb = amplitudeToDb (static_cast<float> (rms));
    s.crestDb = s.peakDb - s.rmsDb;
    return s;
}

std::vector<CurvePoint> computePeakEnvelope (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    return mono::peakEnvelope (MonoSignal (buffer), sampleRate);
}

int findOnsetSample (const juce::AudioBuffer<float>& buffer, float dbBelowPeak)
{
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return 0;
    return static_cast<int> (mono::onsetSample (MonoSignal (buffer), dbBelowPeak));
}

std::vector<CurvePoint> computeEnergyDecayCurve (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const MonoSignal x (buffer);
    return mono::readDecay (x, sampleRate, mono::onsetSample (x, 36.0f)).curve;
}

std::vector<CurvePoint> computeRmsEnvelope (const juce::AudioBuffer<float>& buffer, double sampleRate, double windowMs)
{
    return mono::rmsEnvelope (MonoSignal (buffer), sampleRate, windowMs);
}

double sumOfSquares (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    if (buffer.getNumChannels() <= 0)
        return 0.0;
    return mono::sumOfSquares (MonoSignal (buffer.getReadPointer (0), buffer.getNumSamples()), start, end);
}

ReverbSpaceMetrics computeReverbMetrics (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const MonoSignal x (buffer);
    return mono::reverbMetrics (x, buffer, sampleRate, mono::onsetSample (x, 36.0f));
}

float estimateDecayTime (const std::vector<CurvePoint>& energyDecay, float upperDb, float lowerDb, float dropDb)
{
    LineFit fit;
    for (const auto& p : energyDecay)
        if (p.y >= lowerDb && p.y <= upperDb)
            fit.add (p.x, p.y);
    if (fit.count() <= 3.0)
        return 0.0f;
    const double slope = fit.slope (1.0e-9);
    if (slope < -0.001)
        return static_cast<float> (-static_cast<double> (dropDb) / slope);
    return 0.0f;
}

DynamicsMetrics computeDynamicsMetrics (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                        const std::vector<CurvePoint>& rmsEnvelope)
{
    const MonoSignal x (buffer);
    return mono::dynamicsMetrics (x, sampleRate, mono::onsetSample (x, 36.0f), rmsEnvelope);
}

} // namespace veldranix::audio_doctor
