#include "audio_doctor/engine/SpectrumAnalysis.h"

#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/ComplexFft.h"
#include "audio_doctor/engine/MonoAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int spectrumPoints = 2200;

    float centsBetween (float f, float reference)
    {
        return static_cast<float> (1200.0 * std::log2 (static_cast<double> (f) / static_cast<double> (reference)));
    }

    /** Half-width in bins of the display's triangular smoothing at fractional bin t (0: none). */
    int smoothingHalfWidth (double t)
    {
        const double u = std::min (0.006 * t, 18.0);
        return u < 1.0 ? 0 : std::min (static_cast<int> (std::ceil (u)), 9);
    }

    /** Magnitude of the Hann window's transform at d bins from its centre, relative to the centre. */
    double hannResponse (double d)
    {
        if (std::abs (d) < 1.0e-9)
            return 1.0;
        const double x = juce::MathConstants<double>::pi * d;
        return std::sin (x) / x / (1.0 - d * d);
    }

    /** Moves a peak found on the display curve onto the unsmoothed bins: the loudest bin within
        the reach of the curve's grid spacing and smoothing, then the Hann window's exact
        two-bin interpolation for the frequency between bins and the level at the true peak. */
    void measurePeakOnBins (SpectrumPeak& peak, const SpectrumBins& bins)
    {
        const int lastBin = bins.fftSize / 2 - 1;
        const double binHz = bins.sampleRate / static_cast<double> (bins.fftSize);
        const double t = static_cast<double> (peak.frequencyHz) / binHz;
        const double gridStep = t * (std::pow (10.0, 3.0 / static_cast<double> (spectrumPoints - 1)) - 1.0);
        const int reach = static_cast<int> (std::ceil (gridStep)) + smoothingHalfWidth (t) + 1;
        const int lo = juce::jlimit (1, lastBin, static_cast<int> (std::floor (t)) - reach);
        const int hi = juce::jlimit (1, lastBin, static_cast<int> (std::ceil (t)) + reach);

        // The position comes from the frames wholly inside the sound where there are any: theirs is the
        // Hann window's exact shape. The level is that of every frame.
        const auto& m = bins.wholeFrameMagnitude.empty() ? bins.magnitude : bins.wholeFrameMagnitude;
        int k = lo;
        for (int b = lo + 1; b <= hi; ++b)
            if (m[static_cast<size_t> (b)] > m[static_cast<size_t> (k)])
                k = b;
        const double centre = m[static_cast<size_t> (k)];
        const double level = bins.magnitude[static_cast<size_t> (k)];
        if (! (centre > 0.0) || ! (level > 0.0))
            return;

        // Offset d from the loudest bin towards its louder neighbour: for a Hann window the
        // neighbour ratio a gives d = (2a - 1) / (a + 1), 0 (a = 1/2) .. 1/2 (a = 1).
        const double left = k > 1 ? m[static_cast<size_t> (k - 1)] : 0.0;
        const double right = k < lastBin ? m[static_cast<size_t> (k + 1)] : 0.0;
        const double ratio = std::max (left, right) / centre;
        double d = juce::jlimit (0.0, 0.5, (2.0 * ratio - 1.0) / (ratio + 1.0));
        if (left > right)
            d = -d;

        peak.frequencyHz = static_cast<float> ((static_cast<double> (k) + d) * binHz);
        peak.dB = amplitudeToDb (static_cast<float> (level / hannResponse (d))) + 54.0f;
    }
}

