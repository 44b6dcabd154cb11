/*
 * Summarises a group-delay curve within a frequency band as extremes, a peak and means. A gate is
 * first derived from the spectrum; then each delay point is checked against the band and the gate,
 * and the accepted ones are added to running sums, from which the means are taken at the end.
 * Without a usable spectrum the gate stays off and the band alone decides.
 */
#include "audio_doctor/engine/GroupDelayMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    // True when the spectrum's frequencies are finite and rise (as an analysis gives them): the first point at or
    // above a frequency can then be found by halving.
    bool risesInFrequency (const std::vector<CurvePoint>& spectrum)
    {
        // Equal neighbours are allowed, since halving still finds the first of them. A single NaN
        // or infinite frequency selects the linear search instead.
        for (size_t i = 0; i < spectrum.size(); ++i)
            if (! std::isfinite (spectrum[i].x) || (i > 0 && spectrum[i].x < spectrum[i - 1].x))
                return false;

        return true;
    }

    // Level of the spectrum at hz, which lies within the spectrum's frequency span.
    float spectrumLevelAt (const std::vector<CurvePoint>& spectrum, float hz, bool rising)
    {
        // Both searches look for the first point at or above hz; halving merely gets there faster.
        // The spectrum must not be empty, because the fallback below reads its last point.
        size_t i = 0;

        if (rising)
            i = (size_t) (std::lower_bound (spectrum.begin(), spectrum.end(), hz,
                                            [] (const CurvePoint& p, float f) { return p.x < f; })
                          - spectrum.begin());
        else
            while (i < spectrum.size() && spectrum[i].x < hz)
                ++i;

        if (i >= spectrum.size())
            return spectrum.back().y;

        if (i == 0)
            return spectrum[0].y;

        const auto& a = spectrum[i - 1];
        const auto& b = spectrum[i];
        const auto span = b.x - a.x;

        if (std::abs (span) <= std::numeric_limits<float>::epsilon())
            return b.y;

        // Interpolates linearly between the neighbours: with -20 dB at 100 Hz and -40 dB at 200
        // Hz, 150 Hz gives a fraction of 0.5 and a level of -30 dB.
        const auto fraction = std::min (1.0f, std::max (0.0f, (hz - a.x) / span));
        return a.y + (b.y - a.y) * fraction;
    }

    /** Which group-delay points count: those whose spectrum level reaches the band's loudest level minus 45 dB,
        within the spectrum's frequency span. Off (every point counts) without a loud enough spectrum. */
    struct SpectrumGate
    {
        bool on = false;
        float threshold = -120.0f;
        float spectrumLo = 0.0f, spectrumHi = 0.0f;
        bool rising = false; // see risesInFrequency
    };

    SpectrumGate spectrumGate (const std::vector<CurvePoint>& spectrum, float loHz, float hiHz)
    {
        SpectrumGate gate;

        if (spectrum.empty())
            return gate;

        float loudest = -std::numeric_limits<float>::infinity();
        bool any = false;

        for (const auto& p : spectrum)
        {
            // The loudest level is sought only inside the band, so a louder peak outside it does
            // not raise the threshold.
            if (p.x >= loHz && p.x <= hiHz && (! any || p.y > loudest))
            {
                loudest = p.y;
                any = true;
            }
        }

        // A band whose loudest level is -119 dB or lower leaves the gate off and the threshold at
        // -120. A loudest level of -10 dB gives a threshold of -55 dB.
        if (any && loudest > -119.0f)
        {
            gate.on = true;
            gate.threshold = loudest - 45.0f;
        }

        gate.rising = risesInFrequency (spectrum);
        gate.spectrumLo = spectrum.front().x;
        gate.spectrumHi = spectrum.back().x;

        // The span covers the whole spectrum, not just the band, and is searched in full because
        // the points need not be sorted.
        for (const auto& p : spectrum)
        {
            gate.spectrumLo = std::min (gate.spectrumLo, p.x);
            gate.spectrumHi = std::max (gate.spectrumHi, p.x);
        }

        return gate;
    }

    bool passesGate (const SpectrumGate& gate, const std::vector<CurvePoint>& spectrum, float hz)
    {
        // This test must stay first: the gate is only on for a spectrum that has points, which the
        // level lookup relies on.
        if (! gate.on)
            return true;

        if (hz < gate.spectrumLo || hz > gate.spectrumHi)
            return false;

        // A level exactly at the threshold passes, and so does a NaN level, because the comparison
        // is negated.
        return ! (spectrumLevelAt (spectrum, hz, gate.rising) < gate.threshold);
    }

    /** The sums the means are taken from, overall and per band (below 200 Hz, below 2000 Hz, above). */
    struct DelaySums
    {
        double sum = 0.0, sumAbs = 0.0;
        double bandSum[3] = { 0.0, 0.0, 0.0 };
        int bandCount[3] = { 0, 0, 0 };
        int count = 0;
        float largestAbs = 0.0f;
    };

    /** Counts one point: the extremes and the peak into m, the values into the sums. */
    void addPoint (GroupDelayMetrics& m, DelaySums& sums, float hz, float ms)
    {
        // The first point sets the extremes, so defaults never mix with measured values. The count
        // must therefore be raised only at the end.
        if (sums.count == 0)
        {
            m.minMs = m.maxMs = ms;
            m.minHz = m.maxHz = hz;
        }
        else
        {
            m.minMs = std::min (m.minMs, ms);
            m.maxMs = std::max (m.maxMs, ms);
            m.minHz = std::min (m.minHz, hz);
            m.maxHz = std::max (m.maxHz, hz);
        }

        // The peak is kept without its sign, so -4 ms counts as 4. Of equal peaks the first stays,
        // and a curve of zeros leaves the peak fields at their defaults.
        if (std::abs (ms) > sums.largestAbs)
        {
            sums.largestAbs = std::abs (ms);
            m.peakAbsMs = sums.largestAbs;
            m.peakHz = hz;
        }

        // The limits belong to the upper band: 200 Hz counts as middle and 2000 Hz as high.
        const int band = hz < 200.0f ? 0 : (hz < 2000.0f ? 1 : 2);
        sums.bandSum[band] += ms;
        ++sums.bandCount[band];

        sums.sum += ms;
        sums.sumAbs += std::abs (ms);
        ++sums.count;
    }
} // namespace

