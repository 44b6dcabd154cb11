#include "audio_doctor/engine/DecayReading.h"

#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/LineFit.h"
#include "audio_doctor/engine/MonoAnalysis.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    double decibels (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-30)); }

    /** The mean power per sample of consecutive blocks of block samples from sample from to the end. */
    std::vector<double> blockPower (const MonoSignal& x, std::int64_t from, std::int64_t block)
    {
        std::vector<double> power;
        const auto length = x.size();
        if (block < 1 || from < 0 || from >= length)
            return power;
        power.reserve (static_cast<size_t> ((length - from + block - 1) / block));
        for (auto s = from; s < length; s += block)
        {
            const auto end = std::min (length, s + block);
            power.push_back (mono::sumOfSquares (x, s, end) / static_cast<double> (end - s));
        }
        return power;
    }

    /** The frequency at which the weight of topOctaveEnergy peaks. */
    constexpr double topOctavesHz = 6000.0;

    /** The width of the Gaussian of topOctaveEnergy (seconds), and how far its kernel reaches on either side
        (samples). */
    double topOctavesSigma() { return 1.0 / (2.0 * juce::MathConstants<double>::pi * topOctavesHz); }

    std::int64_t topOctavesReach (double sampleRate)
    {
        return static_cast<std::int64_t> (std::ceil (5.0 * topOctavesSigma() * sampleRate));
    }

    /** The energy over [from, to) of the signal through the derivative of a Gaussian whose weight peaks at
        topOctavesHz: the sound weighed by the square of its frequency up to its top octaves, where a 10 ms stretch
        holds fifty periods and more, and falling fast above them (18 dB under the peak at 16 kHz, 33 dB at 20 kHz,
        53 dB at 24 kHz). A held noise of any colour reads one level over a few milliseconds there, where its low
        octaves (a pink noise's bulk) scatter by decibels. The kernel is laid out in time, so that every rate from
        44.1 kHz up weighs alike (within 0.01 dB up to 16 kHz): one sound reads the same at every rate, whatever it
        holds above 20 kHz, and in the same unit (the energy per second of the filtered sound). Only the samples in
        [soundFrom, soundTo) are read (silence about them): the response to either edge of that stretch reaches
        topOctavesReach beyond it. Each sample of the filtered sound weighs weight (its index) in the sum. */
    template <typename Weight>
    double weighedTopOctaveEnergy (const MonoSignal& x, double sampleRate, std::int64_t from, std::int64_t to,
                                   std::int64_t soundFrom, std::int64_t soundTo, Weight&& weight)
    {
        soundFrom = std::max<std::int64_t> (soundFrom, 0);
        soundTo = soundTo < 0 ? x.size() : std::min (soundTo, x.size());
        const auto half = topOctavesReach (sampleRate);
        from = std::max (from, soundFrom - half);
        to = std::min (to, soundTo + half);
        if (from >= to || ! (sampleRate > 0.0))
            return 0.0;
        const double sigma = topOctavesSigma();
        const auto taps = 2 * half + 1;
        std::vector<double> kernel (static_cast<size_t> (taps));
        for (std::int64_t k = 0; k < taps; ++k)
        {
            const double t = static_cast<double> (k - half) / sampleRate;
            kernel[static_cast<size_t> (k)] =
                -t / (sigma * sigma) * std::exp (-t * t / (2.0 * sigma * sigma)) / sampleRate;
        }
        constexpr std::int64_t step = 1 << 15;
        std::vector<float> chunk;
        double sum = 0.0;
        for (auto s = from; s < to; s += step)
        {
            const auto n = std::min (step, to - s);
            const auto first = s - half, count = n + 2 * half;
            chunk.assign (static_cast<size_t> (count), 0.0f); // silence outside the stretch read
            const auto a = std::max (first, soundFrom), b = std::min (first + count, soundTo);
            if (b > a)
                x.read (a, static_cast<int> (b - a), chunk.data() + (a - first));
            for (std::int64_t i = 0; i < n; ++i)
            {
                double y = 0.0;
                for (std::int64_t k = 0; k < taps; ++k)
                    y += kernel[static_cast<size_t> (k)]
                         * static_cast<double> (chunk[static_cast<size_t> (i + taps - 1 - k)]);
                sum += weight (s + i) * y * y;
            }
        }
        return sum / sampleRate;
    }

    double topOctaveEnergy (const MonoSignal& x, double sampleRate, std::int64_t from, std::int64_t to,
                            std::int64_t soundFrom = 0, std::int64_t soundTo = -1)
    {
        return weighedTopOctaveEnergy (x, sampleRate, from, to, soundFrom, soundTo, [] (std::int64_t) { return 1.0; });
    }

    std::int64_t samplesOf (double seconds, double sampleRate)
    {
        return std::max<std::int64_t> (1, std::llround (seconds * sampleRate));
    }

    /** The blocks the level of an interrupted noise is read in, and the blocks its start, its end and its floor are
        found in. */
    constexpr double levelBlockSeconds = 0.01, shortBlockSeconds = 0.005;

    double meanOf (const std::vector<double>& p, std::int64_t first, std::int64_t last)
    {
        const auto n = static_cast<std::int64_t> (p.size());
        if (n == 0)
            return 0.0;
        first = std::clamp<std::int64_t> (first, 0, n - 1);
        last = std::clamp<std::int64_t> (last, first, n - 1);
        double sum = 0.0;
        for (auto i = first; i <= last; ++i)
            sum += p[static_cast<size_t> (i)];
        return sum / static_cast<double> (last - first + 1);
    }

    /** The blocks that sound: all up to the last one above digital silence (120 dB under the loudest block). What
        follows it (silence after the sound, a render tail of silence) is no part of the decay. */
    std::int64_t soundingBlocks (const std::vector<double>& p)
    {
        if (p.empty())
            return 0;
        const double silence = *std::max_element (p.begin(), p.end()) * 1.0e-12;
        auto n = static_cast<std::int64_t> (p.size());
        while (n > 0 && ! (p[static_cast<size_t> (n - 1)] > silence))
            --n;
        return n;
    }

    /** The blocks from the first to the last whose mean over five blocks (two on each side, fewer at the ends) lies
        within 3 dB of the largest such mean: where the signal is loudest. */
    struct LoudStretch
    {
        std::int64_t first = 0, last = 0;
    };
    LoudStretch loudStretch (const std::vector<double>& p)
    {
        const auto n = static_cast<std::int64_t> (p.size());
        std::vector<double> mean (p.size());
        for (std::int64_t k = 0; k < n; ++k)
            mean[static_cast<size_t> (k)] = meanOf (p, k - 2, k + 2);
        const double loudest = *std::max_element (mean.begin(), mean.end());
        const double threshold = loudest * std::pow (10.0, -0.3);
        LoudStretch s;
        s.first =
            std::find_if (mean.begin(), mean.end(), [threshold] (double v) { return v >= threshold; }) - mean.begin();
        s.last = n - 1
                 - (std::find_if (mean.rbegin(), mean.rend(), [threshold] (double v) { return v >= threshold; })
                    - mean.rbegin());
        return s;
    }

    /** A steady noise floor the decay meets: its power per sample, and the block after its last. */
    struct NoiseFloor
    {
        double power = 0.0;
        std::int64_t end = 0;
    };

    /** Whether the levels (dB) of blocks [first, end) fall along their least-squares line by more than three of its
        standard errors. */
    bool steadilyFalling (const std::vector<double>& p, std::int64_t first, std::int64_t end)
    {
        const auto count = end - first;
        if (count < 3)
            return false;
        double meanK = 0.0, meanDb = 0.0;
        for (auto k = first; k < end; ++k)
        {
            meanK += static_cast<double> (k);
            meanDb += decibels (p[static_cast<size_t> (k)]);
        }
        meanK /= static_cast<double> (count);
        meanDb /= static_cast<double> (count);
        double kk = 0.0, kd = 0.0;
        for (auto k = first; k < end; ++k)
        {
            const double dk = static_cast<double> (k) - meanK;
            kk += dk * dk;
            kd += dk * (decibels (p[static_cast<size_t> (k)]) - meanDb);
        }
        const double slope = kd / kk;
        double residuals = 0.0;
        for (auto k = first; k < end; ++k)
        {
            const double r = decibels (p[static_cast<size_t> (k)]) - meanDb - slope * (static_cast<double> (k) - meanK);
            residuals += r * r;
        }
        const double standardError = std::sqrt (residuals / static_cast<double> (count - 2) / kk);
        return slope < 0.0 && -slope > 3.0 * standardError;
    }

    /** The floor the sound ends on (5 ms blocks from the onset, those that sound): the mean of its last tenth
        when that tenth is 20 dB or more under the loudest 20 ms and level (its two halves within 1 dB of each other,
        falling at most half as fast as the level fell from the loudest 20 ms to it, and not falling steadily: the
        decay has met it, not slowed down). None when the sound ends on no such floor (digital silence, or a level still falling). */
    NoiseFloor noiseFloor (const std::vector<double>& p5)
    {
        const auto n = static_cast<std::int64_t> (p5.size());
        if (n < 8)
            return {};
        double loudest = 0.0;
        std::int64_t loudestAt = 0;
        for (std::int64_t k = 0; k + 3 < n; ++k)
        {
            const double level = meanOf (p5, k, k + 3);
            if (level > loudest)
            {
                loudest = level;
                loudestAt = k + 2;
            }
        }
        // the last block is left out: the sound's end (or the file's) may cut it short
        const auto last = n - 1;
        const auto tenth = std::max<std::int64_t> (4, last / 10);
        const auto middle = last - tenth / 2;
        const double early = meanOf (p5, last - tenth, middle - 1), late = meanOf (p5, middle, last - 1);
        const double floor = meanOf (p5, last - tenth, last - 1);
        if (! (early > 0.0 && late > 0.0) || middle <= loudestAt || decibels (loudest / floor) < 20.0)
            return {};
        const double fallInStretch = std::abs (decibels (early / late));
        const double fallBefore =
            decibels (loudest / floor) * static_cast<double> (tenth / 2) / static_cast<double> (middle - loudestAt);
        if (fallInStretch >= 1.0 || fallInStretch > 0.5 * fallBefore)
            return {};
        // a floor sounds throughout: a stretch with digital silence in it (the gaps of echoes) is none
        const double silence = loudest * 1.0e-12;
        for (auto k = last - tenth; k < last; ++k)
            if (! (p5[static_cast<size_t> (k)] > silence))
                return {};
        // a floor scatters about one level: the least-squares line through its blocks' levels falls by no more than
        // three of its standard errors, where a slow decay cut off (a second slope, a reverb's tail where the file
        // ends) falls steadily however little
        if (steadilyFalling (p5, last - tenth, last))
            return {};
        return { floor, n };
    }

    /** The power where the signal's decay ends: the mean of the two blocks before the first block from block from on
        past which the level never comes back within 20 dB of it (a cut, to digital silence or to the short ringing
        of a filter after it; at the latest the last block above silence, 120 dB under its loudest block), which may
        hold the cut. Gaps the level comes back from (a delay's echoes) are no end. */
    double endPower (const std::vector<double>& p, std::int64_t from)
    {
        const auto n = static_cast<std::int64_t> (p.size());
        if (n == 0)
            return 0.0;
        const double silence = *std::max_element (p.begin(), p.end()) * 1.0e-12;
        std::vector<double> laterLoudest (p.size() + 1, 0.0); // the loudest block after each, silence as none
        for (auto k = n - 1; k >= 0; --k)
        {
            const double v = p[static_cast<size_t> (k)];
            laterLoudest[static_cast<size_t> (k)] =
                std::max (laterLoudest[static_cast<size_t> (k + 1)], v > silence ? v : 0.0);
        }
        auto lastSounding = n - 1;
        while (lastSounding > 0 && ! (p[static_cast<size_t> (lastSounding)] > silence))
            --lastSounding;
        auto last = std::clamp<std::int64_t> (from, 0, lastSounding);
        while (last < lastSounding
               && ! (p[static_cast<size_t> (last)] > silence
                     && laterLoudest[static_cast<size_t> (last + 1)] < 0.01 * p[static_cast<size_t> (last)]))
            ++last;
        return meanOf (p, last - 2, last - 1);
    }

    /** The sound from the onset in 5 ms blocks, up to its last block above digital silence, and the floor it ends
        on. */
    struct Extent
    {
        std::int64_t block = 1;
        std::vector<double> p5;
        std::int64_t end = 0; // the sample after the sound's last: the floor's end where it ends on one
        NoiseFloor floor;
    };
    Extent extentOf (const MonoSignal& x, double sampleRate, std::int64_t onset, std::int64_t limit = -1)
    {
        Extent e;
        e.block = samplesOf (shortBlockSeconds, sampleRate);
        e.p5 = blockPower (x, onset, e.block);
        if (limit >= 0)
            e.p5.resize (
                std::min (e.p5.size(),
                          static_cast<size_t> ((std::max<std::int64_t> (limit - onset, 0) + e.block - 1) / e.block)));
        e.p5.resize (static_cast<size_t> (soundingBlocks (e.p5)));
        e.floor = noiseFloor (e.p5);
        const auto blocks = e.floor.power > 0.0 ? e.floor.end : static_cast<std::int64_t> (e.p5.size());
        e.end = std::min (x.size(), onset + blocks * e.block);
        return e;
    }

    struct Fit
    {
        float seconds = 0.0f, from = 0.0f, to = 0.0f;
        DecayFitProblem problem = DecayFitProblem::none;
    };

    /** The time of a fall of dropDb from the slope of the curve over [from, to]; the problem when it is not one. */
    Fit fitStretch (const std::vector<CurvePoint>& curve, double from, double to, float dropDb)
    {
        Fit f;
        f.from = static_cast<float> (from);
        f.to = static_cast<float> (to);
        const double slope = decayCurveSlope (curve, from, to);
        if (slope < -0.001)
            f.seconds = static_cast<float> (-static_cast<double> (dropDb) / slope);
        else
            f.problem = DecayFitProblem::tooFewPoints;
        return f;
    }

    Fit failed (DecayFitProblem problem)
    {
        Fit f;
        f.problem = problem;
        return f;
    }

    /** The fit range's upper end, and the highest level at which the curve may enter the range: a fit holds at
        least 15 dB of decay (three quarters of T20's range), not a fall at once past the rest. */
    constexpr float fitUpperDb = -5.0f;
    constexpr float leastDecayInRangeDb = 15.0f;
    float lowestEntryDb (float lowerDb) { return lowerDb + leastDecayInRangeDb; }

    /** How long the integral of an impulse response may take to fall from the fit range's upper end past its lowest
        entry and still fall there at once: a direct sound's fall. A decay falls 5 dB (T20's) in that time only with
        a T60 of 12 ms or less, 15 dB (T30's) with one of 4 ms. */
    constexpr double fallAtOnceSeconds = 0.001;

    /** The seconds after the onset at which the backward integral of the samples [onset, end), less floorPower per
        sample, first falls to each of levelsDb (against its value at the onset; highest first), read at every
        sample: each sample's energy spread evenly over its own period, so that an instant between two samples reads
        the share of the energy after it. One sound reads the same instants at every rate and wherever its samples
        fall. -1 for a level the integral does not reach. */
    std::vector<double> integralFallSeconds (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                             std::int64_t end, double floorPower, const std::vector<float>& levelsDb)
    {
        std::vector<double> seconds (levelsDb.size(), -1.0);
        end = std::min (end, x.size());
        const double total = mono::sumOfSquares (x, onset, end) - floorPower * static_cast<double> (end - onset);
        if (! (total > 0.0) || ! (sampleRate > 0.0))
            return seconds;
        std::vector<double> targets;
        for (const auto db : levelsDb)
            targets.push_back (total * std::pow (10.0, 0.1 * static_cast<double> (db)));
        size_t next = 0;
        double remaining = total; // the energy from the sample at hand on
        x.forEachBlock (onset, end,
                        [&] (const float* s, std::int64_t first, std::int64_t n)
                        {
            for (std::int64_t i = 0; i < n && next < targets.size(); ++i)
            {
                const double energy = static_cast<double> (s[i]) * static_cast<double> (s[i]) - floorPower;
                const double after = remaining - energy;
                for (; next < targets.size() && after <= targets[next]; ++next)
                {
                    const double within =
                        energy > 0.0 ? std::clamp ((remaining - targets[next]) / energy, 0.0, 1.0) : 0.0;
                    seconds[next] = (static_cast<double> (first + i - onset) + within) / sampleRate;
                }
                remaining = after;
            }
            return next < targets.size();
        });
        return seconds;
    }

    /** ISO 3382's integrated impulse response: the curve is monotone, the fit takes its points from -5 dB to
        lowerDb. entrySeconds: how long the integral, read at every sample, takes to fall from -5 dB to the lowest
        entry of the range (-1 where it does not): within fallAtOnceSeconds it falls into the range at once. */
    Fit fitIntegratedImpulse (const std::vector<CurvePoint>& curve, const std::vector<double>& p5, double floorPower,
                              double blockSeconds, double entrySeconds, float lowerDb, float dropDb)
    {
        const auto first =
            std::find_if (curve.begin(), curve.end(), [] (const CurvePoint& p) { return p.y <= fitUpperDb; });
        const auto below = std::find_if (first, curve.end(), [lowerDb] (const CurvePoint& p) { return p.y < lowerDb; });
        if (first == curve.end() || std::distance (first, below) < 4)
            return failed (below == curve.end() && first != curve.end() ? DecayFitProblem::decayEnds
                                                                        : DecayFitProblem::tooFewPoints);
        const auto last = below - 1;

        // the level where the fit ends (20 ms about it) against the floor, or against where the decay ends
        const auto block = static_cast<std::int64_t> (std::floor (last->x / blockSeconds));
        const double lowerEndPower = meanOf (p5, block - 2, block + 1);
        if (floorPower > 0.0)
        {
            if (decibels (lowerEndPower / floorPower) < 10.0)
                return failed (DecayFitProblem::noiseFloor);
        }
        else if (below == curve.end() || decibels (lowerEndPower / endPower (p5, block - 2)) < 10.0)
        {
            return failed (DecayFitProblem::decayEnds);
        }
        if (entrySeconds >= 0.0 && entrySeconds < fallAtOnceSeconds)
            return failed (DecayFitProblem::fallsAtOnce);
        return fitStretch (curve, first->x, last->x, dropDb);
    }

    /** ISO 3382's interrupted noise: the level curve after the stop scatters about its course, so the fit's ends are
        found on a mean over three points (each with its neighbours after the stop); the fit takes every point from the
        first at -5 dB to the first at lowerDb. The response reaches its steady state only where the excitation
        sounded half the decay time or more (ISO 3382-2): a shorter one reads no decay of the system it excites.
        soundEnds: digital silence follows the sound, so a level that falls to it within the block after the stop
        ends there; else the file ends while it sounds. excitation: the level of the response's excitation in the
        same blocks against its own steady state (empty where it is not known): the range must begin where the
        excitation has stopped. */
    Fit fitInterruptedNoise (const std::vector<CurvePoint>& curve, const std::vector<double>& p, std::int64_t stop,
                             double floorPower, double steadyPower, double excitationSeconds, bool soundEnds,
                             const std::vector<double>& excitation, float lowerDb, float dropDb)
    {
        const auto n = static_cast<std::int64_t> (p.size());
        const auto smoothedDb = [&] (std::int64_t k)
        { return decibels (meanOf (p, std::max (stop + 1, k - 1), k + 1) / steadyPower); };
        auto upper = stop + 1;
        while (upper < n && smoothedDb (upper) > fitUpperDb)
            ++upper;
        // No point after the stop lies 5 dB down: where the sound falls to digital silence within the block after
        // the stop, its decay ends there (the same sound at another rate may hold one more block, of its silence);
        // where the file ends first, the source still sounds.
        if (upper >= n)
            return failed (soundEnds ? DecayFitProblem::decayEnds : DecayFitProblem::sourceSounds);
        if (floorPower > 0.0 && decibels (floorPower / steadyPower) > lowerDb - 10.0)
            return failed (DecayFitProblem::noiseFloor);
        auto lower = upper;
        while (lower < n && smoothedDb (lower) > lowerDb)
            ++lower;
        if (lower < n && lower - upper + 1 < 4)
            return failed (DecayFitProblem::tooFewPoints); // the level falls through the range at once: no decay
        if (floorPower <= 0.0 && (lower >= n || decibels (endPower (p, upper) / steadyPower) > lowerDb - 10.0))
            return failed (DecayFitProblem::decayEnds);
        // ISO 3382's interrupted noise reads the decay after the source is switched off. An excitation that fades still
        // sounds after the stop: where it still lies within 20 dB of its steady state (as close as the stop itself is
        // found) in the block after the one where the response's range begins, the response's fall there is the fade's;
        // in the range's first block too, where it also lies within 3 dB of the response's own level there (its direct
        // sound may make half of that level or more). A cut holds no such block: its stop is its last sample within 20
        // dB of its steady state. A response whose direct sound lies far above its reverberation (a reverb at a low
        // mix) falls 5 dB in the fade's last block, and from there the fit would read the fade's end and the
        // reverberation under it as one decay (ZamVerb room 5 at 32 % after a 29 ms linear fade read T20 0.70-1.10 s,
        // by where the fade began in a block, where its impulse response falls at once past all but 8 dB of the range);
        // a reverb that holds the level 8 dB over a fade's last block (ZamVerb room 5 at 69 %) reads its own decay
        // there. A response that follows its excitation within 1 dB all the way (an identity, a gain, an equaliser) has
        // no decay of its own: it reads the fall its excitation's own reading reads.
        if (! excitation.empty())
        {
            const auto excitationDb = [&] (std::int64_t k)
            { return decibels (meanOf (excitation, std::max (stop + 1, k - 1), k + 1)); };
            bool follows = true;
            for (auto k = stop + 1; k <= std::min (lower, n - 1) && follows; ++k)
                follows = std::abs (smoothedDb (k) - excitationDb (k)) <= 1.0;
            const auto sounds = [&] (std::int64_t k)
            { return k < n && decibels (excitation[static_cast<size_t> (k)]) > -20.0; };
            const auto makesTheLevel = [&] (std::int64_t k) {
                return decibels (excitation[static_cast<size_t> (k)])
                       > decibels (p[static_cast<size_t> (k)] / steadyPower) - 3.0;
            };
            if (! follows && ((sounds (upper) && makesTheLevel (upper)) || sounds (upper + 1)))
                return failed (DecayFitProblem::excitationFades);
        }
        // An excitation too short for a steady state reads no decay of what it excites, whatever the curve does
        // after it: that is asked first.
        auto f = fitStretch (curve, curve[static_cast<size_t> (upper)].x, curve[static_cast<size_t> (lower)].x, dropDb);
        if (f.problem == DecayFitProblem::none && excitationSeconds < 0.5 * f.seconds * 60.0 / dropDb)
            return failed (DecayFitProblem::noSteadyState);
        if (curve[static_cast<size_t> (upper)].y < lowestEntryDb (lowerDb))
            return failed (DecayFitProblem::fallsAtOnce);
        return f;
    }

    void store (DecayReading& r, const Fit& t20, const Fit& t30)
    {
        r.rt20Seconds = t20.problem == DecayFitProblem::none ? t20.seconds : 0.0f;
        r.rt20Problem = t20.problem;
        r.rt20FitStartSeconds = r.rt20Seconds > 0.0f ? t20.from : 0.0f;
        r.rt20FitEndSeconds = r.rt20Seconds > 0.0f ? t20.to : 0.0f;
        r.rt30Seconds = t30.problem == DecayFitProblem::none ? t30.seconds : 0.0f;
        r.rt30Problem = t30.problem;
        r.rt30FitStartSeconds = r.rt30Seconds > 0.0f ? t30.from : 0.0f;
        r.rt30FitEndSeconds = r.rt30Seconds > 0.0f ? t30.to : 0.0f;
    }
} // namespace