std::vector<CurvePoint> spectrumCurve (const SpectrumBins& bins)
{
    std::vector<CurvePoint> curve;
    if (bins.empty())
        return curve;

    const int n = bins.fftSize;
    const int half = n / 2;
    std::vector<float> level (static_cast<size_t> (half), -66.0f);
    for (int b = 1; b < half; ++b)
        level[static_cast<size_t> (b)] = amplitudeToDb (static_cast<float> (bins.magnitude[static_cast<size_t> (b)])) + 54.0f;

    const int lastBin = half - 1;
    auto levelAt = [&level, lastBin] (double position)
    {
        const double w = juce::jlimit (1.0, static_cast<double> (lastBin), position);
        const int i0 = static_cast<int> (std::floor (w));
        const int i1 = std::min (i0 + 1, lastBin);
        const double frac = w - static_cast<double> (i0);
        const double a = level[static_cast<size_t> (i0)], b = level[static_cast<size_t> (i1)];
        return a + (b - a) * frac;
    };

    const float logLow = std::log10 (20.0f);
    const float logHigh = std::log10 (20000.0f);
    curve.reserve (spectrumPoints);
    for (int i = 0; i < spectrumPoints; ++i)
    {
        const float f = std::pow (10.0f, logLow + static_cast<float> (i) * (logHigh - logLow) / static_cast<float> (spectrumPoints - 1));
        const double t = static_cast<double> (f) * static_cast<double> (n) / bins.sampleRate;
        const int h = smoothingHalfWidth (t);
        double value;
        if (h == 0)
        {
            value = levelAt (t);
        }
        else
        {
            const double uLimited = std::min (0.006 * t, 18.0);
            double weightSum = 0.0, sum = 0.0;
            for (int j = -h; j <= h; ++j)
            {
                const double weight = std::max (0.0, 1.0 - std::abs (static_cast<double> (j)) / (uLimited + 0.0001));
                sum += weight * levelAt (t + j);
                weightSum += weight;
            }
            value = sum / std::max (weightSum, 0.0001);
        }
        curve.push_back ({ f, static_cast<float> (value) });
    }
    return curve;
}

namespace mono
{

SoundingSpan soundingSpan (const MonoSignal& x)
{
    const std::int64_t length = x.size();
    SoundingSpan span { 0, length };
    const auto sounds = [] (float v) { return std::abs (v) > silenceAmplitude; };

    std::int64_t first = -1;
    x.forEachBlock (0, length, [&] (const float* samples, std::int64_t start, std::int64_t count)
    {
        for (std::int64_t i = 0; i < count; ++i)
            if (sounds (samples[i]))
            {
                first = start + i;
                return false;
            }
        return true;
    });
    if (first < 0)
        return span;

    std::array<float, MonoSignal::blockSize> block;
    std::int64_t end = length;
    for (bool found = false; ! found && end > first;)
    {
        const auto count = static_cast<int> (std::min<std::int64_t> (MonoSignal::blockSize, end - first));
        x.read (end - count, count, block.data());
        int i = count;
        while (i > 0 && ! sounds (block[static_cast<size_t> (i - 1)]))
            --i;
        found = i > 0;
        end -= count - i;
    }

    return { first, end };
}

namespace
{
    /** The frames the average reads: every half frame from half a frame before the first sounding sample on,
        while they start before the end of the sound, at most 512 of them spread evenly over all. */
    struct SpectrumFrames
    {
        std::int64_t first = 0; // start of the first frame (may lie before the signal)
        std::int64_t count = 0; // frames over the sound
        std::int64_t used = 0;  // frames read, standing for all of them
        int hop = 0;
    };

    /** Per-bin sums of the frames' magnitudes: over every frame read, and over those wholly inside the sound. */
    struct MagnitudeSums
    {
        std::vector<double> all, whole;
        bool anyWhole = false;
    };

    /** The n samples from start, with zeros outside the signal (scratch holds them when they are not read in place). */
    const float* frameSamples (const MonoSignal& x, std::int64_t length, int n, std::int64_t start, float* scratch)
    {
        if (start >= 0 && start + n <= length)
            return x.samplesAt (start, n, scratch);

        std::fill (scratch, scratch + n, 0.0f);
        const auto from = std::max<std::int64_t> (start, 0);
        const auto to = std::min<std::int64_t> (start + n, length);
        if (to > from)
            x.read (from, static_cast<int> (to - from), scratch + (from - start));
        return scratch;
    }

