#include "audio_doctor/engine/SpectrumAnalysis.h"

#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/ComplexFft.h"
#include "audio_doctor/engine/MonoAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <deque>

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

    /** The lowest frequency a peak that is no steady tone is looked for at (a tone is from the curve's start on). */
    constexpr float lowestBroadbandPeakHz = 30.0f;

    /** A burst of L seconds of a tone keeps all but about 1 / (pi^2 x this) of its energy within this many hertz over
        L of its frequency; a steady tone is read over that width, widened by toneLobeBins bins of the transform (the
        Hann window's main lobe). */
    constexpr double toneLobeCycles = 5.0;
    constexpr double toneLobeBins = 3.0;
    /** A tone's lobe stands this far (in dB) above the power of its surroundings, from its width to three times it on
        either side, over as wide a band: from the first value it reads partly as a tone, from the second fully. A tone
        alone that starts and stops at once stands only about 21 dB above its own skirt there, and an equaliser that
        lifts the skirt against the tone (a shelf beside it, a bell's flank) or a compressor's harmonics beside it take
        several dB of that off while it stays as much a tone: it reads fully as one with 9 dB to spare. */
    constexpr double toneProminenceNoneDb = 6.0;
    constexpr double toneProminenceFullDb = 12.0;
    /** A burst of fewer periods than this is no tone (a click); from there to toneReadPeriods it is read more and
        more as one, in proportion to the octaves of its length. */
    constexpr double toneFewestPeriods = 0.5;
    /** A burst shorter than a millisecond spreads its energy over more than a kilohertz either side, as a click does:
        it is read more and more as a tone over the two octaves of length below that, from a quarter of it. */
    constexpr double toneShortestSeconds = 0.00025;
    constexpr double toneClickSeconds = 0.001;
    /** A tone of length L keeps about nine tenths of its energy within 1 / L of its frequency (its main lobe, widened
        by toneLobeBins), at any length and number of periods. A burst of a few milliseconds spreads its lobe over
        kilohertz, as wide as the band of a noise as short, whose energy its main lobe holds a share of only as
        large as that band is narrow: up to toneClickSeconds a lobe is a tone's only as far as its main lobe holds a
        tone's share (partly from the first value, fully from the second), and less and less so over the two octaves of
        length to toneSpreadSeconds, from where a tone's lobe is narrower than a noise's band. */
    constexpr double toneMainLobeShareNone = 0.65;
    constexpr double toneMainLobeShareFull = 0.85;
    constexpr double toneSpreadSeconds = 0.004;

    /** The display's triangular smoothing: its half-width is 0.6 % of the frequency, at most 18 bins of a 16384-point
        transform at 48 kHz (52.7 Hz), of which up to 9 bins (26.4 Hz) are read either side. */
    constexpr double smoothingShareOfFrequency = 0.006;
    constexpr double smoothingWidestHz = 18.0 * spectrumBroadbandBandwidthHz;
    constexpr double smoothingReachHz = 9.0 * spectrumBroadbandBandwidthHz;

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

    /** The display's smoothing at fractional bin t of a transform whose bins are binHz wide: the triangle's half-width
        in bins, and how many bins either side are read (0: none, the bins are interpolated). */
    struct Smoothing
    {
        double width = 0.0;
        int reach = 0;
    };

    Smoothing smoothingAt (double t, double binHz)
    {
        const double width = std::min (smoothingShareOfFrequency * t, smoothingWidestHz / binHz);
        if (width < 1.0)
            return {};
        return { width, std::min (static_cast<int> (std::ceil (width)),
                                  std::max (1, static_cast<int> (std::ceil (smoothingReachHz / binHz - 1.0e-9)))) };
    }

    /** 1 at or above full, 0 at or below none, straight between (none < full). */
    double rampUp (double value, double none, double full)
    {
        return juce::jlimit (0.0, 1.0, (value - none) / (full - none));
    }

    /** The sums of the bins' power over stretches of the frequency axis, bin k covering [k - 1/2, k + 1/2) (bins 1 to
        the last but one, the Nyquist bin and DC left out), read as a straight line within a bin. */
    class PowerSums
    {
    public:
        explicit PowerSums (const SpectrumBins& bins)
            : power (bins.power), lastBin (static_cast<int> (bins.power.size()) - 1)
        {
            sum.assign (power.size() + 1, 0.0);
            moment.assign (power.size() + 1, 0.0);
            for (int k = 1; k <= lastBin; ++k)
            {
                sum[static_cast<size_t> (k + 1)] = sum[static_cast<size_t> (k)] + power[static_cast<size_t> (k)];
                moment[static_cast<size_t> (k + 1)] =
                    moment[static_cast<size_t> (k)] + power[static_cast<size_t> (k)] * static_cast<double> (k);
            }
        }

        double lowest() const noexcept { return 0.5; }
        double highest() const noexcept { return lastBin + 0.5; }

        /** The power over [a, b) (clamped to the bins) and its first moment (in bins). */
        std::pair<double, double> over (double a, double b) const noexcept
        {
            a = juce::jlimit (lowest(), highest(), a);
            b = juce::jlimit (lowest(), highest(), b);
            if (! (b > a))
                return { 0.0, 0.0 };
            const auto [sb, mb] = below (b);
            const auto [sa, ma] = below (a);
            return { sb - sa, mb - ma };
        }

        /** The centre of the power within halfWidth either side of it (in bins), from start on until it holds still. */
        double centreOver (double start, double halfWidth) const noexcept
        {
            double centre = start;
            for (int pass = 0; pass < 32; ++pass)
            {
                const auto [energy, moment] = over (centre - halfWidth, centre + halfWidth);
                if (! (energy > 0.0))
                    break;
                const double next = juce::jlimit (lowest(), highest(), moment / energy);
                const bool still = std::abs (next - centre) < 1.0e-9 * halfWidth;
                centre = next;
                if (still)
                    break;
            }
            return centre;
        }

    private:
        std::pair<double, double> below (double x) const noexcept
        {
            const int k = std::min (lastBin, static_cast<int> (std::floor (x + 0.5)));
            const double part = x + 0.5 - k;
            const double p = k >= 1 ? power[static_cast<size_t> (k)] : 0.0;
            const auto i = static_cast<size_t> (std::max (k, 0));
            return { sum[i] + part * p, moment[i] + part * p * (k - 0.5 + part / 2.0) };
        }

        const std::vector<double>& power;
        int lastBin;
        std::vector<double> sum, moment;
    };

    /** A steady tone found in the bins: its frequency, its level on the spectrum's scale and how surely it is a
        tone (0 .. 1). */
    struct ToneLine
    {
        double position = 0.0; // fractional bin
        double dB = 0.0;
        double weight = 0.0;
    };

    /** The steady tones of the bins. A tone's energy lies within a lobe around its frequency whose width follows from
        the sound's length (toneLobeCycles over it, plus toneLobeBins of the transform); each bin that is the loudest
        within a lobe's width either side is a candidate. Its lobe is centred on the power's centre there, which is
        the tone's frequency, and its level is the lobe's energy less what the surroundings (from one to three lobe
        widths away) put into as wide a band, over the Hann window's noise bandwidth, per the duration the bins are
        read per: a tone of amplitude A reads 20 log10 (A / 2) + 54 from the length where its lobe holds its
        energy, and less, in proportion to its energy, while it is shorter. It is a tone as far as its lobe stands
        above its surroundings (toneProminenceNoneDb to toneProminenceFullDb), as far as its surroundings are there
        to be measured (at least one lobe width of them, fully from two) and, in a burst of a few milliseconds, as far
        as its main lobe holds a tone's share of its energy (toneMainLobeShareNone to toneMainLobeShareFull). Everything
        is a frequency or a time: the same sound reads the same lines at any rate. */
    std::vector<ToneLine> toneLines (const SpectrumBins& bins)
    {
        std::vector<ToneLine> lines;
        if (bins.empty() || bins.power.size() < 4)
            return lines;
        const int lastBin = static_cast<int> (bins.power.size()) - 1;
        const double binHz = bins.sampleRate / static_cast<double> (bins.fftSize);
        const double seconds = std::max (bins.soundSeconds, 1.0 / bins.sampleRate);
        const double lobe = (toneLobeCycles / seconds) / binHz + toneLobeBins; // half-width in bins
        const PowerSums sums (bins);
        const auto& p = bins.power;

        // the bins that are the loudest within a lobe's half-width either side (the first of equal ones)
        const int reach = static_cast<int> (std::ceil (lobe));
        std::deque<int> window; // indices of decreasing power
        std::vector<int> candidates;
        for (int right = 1; right <= lastBin + reach; ++right)
        {
            if (right <= lastBin)
            {
                while (! window.empty() && p[static_cast<size_t> (window.back())] < p[static_cast<size_t> (right)])
                    window.pop_back();
                window.push_back (right);
            }
            const int centre = right - reach;
            if (centre < 1)
                continue;
            while (window.front() < centre - reach)
                window.pop_front();
            const int top = window.front();
            if (top == centre && p[static_cast<size_t> (centre)] > 0.0)
            {
                candidates.push_back (centre);
            }
        }

        for (const int k : candidates)
        {
            // the lobe's centre: the power's centre over the lobe, from the loudest bin on until it holds still (so
            // that which of two equal bins was the loudest changes nothing)
            const double centre = sums.centreOver (k, lobe);
            const double inLobe = sums.over (centre - lobe, centre + lobe).first;
            const double lobeWidth = std::min (centre + lobe, sums.highest()) - std::max (centre - lobe, sums.lowest());
            const double around = sums.over (centre - 3.0 * lobe, centre - lobe).first
                                  + sums.over (centre + lobe, centre + 3.0 * lobe).first;
            const double aroundWidth =
                std::max (0.0, std::min (centre - lobe, sums.highest()) - std::max (centre - 3.0 * lobe, sums.lowest()))
                + std::max (0.0,
                            std::min (centre + 3.0 * lobe, sums.highest()) - std::max (centre + lobe, sums.lowest()));
            const double density = aroundWidth > 0.0 ? around / aroundWidth : 0.0;
            const double tone = inLobe - density * lobeWidth;
            if (! (tone > 0.0))
                continue;
            const double prominenceDb =
                density > 0.0 ? 10.0 * std::log10 (tone / (density * 2.0 * lobe)) : toneProminenceFullDb;
            const double periods = seconds * centre * binHz;
            const double mainLobe = (1.0 / seconds) / binHz + toneLobeBins;
            const double mainLobeShare = sums.over (centre - mainLobe, centre + mainLobe).first / inLobe;
            // The tone's frequency: the power's centre over its main lobe, from the lobe's centre on until it holds
            // still. The whole lobe of a short low tone reaches into the skirt of the tone's image at the negative
            // frequency, whose energy and beating with the tone move the lobe's centre by up to 3 % (with the phase);
            // the main lobe holds little of it.
            const double position = sums.centreOver (centre, mainLobe);
            const double spread =
                1.0 - rampUp (std::log2 (seconds), std::log2 (toneClickSeconds), std::log2 (toneSpreadSeconds));
            const double weight =
                rampUp (prominenceDb, toneProminenceNoneDb, toneProminenceFullDb)
                * rampUp (std::log2 (std::max (aroundWidth / lobe, 1.0e-9)), -2.0, 1.0)
                * rampUp (std::log2 (std::max (periods, 1.0e-9)), std::log2 (toneFewestPeriods),
                          std::log2 (toneReadPeriods))
                * rampUp (std::log2 (seconds), std::log2 (toneShortestSeconds), std::log2 (toneClickSeconds))
                * (1.0 - spread * (1.0 - rampUp (mainLobeShare, toneMainLobeShareNone, toneMainLobeShareFull)));
            if (! (weight > 0.0))
                continue;
            // a Hann window's frames spread a tone's power over its noise bandwidth, 1.5 bins
            lines.push_back ({ position, 10.0 * std::log10 (tone / 1.5) + 54.0, weight });
        }
        return lines;
    }

    float frequencyOfPoint (int i)
    {
        const float logLow = std::log10 (20.0f);
        const float logHigh = std::log10 (20000.0f);
        return std::pow (
            10.0f, logLow + static_cast<float> (i) * (logHigh - logLow) / static_cast<float> (spectrumPoints - 1));
    }

    /** A steady tone this close outside the curve's ends (a semitone: the centre of a short low tone's lobe lies a little off) is drawn at the end point: a
        tone of 20 Hz or 20 kHz keeps its level and peak wherever its measured frequency falls around the end. */
    constexpr double toneBeyondEndsRatio = 1.06;

    /** The grid point nearest a fractional bin on the log axis (t: the grid's fractional bins); -1 outside the grid
        (beyond toneBeyondEndsRatio). */
    int nearestPoint (const std::vector<double>& t, double position)
    {
        if (position < t.front() / toneBeyondEndsRatio || position > t.back() * toneBeyondEndsRatio)
            return -1;
        const auto above = std::lower_bound (t.begin(), t.end(), position);
        auto nearest = above;
        if (above == t.end() || (above != t.begin() && position * position < *(above - 1) * *above))
            nearest = above - 1;
        return static_cast<int> (nearest - t.begin());
    }

    std::vector<double> pointBins (const SpectrumBins& bins)
    {
        std::vector<double> t (static_cast<size_t> (spectrumPoints));
        for (int i = 0; i < spectrumPoints; ++i)
            t[static_cast<size_t> (i)] =
                static_cast<double> (frequencyOfPoint (i)) * static_cast<double> (bins.fftSize) / bins.sampleRate;
        return t;
    }

    /** The curve of the bins with the grid point of each steady tone: the broadband reading of every point, lifted at
        the point nearest a tone to the tone's level, in proportion to how surely it is one. */
    struct CurveWithTones
    {
        std::vector<CurvePoint> curve;
        std::vector<int> tonePoint; // per tone line: its grid point (-1: none, or it lifts nothing)
        std::vector<ToneLine> tones;
    };

    CurveWithTones curveWithTones (const SpectrumBins& bins)
    {
        CurveWithTones result;
        if (bins.empty())
            return result;

        const int lastBin = static_cast<int> (bins.power.size()) - 1;
        const double binHz = bins.sampleRate / static_cast<double> (bins.fftSize);

        // every bin the level of a broadband sound, from its energy
        std::vector<double> broadbandPower (bins.power.size(), 0.0);
        std::vector<float> broadbandLevel (bins.power.size(), -66.0f);
        for (int b = 1; b <= lastBin; ++b)
        {
            const auto i = static_cast<size_t> (b);
            broadbandPower[i] = bins.power[i] * bins.broadbandPowerGain;
            broadbandLevel[i] = amplitudeToDb (static_cast<float> (std::sqrt (broadbandPower[i]))) + 54.0f;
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

        // Where the bins are finer than the grid the curve is smoothed, in power (a tone keeps its energy there, and
        // noise its mean level); where it is also wider than a bin each point covers several bins.
        const auto pointValue = [&] (double ti)
        {
            const auto smoothing = smoothingAt (ti, binHz);
            if (smoothing.reach == 0)
                return static_cast<double> (interpolated (broadbandLevel, ti));
            double weightSum = 0.0, sum = 0.0;
            for (int j = -smoothing.reach; j <= smoothing.reach; ++j)
            {
                const double weight =
                    std::max (0.0, 1.0 - std::abs (static_cast<double> (j)) / (smoothing.width + 0.0001));
                sum += weight * interpolated (broadbandPower, ti + j);
                weightSum += weight;
            }
            return static_cast<double> (
                amplitudeToDb (static_cast<float> (std::sqrt (sum / std::max (weightSum, 0.0001)))) + 54.0f);
        };

        const auto t = pointBins (bins);
        result.curve.reserve (spectrumPoints);
        for (int i = 0; i < spectrumPoints; ++i)
            result.curve.push_back (
                { frequencyOfPoint (i), static_cast<float> (pointValue (t[static_cast<size_t> (i)])) });

        // The point nearest a steady tone reads its level; a lobe that is a tone's in part reads between it and the
        // point's broadband reading, in proportion.
        result.tones = toneLines (bins);
        result.tonePoint.assign (result.tones.size(), -1);
        std::vector<double> broadbandAt (static_cast<size_t> (spectrumPoints), std::nan (""));
        for (size_t l = 0; l < result.tones.size(); ++l)
        {
            const auto& tone = result.tones[l];
            const int i = nearestPoint (t, tone.position);
            if (i < 0)
                continue;
            auto& point = result.curve[static_cast<size_t> (i)];
            auto& broadband = broadbandAt[static_cast<size_t> (i)];
            if (std::isnan (broadband))
                broadband = point.y;
            if (tone.dB > broadband)
            {
                point.y = std::max (point.y, static_cast<float> (broadband + tone.weight * (tone.dB - broadband)));
                result.tonePoint[l] = i;
            }
        }
        return result;
    }
} // namespace

