#include "audio_doctor/engine/SpectrumAnalysis.h"

#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/ComplexFft.h"
#include "audio_doctor/engine/MonoAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int spectrumPoints = 2200;

    /** A peak sits on harmonic n of f0 when it lies within this many cents of n * f0. */
    constexpr float harmonicToleranceCents = 38.0f;
    /** The harmonics over which a series is told from noise, the share of the peaks' power (and of the strong
        peaks) they hold, and how far below the loudest peak a peak still counts as strong. */
    constexpr int harmonicSeriesCheckedUpTo = 10;
    constexpr double harmonicSeriesShare = 2.0 / 3.0;
    constexpr float harmonicSeriesStrongPeakDb = 30.0f;

    /** The smallest transform the average uses, and the order it starts from for the longest sounds. */
    constexpr int smallestOrder = 11;

    /** A tone's loudest bin stands this much (10 dB in power) above the bins beside its main lobe. */
    constexpr double tonePeakProminence = 10.0;

    SpectrumPeak unlabelled (const SpectrumPeak& peak)
    {
        SpectrumPeak plain;
        plain.frequencyHz = peak.frequencyHz;
        plain.dB = peak.dB;
        return plain;
    }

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

    /** The true peak of a tone whose loudest bin is k: the Hann window's exact two-bin interpolation gives the
        position between bins from the frames wholly inside the sound where there are any (theirs is the window's
        exact shape) and the level at the true peak from every frame. Level 0 when the bin holds nothing. */
    struct BinPeak
    {
        double position = 0.0; // fractional bin
        double level = 0.0;    // magnitude on the bins' scale
    };

    const std::vector<double>& shapeMagnitudes (const SpectrumBins& bins)
    {
        return bins.wholeFrameMagnitude.empty() ? bins.magnitude : bins.wholeFrameMagnitude;
    }

    BinPeak binPeak (const SpectrumBins& bins, int k)
    {
        const int lastBin = bins.fftSize / 2 - 1;
        const auto& m = shapeMagnitudes (bins);
        const double centre = m[static_cast<size_t> (k)];
        const double level = bins.magnitude[static_cast<size_t> (k)];
        if (! (centre > 0.0) || ! (level > 0.0))
            return { static_cast<double> (k), 0.0 };

        // Offset d from the loudest bin towards its louder neighbour: for a Hann window the
        // neighbour ratio a gives d = (2a - 1) / (a + 1), 0 (a = 1/2) .. 1/2 (a = 1).
        const double left = k > 1 ? m[static_cast<size_t> (k - 1)] : 0.0;
        const double right = k < lastBin ? m[static_cast<size_t> (k + 1)] : 0.0;
        const double ratio = std::max (left, right) / centre;
        double d = juce::jlimit (0.0, 0.5, (2.0 * ratio - 1.0) / (ratio + 1.0));
        if (left > right)
            d = -d;
        return { static_cast<double> (k) + d, level / hannResponse (d) };
    }

    /** 1 at or below full, 0 at or above none, straight between (full < none). */
    double ramp (double value, double full, double none)
    {
        return juce::jlimit (0.0, 1.0, (none - value) / (none - full));
    }

    /** How much of a steady tone's reading a tone at fractional bin position of this transform gets for the length
        of its sound, 0 .. 1. A transform resolves a tone whose loudest bin is at least three bins above DC (its main
        lobe clear of the bins beside DC). A sound of at most half a frame reads its energy (0), one that fills a
        whole frame of the smallest transform the tone's level (1), and between them the reading moves with the
        octaves of length; a tone that only a larger transform resolves moves likewise over the octave of length from
        the first frame of it, so that the reading does not jump where the transform grows. */
    double lengthWeight (const SpectrumBins& bins, double position)
    {
        if (position < 2.5)
            return 0.0;
        const double frames = bins.framesOfSound;
        if (frames < 1.0)
            return juce::jlimit (0.0, 1.0, std::log2 (2.0 * frames));
        const bool resolvedBefore = bins.fftSize <= (1 << smallestOrder) || position >= 5.0;
        return resolvedBefore ? 1.0 : juce::jlimit (0.0, 1.0, std::log2 (frames));
    }

    /** The most a steady tone's lobe can show, relative to its loudest bin, at its weaker neighbour and at the louder
        of the bins two away from it, for a tone anywhere between two bins, in the frame whose shape the bins hold:
        the Hann window's own (1/2 and 1/5, at a tone on a bin and halfway between bins) once the sound fills a whole
        frame; for a shorter sound, the window cut off where the sound ends (its lobe is wider), from the window's
        transform near its centre. */
    struct ToneShapeLimits
    {
        double neighbour = 0.5, second = 0.2;
    };

    ToneShapeLimits toneShapeLimits (const SpectrumBins& bins)
    {
        ToneShapeLimits limits;
        const int n = bins.fftSize;
        const int length = juce::roundToInt (bins.framesOfSound * n);
        if (bins.framesOfSound >= 1.0 || n <= 0 || length < 2)
            return limits;

        const auto response = [n, length] (double offset)
        {
            std::complex<double> sum;
            for (int i = 0; i < length; ++i)
            {
                const double w =
                    0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / static_cast<double> (n - 1));
                sum += w * std::polar (1.0, -juce::MathConstants<double>::twoPi * offset * i / static_cast<double> (n));
            }
            return std::abs (sum);
        };
        limits = { 0.0, 0.0 };
        for (int step = 0; step <= 10; ++step)
        {
            const double d = 0.05 * step;
            const double centre = response (d);
            limits.neighbour = std::max (limits.neighbour, response (1.0 + d) / centre);
            limits.second = std::max (limits.second, std::max (response (2.0 - d), response (2.0 + d)) / centre);
        }
        return limits;
    }

    /** How surely bin k is the loudest bin of a steady tone, 0 (not at all) .. 1. A tone's is the top of the
        window's main lobe, three bins wide, with its weaker neighbour at most a little above what a tone's can be
        (about equal to it for noise), the bins two away from it far below it, and the lobe standing at least 10 dB
        above the mean power of the bins beside it (the fine structure of a reverberation or of noise seldom does).
        The weight is no more than the one for the length of the sound (lengthWeight). While that is below 1 each
        criterion is read as a measure rather than a yes or no, so that the weight moves with the lobe's shape as the
        sound's length changes, and it is none wherever the yes or no says no (0.05 above a tone's neighbour, 0.2
        above its bins two away, below 10 dB of prominence); it is full from a little inside those limits, by as
        much more as the length weight is short of 1 (0.03, 0.15 and 3 dB at 0). */
    double toneWeight (const SpectrumBins& bins, int k, const ToneShapeLimits& limits)
    {
        const int lastBin = bins.fftSize / 2 - 1;
        if (k < 3 || k > lastBin - 2)
            return 0.0;
        const auto& m = shapeMagnitudes (bins);
        const auto at = [&m] (int b) { return m[static_cast<size_t> (b)]; };
        const double centre = at (k);
        if (! (centre > 0.0 && centre >= at (k - 1) && centre > at (k + 1)))
            return 0.0;
        const double forLength = lengthWeight (bins, binPeak (bins, k).position);
        if (! (forLength > 0.0))
            return 0.0;
        // Each criterion passes in full up to a limit that approaches the one where it fails as the length weight
        // approaches 1: a sound that fills a whole frame of a transform that resolves it is a tone or not, as before.
        const double softness = 1.0 - forLength;
        const auto criterion = [softness] (double value, double none, double width)
        { return softness > 0.0 ? ramp (value, none - width * softness, none) : (value <= none ? 1.0 : 0.0); };
        const double r1 = std::min (at (k - 1), at (k + 1)) / centre;
        const double r2 = std::max (at (k - 2), at (k + 2)) / centre;
        const double shape =
            std::min (criterion (r1, limits.neighbour + 0.05, 0.03), criterion (r2, limits.second + 0.2, 0.15));
        if (! (shape > 0.0))
            return 0.0;

        const int reach = smoothingHalfWidth (static_cast<double> (k)) + 8;
        double sum = 0.0;
        int count = 0;
        for (int b = std::max (1, k - reach); b <= std::min (lastBin, k + reach); ++b)
            if (std::abs (b - k) >= 3)
            {
                const double v = bins.magnitude[static_cast<size_t> (b)];
                sum += v * v;
                ++count;
            }
        const double level = bins.magnitude[static_cast<size_t> (k)];
        if (count == 0 || ! (level > 0.0))
            return 0.0;
        // The lobe's power over the mean power beside it, in octaves below the prominence a tone has at least: a
        // lobe read from frames the sound only partly fills has to stand out further (up to 4 x at a length weight
        // of 0), for its shape tells a tone from noise less surely there.
        const double shortfall =
            sum > 0.0 ? std::log2 (tonePeakProminence * sum / (level * level * static_cast<double> (count))) : -4.0;
        return std::min ({ shape, criterion (shortfall, -2.0 * softness, 1.0), forLength });
    }

    /** Moves a peak found on the display curve onto the unsmoothed bins: the loudest bin within
        the reach of the curve's grid spacing and smoothing, then its true peak. Returns that bin. */
    int measurePeakOnBins (SpectrumPeak& peak, const SpectrumBins& bins)
    {
        const int lastBin = bins.fftSize / 2 - 1;
        const double binHz = bins.sampleRate / static_cast<double> (bins.fftSize);
        const double t = static_cast<double> (peak.frequencyHz) / binHz;
        const double gridStep = t * (std::pow (10.0, 3.0 / static_cast<double> (spectrumPoints - 1)) - 1.0);
        const int reach = static_cast<int> (std::ceil (gridStep)) + smoothingHalfWidth (t) + 1;
        const int lo = juce::jlimit (1, lastBin, static_cast<int> (std::floor (t)) - reach);
        const int hi = juce::jlimit (1, lastBin, static_cast<int> (std::ceil (t)) + reach);

        const auto& m = shapeMagnitudes (bins);
        int k = lo;
        for (int b = lo + 1; b <= hi; ++b)
            if (m[static_cast<size_t> (b)] > m[static_cast<size_t> (k)])
                k = b;
        const auto found = binPeak (bins, k);
        if (! (found.level > 0.0))
            return k;
        peak.frequencyHz = static_cast<float> (found.position * binHz);
        peak.dB = amplitudeToDb (static_cast<float> (found.level)) + 54.0f;
        return k;
    }

    float frequencyOfPoint (int i)
    {
        const float logLow = std::log10 (20.0f);
        const float logHigh = std::log10 (20000.0f);
        return std::pow (
            10.0f, logLow + static_cast<float> (i) * (logHigh - logLow) / static_cast<float> (spectrumPoints - 1));
    }
} // namespace