    MagnitudeSums sumFrameMagnitudes (const MonoSignal& x, const mono::SoundingSpan& span, const SpectrumFrames& frames,
                                      int order)
    {
        const std::int64_t length = x.size();
        const int n = 1 << order;
        const int half = n / 2;
        const auto firstFrame = frames.first;
        const auto used = frames.used;
        const auto hop = frames.hop;
        const auto count = frames.count;

        std::vector<float> window (static_cast<size_t> (n));
        juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), static_cast<size_t> (n),
                                                                  juce::dsp::WindowingFunction<float>::hann, true);

        // Two frames per complex transform (frame a as the real part, frame b as the imaginary part),
        // separated by conjugate symmetry: |A[k]| = |Z[k] + conj Z[N-k]| / 2, |B[k]| = |Z[k] - conj Z[N-k]| / 2.
        const ComplexFft fft (order);
        std::vector<std::complex<float>> in (static_cast<size_t> (n)), out (static_cast<size_t> (n));
        std::vector<double> acc (static_cast<size_t> (half), 0.0), whole (static_cast<size_t> (half), 0.0);
        bool anyWhole = false;
        const auto insideSound = [&span, n] (std::int64_t start)
        { return start >= span.start && start + n <= span.end; };
        std::vector<float> scratchA (static_cast<size_t> (n)), scratchB (static_cast<size_t> (n));

        for (std::int64_t k = 0; k < used; k += 2)
        {
            const bool pair = k + 1 < used;
            const auto startA = firstFrame + (k * count / used) * hop;
            const auto startB = pair ? firstFrame + ((k + 1) * count / used) * hop : std::int64_t (-1) - n;
            const bool wholeA = insideSound (startA), wholeB = pair && insideSound (startB);
            anyWhole = anyWhole || wholeA || wholeB;
            const float* a = frameSamples (x, length, n, startA, scratchA.data());
            const float* b = pair ? frameSamples (x, length, n, startB, scratchB.data()) : nullptr;
            for (int i = 0; i < n; ++i)
                in[static_cast<size_t> (i)] = { a[i] * window[static_cast<size_t> (i)],
                                                pair ? b[i] * window[static_cast<size_t> (i)] : 0.0f };
            fft.perform (in.data(), out.data());
            for (int bin = 1; bin < half; ++bin)
            {
                const auto z = out[static_cast<size_t> (bin)];
                const auto zc = std::conj (out[static_cast<size_t> (n - bin)]);
                const auto magnitudeA = magnitudeOf ((z + zc) * 0.5f);
                acc[static_cast<size_t> (bin)] += magnitudeA;
                if (wholeA)
                    whole[static_cast<size_t> (bin)] += magnitudeA;
                if (pair)
                {
                    const auto magnitudeB = magnitudeOf ((z - zc) * 0.5f);
                    acc[static_cast<size_t> (bin)] += magnitudeB;
                    if (wholeB)
                        whole[static_cast<size_t> (bin)] += magnitudeB;
                }
            }
        }
        return { std::move (acc), std::move (whole), anyWhole };
    }
} // namespace

SpectrumBins averageSpectrumBins (const MonoSignal& x, double sampleRate, int fftOrder)
{
    SpectrumBins bins;
    const std::int64_t length = x.size();
    const auto span = soundingSpan (x);
    const std::int64_t spanLength = span.end - span.start;

    // The transform fits the part that sounds, so silence before or after it changes nothing.
    int order = fftOrder;
    while (order > 11 && spanLength < (std::int64_t (1) << order))
        --order;
    if (order < 2 || order > 24)
        return bins;

    const int n = 1 << order;
    if (sampleRate <= 0.0 || length < n)
        return bins;

    // Frames every half frame from half a frame before the first sounding sample on, while they start before the
    // end of the sound (zeros outside the signal): the 50 % overlapping Hann windows then weigh every sounding
    // sample alike, the first and the last included.
    SpectrumFrames frames;
    frames.hop = n / 2;
    frames.first = span.start - frames.hop;
    frames.count = (spanLength + frames.hop - 1) / frames.hop + 1;
    frames.used = std::min<std::int64_t> (frames.count, 512);

    auto sums = sumFrameMagnitudes (x, span, frames, order);
    auto& acc = sums.all;

    // The sum over every frame (the used ones stand for all) per half frame of sound: a steady tone of amplitude
    // A reads A / 2 however long it sounds, as in one whole frame; a sound shorter than half a frame counts as
    // half a frame of sound.
    const double hopsOfSound = std::max (static_cast<double> (spanLength) / static_cast<double> (frames.hop), 1.0);
    const double scale =
        static_cast<double> (frames.count) / static_cast<double> (frames.used) / hopsOfSound / static_cast<double> (n);
    for (auto& a : acc)
        a *= scale;
    acc[0] = 0.0;

    bins.magnitude = std::move (acc);
    if (sums.anyWhole)
        bins.wholeFrameMagnitude = std::move (sums.whole);
    bins.sampleRate = sampleRate;
    bins.fftSize = n;
    return bins;
}