double decayCurvePointStep (double baseSeconds, double secondsFromOrigin)
{
    return baseSeconds * std::max (1.0, std::abs (secondsFromOrigin) / decayCurveEvenSeconds);
}

double decayCurveSlope (const std::vector<CurvePoint>& curve, double fromSeconds, double toSeconds)
{
    LineFit fit;
    for (const auto& p : curve)
        if (p.x >= fromSeconds && p.x <= toSeconds)
            fit.add (p.x, p.y);
    return fit.slope (1.0e-12);
}

DecayMethod mono::excitationMethod (const MonoSignal& x, double sampleRate, std::int64_t onset)
{
    if (! (sampleRate > 0.0) || onset < 0 || onset >= x.size())
        return DecayMethod::integratedImpulse;
    const auto extent = extentOf (x, sampleRate, onset);
    // Silence holds no level, steady or otherwise: it is read as an impulse response, whose curve and reasons say
    // there is no decay.
    if (extent.end <= onset)
        return DecayMethod::integratedImpulse;
    const auto span = interruptedNoiseSpan (x, sampleRate, onset);
    const auto holdEnd = std::clamp (span.holdEnd, span.start, span.stop);
    const auto topOctaves = [&x, sampleRate] (std::int64_t from, std::int64_t to)
    { return topOctaveEnergy (x, sampleRate, from, to); };
    // An excitation held for less than two of the blocks its level is read in is a click: an impulse. A hold that
    // ends in its second block is read from its energy: the top octaves of the sound from its start to its stop
    // alone (the whole response of either edge) against their level in one block about the centre of that energy
    // (weighed by a Hann window). Where a noise is cut about the end of its second block, the stop (its last sample
    // above a level) and the onset lie up to a tenth of a millisecond apart at two rates, as the edges ring by the
    // rate, and a noise cut after 19.9 ms was a click at one rate and held at another; this time moves by
    // microseconds, as no edge of a stretch it reads lies inside the sound.
    const auto levelBlock = samplesOf (levelBlockSeconds, sampleRate);
    if (holdEnd - span.start <= levelBlock)
        return DecayMethod::integratedImpulse;
    if (holdEnd - span.start <= 2 * levelBlock)
    {
        const auto reach = topOctavesReach (sampleRate);
        const auto from = span.start - reach, to = span.stop + reach;
        const auto held = [&] (auto&& weight)
        { return weighedTopOctaveEnergy (x, sampleRate, from, to, span.start, span.stop, weight); };
        const double energy = held ([] (std::int64_t) { return 1.0; });
        const double centre = held ([] (std::int64_t n) { return static_cast<double> (n); }) / energy;
        const double width = static_cast<double> (levelBlock);
        const auto hann = [centre, width] (std::int64_t n)
        {
            const double d = static_cast<double> (n) - centre;
            return std::abs (d) < 0.5 * width ? std::pow (std::cos (juce::MathConstants<double>::pi * d / width), 2.0)
                                              : 0.0;
        };
        double weights = 0.0;
        for (auto n = static_cast<std::int64_t> (std::ceil (centre - 0.5 * width));
             n <= static_cast<std::int64_t> (std::floor (centre + 0.5 * width)); ++n)
            weights += hann (n);
        const double level = held (hann) / weights;
        if (! (energy > 0.0 && level > 0.0) || energy / level < 2.0 * width)
            return DecayMethod::integratedImpulse;
    }
    // A held excitation sounds at one level from its start: the thirds of its hold within 2 dB of each other (not
    // the rise of a response to its peak), and not falling from one third to the next by 1.5 dB in all (the fall of
    // a response that decays from its onset). A noise's level is read in its top octaves (topOctaveEnergy): held
    // 30 ms, it reads its thirds within a fraction of a decibel there, whatever its colour, where the same noise
    // read whole scatters about the 2 dB a build-up rises by. A tone or a sweep holds its level whole (its top
    // octaves move with its frequency): its thirds within 1 dB, which a noise meets only where its top octaves do
    // too.
    const auto reach = samplesOf (0.5, sampleRate); // each third is read over its middle second at most
    const auto thirdsHold = [&] (auto&& energy, double withinDb)
    {
        double thirds[3] {};
        for (int third = 0; third < 3; ++third)
        {
            const auto first = span.start + (holdEnd - span.start) * third / 3;
            const auto last = span.start + (holdEnd - span.start) * (third + 1) / 3;
            const auto from = std::max (first, (first + last) / 2 - reach),
                       to = std::min (last, (first + last) / 2 + reach);
            thirds[third] = energy (from, to) / static_cast<double> (std::max<std::int64_t> (to - from, 1));
        }
        const double least = *std::min_element (thirds, thirds + 3), most = *std::max_element (thirds, thirds + 3);
        return least > 0.0 && decibels (most / least) <= withinDb
               && ! (thirds[0] > thirds[1] && thirds[1] > thirds[2] && decibels (thirds[0] / thirds[2]) > 1.5);
    };
    const auto whole = [&x] (std::int64_t from, std::int64_t to) { return mono::sumOfSquares (x, from, to); };
    if (! thirdsHold (topOctaves, 2.0) && ! thirdsHold (whole, 1.0))
        return DecayMethod::integratedImpulse;
    // ... and sounds throughout it: no 5 ms of it, wherever they lie, 30 dB under the level of the whole hold, where
    // a direct sound, the silence of a pre-delay and the decay after it may hold equal thirds by chance.
    const double held = mono::sumOfSquares (x, span.start, holdEnd) / static_cast<double> (holdEnd - span.start);
    const auto window = samplesOf (shortBlockSeconds, sampleRate);
    if (holdEnd - span.start >= window)
    {
        std::vector<double> squares (static_cast<size_t> (window), 0.0);
        double sum = 0.0;
        std::int64_t count = 0;
        bool gap = false;
        x.forEachBlock (span.start, holdEnd,
                        [&] (const float* s, std::int64_t, std::int64_t n)
                        {
            for (std::int64_t i = 0; i < n; ++i, ++count)
            {
                auto& oldest = squares[static_cast<size_t> (count % window)];
                const double square = static_cast<double> (s[i]) * static_cast<double> (s[i]);
                sum += square - oldest;
                oldest = square;
                if (count + 1 >= window && sum < 1.0e-3 * held * static_cast<double> (window))
                {
                    gap = true;
                    return false;
                }
            }
            return true;
        });
        if (gap)
            return DecayMethod::integratedImpulse;
    }
    // The integrated impulse response reads whatever follows its -5 dB point: where that lies after the hold's end
    // (where the level leaves its steady state), it reads the free decay alone, as the interrupted noise does;
    // where it lies before, the hold would be read as decay, and only the interrupted noise reads the decay. A
    // response that decays from its onset has no such hold: a single slope falls 5 dB before its -5 dB point, its
    // thirds 3.3 dB apart, and a direct sound or a build-up that moves that point lies in one third alone. The
    // hold's end, not the stop: the stop is sought in the block after it too, and where the level does not stop
    // there (a decay) it lies where the level has fallen farther (a decay of T 0.31 s from its onset left -5.7 dB
    // after its stop 30 ms in, -3.9 dB after its hold of 20 ms).
    const auto end = std::max (extent.end, span.stop);
    const double after = mono::sumOfSquares (x, holdEnd, end);
    const double total = mono::sumOfSquares (x, onset, end);
    return decibels (after / std::max (total, 1.0e-300)) < fitUpperDb ? DecayMethod::interruptedNoise
                                                                      : DecayMethod::integratedImpulse;
}