std::vector<CurvePoint> spectrumCurve (const SpectrumBins& bins)
{
    std::vector<CurvePoint> curve;
    if (bins.empty())
        return curve;

    const int n = bins.fftSize;
    const int half = n / 2;
    const int lastBin = half - 1;

    struct TonePeak
    {
        int bin;
        double weight;
    };
    std::vector<TonePeak> tonePeaks;
    const auto limits = toneShapeLimits (bins);
    for (int k = 3; k < lastBin - 1; ++k)
        if (const double weight = toneWeight (bins, k, limits); weight > 0.0)
            tonePeaks.push_back ({ k, weight });

    // A steady tone's main lobe (its loudest bin and two either side) reads the tone's level, its magnitude; every
    // other bin the level of a broadband sound, as the analysis of a long sound reads it, from its energy. A lobe
    // that is a tone's only in part (toneWeight) reads between the two in dB, in proportion.
    std::vector<double> lobeWeight (static_cast<size_t> (half), 0.0);
    for (const auto& peak : tonePeaks)
        for (int b = peak.bin - 2; b < std::min (peak.bin + 3, half); ++b)
            lobeWeight[static_cast<size_t> (b)] = std::max (lobeWeight[static_cast<size_t> (b)], peak.weight);

    const bool withPower = bins.power.size() == bins.magnitude.size();
    std::vector<float> level (static_cast<size_t> (half), -66.0f), broadbandLevel (static_cast<size_t> (half), -66.0f);
    std::vector<double> power (static_cast<size_t> (half), 0.0), broadbandPower (static_cast<size_t> (half), 0.0);
    for (int b = 1; b < half; ++b)
    {
        const auto i = static_cast<size_t> (b);
        const double w = withPower ? lobeWeight[i] : 1.0;
        const double tone = bins.magnitude[i];
        const double broadband = withPower ? std::sqrt (bins.power[i] * bins.broadbandPowerGain) : 0.0;
        broadbandLevel[i] = amplitudeToDb (static_cast<float> (broadband)) + 54.0f;
        broadbandPower[i] = broadband * broadband;
        double m = broadband;
        if (w >= 1.0)
            m = tone;
        else if (w > 0.0 && tone > 0.0 && broadband > 0.0)
            m = broadband * std::pow (tone / broadband, w);
        level[i] = amplitudeToDb (static_cast<float> (m)) + 54.0f;
        power[i] = m * m;
    }

    const auto interpolated = [lastBin] (const auto& values, double position)
    {
        const double w = juce::jlimit (1.0, static_cast<double> (lastBin), position);
        const int i0 = static_cast<int> (std::floor (w));
        const int i1 = std::min (i0 + 1, lastBin);
        const double frac = w - static_cast<double> (i0);
        const double a = values[static_cast<size_t> (i0)], b = values[static_cast<size_t> (i1)];
        return a + (b - a) * frac;
    };

    // Where the bins are finer than the grid the curve is smoothed, in power over the bins around the point
    const auto pointValue =
        [&interpolated] (const std::vector<float>& levels, const std::vector<double>& powers, double ti)
    {
        const int h = smoothingHalfWidth (ti);
        if (h == 0)
            return static_cast<double> (interpolated (levels, ti));
        const double uLimited = std::min (0.006 * ti, 18.0);
        double weightSum = 0.0, sum = 0.0;
        for (int j = -h; j <= h; ++j)
        {
            const double weight = std::max (0.0, 1.0 - std::abs (static_cast<double> (j)) / (uLimited + 0.0001));
            sum += weight * interpolated (powers, ti + j);
            weightSum += weight;
        }
        return static_cast<double> (amplitudeToDb (static_cast<float> (std::sqrt (sum / std::max (weightSum, 0.0001))))
                                    + 54.0f);
    };

    // Where the bins are finer than the grid the curve is smoothed, in power (a tone keeps its energy there, and
    // noise its mean level); where it is also wider than a bin each point covers several bins. A steady tone would
    // read low on such a curve, so the point whose span holds a tone's true peak reads that peak's level.
    std::vector<double> frequencyOfBinPoint (static_cast<size_t> (spectrumPoints));
    for (int i = 0; i < spectrumPoints; ++i)
        frequencyOfBinPoint[static_cast<size_t> (i)] =
            static_cast<double> (frequencyOfPoint (i)) * static_cast<double> (n) / bins.sampleRate;
    struct TonePeakPoint
    {
        double dB, weight;
    };
    std::vector<std::vector<TonePeakPoint>> tonePeaksAt (static_cast<size_t> (spectrumPoints));
    const auto& t = frequencyOfBinPoint;
    for (const auto& tonePeak : tonePeaks)
    {
        const auto peak = binPeak (bins, tonePeak.bin);
        if (! (peak.level > 0.0) || peak.position < t.front() || peak.position > t.back())
            continue;
        // the grid point nearest to the peak on the log axis
        const auto above = std::lower_bound (t.begin(), t.end(), peak.position);
        auto nearest = above;
        if (above == t.end() || (above != t.begin() && peak.position * peak.position < *(above - 1) * *above))
            nearest = above - 1;
        tonePeaksAt[static_cast<size_t> (nearest - t.begin())].push_back (
            { static_cast<double> (amplitudeToDb (static_cast<float> (peak.level)) + 54.0f), tonePeak.weight });
    }
    curve.reserve (spectrumPoints);
    for (int i = 0; i < spectrumPoints; ++i)
    {
        const float f = frequencyOfPoint (i);
        const double ti = t[static_cast<size_t> (i)];
        double value = pointValue (level, power, ti);
        // The point nearest a tone's true peak reads it; a lobe that is a tone's in part reads between it and the
        // point's broadband reading, in proportion.
        const auto& tonesHere = tonePeaksAt[static_cast<size_t> (i)];
        if (! tonesHere.empty())
        {
            const double broadband = withPower ? pointValue (broadbandLevel, broadbandPower, ti) : value;
            for (const auto& tonePeak : tonesHere)
                if (tonePeak.dB > broadband)
                    value = std::max (value, broadband + tonePeak.weight * (tonePeak.dB - broadband));
        }
        curve.push_back ({ f, static_cast<float> (value) });
    }
    return curve;
}