std::vector<CurvePoint> averageSpectrum (const MonoSignal& x, double sampleRate, int fftOrder)
{
    return spectrumCurve (averageSpectrumBins (x, sampleRate, fftOrder));
}

} // namespace mono

std::vector<CurvePoint> computeAverageSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate, int fftOrder)
{
    return mono::averageSpectrum (MonoSignal (buffer), sampleRate, fftOrder);
}

namespace
{
    /** Points of the curve that stand out from their surroundings (the display's view of a
        peak). With bins, each is measured on them before the level limits (within 54 dB of the
        loudest peak, not below -96) are applied, so that the smoothing does not hide a peak. */
    std::vector<SpectrumPeak> findCandidates (const std::vector<CurvePoint>& spectrum, const SpectrumBins* bins)
    {
        const int count = static_cast<int> (spectrum.size());
        std::vector<SpectrumPeak> candidates;
        if (count < 5)
            return candidates;

        float top = -120.0f;
        for (const auto& p : spectrum)
            top = std::max (top, p.y);

        for (int i = 2; i <= count - 3; ++i)
        {
            const auto& p = spectrum[static_cast<size_t> (i)];
            const float c = p.y;
            if (p.x < 30.0f || p.x > 20000.0f)
                continue;
            if (! (c > spectrum[static_cast<size_t> (i - 1)].y && c > spectrum[static_cast<size_t> (i + 1)].y))
                continue;
            const float left = std::max (spectrum[static_cast<size_t> (std::max (i - 8, 0))].y, -120.0f);
            const float right = spectrum[static_cast<size_t> (std::min (i + 8, count - 1))].y;
            if (c - std::max (left, right) < 0.9f)
                continue;
            SpectrumPeak peak;
            peak.frequencyHz = p.x;
            peak.dB = c;
            if (bins != nullptr)
            {
                measurePeakOnBins (peak, *bins);
                top = std::max (top, peak.dB);
            }
            candidates.push_back (peak);
        }

        candidates.erase (std::remove_if (candidates.begin(), candidates.end(),
                                          [top] (const SpectrumPeak& p) { return p.dB < top - 54.0f || p.dB < -96.0f; }),
                          candidates.end());
        return candidates;
    }

    /** Keeps the loudest candidates, at most 48 and none within 32 cents of a louder one,
        sorts them by frequency and labels them against their fundamental. */
    std::vector<SpectrumPeak> acceptAndLabel (std::vector<SpectrumPeak> candidates)
    {
        std::vector<SpectrumPeak> peaks;
        std::stable_sort (candidates.begin(), candidates.end(),
                          [] (const SpectrumPeak& a, const SpectrumPeak& b) { return a.dB > b.dB; });

        for (const auto& candidate : candidates)
        {
            if (peaks.size() >= 48)
                break;
            bool tooClose = false;
            for (const auto& accepted : peaks)
            {
                if (std::abs (centsBetween (candidate.frequencyHz, accepted.frequencyHz)) < 32.0f)
                {
                    tooClose = true;
                    break;
                }
            }
            if (! tooClose)
                peaks.push_back (candidate);
        }

        std::stable_sort (peaks.begin(), peaks.end(),
                          [] (const SpectrumPeak& a, const SpectrumPeak& b) { return a.frequencyHz < b.frequencyHz; });

        const float f0 = estimateFundamental (peaks);
        if (f0 > 0.0f)
        {
            for (auto& peak : peaks)
            {
                const double ratio = static_cast<double> (peak.frequencyHz) / static_cast<double> (f0);
                const int n = juce::jlimit (1, 128, static_cast<int> (std::min (std::round (ratio), 1.0e6)));
                peak.harmonicNumber = n;
                peak.expectedHz = static_cast<float> (n) * f0;
                peak.deltaCents = centsBetween (peak.frequencyHz, peak.expectedHz);
                peak.nearHarmonic = std::abs (peak.deltaCents) <= 38.0f;
            }
        }
        return peaks;
    }
}

