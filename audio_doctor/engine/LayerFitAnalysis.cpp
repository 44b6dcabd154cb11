#include "audio_doctor/engine/LayerFitAnalysis.h"

#include "audio_doctor/engine/CriticalBandLayout.h"
#include "audio_doctor/engine/LevelAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
constexpr int maxStems = 3;

/** Band level on the spectrum's relative scale: an amplitude in dB (floored at -120) plus 54. */
float bandLevel (double amplitude)
{
    return amplitudeToDb ((float) amplitude) + 54.0f;
}

juce::String stemLabel (int position)
{
    return "Stem " + juce::String (position + 1);
}

std::vector<float> monoSamples (const juce::AudioBuffer<float>& buffer)
{
    const auto mono = mixToMono (buffer);
    const auto* data = mono.getNumChannels() > 0 ? mono.getReadPointer (0) : nullptr;
    return data != nullptr ? std::vector<float> (data, data + mono.getNumSamples())
                           : std::vector<float> ((size_t) buffer.getNumSamples(), 0.0f);
}

/** The mono mix of an asset at the analysis rate; resampled is set when its rate was changed. */
std::vector<float> monoAtRate (const Asset& asset, double analysisRate, bool& resampled)
{
    resampled = false;

    if (std::abs (asset.sampleRate - analysisRate) > 0.5 && asset.sampleRate > 0.0 && analysisRate > 0.0
        && std::isfinite (asset.sampleRate))
    {
        const auto mono = mixToMono (asset.buffer);
        const auto converted = resampleLinear (mono, asset.sampleRate, analysisRate);
        resampled = true;
        const auto* data = converted.getReadPointer (0);
        return std::vector<float> (data, data + converted.getNumSamples());
    }

    return monoSamples (asset.buffer);
}

float& densityOf (LayerFitCell& cell, int stem)
{
    return stem == 0 ? cell.energyDensityStem1Db : (stem == 1 ? cell.energyDensityStem2Db : cell.energyDensityStem3Db);
}

float densityOf (const LayerFitCell& cell, int stem)
{
    return stem == 0 ? cell.energyDensityStem1Db : (stem == 1 ? cell.energyDensityStem2Db : cell.energyDensityStem3Db);
}

float& totalOf (LayerFitCell& cell, int stem)
{
    return stem == 0 ? cell.totalEnergyStem1Db : (stem == 1 ? cell.totalEnergyStem2Db : cell.totalEnergyStem3Db);
}

/** Windowed magnitude spectrum (magnitude / N, bins 0..N/2-1) of the N samples from start. */
class FrameSpectrum
{
public:
    FrameSpectrum (int fftOrder, const std::vector<float>& window)
        : size (1 << fftOrder), fft (fftOrder), windowTable (window), work ((size_t) (2 * size), 0.0f)
    {
    }

    void compute (const std::vector<float>& signal, juce::int64 start, std::vector<float>& magnitudes)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        const auto length = (juce::int64) signal.size();

        for (int i = 0; i < size; ++i)
        {
            const auto index = start + i;
            if (index >= length)
                break;
            work[(size_t) i] = signal[(size_t) index] * windowTable[(size_t) i];
        }

        fft.performFrequencyOnlyForwardTransform (work.data(), true);

        magnitudes.resize ((size_t) (size / 2));
        for (int k = 0; k < size / 2; ++k)
            magnitudes[(size_t) k] = work[(size_t) k] / (float) size;
    }

private:
    int size;
    juce::dsp::FFT fft;
    const std::vector<float>& windowTable;
    std::vector<float> work;
};
} // namespace