namespace mono
{

    namespace
    {
        /** From the first to just after the last sample whose magnitude is above the threshold; empty (start -1)
            when none is. */
        SoundingSpan spanAbove (const MonoSignal& x, float threshold)
        {
            const std::int64_t length = x.size();
            const auto above = [threshold] (float v) { return std::abs (v) > threshold; };

            std::int64_t first = -1;
            x.forEachBlock (0, length,
                            [&] (const float* samples, std::int64_t start, std::int64_t count)
                            {
                for (std::int64_t i = 0; i < count; ++i)
                    if (above (samples[i]))
                    {
                        first = start + i;
                        return false;
                    }
                return true;
            });
            if (first < 0)
                return { -1, -1 };

            std::array<float, MonoSignal::blockSize> block;
            std::int64_t end = length;
            for (bool found = false; ! found && end > first;)
            {
                const auto count = static_cast<int> (std::min<std::int64_t> (MonoSignal::blockSize, end - first));
                x.read (end - count, count, block.data());
                int i = count;
                while (i > 0 && ! above (block[static_cast<size_t> (i - 1)]))
                    --i;
                found = i > 0;
                end -= count - i;
            }
            return { first, end };
        }
    } // namespace

    SoundingSpan soundingSpan (const MonoSignal& x)
    {
        const auto span = spanAbove (x, silenceAmplitude);
        return span.start < 0 ? SoundingSpan { 0, x.size() } : span;
    }

