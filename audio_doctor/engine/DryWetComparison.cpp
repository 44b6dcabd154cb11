#include "audio_doctor/engine/DryWetComparison.h"

#include "audio_doctor/engine/ComplexFft.h"
#include "audio_doctor/engine/MonoAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <limits>

namespace veldranix::audio_doctor
{

std::vector<CurvePoint> computeGroupDelay (const juce::AudioBuffer<float>& reference,
                                           const juce::AudioBuffer<float>& target, double sampleRate)
{
    constexpr int order = 14;
    constexpr int n = 1 << order;  // 16384
    constexpr int hop = n / 2;
    constexpr int half = n / 2;

    std::vector<CurvePoint> curve;
    const std::int64_t length = std::min (reference.getNumSamples(), target.getNumSamples());
    if (! (sampleRate > 0.0) || length < n)
        return curve;

    std::vector<float> ref, tgt;
    mono::mixInto (reference, ref);
    mono::mixInto (target, tgt);

    std::vector<float> window (n);
    for (int i = 0; i < n; ++i)
        window[static_cast<size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1)));

    const std::int64_t frames = std::max<std::int64_t> ((length - n) / hop + 1, 1);
    const std::int64_t used = std::min<std::int64_t> (frames, 96);

    // Both signals go through one complex transform (reference + i*target) and are separated by
    // conjugate symmetry.
    const ComplexFft fft (order);
    std::vector<std::complex<float>> in (n), out (n);
    std::vector<std::complex<double>> cross (half, 0.0);
    std::vector<double> magR (half, 0.0), magT (half, 0.0);

    for (std::int64_t k = 0; k < used; ++k)
    {
        const std::int64_t start = (k * frames / used) * hop;
        for (int i = 0; i < n; ++i)
            in[static_cast<size_t> (i)] = { ref[static_cast<size_t> (start + i)] * window[static_cast<size_t> (i)],
                                            tgt[static_cast<size_t> (start + i)] * window[static_cast<size_t> (i)] };
        fft.perform (in.data(), out.data());
        for (int b = 1; b < half; ++b)
        {
            const std::complex<double> xk (out[static_cast<size_t> (b)]);
            const std::complex<double> xnk = std::conj (std::complex<double> (out[static_cast<size_t> (n - b)]));
            const auto r = (xk + xnk) * 0.5;
            const auto t = (xk - xnk) * std::complex<double> (0.0, -0.5);
            cross[static_cast<size_t> (b)] += t * std::conj (r);
            magR[static_cast<size_t> (b)] += std::abs (r);
            magT[static_cast<size_t> (b)] += std::abs (t);
        }
    }

    double maxR = 0.0, maxT = 0.0;
    for (int b = 1; b < half; ++b)
    {
        maxR = std::max (maxR, magR[static_cast<size_t> (b)]);
        maxT = std::max (maxT, magT[static_cast<size_t> (b)]);
    }
    const double gateR = 1.0e-3 * maxR;
    const double gateT = 1.0e-3 * maxT;

    std::vector<double> phase (half, 0.0);
    double offset = 0.0, previous = 0.0;
    for (int b = 1; b < half; ++b)
    {
        const double a = std::atan2 (cross[static_cast<size_t> (b)].imag(), cross[static_cast<size_t> (b)].real());
        if (b >= 2)
        {
            if (a - previous > juce::MathConstants<double>::pi)
                offset -= juce::MathConstants<double>::twoPi;
            else if (a - previous < -juce::MathConstants<double>::pi)
                offset += juce::MathConstants<double>::twoPi;
        }
        phase[static_cast<size_t> (b)] = a + offset;
        previous = a;
    }

    curve.reserve (910);
    for (int o = 2; o < half; o += 9)
    {
        const double fHigh = o * sampleRate / n;
        const double fLow = (o - 1) * sampleRate / n;
        const double f = (fLow + fHigh) * 0.5;
        if (f < 20.0 || f > 20000.0)
            continue;
        if (std::abs (cross[static_cast<size_t> (o)]) < 1.0e-9 || magR[static_cast<size_t> (o)] < gateR
            || magT[static_cast<size_t> (o)] < gateT)
            continue;
        const double delay = -(phase[static_cast<size_t> (o)] - phase[static_cast<size_t> (o - 1)])
                             / (juce::MathConstants<double>::twoPi * (fHigh - fLow)) * 1000.0;
        if (! std::isfinite (delay))
            continue;
        curve.push_back ({ static_cast<float> (f), static_cast<float> (juce::jlimit (-20.0, 80.0, delay)) });
    }
    return curve;
}