LayerFitResult analyseLayerFit (const std::array<const Asset*, 3>& stems, const Asset* bounce, LayerFitSettings settings)
{
    LayerFitResult result;
    auto& summary = result.summary;

    // 1. Settings as used.
    if (settings.figureType.trim().toLowerCase().contains ("crystal") && settings.criticalBandCount <= 0)
        settings.criticalBandCount = 24;
    settings.criticalBandScale = resolveBandScale (settings.criticalBandScale, settings.figureType);
    if (settings.criticalBandScale == "bark_24")
        settings.criticalBandMode = "bark_24";
    result.settings = settings;

    // 2. Valid stems and the analysis rate.
    std::array<bool, maxStems> valid {};
    int validCount = 0;
    double analysisRate = 0.0;
    bool analysisRateSet = false;
    double* stemRates[maxStems] = { &summary.source1SampleRate, &summary.source2SampleRate, &summary.source3SampleRate };

    for (int i = 0; i < maxStems; ++i)
    {
        valid[(size_t) i] = stems[(size_t) i] != nullptr && stems[(size_t) i]->buffer.getNumSamples() >= 1;
        if (! valid[(size_t) i])
            continue;

        ++validCount;
        *stemRates[i] = stems[(size_t) i]->sampleRate;
        // A rate that is not a finite number cannot be analysed: it counts as no rate.
        const auto rate = std::isfinite (stems[(size_t) i]->sampleRate) ? stems[(size_t) i]->sampleRate : 0.0;

        if (! analysisRateSet || analysisRate <= 0.0)
        {
            analysisRate = rate;
            analysisRateSet = true;
        }
    }

    if (validCount == 0)
        return result;

    // 3. Stem signals at the analysis rate.
    std::array<std::vector<float>, maxStems> stemSignals;
    size_t longest = 0;

    for (int i = 0; i < maxStems; ++i)
    {
        if (! valid[(size_t) i])
            continue;

        bool resampled = false;
        stemSignals[(size_t) i] = monoAtRate (*stems[(size_t) i], analysisRate, resampled);
        summary.resampledSources = summary.resampledSources || resampled;
        longest = std::max (longest, stemSignals[(size_t) i].size());
    }

    // 4. The bounce: the external one, or the zero-padded linear sum of the stems.
    std::vector<float> bounceSignal;
    juce::String bounceSourceMode, bounceLengthPolicy;

    if (bounce != nullptr && bounce->buffer.getNumSamples() > 0)
    {
        bounceSourceMode = "external_bounce_source";
        bounceLengthPolicy = "external_bounce_source_duration";
        summary.bounceSampleRate = bounce->sampleRate;
        bool resampled = false;
        bounceSignal = monoAtRate (*bounce, analysisRate, resampled);
        summary.resampledBounce = resampled;
    }
    else
    {
        bounceSourceMode = "auto_bounce_linear_sum";
        bounceLengthPolicy = "max_selected_stem_length_zero_padded";
        bounceSignal.assign (longest, 0.0f);
        for (int i = 0; i < maxStems; ++i)
            if (valid[(size_t) i])
                for (size_t k = 0; k < stemSignals[(size_t) i].size(); ++k)
                    bounceSignal[k] += stemSignals[(size_t) i][k];
    }

    // 5. FFT size from the bounce length.
    const auto bounceLength = (juce::int64) bounceSignal.size();
    const int fftOrder = bounceLength >= 2048 ? 11 : (bounceLength >= 1024 ? 10 : (bounceLength >= 512 ? 9 : 8));
    const int fftSize = 1 << fftOrder;

    if (bounceLength < fftSize || analysisRate <= 0.0)
        return result;

    // 6. Frames, bands, window.
    const auto integrationMs = juce::jlimit (15.0, 200.0, (double) settings.integrationTimeMs);
    const auto hop = (juce::int64) std::max (64.0, std::trunc (integrationMs * analysisRate / 1000.0));
    const auto frames = (bounceLength - fftSize) / hop + 1;
    const auto bands = computeBandEdges (analysisRate, settings);
    const auto bandCount = (int) bands.size();
    const auto half = fftSize / 2;

    std::vector<float> window ((size_t) fftSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) fftSize,
                                                              juce::dsp::WindowingFunction<float>::hann, true);
    FrameSpectrum spectrum (fftOrder, window);

    // Bin range of every band.
    std::vector<int> bandLo ((size_t) bandCount), bandHi ((size_t) bandCount);
    for (int b = 0; b < bandCount; ++b)
    {
        auto lo = (int) std::floor ((double) fftSize * bands[(size_t) b].lowHz / analysisRate);
        lo = lo < 1 ? 1 : std::min (lo, half - 1);
        auto hi = (int) std::ceil ((double) fftSize * bands[(size_t) b].highHz / analysisRate);
        hi = juce::jlimit (lo, half - 1, hi);
        bandLo[(size_t) b] = lo;
        bandHi[(size_t) b] = hi;
    }

    result.cells.reserve ((size_t) (frames * bandCount));

    std::array<float, maxStems> peakDensity { -120.0f, -120.0f, -120.0f };
    std::array<std::vector<float>, maxStems> stemMagnitudes;
    std::vector<float> bounceMagnitudes;
    const auto& scaleName = settings.criticalBandScale;

    // 7. First pass: band levels, overlap, dominance, mix gain and loss.
    for (juce::int64 frame = 0; frame < frames; ++frame)
    {
        const auto start = frame * hop;

        for (int i = 0; i < maxStems; ++i)
            if (valid[(size_t) i])
                spectrum.compute (stemSignals[(size_t) i], start, stemMagnitudes[(size_t) i]);
        spectrum.compute (bounceSignal, start, bounceMagnitudes);

        for (int b = 0; b < bandCount; ++b)
        {
            const auto& band = bands[(size_t) b];
            const auto lo = bandLo[(size_t) b], hi = bandHi[(size_t) b];
            const auto binCount = (double) (hi - lo + 1);

            auto bandSum = [lo, hi] (const std::vector<float>& magnitudes)
            {
                double sum = 0.0;
                for (int k = lo; k <= hi; ++k)
                    sum += (double) magnitudes[(size_t) k] * magnitudes[(size_t) k];
                return sum;
            };

            LayerFitCell cell;
            cell.timeStartSeconds = (float) ((double) start / analysisRate);
            cell.timeEndSeconds = (float) ((double) (start + fftSize) / analysisRate);
            cell.frequencyLowHz = band.lowHz;
            cell.frequencyHighHz = band.highHz;
            cell.barkLow = band.barkLow;
            cell.barkHigh = band.barkHigh;
            cell.bandIndex = b;
            cell.bandScale = scaleName;

            double stemMeanSquareSum = 0.0;
            int loudest = -1, weakest = -1;

            for (int i = 0; i < maxStems; ++i)
            {
                if (! valid[(size_t) i])
                    continue;

                const auto sum = bandSum (stemMagnitudes[(size_t) i]);
                const auto meanSquare = sum / binCount;
                stemMeanSquareSum += meanSquare;

                const auto density = bandLevel (std::sqrt (meanSquare));
                densityOf (cell, i) = density;
                totalOf (cell, i) = bandLevel (std::sqrt (sum));
                peakDensity[(size_t) i] = std::max (peakDensity[(size_t) i], density);

                if (loudest < 0 || density > densityOf (cell, loudest))
                    loudest = i;
                if (weakest < 0 || density < densityOf (cell, weakest))
                    weakest = i;
            }

            const auto bounceSum = bandSum (bounceMagnitudes);
            cell.mixDensityDb = bandLevel (std::sqrt (bounceSum / binCount));
            cell.mixTotalDb = bandLevel (std::sqrt (bounceSum));

            const auto loudestDb = densityOf (cell, loudest);
            const auto weakestDb = densityOf (cell, weakest);

            if (validCount == 1)
            {
                cell.overlapDb = loudestDb;
                cell.dominanceDb = 0.0f;
            }
            else
            {
                cell.overlapDb = weakestDb;
                cell.dominanceDb = std::max (loudestDb - weakestDb, 0.0f);
            }

            cell.dominantSource = stemLabel (loudest);
            cell.maskedCandidate = validCount >= 2 ? stemLabel (weakest) : juce::String ("None");
            cell.mixGainDb = cell.mixDensityDb - loudestDb;
            cell.mixLossDb = cell.mixDensityDb - bandLevel (std::sqrt (stemMeanSquareSum));

            if (settings.estimatedMaskedThreshold)
            {
                const auto centre = (band.lowHz + band.highHz) * 0.5f;
                auto offset = settings.dominanceThresholdDb;
                if (settings.upwardSpread && centre < 2000.0f)
                    offset += settings.upwardSpreadWeight * (centre < 500.0f ? 12.0f : 5.0f);
                cell.estimatedMaskedThresholdDb = loudestDb - juce::jlimit (6.0f, 24.0f, offset);
                cell.maskingMarginDb = weakestDb - cell.estimatedMaskedThresholdDb;
            }

            result.cells.push_back (std::move (cell));
        }
    }

    // 8. Second pass: in-band masking risk and fusion tendency.
    const auto gate = settings.gateDbBelowPeak;
    auto isActive = [&] (const LayerFitCell& cell, int stem)
    {
        return densityOf (cell, stem) >= peakDensity[(size_t) stem] - gate;
    };

    float referencePeak = 120.0f;
    for (int i = 0; i < maxStems; ++i)
        if (valid[(size_t) i])
            referencePeak = std::min (referencePeak, peakDensity[(size_t) i]);

    for (auto& cell : result.cells)
    {
        int active = 0;
        for (int i = 0; i < maxStems; ++i)
            if (valid[(size_t) i] && isActive (cell, i))
                ++active;

        const auto overlap = juce::jlimit (0.0f, 1.0f, (cell.overlapDb - referencePeak + gate) / std::max (gate, 1.0f));
        const auto excess = std::max (cell.dominanceDb - settings.dominanceThresholdDb, 0.0f);

        float spread = 0.0f;
        if (settings.upwardSpread && cell.dominantSource != "None")
        {
            const auto centre = (cell.frequencyLowHz + cell.frequencyHighHz) * 0.5f;
            if (centre < 500.0f)
                spread = settings.upwardSpreadWeight;
            else if (centre < 2000.0f)
                spread = 0.45f * settings.upwardSpreadWeight;
        }

        if (active < 2)
        {
            cell.maskingRiskIndex = 0.0f;
            cell.fusionTendency = 0.0f;
        }
        else
        {
            cell.maskingRiskIndex = juce::jlimit (0.0f, 1.0f, 0.68f * excess / 18.0f + 0.25f * overlap + 0.18f * spread);
            const auto closeness = juce::jlimit (0.0f, 1.0f, 1.0f - cell.dominanceDb / std::max (settings.dominanceThresholdDb, 1.0f));
            cell.fusionTendency = juce::jlimit (0.0f, 1.0f, closeness * overlap);
        }
    }

    // 9. Cross-band pass: the strongest masker of each active target across the frame's bands.
    if (settings.maskingModel.trim().toLowerCase().contains ("cross") && validCount >= 2
        && ! result.cells.empty() && bandCount > 0)
    {
        const auto upSlope = settings.upwardSlopeDbPerBark;
        const auto downSlope = settings.downwardSlopeDbPerBark;
        const auto riskRange = std::max (settings.maskingRiskRangeDb, 1.0f);

        for (juce::int64 frame = 0; frame < frames; ++frame)
        {
            const auto first = (size_t) (frame * bandCount);
            if (first + (size_t) bandCount > result.cells.size())
                break;

            auto* frameCells = result.cells.data() + first;

            for (int b = 0; b < bandCount; ++b)
            {
                auto& cell = frameCells[b];
                const auto centreBark = (cell.barkLow + cell.barkHigh) * 0.5f;

                float best = 0.0f;
                int bestTarget = -1, bestMasker = -1, bestMaskerBand = -1;
                float bestThreshold = -120.0f, bestTargetLevel = -120.0f, bestMargin = 120.0f;

                for (int t = 0; t < maxStems; ++t)
                {
                    if (! valid[(size_t) t] || ! isActive (cell, t))
                        continue;

                    const auto targetLevel = densityOf (cell, t);
                    float maskLevel = -120.0f;
                    int masker = -1, maskerBand = -1;

                    for (int m = 0; m < maxStems; ++m)
                    {
                        if (m == t || ! valid[(size_t) m])
                            continue;

                        for (int k = 0; k < bandCount; ++k)
                        {
                            const auto& other = frameCells[k];
                            if (! isActive (other, m))
                                continue;

                            const auto dz = centreBark - (other.barkLow + other.barkHigh) * 0.5f;
                            const auto level = densityOf (other, m) - std::abs (dz) * (dz >= 0.0f ? upSlope : downSlope);

                            if (level > maskLevel)
                            {
                                maskLevel = level;
                                masker = m;
                                maskerBand = k;
                            }
                        }
                    }

                    if (masker < 0)
                        continue;

                    const auto margin = targetLevel - maskLevel;
                    const auto risk = juce::jlimit (0.0f, 1.0f, -margin / riskRange);

                    if (risk > best)
                    {
                        best = risk;
                        bestTarget = t;
                        bestMasker = masker;
                        bestMaskerBand = maskerBand;
                        bestThreshold = maskLevel;
                        bestTargetLevel = targetLevel;
                        bestMargin = margin;
                    }
                }

                cell.crossBandRiskIndex = best;

                if (bestTarget >= 0)
                {
                    cell.targetSource = stemLabel (bestTarget);
                    cell.targetEnergyDb = bestTargetLevel;
                    cell.maskingThresholdProxyDb = bestThreshold;
                    cell.estimatedMaskedThresholdDb = bestThreshold;
                    cell.maskingMarginDb = bestMargin;
                    cell.dominantMasker = stemLabel (bestMasker);
                    cell.dominantMaskerBandIndex = bestMaskerBand;

                    if (best > cell.maskingRiskIndex)
                    {
                        cell.maskingRiskIndex = best;
                        cell.dominantSource = cell.dominantMasker;
                        cell.maskedCandidate = cell.targetSource;
                    }
                }
            }
        }
    }

    // 10. Summary.
    const auto cellCount = (double) std::max<size_t> (result.cells.size(), 1);
    int riskyCells = 0;
    const LayerFitCell* strongest = nullptr;
    double overlapSum = 0.0, gainSum = 0.0, lossSum = 0.0;

    for (const auto& cell : result.cells)
    {
        riskyCells += cell.maskingRiskIndex > 0.15f ? 1 : 0;
        if (cell.maskingRiskIndex > 0.0f && (strongest == nullptr || cell.maskingRiskIndex > strongest->maskingRiskIndex))
            strongest = &cell;
        overlapSum += cell.overlapDb;
        gainSum += cell.mixGainDb;
        lossSum += cell.mixLossDb;
    }

    summary.valid = ! result.cells.empty();
    summary.riskAreaPercent = (float) (100.0 * riskyCells / cellCount);
    if (strongest != nullptr)
    {
        summary.strongestRiskFrequencyHz = (strongest->frequencyLowHz + strongest->frequencyHighHz) * 0.5f;
        summary.strongestRiskTimeSeconds = (strongest->timeStartSeconds + strongest->timeEndSeconds) * 0.5f;
        summary.strongestRiskBandIndex = strongest->bandIndex;
    }
    summary.meanOverlapDb = (float) (overlapSum / cellCount);
    summary.meanMixGainDb = (float) (gainSum / cellCount);
    summary.meanMixLossDb = (float) (lossSum / cellCount);
    summary.bounceSourceMode = bounceSourceMode;
    summary.bounceLengthPolicy = bounceLengthPolicy;
    summary.sampleRatePolicy = "analysis_sample_rate_first_valid_stem_resample_linear_if_needed";
    summary.analysisSampleRate = analysisRate;
    summary.maskingModel = settings.maskingModel;
    summary.bounceDurationSeconds = (float) ((double) bounceLength / analysisRate);
    summary.sourceCount = validCount;

    // 11. Warning.
    if (summary.resampledSources)
        summary.warning = "Layer Fit/Fusion: selected stems were linearly resampled to the analysis sample rate.";
    if (summary.resampledBounce)
    {
        const juce::String bounceWarning ("External bounce was linearly resampled to the analysis sample rate.");
        summary.warning = summary.warning.isEmpty() ? bounceWarning : summary.warning + " " + bounceWarning;
    }

    return result;
}

juce::String autoBounceSampleRateNote (const std::array<const Asset*, 3>& stems)
{
    double reference = 0.0;
    for (const auto* asset : stems)
    {
        if (asset == nullptr || asset->buffer.getNumSamples() == 0)
            continue;
        if (reference <= 0.0)
        {
            if (asset->sampleRate > 0.0)
                reference = asset->sampleRate;
        }
        else if (std::abs (asset->sampleRate - reference) > 0.5)
        {
            return "Auto Bounce note: selected stems have different sample rates; analysis resamples to the first "
                   "valid stem sample rate before summing.";
        }
    }
    return {};
}

} // namespace veldranix::audio_doctor