    namespace
    {
        /** From the first to just after the last sample within audibleRangeBelowPeak of the peak and above
            silenceAmplitude; empty (start -1) when no sample is above silenceAmplitude. */
        SoundingSpan spanInAudibleRange (const MonoSignal& x)
        {
            float peak = 0.0f;
            x.forEachBlock (0, x.size(),
                            [&peak] (const float* samples, std::int64_t, std::int64_t count)
                            {
                for (std::int64_t i = 0; i < count; ++i)
                    peak = std::max (peak, std::abs (samples[i]));
                return true;
            });
            if (! (peak > silenceAmplitude))
                return { -1, -1 };
            return spanAbove (x, std::max (silenceAmplitude, peak * audibleRangeBelowPeak));
        }
    } // namespace

    SoundingSpan withinAudibleRange (const MonoSignal& x)
    {
        const auto span = spanInAudibleRange (x);
        return span.start < 0 ? SoundingSpan { 0, x.size() } : span;
    }

    SoundingSpan audibleSpan (const MonoSignal& x)
    {
        const std::int64_t length = x.size();
        const auto audible = spanInAudibleRange (x);
        if (audible.start < 0)
            return { 0, length };
        const auto first = audible.start, last = audible.end;

        // The level of the audible part in short blocks from its first sample on; it ends with the last block within
        // audibleSpanTailRange of the loudest one.
        std::vector<double> blockPower;
        blockPower.reserve (static_cast<size_t> ((last - first) / audibleSpanBlock + 1));
        double sum = 0.0;
        std::int64_t inBlock = 0;
        x.forEachBlock (first, last,
                        [&] (const float* samples, std::int64_t, std::int64_t count)
                        {
            for (std::int64_t i = 0; i < count; ++i)
            {
                sum += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
                if (++inBlock == audibleSpanBlock)
                {
                    blockPower.push_back (sum / static_cast<double> (inBlock));
                    sum = 0.0;
                    inBlock = 0;
                }
            }
            return true;
        });
        if (inBlock > 0)
            blockPower.push_back (sum / static_cast<double> (inBlock));
        if (blockPower.empty())
            return { first, std::max (last, first + 1) };

        const double loudest = *std::max_element (blockPower.begin(), blockPower.end());
        auto lastLoud = blockPower.size() - 1;
        while (lastLoud > 0 && blockPower[lastLoud] < loudest * audibleSpanTailRange)
            --lastLoud;
        const auto end = std::min (last, first + static_cast<std::int64_t> (lastLoud + 1) * audibleSpanBlock);
        return { first, std::max (end, first + 1) };
    }

    namespace
    {
        /** The frames a sum reads: count frames step samples apart from first on (first may lie before the signal),
        at most a bounded number of them read, spread evenly over all and standing for them. */
        struct SpectrumFrames
        {
            std::int64_t first = 0; // start of the first frame (may lie before the signal)
            std::int64_t count = 0; // frames over the sound
            std::int64_t used = 0;  // frames read, standing for all of them
            int hop = 0;            // samples from one frame to the next

            std::int64_t startOf (std::int64_t k) const noexcept { return first + (k * count / used) * hop; }
        };

        /** Per-bin sums of the frames' magnitudes: over every frame read, and over those wholly inside the sound (or,
        when none is, the frame that starts with the sound). */
        struct MagnitudeSums
        {
            std::vector<double> all, whole;
            bool anyWhole = false;
        };

        /** Frames of this kind stand for the rest of theirs when there are more (the energy outside an input's span). */
        constexpr std::int64_t maxEnergyFrames = 2048;

        /** Hann frames a quarter frame apart weigh every sample's energy alike: their squared windows (sum-normalised,
        peak 2) add up to 6, while the half-frame-apart frames of the average add up every sample's amplitude to 2.
        This factor makes a frame sum of energies read as the square of such a sum of magnitudes. */
        constexpr double quarterFrameEnergyWeight = 4.0 / 6.0;

        std::int64_t ceilDiv (std::int64_t a, std::int64_t b) noexcept
        {
            return a >= 0 ? (a + b - 1) / b : -((-a) / b);
        }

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