std::int64_t mono::floorEnd (const MonoSignal& x, double sampleRate, std::int64_t onset)
{
    if (! (sampleRate > 0.0) || onset < 0 || onset >= x.size())
        return -1;
    const auto extent = extentOf (x, sampleRate, onset);
    return extent.floor.power > 0.0 ? extent.end : -1;
}

DecayReading mono::readDecay (const MonoSignal& x, double sampleRate, std::int64_t onset, DecayMethod method,
                              std::int64_t end)
{
    if (method == DecayMethod::interruptedNoise)
        return readInterruptedNoiseDecay (x, sampleRate, onset, interruptedNoiseSpan (x, sampleRate, onset), nullptr,
                                          end);

    DecayReading r;
    r.method = method;
    const auto length = x.size();
    if (length <= 0 || ! (sampleRate > 0.0) || onset < 0 || onset >= length)
    {
        r.curve = mono::energyDecayCurve (x, sampleRate, onset);
        store (r, failed (DecayFitProblem::tooFewPoints), failed (DecayFitProblem::tooFewPoints));
        return r;
    }

    // The integral runs back from where the sound ends (the end of the floor it ends on): digital silence after it
    // adds nothing, and the floor's power is taken out of every sample before.
    const auto extent = extentOf (x, sampleRate, onset, end);
    const double blockSeconds = static_cast<double> (extent.block) / sampleRate;
    const auto integralEnd = extent.end > onset ? extent.end : end; // silence: its curve at -100 dB
    r.curve = mono::energyDecayCurve (x, sampleRate, onset, extent.floor.power, integralEnd);
    const auto falls =
        integralFallSeconds (x, sampleRate, onset, integralEnd < 0 ? length : integralEnd, extent.floor.power,
                             { fitUpperDb, lowestEntryDb (-25.0f), lowestEntryDb (-35.0f) });
    const auto entrySeconds = [&falls] (size_t k)
    { return falls[0] >= 0.0 && falls[k] >= 0.0 ? falls[k] - falls[0] : -1.0; };
    store (
        r, fitIntegratedImpulse (r.curve, extent.p5, extent.floor.power, blockSeconds, entrySeconds (1), -25.0f, 20.0f),
        fitIntegratedImpulse (r.curve, extent.p5, extent.floor.power, blockSeconds, entrySeconds (2), -35.0f, 30.0f));
    return r;
}

