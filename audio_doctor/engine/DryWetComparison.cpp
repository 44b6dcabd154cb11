#include "audio_doctor/engine/DryWetComparison.h"

#include "audio_doctor/engine/ComplexFft.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/engine/MonoSignal.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int groupDelayOrder = 14;
    constexpr int groupDelaySize = 1 << groupDelayOrder; // 16384
    constexpr int groupDelayHop = groupDelaySize / 2;
    constexpr int groupDelayHalf = groupDelaySize / 2;

    /** Accumulated spectra of windowed frame pairs: the reference frame at each frame start,
        the target frame at the same start plus a lag (samples outside the target read 0). */
    struct CrossSpectrum
    {
        std::vector<std::complex<double>> cross; // sum of T[k] conj R[k]
        std::vector<double> magR, magT;          // sums of |R[k]|, |T[k]|
    };

    CrossSpectrum accumulateCrossSpectrum (const MonoSignal& ref, const MonoSignal& tgt, std::int64_t length,
                                           const std::vector<float>& window, const ComplexFft& fft, std::int64_t lag)
    {
        constexpr int n = groupDelaySize;
        const std::int64_t frames = std::max<std::int64_t> ((length - n) / groupDelayHop + 1, 1);
        const std::int64_t used = std::min<std::int64_t> (frames, 96);

        CrossSpectrum result;
        result.cross.assign (groupDelayHalf, 0.0);
        result.magR.assign (groupDelayHalf, 0.0);
        result.magT.assign (groupDelayHalf, 0.0);

        // Both signals go through one complex transform (reference + i*target) and are
        // separated by conjugate symmetry.
        std::vector<std::complex<float>> in (n), out (n);
        std::vector<float> referenceFrame (n), targetFrame (n);
        for (std::int64_t k = 0; k < used; ++k)
        {
            const std::int64_t start = (k * frames / used) * groupDelayHop;
            const float* r = ref.samplesAt (start, n, referenceFrame.data());

            // The target frame from start + lag: samples before the target's start read 0, as
            // do those past its end.
            const std::int64_t targetStart = start + lag;
            const int before = static_cast<int> (juce::jlimit<std::int64_t> (0, n, -targetStart));
            std::fill (targetFrame.begin(), targetFrame.begin() + before, 0.0f);
            if (before < n)
                tgt.read (targetStart + before, n - before, targetFrame.data() + before);

            for (int i = 0; i < n; ++i)
                in[static_cast<size_t> (i)] = { r[i] * window[static_cast<size_t> (i)],
                                                targetFrame[static_cast<size_t> (i)]
                                                    * window[static_cast<size_t> (i)] };
            fft.perform (in.data(), out.data());
            for (int b = 1; b < groupDelayHalf; ++b)
            {
                const std::complex<double> xk (out[static_cast<size_t> (b)]);
                const std::complex<double> xnk = std::conj (std::complex<double> (out[static_cast<size_t> (n - b)]));
                const auto r = (xk + xnk) * 0.5;
                const auto tt = (xk - xnk) * std::complex<double> (0.0, -0.5);
                result.cross[static_cast<size_t> (b)] += tt * std::conj (r);
                result.magR[static_cast<size_t> (b)] += std::abs (r);
                result.magT[static_cast<size_t> (b)] += std::abs (tt);
            }
        }
        return result;
    }

    /** The longest lead and lag (seconds) searched for the bulk delay. A delay is measured up to the render's own
        length within these limits; the lead covers a target that starts before its reference. */
    constexpr double bulkDelayMaxLeadSeconds = 0.5;
    constexpr double bulkDelayMaxLagSeconds = 10.0;

    /** The largest magnitude of the cross-correlation is a delay when it stands this far above its RMS over the
        searched lags (the largest of unrelated signals' correlations stays near 4 to 5 times it), or when it holds
        at least this share of the most the two signals could correlate (the root of the product of their energies):
        a periodic signal's correlation repeats at every period, so its peak does not stand out, but it holds nearly
        all of that, where unrelated signals hold a few hundredths at most. */
    constexpr double bulkDelayLeastPeakToRms = 8.0;
    constexpr double bulkDelayLeastCorrelation = 0.3;
    /** Below this share of the most they could correlate (-60 dB) the correlation is the rounding of silence. */
    constexpr double bulkDelayLeastCorrelationAtAll = 1.0e-3;

    /** The bulk delay of the target in whole samples: the lag of the largest magnitude of the linear
        cross-correlation of the two mono mixes, between the leads and lags of the search (at most the
        reference's and the target's lengths). The correlation is summed block by block (each block of the
        reference against the stretch of the target it can meet), so that memory does not grow with the
        signals' lengths. */
    struct BulkDelay
    {
        std::int64_t lag = 0;
        bool found = false; // the correlation has a peak that stands out
    };

    BulkDelay bulkDelaySamples (const MonoSignal& ref, const MonoSignal& tgt, std::int64_t leadLimit,
                                std::int64_t lagLimit)
    {
        const std::int64_t maxLead = std::min<std::int64_t> (ref.size() - 1, leadLimit);
        const std::int64_t maxLag = std::min<std::int64_t> (tgt.size() - 1, lagLimit);
        const std::int64_t lags = maxLead + maxLag + 1;

        int order = groupDelayOrder;
        while ((std::int64_t (1) << order) < 2 * lags)
            ++order;
        const int n = 1 << order;
        const std::int64_t block = n - lags + 1;
        const ComplexFft fft (order);

        // Both blocks go through one complex transform (reference + i*target) and are separated by conjugate
        // symmetry; the cross spectrum T conj(R) is summed in double precision.
        std::vector<std::complex<float>> in (static_cast<size_t> (n)), out (static_cast<size_t> (n));
        std::vector<float> referenceBlock (static_cast<size_t> (block)), targetBlock (static_cast<size_t> (n));
        std::vector<std::complex<double>> cross (static_cast<size_t> (n / 2 + 1), 0.0);
        for (std::int64_t start = 0; start < ref.size(); start += block)
        {
            const auto count = static_cast<int> (std::min (block, ref.size() - start));
            ref.read (start, count, referenceBlock.data());

            // The target from start - maxLead; samples before its start read 0.
            const std::int64_t targetStart = start - maxLead;
            const int before = static_cast<int> (juce::jlimit<std::int64_t> (0, n, -targetStart));
            std::fill (targetBlock.begin(), targetBlock.begin() + before, 0.0f);
            const auto span = static_cast<int> (std::min<std::int64_t> (n, count + lags - 1));
            if (before < span)
                tgt.read (targetStart + before, span - before, targetBlock.data() + before);
            std::fill (targetBlock.begin() + std::max (before, span), targetBlock.end(), 0.0f);

            for (int i = 0; i < n; ++i)
                in[static_cast<size_t> (i)] = { i < count ? referenceBlock[static_cast<size_t> (i)] : 0.0f,
                                                targetBlock[static_cast<size_t> (i)] };
            fft.perform (in.data(), out.data());
            for (int b = 0; b <= n / 2; ++b)
            {
                const std::complex<double> xk (out[static_cast<size_t> (b)]);
                const std::complex<double> xnk =
                    std::conj (std::complex<double> (out[static_cast<size_t> ((n - b) % n)]));
                const auto r = (xk + xnk) * 0.5;
                const auto t = (xk - xnk) * std::complex<double> (0.0, -0.5);
                cross[static_cast<size_t> (b)] += t * std::conj (r);
            }
        }

        // The correlation at index m is the lag m - maxLead: the inverse transform as the conjugate of the forward
        // transform of the conjugate of the Hermitian spectrum.
        for (int b = 0; b <= n / 2; ++b)
        {
            const auto c = std::complex<float> (cross[static_cast<size_t> (b)]);
            in[static_cast<size_t> (b)] = std::conj (c);
            if (b > 0 && b < n / 2)
                in[static_cast<size_t> (n - b)] = c;
        }
        fft.perform (in.data(), out.data());

        BulkDelay result;
        double bestMagnitude = -1.0, sumSquares = 0.0;
        for (std::int64_t m = 0; m < lags; ++m)
        {
            const double v = std::abs ((double) out[static_cast<size_t> (m)].real());
            sumSquares += v * v;
            if (v > bestMagnitude)
            {
                bestMagnitude = v;
                result.lag = m - maxLead;
            }
        }
        // a peak at the end of a shorter search may lie beyond it
        if (std::abs (result.lag) == (result.lag < 0 ? leadLimit : lagLimit))
            return {};

        const double rms = std::sqrt (sumSquares / (double) lags);
        // the inverse transform is not normalised: the correlation is its output over n
        const double most =
            std::sqrt (mono::sumOfSquares (ref, 0, ref.size()) * mono::sumOfSquares (tgt, 0, tgt.size())) * (double) n;
        result.found =
            bestMagnitude >= bulkDelayLeastCorrelationAtAll * most
            && (bestMagnitude >= bulkDelayLeastPeakToRms * rms || bestMagnitude >= bulkDelayLeastCorrelation * most);
        return result;
    }

    /** The Hann window of the group delay's frames. */
    std::vector<float> groupDelayWindow()
    {
        constexpr int n = groupDelaySize;
        std::vector<float> window (n);
        for (int i = 0; i < n; ++i)
            window[static_cast<size_t> (i)] =
                static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1)));
        return window;
    }

    /** Bins below a thousandth of the loudest bin of either signal carry no usable phase. */
    struct MagnitudeGates
    {
        double reference = 0.0, target = 0.0;
    };

    MagnitudeGates magnitudeGates (const CrossSpectrum& spectrum)
    {
        constexpr int half = groupDelayHalf;
        const auto& magR = spectrum.magR;
        const auto& magT = spectrum.magT;

        double maxR = 0.0, maxT = 0.0;
        for (int b = 1; b < half; ++b)
        {
            maxR = std::max (maxR, magR[static_cast<size_t> (b)]);
            maxT = std::max (maxT, magT[static_cast<size_t> (b)]);
        }
        return { 1.0e-3 * maxR, 1.0e-3 * maxT };
    }

    /** The phase of the cross spectrum per bin, unwrapped from bin 1 up. */
    std::vector<double> unwrappedPhase (const std::vector<std::complex<double>>& cross)
    {
        constexpr int half = groupDelayHalf;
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
        return phase;
    }
} // namespace