        std::vector<float> hannWindow (int n)
        {
            std::vector<float> window (static_cast<size_t> (n));
            juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), static_cast<size_t> (n),
                                                                      juce::dsp::WindowingFunction<float>::hann, true);
            return window;
        }

        /** Runs visit (bin, |A[bin]|, |B[bin]|, frame index of A, whether B exists) for every used frame pair: two frames
        per complex transform (frame a as the real part, frame b as the imaginary part), separated by conjugate
        symmetry: |A[k]| = |Z[k] + conj Z[N-k]| / 2, |B[k]| = |Z[k] - conj Z[N-k]| / 2. */
        template <typename Visit>
        void forEachFramePair (const MonoSignal& x, const SpectrumFrames& frames, int order, Visit&& visit)
        {
            const std::int64_t length = x.size();
            const int n = 1 << order;
            const int half = n / 2;
            const auto window = hannWindow (n);
            const ComplexFft fft (order);
            std::vector<std::complex<float>> in (static_cast<size_t> (n)), out (static_cast<size_t> (n));
            std::vector<float> scratchA (static_cast<size_t> (n)), scratchB (static_cast<size_t> (n));

            for (std::int64_t k = 0; k < frames.used; k += 2)
            {
                const bool pair = k + 1 < frames.used;
                const float* a = frameSamples (x, length, n, frames.startOf (k), scratchA.data());
                const float* b = pair ? frameSamples (x, length, n, frames.startOf (k + 1), scratchB.data()) : nullptr;
                for (int i = 0; i < n; ++i)
                    in[static_cast<size_t> (i)] = { a[i] * window[static_cast<size_t> (i)],
                                                    pair ? b[i] * window[static_cast<size_t> (i)] : 0.0f };
                fft.perform (in.data(), out.data());
                for (int bin = 1; bin < half; ++bin)
                {
                    const auto z = out[static_cast<size_t> (bin)];
                    const auto zc = std::conj (out[static_cast<size_t> (n - bin)]);
                    visit (bin, magnitudeOf ((z + zc) * 0.5f), pair ? magnitudeOf ((z - zc) * 0.5f) : 0.0f, k, pair);
                }
            }
        }

        MagnitudeSums sumFrameMagnitudes (const MonoSignal& x, const mono::SoundingSpan& span,
                                          const SpectrumFrames& frames, int order)
        {
            const int n = 1 << order;
            const int half = n / 2;
            std::vector<double> acc (static_cast<size_t> (half), 0.0), whole (static_cast<size_t> (half), 0.0),
                first (static_cast<size_t> (half), 0.0);
            bool anyWhole = false;
            const auto insideSound = [&span, n] (std::int64_t start)
            { return start >= span.start && start + n <= span.end; };

            bool wholeA = false, wholeB = false, firstA = false, firstB = false;
            forEachFramePair (x, frames, order,
                              [&] (int bin, float magnitudeA, float magnitudeB, std::int64_t k, bool pair)
                              {
                if (bin == 1)
                {
                    wholeA = insideSound (frames.startOf (k));
                    wholeB = pair && insideSound (frames.startOf (k + 1));
                    anyWhole = anyWhole || wholeA || wholeB;
                    firstA = frames.startOf (k) == span.start;
                    firstB = pair && frames.startOf (k + 1) == span.start;
                }
                acc[static_cast<size_t> (bin)] += magnitudeA;
                if (wholeA)
                    whole[static_cast<size_t> (bin)] += magnitudeA;
                if (firstA)
                    first[static_cast<size_t> (bin)] += magnitudeA;
                if (pair)
                {
                    acc[static_cast<size_t> (bin)] += magnitudeB;
                    if (wholeB)
                        whole[static_cast<size_t> (bin)] += magnitudeB;
                    if (firstB)
                        first[static_cast<size_t> (bin)] += magnitudeB;
                }
            });
            // A sound shorter than the frame: the frame that starts with it holds all of it, and its lobes take the
            // window's own shape as the sound fills it.
            const bool anyFirst = std::any_of (first.begin(), first.end(), [] (double v) { return v > 0.0; });
            return { std::move (acc), anyWhole ? std::move (whole) : std::move (first), anyWhole || anyFirst };
        }

        /** Per-bin energy of count frames a quarter frame apart from first on, as the square of a magnitude sum of the
        average's frames would read it (the used frames stand for all); zeros when there are none. */
        std::vector<double> sumFrameEnergies (const MonoSignal& x, std::int64_t first, std::int64_t count, int order)
        {
            const int n = 1 << order;
            std::vector<double> acc (static_cast<size_t> (n / 2), 0.0);
            if (count <= 0)
                return acc;

            SpectrumFrames frames;
            frames.first = first;
            frames.count = count;
            frames.used = std::min (count, maxEnergyFrames);
            frames.hop = n / 4;
            forEachFramePair (x, frames, order,
                              [&acc] (int bin, float magnitudeA, float magnitudeB, std::int64_t, bool)
                              {
                acc[static_cast<size_t> (bin)] +=
                    static_cast<double> (magnitudeA) * magnitudeA + static_cast<double> (magnitudeB) * magnitudeB;
            });
            const double scale =
                quarterFrameEnergyWeight * static_cast<double> (frames.count) / static_cast<double> (frames.used);
            for (auto& a : acc)
                a *= scale;
            return acc;
        }

        /** The order of the transform for a sound of this many samples: lowered from fftOrder while it is above the
        smallest and longer than the sound. */
        int orderForSound (int fftOrder, std::int64_t samples) noexcept
        {
            int order = fftOrder;
            while (order > smallestOrder && samples < (std::int64_t (1) << order))
                --order;
            return order;
        }

        /** The samples a sound of this audible span is read per: its length, at least half of the smallest
        transform. */
        double ownDurationSamples (const mono::SoundingSpan& span) noexcept
        {
            return static_cast<double> (
                std::max<std::int64_t> (span.end - span.start, (std::int64_t (1) << smallestOrder) / 2));
        }

        /** The energy of the signal in each bin of a transform of this order (SpectrumBins::power before its
        division by the duration): |X[k]|^2 summed over frames a quarter frame apart over every sample that sounds
        (mono::soundingSpan), whose squared Hann windows add up to the same weight at every sample, so that the sum
        is the signal's energy in the bin whatever its length or level shape. The frames lie on a grid that puts
        the start of the audible span at the centre of one, so that silence around a sound changes no bit. Those
        over the audible span, and those before and after it, are summed apart: where there are very many, the
        frames read stand for the rest of their own part, so that a sound is never represented by frames of a quiet
        tail beside it. */
        std::vector<double> energyPerBin (const MonoSignal& x, int order, const mono::SoundingSpan& span)
        {
            const int n = 1 << order;
            const int quarter = n / 4;
            const auto sound = mono::soundingSpan (x);
            const std::int64_t grid = span.start - n / 2;
            const auto firstFrameEndingAfter = [&] (std::int64_t sample)
            { return ceilDiv (sample - n - grid + 1, quarter); };
            const auto firstFrameStartingAt = [&] (std::int64_t sample) { return ceilDiv (sample - grid, quarter); };
            const std::int64_t first =
                std::min (firstFrameEndingAfter (sound.start), firstFrameEndingAfter (span.start));
            const std::int64_t spanFirst = firstFrameEndingAfter (span.start);
            const std::int64_t spanEnd = firstFrameStartingAt (span.end);
            const std::int64_t end = std::max (firstFrameStartingAt (sound.end), spanEnd);

            auto energy = sumFrameEnergies (x, grid + first * quarter, spanFirst - first, order);
            const auto add = [&energy] (const std::vector<double>& more)
            {
                for (size_t k = 0; k < energy.size(); ++k)
                    energy[k] += more[k];
            };
            add (sumFrameEnergies (x, grid + spanFirst * quarter, spanEnd - spanFirst, order));
            add (sumFrameEnergies (x, grid + spanEnd * quarter, end - spanEnd, order));
            // sumFrameEnergies weighs the frames by quarterFrameEnergyWeight
            for (auto& e : energy)
                e /= quarterFrameEnergyWeight;
            return energy;
        }

        /** A sound no longer than half of the smallest transform (an impulse, a click): its magnitudes for the
        peaks and the tones are the root of its energy per half of that transform, read, as its energy is, in the
        transform of fftOrder (fine enough for a narrow filter's response) whatever the length of the file around
        it (zeros beyond its ends), so that the silence after it (a render's tail) changes no bin. Empty, as every
        spectrum, when the file is shorter than the transform its length allows. */
        SpectrumBins shortSoundBins (const MonoSignal& x, double sampleRate, int fftOrder,
                                     const mono::SoundingSpan& span)
        {
            SpectrumBins bins;
            const std::int64_t length = x.size();
            const int order = fftOrder;
            const int n = 1 << std::clamp (order, 0, 24);
            if (sampleRate <= 0.0 || order < 2 || order > 24
                || length < (std::int64_t (1) << orderForSound (fftOrder, length)))
                return bins;

            bins.power = energyPerBin (x, order, span);
            const double smallest = static_cast<double> (std::int64_t (1) << orderForSound (fftOrder, 0));
            bins.magnitude.resize (bins.power.size());
            for (size_t k = 1; k < bins.power.size(); ++k)
                bins.magnitude[k] = std::sqrt (bins.power[k] * quarterFrameEnergyWeight) / smallest;
            bins.sampleRate = sampleRate;
            bins.fftSize = n;
            bins.framesOfSound = static_cast<double> (span.end - span.start) / static_cast<double> (n);
            return bins;
        }

        /** The average over a span: frames every half frame from half a frame before its start on, while they start
        before its end (zeros outside the signal), so that the 50 % overlapping Hann windows weigh every sample of the
        span alike, the first and the last included; their summed magnitudes (the used frames stand for all) per half
        frame of the span, and the sums of their squares likewise. The energy of the signal before and after those
        frames (as far as it sounds) is added per half frame of the span: frames a quarter frame apart that end at the
        centre of the first frame or begin at the centre of the last one. Empty when the audio is shorter than the
        transform. */
        SpectrumBins averageOverSpan (const MonoSignal& x, double sampleRate, int fftOrder,
                                      const mono::SoundingSpan& span)
        {
            SpectrumBins bins;
            const std::int64_t length = x.size();
            const std::int64_t spanLength = span.end - span.start;

            // The transform fits the span, so silence before or after it changes nothing.
            const int order = orderForSound (fftOrder, spanLength);
            if (order < 2 || order > 24)
                return bins;
            const int n = 1 << order;
            if (sampleRate <= 0.0 || length < n || spanLength <= 0)
                return bins;

            SpectrumFrames frames;
            frames.hop = n / 2;
            frames.first = span.start - frames.hop;
            frames.count = (spanLength + frames.hop - 1) / frames.hop + 1;
            frames.used = std::min<std::int64_t> (frames.count, 512);
            auto sums = sumFrameMagnitudes (x, span, frames, order);

            const auto sound = mono::soundingSpan (x);
            const int quarter = n / 4;
            const auto before = std::max<std::int64_t> (0, ceilDiv (span.start - sound.start, quarter));
            auto outside = sumFrameEnergies (x, span.start - n - (before - 1) * quarter, before, order);
            const std::int64_t lastCentre = frames.first + frames.count * frames.hop;
            const auto after = sumFrameEnergies (
                x, lastCentre, std::max<std::int64_t> (0, ceilDiv (sound.end - lastCentre, quarter)), order);
            for (size_t k = 0; k < outside.size(); ++k)
                outside[k] += after[k];

            // A steady tone of amplitude A reads A / 2 however long it sounds, as in one whole frame; a sound shorter
            // than half a frame counts as half a frame of sound.
            const double hopsOfSound =
                std::max (static_cast<double> (spanLength) / static_cast<double> (frames.hop), 1.0);
            const double scale = static_cast<double> (frames.count) / static_cast<double> (frames.used) / hopsOfSound
                                 / static_cast<double> (n);
            const double energyScale = 1.0 / (hopsOfSound * static_cast<double> (n) * static_cast<double> (n));
            auto& acc = sums.all;
            for (size_t k = 0; k < acc.size(); ++k)
            {
                acc[k] *= scale;
                if (outside[k] > 0.0)
                    acc[k] = std::sqrt (acc[k] * acc[k] + outside[k] * energyScale);
            }
            acc[0] = 0.0;

            bins.magnitude = std::move (acc);
            if (sums.anyWhole)
                bins.wholeFrameMagnitude = std::move (sums.whole);
            bins.sampleRate = sampleRate;
            bins.fftSize = n;
            bins.framesOfSound = static_cast<double> (spanLength) / static_cast<double> (n);
            return bins;
        }
    } // namespace

    SpectrumBins averageSpectrumBins (const MonoSignal& x, double sampleRate, int fftOrder, double perSamples)
    {
        const auto span = audibleSpan (x);
        const bool shortSound = span.end - span.start <= (std::int64_t (1) << smallestOrder) / 2;
        auto bins = shortSound ? shortSoundBins (x, sampleRate, fftOrder, span)
                               : averageOverSpan (x, sampleRate, fftOrder, span);
        if (bins.empty())
            return bins;

        // The power of every bin is its energy per the duration: a steady sound reads its level at any length from
        // half of the smallest transform up, a shorter one its energy per that duration, and a WET read per the
        // duration of its DRY reads its energy ratio to it, bin by bin and band by band.
        const int n = bins.fftSize;
        bins.durationSamples = perSamples > 0.0 ? perSamples : ownDurationSamples (span);
        if (! shortSound)
            bins.power = energyPerBin (x, juce::roundToInt (std::log2 (static_cast<double> (n))), span);
        const double scale = 1.0 / (4.0 * static_cast<double> (n) * bins.durationSamples);
        for (auto& p : bins.power)
            p *= scale;
        bins.power[0] = 0.0;
        const double transformShare =
            std::min (static_cast<double> (n) / static_cast<double> (1 << spectrumFftOrder), 1.0);
        bins.broadbandPowerGain = juce::MathConstants<double>::pi / 4.0 * transformShare;
        return bins;
    }

    SpectrumBins averageSpectrumBins (const MonoSignal& x, double sampleRate, int fftOrder)
    {
        return averageSpectrumBins (x, sampleRate, fftOrder, 0.0);
    }

    double spectrumDurationSamples (const MonoSignal& x) { return ownDurationSamples (audibleSpan (x)); }

    std::vector<CurvePoint> averageSpectrum (const MonoSignal& x, double sampleRate, int fftOrder)
    {
        return spectrumCurve (averageSpectrumBins (x, sampleRate, fftOrder));
    }

} // namespace mono