std::vector<SpectrumPeak> findSpectrumPeaks (const std::vector<CurvePoint>& spectrum)
{
    return acceptAndLabel (findCandidates (spectrum, nullptr));
}

std::vector<SpectrumPeak> findSpectrumPeaks (const std::vector<CurvePoint>& spectrum, const SpectrumBins& bins)
{
    return acceptAndLabel (findCandidates (spectrum, bins.empty() ? nullptr : &bins));
}

float estimateFundamental (const std::vector<SpectrumPeak>& peaks)
{
    if (peaks.empty())
        return 0.0f;

    float top = -120.0f;
    for (const auto& p : peaks)
        top = std::max (top, p.dB);

    float bestFrequency = 0.0f;
    double bestScore = 0.0;
    bool haveBest = false;

    for (const auto& candidate : peaks)
    {
        const float e = candidate.frequencyHz;
        if (e < 40.0f || e > 1200.0f || candidate.dB < top - 42.0f)
            continue;

        int matched = 0;
        double score = 0.0;
        for (int h = 1; h <= 18 && static_cast<double> (h) * e <= 20000.0; ++h)
        {
            const float target = static_cast<float> (h) * e;
            float nearestCents = std::numeric_limits<float>::max();
            const SpectrumPeak* nearest = nullptr;
            for (const auto& p : peaks)
            {
                const float d = std::abs (centsBetween (p.frequencyHz, target));
                if (d < nearestCents)
                {
                    nearestCents = d;
                    nearest = &p;
                }
            }
            if (nearest != nullptr && nearestCents <= 38.0f)
            {
                ++matched;
                const double weight = juce::jlimit (0.0, 1.0, (static_cast<double> (nearest->dB) - (top - 54.0)) / 54.0);
                score += (1.0 + weight) / std::sqrt (static_cast<double> (h));
            }
        }
        if (matched > 1)
            score += 0.18 / std::max (static_cast<double> (e) / 220.0, 1.0);

        if (! haveBest || score > bestScore)
        {
            haveBest = true;
            bestScore = score;
            bestFrequency = e;
        }
    }

    if (haveBest && bestScore > 0.0)
        return bestFrequency;

    for (const auto& p : peaks)
        if (p.frequencyHz >= 40.0f && p.frequencyHz <= 1200.0f && p.dB >= top - 36.0f)
            return p.frequencyHz;

    return peaks.front().frequencyHz;
}

std::vector<SpectrumPeak> selectHarmonicPeaks (const std::vector<SpectrumPeak>& peaks)
{
    std::vector<SpectrumPeak> selected;
    for (const auto& p : peaks)
    {
        if (! p.nearHarmonic || p.harmonicNumber <= 0)
            continue;
        auto existing = std::find_if (selected.begin(), selected.end(),
                                      [&p] (const SpectrumPeak& s) { return s.harmonicNumber == p.harmonicNumber; });
        if (existing == selected.end())
            selected.push_back (p);
        else if (p.dB > existing->dB)
            *existing = p;
    }
    std::stable_sort (selected.begin(), selected.end(),
                      [] (const SpectrumPeak& a, const SpectrumPeak& b) { return a.harmonicNumber < b.harmonicNumber; });
    if (selected.size() > 18)
        selected.resize (18);
    return selected;
}

} // namespace veldranix::audio_doctor