ExcitationSpan mono::interruptedNoiseSpan (const MonoSignal& x, double sampleRate, std::int64_t onset)
{
    const auto length = x.size();
    ExcitationSpan span { onset, length };
    if (length <= 0 || ! (sampleRate > 0.0) || onset < 0 || onset >= length)
        return span;

    const auto block = samplesOf (levelBlockSeconds, sampleRate);
    auto p = blockPower (x, onset, block);
    p.resize (static_cast<size_t> (std::max<std::int64_t> (1, soundingBlocks (p))));
    const auto loud = loudStretch (p);

    // The last block of the loud stretch within 1 dB of its level (its last 200 ms or less) ends at or about the
    // stop: the stop lies in it or in the block after it.
    const auto steadyBlocks = std::max<std::int64_t> (1, std::llround (0.2 / levelBlockSeconds));
    const double loudLevel = meanOf (p, std::max (loud.first, loud.last - steadyBlocks + 1), loud.last);
    auto last = loud.last;
    while (last > loud.first && p[static_cast<size_t> (last)] < loudLevel * std::pow (10.0, -0.1))
        --last;
    const double steady = meanOf (p, last - steadyBlocks + 1, last);
    const double threshold = steady * 0.01;
    const auto from = onset + last * block;
    const auto to = std::min (length, onset + (last + 2) * block);
    span.stop = span.holdEnd = std::min (length, onset + (last + 1) * block);
    std::int64_t lastLoud = -1;
    x.forEachBlock (from, to,
                    [threshold, &lastLoud] (const float* s, std::int64_t first, std::int64_t n)
                    {
        for (std::int64_t i = 0; i < n; ++i)
            if (static_cast<double> (s[i]) * static_cast<double> (s[i]) >= threshold)
                lastLoud = first + i;
    });
    if (lastLoud >= 0)
        span.stop = lastLoud + 1;
    return span;
}

