#include "audio_doctor/engine/GroupDelayMetrics.h"

#include <cmath>
#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    // Level of the spectrum at hz, which lies within the spectrum's frequency span.
    float spectrumLevelAt (const std::vector<CurvePoint>& spectrum, float hz)
    {
        size_t i = 0;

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

        const auto fraction = std::min (1.0f, std::max (0.0f, (hz - a.x) / span));
        return a.y + (b.y - a.y) * fraction;
    }
}

GroupDelayMetrics computeGroupDelayMetrics (const std::vector<CurvePoint>& groupDelay, float loHz, float hiHz,
                                            const std::vector<CurvePoint>& spectrum)
{
    GroupDelayMetrics m;
    m.gateDb = -120.0f;

    bool gateOn = false;
    float threshold = -120.0f;
    float spectrumLo = 0.0f, spectrumHi = 0.0f;

    if (! spectrum.empty())
    {
        float loudest = -std::numeric_limits<float>::infinity();
        bool any = false;

        for (const auto& p : spectrum)
        {
            if (p.x >= loHz && p.x <= hiHz && (! any || p.y > loudest))
            {
                loudest = p.y;
                any = true;
            }
        }

        if (any && loudest > -119.0f)
        {
            gateOn = true;
            threshold = loudest - 45.0f;
        }

        spectrumLo = spectrum.front().x;
        spectrumHi = spectrum.back().x;

        for (const auto& p : spectrum)
        {
            spectrumLo = std::min (spectrumLo, p.x);
            spectrumHi = std::max (spectrumHi, p.x);
        }
    }

    m.gateDb = threshold;

    double sum = 0.0, sumAbs = 0.0;
    double bandSum[3] = { 0.0, 0.0, 0.0 };
    int bandCount[3] = { 0, 0, 0 };
    int count = 0;
    float largestAbs = 0.0f;

    for (const auto& p : groupDelay)
    {
        const auto hz = p.x;
        const auto ms = p.y;

        if (! (hz >= loHz && hz <= hiHz) || ! std::isfinite (ms))
            continue;

        if (gateOn)
        {
            if (hz < spectrumLo || hz > spectrumHi)
                continue;

            if (spectrumLevelAt (spectrum, hz) < threshold)
                continue;
        }

        if (count == 0)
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

        if (std::abs (ms) > largestAbs)
        {
            largestAbs = std::abs (ms);
            m.peakAbsMs = largestAbs;
            m.peakHz = hz;
        }

        const int band = hz < 200.0f ? 0 : (hz < 2000.0f ? 1 : 2);
        bandSum[band] += ms;
        ++bandCount[band];

        sum += ms;
        sumAbs += std::abs (ms);
        ++count;
    }

    if (count > 0)
    {
        m.valid = true;
        m.pointCount = count;
        m.meanMs = (float) (sum / count);
        m.meanAbsMs = (float) (sumAbs / count);
        m.lowMeanMs = bandCount[0] > 0 ? (float) (bandSum[0] / bandCount[0]) : 0.0f;
        m.midMeanMs = bandCount[1] > 0 ? (float) (bandSum[1] / bandCount[1]) : 0.0f;
        m.highMeanMs = bandCount[2] > 0 ? (float) (bandSum[2] / bandCount[2]) : 0.0f;
    }
    else
    {
        const auto gate = m.gateDb;
        m = GroupDelayMetrics();
        m.gateDb = gate;
    }

    return m;
}

} // namespace veldranix::audio_doctor