std::vector<CurvePoint> computeGroupDelay (const juce::AudioBuffer<float>& reference,
                                           const juce::AudioBuffer<float>& target, double sampleRate)
{
    constexpr int n = groupDelaySize;
    constexpr int half = groupDelayHalf;

    std::vector<CurvePoint> curve;
    const std::int64_t length = std::min (reference.getNumSamples(), target.getNumSamples());
    if (! (sampleRate > 0.0) || length < n)
        return curve;

    // Both signals are read as their mono mixes, frame by frame (no whole-file copies).
    const MonoSignal ref (reference), tgt (target);

    const auto window = groupDelayWindow();
    const ComplexFft fft (groupDelayOrder);

    // Frames taken at the same times of both signals see different stretches of a delayed
    // target, and the part that does not overlap scatters the phase of every bin. The bulk
    // delay is therefore estimated first (cross-correlation), the target frames are taken that
    // much later, the residual delay is measured on the aligned frames and the bulk is added
    // back.
    // The delays of most renders (a plug-in's latency, a short delay) lie within half a frame: they are searched
    // first, and the whole range only when no delay stands out there.
    auto bulk = bulkDelaySamples (ref, tgt, n / 2, n / 2);
    if (! bulk.found)
        bulk = bulkDelaySamples (ref, tgt, (std::int64_t) std::llround (bulkDelayMaxLeadSeconds * sampleRate),
                                 (std::int64_t) std::llround (bulkDelayMaxLagSeconds * sampleRate));
    const auto spectrum = accumulateCrossSpectrum (ref, tgt, length, window, fft, bulk.lag);
    const double bulkMs = static_cast<double> (bulk.lag) * 1000.0 / sampleRate;

    const auto& cross = spectrum.cross;
    const auto& magR = spectrum.magR;
    const auto& magT = spectrum.magT;

    const auto gates = magnitudeGates (spectrum);
    const double gateR = gates.reference;
    const double gateT = gates.target;

    const auto phase = unwrappedPhase (cross);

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
        // The phase slope over the nine bins centred on f (bins o - 5 .. o + 4, fewer at the
        // ends of the range): the emitted points are nine bins apart, and the wider span keeps
        // the estimate of a random input steady where single bins scatter.
        const int reach = std::min ({ 4, o - 2, half - 1 - o });
        const int lo = o - 1 - reach, hi = o + reach;
        const double delay = bulkMs
                             - (phase[static_cast<size_t> (hi)] - phase[static_cast<size_t> (lo)])
                                   / (juce::MathConstants<double>::twoPi * (hi - lo) * sampleRate / n) * 1000.0;
        if (! std::isfinite (delay))
            continue;
        // Without a delay between the two the phase slope of the frames is no delay either: the point keeps its
        // frequency and reads not-a-number, so that no number stands for what could not be measured.
        curve.push_back ({ static_cast<float> (f), bulk.found ? static_cast<float> (delay) : groupDelayNotMeasured });
    }
    return curve;
}