GroupDelayMetrics computeGroupDelayMetrics (const std::vector<CurvePoint>& groupDelay, float loHz, float hiHz,
                                            const std::vector<CurvePoint>& spectrum)
{
    GroupDelayMetrics m;
    const auto gate = spectrumGate (spectrum, loHz, hiHz);
    m.gateDb = gate.threshold;

    DelaySums sums;

    for (const auto& p : groupDelay)
    {
        const auto hz = p.x;
        const auto ms = p.y;

        // Written as a negated range test so that a NaN frequency is skipped too, as are all
        // points when loHz is above hiHz.
        if (! (hz >= loHz && hz <= hiHz) || ! std::isfinite (ms))
            continue;

        if (! passesGate (gate, spectrum, hz))
            continue;

        addPoint (m, sums, hz, ms);
    }

    const auto count = sums.count;

    if (count > 0)
    {
        // With 2 ms at 100 Hz and -4 ms at 1000 Hz, meanMs is -1 and meanAbsMs is 3. The high band
        // then reports a mean of 0 with highPoints 0; the count tells an empty band from a true
        // zero.
        m.valid = true;
        m.pointCount = count;
        m.meanMs = (float) (sums.sum / count);
        m.meanAbsMs = (float) (sums.sumAbs / count);
        m.lowMeanMs = sums.bandCount[0] > 0 ? (float) (sums.bandSum[0] / sums.bandCount[0]) : 0.0f;
        m.midMeanMs = sums.bandCount[1] > 0 ? (float) (sums.bandSum[1] / sums.bandCount[1]) : 0.0f;
        m.highMeanMs = sums.bandCount[2] > 0 ? (float) (sums.bandSum[2] / sums.bandCount[2]) : 0.0f;
        m.lowPoints = sums.bandCount[0];
        m.midPoints = sums.bandCount[1];
        m.highPoints = sums.bandCount[2];
    }
    else
    {
        // With no accepted point the result goes back to its defaults, but the threshold is
        // carried over so the caller still sees which gate applied.
        const auto gateDb = m.gateDb;
        m = GroupDelayMetrics();
        m.gateDb = gateDb;
    }

    return m;
}

} // namespace veldranix::audio_doctor
