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

    std::int64_t samplesOf (double seconds, double sampleRate)
    {
        return std::max<std::int64_t> (1, std::llround (seconds * sampleRate));
    }

    /** The blocks an interrupted noise's level is read in: 10 ms, longer where n samples would give more than 1200
        of them. */
    std::int64_t levelBlockSamples (std::int64_t n, double sampleRate)
    {
        return std::max (samplesOf (0.01, sampleRate), (n + 1199) / 1200);
    }

    double meanOf (const std::vector<double>& p, std::int64_t first, std::int64_t last)
    {
        const auto n = static_cast<std::int64_t> (p.size());
        first = std::clamp<std::int64_t> (first, 0, n - 1);
        last = std::clamp<std::int64_t> (last, first, n - 1);
        double sum = 0.0;
        for (auto i = first; i <= last; ++i)
            sum += p[static_cast<size_t> (i)];
        return sum / static_cast<double> (last - first + 1);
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

    /** The power of a steady noise floor the signal ends on (5 ms blocks from the onset): the mean of its last tenth
        when the two halves of that tenth lie within 1 dB of each other and 20 dB or more under the loudest 20 ms;
        0 when it ends on no such floor (digital silence, or a level still falling). */
    double noiseFloorPower (const std::vector<double>& p5)
    {
        const auto n = static_cast<std::int64_t> (p5.size());
        if (n < 8)
            return 0.0;
        const auto tenth = std::max<std::int64_t> (4, n / 10);
        const double early = meanOf (p5, n - tenth, n - tenth / 2 - 1), late = meanOf (p5, n - tenth / 2, n - 1);
        const double floor = meanOf (p5, n - tenth, n - 1);
        if (! (early > 0.0 && late > 0.0) || std::abs (decibels (early / late)) >= 1.0)
            return 0.0;
        double loudest = 0.0;
        for (std::int64_t k = 0; k + 3 < n; ++k)
            loudest = std::max (loudest, meanOf (p5, k, k + 3));
        return decibels (loudest / floor) >= 20.0 ? floor : 0.0;
    }

    /** The power where the signal's decay ends: the mean of the two blocks before the first block from block from on
        past which the level never comes back within 20 dB of it (a cut, to digital silence or to the short ringing
        of a filter after it; at the latest the last block above silence, 120 dB under its loudest block), which may
        hold the cut. Gaps the level comes back from (a delay's echoes) are no end. */
    double endPower (const std::vector<double>& p, std::int64_t from)
    {
        const auto n = static_cast<std::int64_t> (p.size());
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

    /** ISO 3382's integrated impulse response: the curve is monotone, the fit takes its points from -5 dB to
        lowerDb. */
    Fit fitIntegratedImpulse (const std::vector<CurvePoint>& curve, const std::vector<double>& p5, double floorPower,
                              double blockSeconds, float lowerDb, float dropDb)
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
        if (first->y < lowestEntryDb (lowerDb))
            return failed (DecayFitProblem::fallsAtOnce);
        return fitStretch (curve, first->x, last->x, dropDb);
    }

    /** ISO 3382's interrupted noise: the level curve after the stop scatters about its course, so the fit's ends are
        found on a mean over three points (each with its neighbours after the stop); the fit takes every point from the
        first at -5 dB to the first at lowerDb. */
    Fit fitInterruptedNoise (const std::vector<CurvePoint>& curve, const std::vector<double>& p, std::int64_t stop,
                             double floorPower, double steadyPower, float lowerDb, float dropDb)
    {
        const auto n = static_cast<std::int64_t> (p.size());
        const auto smoothedDb = [&] (std::int64_t k)
        { return decibels (meanOf (p, std::max (stop + 1, k - 1), k + 1) / steadyPower); };
        auto upper = stop + 1;
        while (upper < n && smoothedDb (upper) > fitUpperDb)
            ++upper;
        if (upper >= n)
            return failed (DecayFitProblem::sourceSounds);
        if (floorPower > 0.0 && decibels (floorPower / steadyPower) > lowerDb - 10.0)
            return failed (DecayFitProblem::noiseFloor);
        auto lower = upper;
        while (lower < n && smoothedDb (lower) > lowerDb)
            ++lower;
        if (lower < n && lower - upper + 1 < 4)
            return failed (DecayFitProblem::tooFewPoints); // the level falls through the range at once: no decay
        if (floorPower <= 0.0 && (lower >= n || decibels (endPower (p, upper) / steadyPower) > lowerDb - 10.0))
            return failed (DecayFitProblem::decayEnds);
        if (curve[static_cast<size_t> (upper)].y < lowestEntryDb (lowerDb))
            return failed (DecayFitProblem::fallsAtOnce);
        return fitStretch (curve, curve[static_cast<size_t> (upper)].x, curve[static_cast<size_t> (lower)].x, dropDb);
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
    if (! (sampleRate > 0.0))
        return DecayMethod::integratedImpulse;
    const auto p = blockPower (x, onset, samplesOf (0.01, sampleRate));
    // Silence holds no level, steady or otherwise: it is read as an impulse response, whose curve and reasons say
    // there is no decay.
    if (p.size() < 4 || *std::max_element (p.begin(), p.end()) <= 0.0)
        return DecayMethod::integratedImpulse;
    const auto loud = loudStretch (p);
    const auto blocks = loud.last - loud.first + 1;
    if (blocks < 4)
        return DecayMethod::integratedImpulse;
    const auto half = blocks / 2;
    const double earlier = meanOf (p, loud.first, loud.first + half - 1);
    const double later = meanOf (p, loud.last - half + 1, loud.last);
    return decibels (earlier / std::max (later, 1.0e-300)) < 0.75 ? DecayMethod::interruptedNoise
                                                                  : DecayMethod::integratedImpulse;
}

DecayReading mono::readDecay (const MonoSignal& x, double sampleRate, std::int64_t onset, DecayMethod method)
{
    if (method == DecayMethod::interruptedNoise)
        return readInterruptedNoiseDecay (x, sampleRate, onset, interruptedNoiseSpan (x, sampleRate, onset));

    DecayReading r;
    r.method = method;
    const auto length = x.size();
    if (length <= 0 || ! (sampleRate > 0.0) || onset < 0 || onset >= length)
    {
        r.curve = mono::energyDecayCurve (x, sampleRate, onset);
        store (r, failed (DecayFitProblem::tooFewPoints), failed (DecayFitProblem::tooFewPoints));
        return r;
    }

    const auto block5 = samplesOf (0.005, sampleRate);
    const double block5Seconds = static_cast<double> (block5) / sampleRate;
    const auto p5 = blockPower (x, onset, block5);
    const double floorPower = noiseFloorPower (p5);
    r.curve = mono::energyDecayCurve (x, sampleRate, onset, floorPower);
    store (r, fitIntegratedImpulse (r.curve, p5, floorPower, block5Seconds, -25.0f, 20.0f),
           fitIntegratedImpulse (r.curve, p5, floorPower, block5Seconds, -35.0f, 30.0f));
    return r;
}

ExcitationSpan mono::interruptedNoiseSpan (const MonoSignal& x, double sampleRate, std::int64_t onset)
{
    const auto length = x.size();
    ExcitationSpan span { onset, length };
    if (length <= 0 || ! (sampleRate > 0.0) || onset < 0 || onset >= length)
        return span;

    const auto block = levelBlockSamples (length - onset, sampleRate);
    const auto p = blockPower (x, onset, block);
    const auto loud = loudStretch (p);

    // The last block of the loud stretch within 1 dB of its level (its last 200 ms or less) ends at or about the
    // stop: the stop lies in it or in the block after it.
    const auto steadyBlocks =
        std::max<std::int64_t> (1, std::llround (0.2 / (static_cast<double> (block) / sampleRate)));
    const double loudLevel = meanOf (p, std::max (loud.first, loud.last - steadyBlocks + 1), loud.last);
    auto last = loud.last;
    while (last > loud.first && p[static_cast<size_t> (last)] < loudLevel * std::pow (10.0, -0.1))
        --last;
    const double steady = meanOf (p, last - steadyBlocks + 1, last);
    const double threshold = steady * 0.01;
    const auto from = onset + last * block;
    const auto to = std::min (length, onset + (last + 2) * block);
    span.stop = std::min (length, onset + (last + 1) * block);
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
                                              ExcitationSpan excitation)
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

    // Blocks of 10 ms (longer where the signal would give more than 1200 of them), laid so that one ends at the
    // stop; the part of a block before the first of them (from the onset) is a point of its own.
    const auto stop = std::clamp<std::int64_t> (excitation.stop, onset, length);
    auto block = levelBlockSamples (length - onset, sampleRate);
    const auto pointsWith = [&] (std::int64_t b) { return (stop - onset + b - 1) / b + (length - stop + b - 1) / b; };
    while (pointsWith (block) > 1200)
        ++block;
    const double blockSeconds = static_cast<double> (block) / sampleRate;
    const auto origin = stop - block * ((stop - onset) / block);
    auto p = blockPower (x, origin, block);
    if (origin > onset)
        p.insert (p.begin(), mono::sumOfSquares (x, onset, origin) / static_cast<double> (origin - onset));
    const auto lead = origin > onset ? 1 : 0;
    const auto lastSteadyBlock = lead + (stop - origin) / block - 1;

    // The steady state: the mean power over the 200 ms before the stop.
    const auto steadyFrom =
        std::clamp<std::int64_t> (std::max (excitation.start, stop - samplesOf (0.2, sampleRate)), 0, stop);
    const double steady = std::max (
        stop > steadyFrom ? mono::sumOfSquares (x, steadyFrom, stop) / static_cast<double> (stop - steadyFrom) : 0.0,
        1.0e-300);
    r.startSeconds = static_cast<float> (static_cast<double> (stop - onset) / sampleRate);

    const double originSeconds = static_cast<double> (origin - onset) / sampleRate;
    r.curve.reserve (p.size());
    for (size_t k = 0; k < p.size(); ++k)
    {
        const auto whole = static_cast<std::int64_t> (k) - lead;
        r.curve.push_back (
            { static_cast<float> (whole < 0 ? 0.0 : originSeconds + static_cast<double> (whole) * blockSeconds),
              static_cast<float> (std::clamp (decibels (p[k] / steady), -120.0, 20.0)) });
    }
    const double floorPower = noiseFloorPower (blockPower (x, onset, samplesOf (0.005, sampleRate)));
    store (r, fitInterruptedNoise (r.curve, p, lastSteadyBlock, floorPower, steady, -25.0f, 20.0f),
           fitInterruptedNoise (r.curve, p, lastSteadyBlock, floorPower, steady, -35.0f, 30.0f));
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