std::vector<CurvePoint> apparentAttenuationSeries (const std::vector<CurvePoint>& reference,
                                                   const std::vector<CurvePoint>& target, float floorDb)
{
    std::vector<CurvePoint> series;
    if (reference.empty() || target.empty())
        return series;

    const float firstX = reference.front().x;
    const float lastX = reference.back().x;
    for (const auto& point : target)
    {
        const float t = point.x;
        if (t < firstX || t > lastX)
            continue;

        auto it = std::lower_bound (reference.begin(), reference.end(), t,
                                    [] (const CurvePoint& p, float value) { return p.x < value; });
        if (it == reference.end())
            it = reference.end() - 1;

        float level;
        if (it == reference.begin())
        {
            level = it->y;
        }
        else
        {
            const auto& before = *(it - 1);
            const float span = it->x - before.x;
            if (std::abs (span) <= std::numeric_limits<float>::epsilon())
                level = it->y;
            else
                level = before.y + (it->y - before.y) * juce::jlimit (0.0f, 1.0f, (t - before.x) / span);
        }

        if (level <= floorDb && point.y <= floorDb)
            continue;
        series.push_back ({ t, point.y - level });
    }
    return series;
}

ApparentAttenuationSummary summariseApparentAttenuation (const std::vector<CurvePoint>& reference,
                                                         const std::vector<CurvePoint>& target)
{
    ApparentAttenuationSummary summary;
    const auto series = apparentAttenuationSeries (reference, target, -78.0f);

    int count = 0;
    double sum = 0.0, sumAbs = 0.0;
    float maxReduction = 0.0f, maxExpansion = 0.0f, reductionTime = 0.0f, expansionTime = 0.0f;
    for (const auto& p : series)
    {
        const float d = p.y;
        if (! std::isfinite (d))
            continue;
        ++count;
        sum += d;
        sumAbs += std::abs (d);
        if (-d > maxReduction)
        {
            maxReduction = -d;
            reductionTime = p.x;
        }
        if (d > maxExpansion)
        {
            maxExpansion = d;
            expansionTime = p.x;
        }
    }

    if (count > 0)
    {
        summary.valid = true;
        summary.pointCount = count;
        summary.meanDeltaDb = static_cast<float> (sum / count);
        summary.meanAbsDeltaDb = static_cast<float> (sumAbs / count);
        summary.maxReductionDb = maxReduction;
        summary.maxExpansionDb = maxExpansion;
        summary.peakReductionSeconds = reductionTime;
        summary.peakExpansionSeconds = expansionTime;
    }
    return summary;
}

juce::var apparentAttenuationToVar (const ApparentAttenuationSummary& summary)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("valid", summary.valid);
    object->setProperty ("method", "target RMS envelope minus render-reference RMS envelope; negative delta means "
                                   "apparent attenuation, not plugin-internal gain reduction");
    object->setProperty ("pointCount", summary.pointCount);
    object->setProperty ("meanDeltaDb", static_cast<double> (summary.meanDeltaDb));
    object->setProperty ("meanAbsDeltaDb", static_cast<double> (summary.meanAbsDeltaDb));
    object->setProperty ("maxReductionDb", static_cast<double> (summary.maxReductionDb));
    object->setProperty ("maxExpansionDb", static_cast<double> (summary.maxExpansionDb));
    object->setProperty ("peakReductionSeconds", static_cast<double> (summary.peakReductionSeconds));
    object->setProperty ("peakExpansionSeconds", static_cast<double> (summary.peakExpansionSeconds));
    return juce::var (object);
}

} // namespace veldranix::audio_doctor