DecayReading mono::readInterruptedNoiseDecay (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                              ExcitationSpan excitation, const ExcitationSource* source,
                                              std::int64_t soundEnd)
{
    DecayReading r;
    r.method = DecayMethod::interruptedNoise;
    const auto length = x.size();
    if (length <= 0 || ! (sampleRate > 0.0) || onset < 0 || onset >= length)
    {
        r.curve = mono::energyDecayCurve (x, sampleRate, onset);
        store (r, failed (DecayFitProblem::tooFewPoints), failed (DecayFitProblem::tooFewPoints));
        return r;
    }

    // Blocks of 10 ms laid so that one ends at the stop, wider only far from it (decayCurvePointStep), up to where
    // the sound ends; the part of a block before the first of them (from the onset) is a point of its own. The sound
    // is what lies before soundEnd alone: a floor is looked for where the floor ends, wherever the file does.
    const auto limit = soundEnd >= 0 ? std::min (soundEnd, length) : length;
    const auto extent = extentOf (x, sampleRate, onset, limit);
    const auto stop = std::clamp<std::int64_t> (excitation.stop, onset, length);
    const auto end = std::max (extent.end, std::min (limit, stop + samplesOf (levelBlockSeconds, sampleRate)));
    std::vector<std::int64_t> edges { stop };
    for (double seconds = 0.0; edges.back() > onset;)
    {
        seconds += decayCurvePointStep (levelBlockSeconds, seconds);
        edges.push_back (std::max<std::int64_t> (onset, stop - std::llround (seconds * sampleRate)));
    }
    std::reverse (edges.begin(), edges.end());
    const auto lastSteadyBlock = static_cast<std::int64_t> (edges.size()) - 2;
    for (double seconds = 0.0; edges.back() < end;)
    {
        seconds += decayCurvePointStep (levelBlockSeconds, seconds);
        edges.push_back (std::min<std::int64_t> (end, stop + std::llround (seconds * sampleRate)));
    }
    std::vector<double> p;
    p.reserve (edges.size());
    for (size_t k = 0; k + 1 < edges.size(); ++k)
        p.push_back (mono::sumOfSquares (x, edges[k], edges[k + 1]) / static_cast<double> (edges[k + 1] - edges[k]));

    // The steady state: the mean power over the 200 ms before the stop.
    const auto steadyFrom =
        std::clamp<std::int64_t> (std::max (excitation.start, stop - samplesOf (0.2, sampleRate)), 0, stop);
    const double steady = std::max (
        stop > steadyFrom ? mono::sumOfSquares (x, steadyFrom, stop) / static_cast<double> (stop - steadyFrom) : 0.0,
        1.0e-300);
    r.startSeconds = static_cast<float> (static_cast<double> (stop - onset) / sampleRate);

    r.curve.reserve (p.size());
    for (size_t k = 0; k < p.size(); ++k)
        r.curve.push_back ({ static_cast<float> (static_cast<double> (edges[k] - onset) / sampleRate),
                             static_cast<float> (std::clamp (decibels (p[k] / steady), -120.0, 20.0)) });
    // The excitation's level in the same blocks (the same instants), against its own steady state.
    std::vector<double> excitationLevel;
    if (source != nullptr && source->signal != nullptr && source->sampleRate > 0.0 && source->signal->size() > 0)
    {
        const auto& e = *source->signal;
        const double toSource = source->sampleRate / sampleRate;
        const auto at = [&] (std::int64_t s)
        { return std::clamp<std::int64_t> (std::llround (static_cast<double> (s) * toSource), 0, e.size()); };
        const auto sourceStop = std::clamp<std::int64_t> (source->span.stop, 0, e.size());
        const auto sourceFrom = std::clamp<std::int64_t> (
            std::max (source->span.start, sourceStop - samplesOf (0.2, source->sampleRate)), 0, sourceStop);
        const double sourceSteady = sourceStop > sourceFrom ? mono::sumOfSquares (e, sourceFrom, sourceStop)
                                                                  / static_cast<double> (sourceStop - sourceFrom)
                                                            : 0.0;
        if (sourceSteady > 0.0)
        {
            excitationLevel.reserve (p.size());
            for (size_t k = 0; k + 1 < edges.size(); ++k)
            {
                const auto from = at (edges[k]), to = at (edges[k + 1]);
                excitationLevel.push_back (to > from ? mono::sumOfSquares (e, from, to)
                                                           / static_cast<double> (to - from) / sourceSteady
                                                     : 0.0);
            }
        }
    }
    const double excitationSeconds =
        static_cast<double> (stop - std::clamp (excitation.start, onset, stop)) / sampleRate;
    const auto stopBlock = std::max<std::int64_t> (lastSteadyBlock, 0);
    const bool soundEnds = ! (extent.floor.power > 0.0) && extent.end < limit;
    store (r,
           fitInterruptedNoise (r.curve, p, stopBlock, extent.floor.power, steady, excitationSeconds, soundEnds,
                                excitationLevel, -25.0f, 20.0f),
           fitInterruptedNoise (r.curve, p, stopBlock, extent.floor.power, steady, excitationSeconds, soundEnds,
                                excitationLevel, -35.0f, 30.0f));
    return r;
}

void applyDecayReading (const DecayReading& reading, ReverbSpaceMetrics& m, double secondsAfterOnsetToEnd)
{
    m.decayMethod = reading.method;
    m.decayStartSeconds = reading.startSeconds;
    m.rt20Seconds = reading.rt20Seconds;
    m.rt30Seconds = reading.rt30Seconds;
    m.rt20Problem = reading.rt20Problem;
    m.rt30Problem = reading.rt30Problem;
    m.rt20FitStartSeconds = reading.rt20FitStartSeconds;
    m.rt20FitEndSeconds = reading.rt20FitEndSeconds;
    m.rt30FitStartSeconds = reading.rt30FitStartSeconds;
    m.rt30FitEndSeconds = reading.rt30FitEndSeconds;
    m.rt60Seconds = estimatedRt60Seconds (m);

    m.tailEndSeconds = static_cast<float> (secondsAfterOnsetToEnd);
    for (const auto& p : reading.curve)
    {
        if (p.x >= reading.startSeconds && p.y <= -60.0f)
        {
            m.tailEndSeconds = p.x;
            break;
        }
    }
}

} // namespace veldranix::audio_doctor