std::vector<CurvePoint> spectrumCurve (const SpectrumBins& bins) { return curveWithTones (bins).curve; }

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

    SoundingSpan audibleSpan (const MonoSignal& x, double sampleRate)
    {
        const std::int64_t length = x.size();
        const std::int64_t audibleSpanBlock =
            std::max<std::int64_t> (1, std::llround (audibleSpanBlockSeconds * std::max (sampleRate, 0.0)));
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

        /** The samples a sound of this audible span is read per: its length, at least minimumSpectrumSeconds. */
        double ownDurationSamples (const mono::SoundingSpan& span, double sampleRate) noexcept
        {
            return std::max (static_cast<double> (span.end - span.start), minimumSpectrumSeconds * sampleRate);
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

    } // namespace

    SpectrumBins averageSpectrumBins (const MonoSignal& x, double sampleRate, int fftOrder, double perSamples)
    {
        // The transform lasts as long at every rate (2^fftOrder samples at 48 kHz, to the nearest power of two), so
        // that its bins are as wide in hertz, and its frames are zero-padded beyond the file: a file of any length
        // reads the spectrum the same sound reads inside a longer one. A file without a sample has none.
        SpectrumBins bins;
        const int order = spectrumTransformOrder (fftOrder, sampleRate);
        if (! (sampleRate > 0.0) || order < 2 || order > 24 || x.size() == 0)
            return bins;
        const int n = 1 << order;
        const auto span = audibleSpan (x, sampleRate);

        // The power of every bin is its energy per the duration: a steady sound reads its level at any length from
        // minimumSpectrumSeconds up, a shorter one its energy per that time, and a WET read per the duration of its
        // DRY reads its energy ratio to it, bin by bin and band by band.
        bins.power = energyPerBin (x, order, span);
        bins.sampleRate = sampleRate;
        bins.fftSize = n;
        bins.durationSamples = perSamples > 0.0 ? perSamples : ownDurationSamples (span, sampleRate);
        bins.soundSeconds = static_cast<double> (span.end - span.start) / sampleRate;
        const double scale = 1.0 / (4.0 * static_cast<double> (n) * bins.durationSamples);
        for (auto& p : bins.power)
            p *= scale;
        bins.power[0] = 0.0;
        bins.broadbandPowerGain =
            juce::MathConstants<double>::pi / 4.0 * spectrumBroadbandBandwidthHz * static_cast<double> (n) / sampleRate;
        return bins;
    }

    SpectrumBins averageSpectrumBins (const MonoSignal& x, double sampleRate, int fftOrder)
    {
        return averageSpectrumBins (x, sampleRate, fftOrder, 0.0);
    }

    double spectrumDurationSamples (const MonoSignal& x, double sampleRate)
    {
        return ownDurationSamples (audibleSpan (x, sampleRate), sampleRate);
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

float spectrumBandEnergyDb (const SpectrumBins& bins, double lowHz, double highHz)
{
    if (bins.empty())
        return spectrumBandNothingDb;

    // A Hann window spreads a tone's power over 1.5 bins (its noise bandwidth) and sums noise's power over as many.
    // The band's edges cut the bins they fall in, in proportion.
    constexpr double hannNoiseBandwidthBins = 1.5;
    const double binHz = bins.sampleRate / static_cast<double> (bins.fftSize);
    const double sum = PowerSums (bins).over (lowHz / binHz, highHz / binHz).first;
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
    /** Points of the curve that stand out from their surroundings (the display's view of a peak), within 54 dB of
        the loudest and not below -96. With the bins, a point that a steady tone lifts (the point nearest its
        frequency) is placed at the tone's frequency and reads what the curve reads there, from the curve's start
        (20 Hz) to its end; any other peak is the curve's own top, where and as the curve reads it, from
        lowestBroadbandPeakHz on and away from the curve's ends. The frequencies of the peaks that are steady tones
        (surely: a weight of one half or more) go to lines. */
    std::vector<SpectrumPeak> findCandidates (const std::vector<CurvePoint>& spectrum, const SpectrumBins* bins,
                                              std::vector<float>& lines)
    {
        const int count = static_cast<int> (spectrum.size());
        std::vector<SpectrumPeak> candidates;
        if (count < 5)
            return candidates;

        float top = -120.0f;
        for (const auto& p : spectrum)
            top = std::max (top, p.y);

        std::vector<const ToneLine*> toneAt (static_cast<size_t> (count), nullptr);
        CurveWithTones measured;
        if (bins != nullptr)
        {
            measured = curveWithTones (*bins);
            for (size_t l = 0; l < measured.tones.size(); ++l)
                if (const int i = measured.tonePoint[l]; i >= 0 && i < count)
                {
                    auto& at = toneAt[static_cast<size_t> (i)];
                    if (at == nullptr || measured.tones[l].weight > at->weight)
                        at = &measured.tones[l];
                }
        }
        const double binHz = bins != nullptr ? bins->sampleRate / static_cast<double> (bins->fftSize) : 0.0;

        for (int i = 0; i < count; ++i)
        {
            const auto& p = spectrum[static_cast<size_t> (i)];
            const float c = p.y;
            const auto* tone = toneAt[static_cast<size_t> (i)];
            const bool atStart = i<2, atEnd = i> count - 3;
            if (tone == nullptr && (p.x < lowestBroadbandPeakHz || atStart || atEnd))
                continue;
            if (! ((i == 0 || c > spectrum[static_cast<size_t> (i - 1)].y)
                   && (i == count - 1 || c > spectrum[static_cast<size_t> (i + 1)].y)))
                continue;
            const float left =
                atStart ? -120.0f : std::max (spectrum[static_cast<size_t> (std::max (i - 8, 0))].y, -120.0f);
            const float right = atEnd ? -120.0f : spectrum[static_cast<size_t> (std::min (i + 8, count - 1))].y;
            if (c - std::max (left, right) < 0.9f)
                continue;
            SpectrumPeak peak;
            peak.frequencyHz = p.x;
            peak.dB = c;
            if (tone != nullptr)
            {
                peak.frequencyHz = static_cast<float> (tone->position * binHz);
                if (tone->weight >= 0.5)
                    lines.push_back (peak.frequencyHz);
            }
            candidates.push_back (peak);
        }

        candidates.erase (std::remove_if (candidates.begin(), candidates.end(),
                                          [top] (const SpectrumPeak& p)
                                          { return p.dB < top - 54.0f || p.dB < -96.0f; }),
                          candidates.end());
        return candidates;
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
        (otherwise they stay unlabelled). With the bins, only a steady tone (one of lines) is a harmonic: a
        resonance, or a filter's bell on a broadband sound, is none. */
    std::vector<SpectrumPeak> acceptAndLabel (std::vector<SpectrumPeak> candidates, const SpectrumBins* bins,
                                              const std::vector<float>& lines)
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
                peak.nearHarmonic =
                    std::abs (peak.deltaCents) <= harmonicToleranceCents
                    && (bins == nullptr || std::find (lines.begin(), lines.end(), peak.frequencyHz) != lines.end());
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
    std::vector<float> lines;
    return acceptAndLabel (findCandidates (spectrum, nullptr, lines), nullptr, lines);
}

std::vector<SpectrumPeak> findSpectrumPeaks (const std::vector<CurvePoint>& spectrum, const SpectrumBins& bins)
{
    const auto* measured = bins.empty() ? nullptr : &bins;
    std::vector<float> lines;
    auto candidates = findCandidates (spectrum, measured, lines);
    return acceptAndLabel (std::move (candidates), measured, lines);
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