void readDecayAsResponseTo (const Asset& dry, Asset& wet)
{
    auto& r = wet.reverbSpace;
    if (! r.valid || ! dry.reverbSpace.valid || ! (wet.sampleRate > 0.0) || wet.buffer.getNumChannels() <= 0)
        return;

    // The DRY's own analysis read the method its excitation calls for. A response to an interrupted noise is read
    // from the instant the DRY stops against the 200 ms before it, as the DRY's own reading is: both refer to one
    // instant, whatever the WET's level does about it. A response to an impulse is read by its own integral.
    // A DRY that ends on a steady floor excites a response to that floor up to its own end, by either method; what
    // follows in the WET (a render tail) is the response to the floor's end, no part of the decay: the WET is read
    // up to there, and its floor is looked for there.
    const auto method = dry.reverbSpace.decayMethod;
    const double scale = dry.sampleRate > 0.0 ? wet.sampleRate / dry.sampleRate : 1.0; // a WET at another rate
    const MonoSignal d (dry.buffer);
    std::int64_t end = -1;
    if (dry.sampleRate > 0.0)
    {
        const auto floorEnd = mono::floorEnd (d, dry.sampleRate, mono::onsetSample (d, 36.0f));
        if (floorEnd >= 0)
            end = std::llround (static_cast<double> (floorEnd) * scale);
    }
    if (r.decayMethod == method && method == DecayMethod::integratedImpulse && end < 0)
        return;
    const MonoSignal x (wet.buffer);
    const auto onset = mono::onsetSample (x, 36.0f);
    // A WET that is still silent when its DRY stops (a delay longer than the burst) has no level at that instant:
    // it is read from its own stop.
    // The DRY's own samples go with it: the WET's range must begin where the DRY has stopped.
    ExcitationSpan span { 0, -1 };
    ExcitationSource source;
    if (method == DecayMethod::interruptedNoise && dry.sampleRate > 0.0)
    {
        const auto drySpan = mono::interruptedNoiseSpan (d, dry.sampleRate, mono::onsetSample (d, 36.0f));
        span = { std::llround (static_cast<double> (drySpan.start) * scale),
                 std::llround (static_cast<double> (drySpan.stop) * scale) };
        source = { &d, dry.sampleRate, drySpan };
    }
    auto decay = span.stop > onset ? mono::readInterruptedNoiseDecay (x, wet.sampleRate, onset, span, &source, end)
                                   : mono::readDecay (x, wet.sampleRate, onset, method, end);
    applyDecayReading (decay, r, static_cast<double> (x.size() - onset) / wet.sampleRate);
    wet.energyDecay = std::move (decay.curve);
}