std::vector<CurvePoint> computeAverageSpectrum (const juce::AudioBuffer<float>& buffer, double sampleRate, int fftOrder)
{
    return mono::averageSpectrum (MonoSignal (buffer), sampleRate, fftOrder);
}

float spectrumBandEnergyDb (const SpectrumBins& bins, double lowHz, double highHz)
{
    if (bins.empty() || bins.power.size() != bins.magnitude.size())
        return spectrumBandNothingDb;

    // A Hann window spreads a tone's power over 1.5 bins (its noise bandwidth) and sums noise's power over as many.
    constexpr double hannNoiseBandwidthBins = 1.5;
    const double binHz = bins.sampleRate / static_cast<double> (bins.fftSize);
    double sum = 0.0;
    for (size_t k = 1; k < bins.power.size(); ++k)
    {
        const double hz = static_cast<double> (k) * binHz;
        if (hz >= lowHz && hz < highHz)
            sum += bins.power[k];
    }
    if (! (sum > 0.0))
        return spectrumBandNothingDb;
    return amplitudeToDb (static_cast<float> (std::sqrt (sum / hannNoiseBandwidthBins))) + 54.0f;
}

std::array<float, spectrumBandCount> spectrumBandEnergies (const SpectrumBins& bins)
{
    std::array<float, spectrumBandCount> energies {};
    for (size_t b = 0; b < energies.size(); ++b)
        energies[b] = spectrumBandEnergyDb (bins, spectrumBandEdgesHz[b], spectrumBandEdgesHz[b + 1]);
    return energies;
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
        const auto limits = bins != nullptr ? toneShapeLimits (*bins) : ToneShapeLimits {};

        for (int i = 2; i < count; ++i)
        {
            const auto& p = spectrum[static_cast<size_t> (i)];
            const float c = p.y;
            if (p.x < 30.0f)
                continue;

            // The curve ends at 20 kHz: a peak on its last two points stands above the points to its left only, and
            // counts only where the bins show a steady tone there (a 20 kHz tone), not noise that rises to the end.
            const bool atEnd = i > count - 3;
            if (atEnd && bins == nullptr)
                continue;
            if (! (c > spectrum[static_cast<size_t> (i - 1)].y
                   && (i == count - 1 || c > spectrum[static_cast<size_t> (i + 1)].y)))
                continue;
            const float left = std::max (spectrum[static_cast<size_t> (std::max (i - 8, 0))].y, -120.0f);
            const float right = atEnd ? -120.0f : spectrum[static_cast<size_t> (std::min (i + 8, count - 1))].y;
            if (c - std::max (left, right) < 0.9f)
                continue;
            SpectrumPeak peak;
            peak.frequencyHz = p.x;
            peak.dB = c;
            if (bins != nullptr)
            {
                // A tone's peak is its true peak on the bins, which the curve's point nearest it reads too. Any
                // other peak (a resonance, noise) is the curve's own top, where and as the curve reads it, and a
                // lobe that is a tone's only in part is placed on the bins and reads what the curve reads there.
                SpectrumPeak onBins = peak;
                const int bin = measurePeakOnBins (onBins, *bins);
                const double weight = toneWeight (*bins, bin, limits);
                if (atEnd && ! (weight > 0.0 && onBins.frequencyHz <= spectrum.back().x))
                    continue;
                if (weight >= 1.0)
                    peak = onBins;
                else if (weight > 0.0)
                {
                    const auto above =
                        std::lower_bound (spectrum.begin(), spectrum.end(), onBins.frequencyHz,
                                          [] (const CurvePoint& point, float hz) { return point.x < hz; });
                    float atPeak = c;
                    if (above != spectrum.end())
                        atPeak = above == spectrum.begin()
                                         || onBins.frequencyHz * onBins.frequencyHz >= (above - 1)->x * above->x
                                     ? above->y
                                     : (above - 1)->y;
                    peak.frequencyHz = onBins.frequencyHz;
                    peak.dB = std::max (c, atPeak);
                }
                top = std::max (top, peak.dB);
            }
            candidates.push_back (peak);
        }

        candidates.erase (std::remove_if (candidates.begin(), candidates.end(),
                                          [top] (const SpectrumPeak& p)
                                          { return p.dB < top - 54.0f || p.dB < -96.0f; }),
                          candidates.end());
        return candidates;
    }

    /** Whether a peak is a spectral line, as the partials of a periodic sound are: the bins within 6 dB of it span
        fewer than six bins or 3 % of its frequency (about half a semitone), whichever is wider. A resonance, or a filter's bell
        on a broadband sound (an impulse through an EQ), peaks far wider and is no harmonic. */
    bool isLinePeak (const SpectrumPeak& peak, const SpectrumBins& bins)
    {
        const int lastBin = bins.fftSize / 2 - 1;
        const double binHz = bins.sampleRate / static_cast<double> (bins.fftSize);
        const auto& m = bins.wholeFrameMagnitude.empty() ? bins.magnitude : bins.wholeFrameMagnitude;
        if (lastBin < 2 || ! (binHz > 0.0) || static_cast<int> (m.size()) <= lastBin)
            return true;

        int k =
            juce::jlimit (1, lastBin, static_cast<int> (std::round (static_cast<double> (peak.frequencyHz) / binHz)));
        for (const int b : { k - 1, k + 1 })
            if (b >= 1 && b <= lastBin && m[static_cast<size_t> (b)] > m[static_cast<size_t> (k)])
                k = b;

        const double half = 0.5 * m[static_cast<size_t> (k)];
        const int widest = std::max (6, static_cast<int> (0.03 * static_cast<double> (peak.frequencyHz) / binHz));
        int lo = k, hi = k;
        while (lo > 1 && m[static_cast<size_t> (lo - 1)] >= half && hi - lo < widest)
            --lo;
        while (hi < lastBin && m[static_cast<size_t> (hi + 1)] >= half && hi - lo < widest)
            ++hi;
        return hi - lo < widest;
    }

    /** Whether the labelled peaks form a harmonic series of f0. Up to the tenth harmonic a harmonic's window
        (harmonicToleranceCents either side) covers at most half the space to the next one, so there the peaks of
        a noise-like sound fall between harmonics as often as on them. From the fundamental to there, a series holds
        at least two thirds of the peaks' power on its harmonics, and at least two thirds of the peaks that stand
        within 30 dB of the loudest of them are harmonics (inharmonic partials beside a strong fundamental are no
        series). A lone tone is a series of one. */
    bool formsHarmonicSeries (const std::vector<SpectrumPeak>& peaks, float f0)
    {
        const double lowest = f0 * std::pow (2.0, -harmonicToleranceCents / 1200.0);
        const double highest = (harmonicSeriesCheckedUpTo + 0.5) * f0;
        const auto inRange = [&] (const SpectrumPeak& p)
        { return p.frequencyHz >= lowest && p.frequencyHz <= highest; };
        const auto onHarmonic = [] (const SpectrumPeak& p)
        { return p.nearHarmonic && p.harmonicNumber <= harmonicSeriesCheckedUpTo; };

        float top = -1000.0f;
        for (const auto& peak : peaks)
            if (inRange (peak))
                top = std::max (top, peak.dB);

        double powerOn = 0.0, power = 0.0;
        int strongOn = 0, strong = 0;
        for (const auto& peak : peaks)
        {
            if (! inRange (peak))
                continue;
            const double p = std::pow (10.0, static_cast<double> (peak.dB) / 10.0);
            const bool harmonic = onHarmonic (peak);
            power += p;
            powerOn += harmonic ? p : 0.0;
            if (peak.dB >= top - harmonicSeriesStrongPeakDb)
            {
                ++strong;
                strongOn += harmonic ? 1 : 0;
            }
        }
        return power > 0.0 && powerOn >= harmonicSeriesShare * power
               && static_cast<double> (strongOn) >= harmonicSeriesShare * static_cast<double> (strong);
    }

    /** Keeps the loudest candidates, at most 48 and none within 32 cents of a louder one,
        sorts them by frequency and labels them against their fundamental where they form a harmonic series
        (otherwise they stay unlabelled). With the bins, only a line (isLinePeak) is a harmonic. */
    std::vector<SpectrumPeak> acceptAndLabel (std::vector<SpectrumPeak> candidates, const SpectrumBins* bins)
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
                peak.nearHarmonic = std::abs (peak.deltaCents) <= harmonicToleranceCents
                                    && (bins == nullptr || isLinePeak (peak, *bins));
            }
            if (! formsHarmonicSeries (peaks, f0))
                for (auto& peak : peaks)
                    peak = unlabelled (peak);
        }
        return peaks;
    }
} // namespace

std::vector<SpectrumPeak> findSpectrumPeaks (const std::vector<CurvePoint>& spectrum)
{
    return acceptAndLabel (findCandidates (spectrum, nullptr), nullptr);
}

std::vector<SpectrumPeak> findSpectrumPeaks (const std::vector<CurvePoint>& spectrum, const SpectrumBins& bins)
{
    const auto* measured = bins.empty() ? nullptr : &bins;
    return acceptAndLabel (findCandidates (spectrum, measured), measured);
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
            if (nearest != nullptr && nearestCents <= harmonicToleranceCents)
            {
                ++matched;
                const double weight =
                    juce::jlimit (0.0, 1.0, (static_cast<double> (nearest->dB) - (top - 54.0)) / 54.0);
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
                      [] (const SpectrumPeak& a, const SpectrumPeak& b)
                      { return a.harmonicNumber < b.harmonicNumber; });
    if (selected.size() > 18)
        selected.resize (18);
    return selected;
}

} // namespace veldranix::audio_doctor