bool groupDelayWasMeasured (const std::vector<CurvePoint>& groupDelay) noexcept
{
    return std::any_of (groupDelay.begin(), groupDelay.end(), [] (const CurvePoint& p) { return std::isfinite (p.y); });
}

namespace
{
    /** The points of an apparent attenuation, and how many were left out because one of the two (or both) was
        silent there. */
    struct AttenuationPoints
    {
        std::vector<CurvePoint> series;
        int referenceSilent = 0, targetSilent = 0, bothSilent = 0;

        /** The point (t, delta) when both levels lie above the floor; otherwise it is counted as left out. */
        void add (float t, double referenceDb, double targetDb, double deltaDb, float floorDb)
        {
            const bool referenceSounds = referenceDb > floorDb, targetSounds = targetDb > floorDb;
            if (referenceSounds && targetSounds)
                series.push_back ({ t, static_cast<float> (deltaDb) });
            else if (referenceSounds)
                ++targetSilent;
            else if (targetSounds)
                ++referenceSilent;
            else
                ++bothSilent;
        }
    };

    AttenuationPoints curvePoints (const std::vector<CurvePoint>& reference, const std::vector<CurvePoint>& target,
                                   float floorDb)
    {
        AttenuationPoints points;
        if (reference.empty() || target.empty())
            return points;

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
            points.add (t, level, point.y, point.y - level, floorDb);
        }
        return points;
    }

    /** The points compared over the same samples: each window of the target's RMS envelope against the reference's
        samples in it (silence after the reference's end). False when the target's envelope is not one the analysis
        made of its audio (one point per window centre) or the two rates differ. */
    bool windowPoints (const Asset& reference, const Asset& target, float floorDb, AttenuationPoints& points)
    {
        const std::int64_t length = target.buffer.getNumSamples();
        const auto count = static_cast<std::int64_t> (target.rmsEnvelope.size());
        const double rate = target.sampleRate;
        if (length <= 0 || count != std::min<std::int64_t> (length, 1200) || ! (rate > 0.0)
            || std::abs (reference.sampleRate - rate) > 0.5 || reference.buffer.getNumChannels() <= 0
            || target.buffer.getNumChannels() <= 0)
            return false;

        const MonoSignal x (target.buffer), r (reference.buffer);
        const std::int64_t referenceLength = r.size();
        const std::int64_t half = mono::rmsWindowSamples (rate, rmsEnvelopeWindowMs) / 2;
        const auto levelDb = [] (double energy, std::int64_t samples)
        {
            const double meanSquare = energy / static_cast<double> (std::max<std::int64_t> (samples, 1));
            return meanSquare > 0.0 ? std::max (10.0 * std::log10 (meanSquare), -120.0) : -120.0;
        };
        for (std::int64_t k = 0; k < count; ++k)
        {
            const std::int64_t c = mono::rmsPointCentre (k, length, count);
            const std::int64_t s = juce::jlimit<std::int64_t> (0, length, c - half);
            const std::int64_t e = c + half >= s + 1 ? std::min (length, c + half) : s + 1;
            const double targetEnergy = mono::sumOfSquares (x, s, e);
            const double referenceEnergy =
                mono::sumOfSquares (r, std::min (s, referenceLength), std::min (e, referenceLength));
            const double delta =
                targetEnergy > 0.0 && referenceEnergy > 0.0 ? 10.0 * std::log10 (targetEnergy / referenceEnergy) : 0.0;
            points.add (static_cast<float> (static_cast<double> (c) / rate), levelDb (referenceEnergy, e - s),
                        levelDb (targetEnergy, e - s), delta, floorDb);
        }
        return true;
    }

    AttenuationPoints assetPoints (const Asset& reference, const Asset& target, float floorDb)
    {
        AttenuationPoints points;
        if (! windowPoints (reference, target, floorDb, points))
            points = curvePoints (reference.rmsEnvelope, target.rmsEnvelope, floorDb);
        return points;
    }

    ApparentAttenuationSummary summarise (const AttenuationPoints& points)
    {
        ApparentAttenuationSummary summary;

        int count = 0;
        double sum = 0.0, sumAbs = 0.0;
        float maxReduction = 0.0f, maxExpansion = 0.0f, reductionTime = 0.0f, expansionTime = 0.0f;
        for (const auto& p : points.series)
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
        else if (points.referenceSilent > 0 && points.targetSilent > 0)
            summary.reason = apparentAttenuationNeverTogether;
        else if (points.referenceSilent > 0)
            summary.reason = apparentAttenuationReferenceSilent;
        else if (points.targetSilent > 0)
            summary.reason = apparentAttenuationTargetSilent;
        else
            summary.reason = apparentAttenuationBothSilent;
        return summary;
    }
} // namespace

std::vector<CurvePoint> apparentAttenuationSeries (const std::vector<CurvePoint>& reference,
                                                   const std::vector<CurvePoint>& target, float floorDb)
{
    return curvePoints (reference, target, floorDb).series;
}

ApparentAttenuationSummary summariseApparentAttenuation (const std::vector<CurvePoint>& reference,
                                                         const std::vector<CurvePoint>& target)
{
    return summarise (curvePoints (reference, target, apparentAttenuationFloorDb));
}

std::vector<CurvePoint> apparentAttenuationSeries (const Asset& reference, const Asset& target, float floorDb)
{
    return assetPoints (reference, target, floorDb).series;
}

ApparentAttenuationSummary summariseApparentAttenuation (const Asset& reference, const Asset& target)
{
    return summarise (assetPoints (reference, target, apparentAttenuationFloorDb));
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
    object->setProperty ("reason", juce::String (summary.reason));
    return juce::var (object);
}

} // namespace veldranix::audio_doctor
