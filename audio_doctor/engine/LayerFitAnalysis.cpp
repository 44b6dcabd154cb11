#include "audio_doctor/engine/LayerFitAnalysis.h"

#include "audio_doctor/engine/CriticalBandLayout.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/MagnitudeFft.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/MonoSignal.h"
#include "audio_doctor/engine/WorkPool.h"
#include "platform/LargePages.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int maxStems = 3;

    /** Band level on the spectrum's relative scale: an amplitude in dB (floored at -120) plus 54. */
    float bandLevel (double amplitude) { return amplitudeToDb ((float) amplitude) + 54.0f; }

    InternedText stemLabel (int position) { return layerFitCellText::stem (position); }

    /** The mono mix of an asset at the analysis rate; resampled is set when its rate was changed. */
    MonoSignal monoAtRate (const Asset& asset, double analysisRate, bool& resampled)
    {
        resampled = false;

        if (std::abs (asset.sampleRate - analysisRate) > 0.5 && asset.sampleRate > 0.0 && analysisRate > 0.0
            && std::isfinite (asset.sampleRate))
        {
            resampled = true;
            return MonoSignal (mono::resampleLinear (MonoSignal (asset.buffer), asset.sampleRate, analysisRate));
        }

        return MonoSignal (asset.buffer);
    }

    float& densityOf (LayerFitCell& cell, int stem)
    {
        return stem == 0 ? cell.energyDensityStem1Db
                         : (stem == 1 ? cell.energyDensityStem2Db : cell.energyDensityStem3Db);
    }

    float densityOf (const LayerFitCell& cell, int stem)
    {
        return stem == 0 ? cell.energyDensityStem1Db
                         : (stem == 1 ? cell.energyDensityStem2Db : cell.energyDensityStem3Db);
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
            : size (1 << fftOrder), fft (fftOrder), windowTable (window), work ((size_t) size, 0.0f),
              spectrum ((size_t) (size / 2 + 1), 0.0f)
        {
        }

        void compute (const MonoSignal& signal, juce::int64 start, std::vector<float>& magnitudes)
        {
            signal.read (start, size, work.data());
            for (int i = 0; i < size; ++i)
                work[(size_t) i] *= windowTable[(size_t) i];

            fft.perform (work.data(), spectrum.data());

            magnitudes.resize ((size_t) (size / 2));
            for (int k = 0; k < size / 2; ++k)
                magnitudes[(size_t) k] = spectrum[(size_t) k] / (float) size;
        }

    private:
        int size;
        MagnitudeFft fft;
        const std::vector<float>& windowTable;
        std::vector<float> work, spectrum;
    };

    /** The settings the analysis runs with: crystal figures without a band count take 24 bands, the
    band scale is resolved from its name and the figure, and the Bark scale is also the band mode. */
    LayerFitSettings settingsAsUsed (LayerFitSettings settings)
    {
        if (settings.figureType.trim().toLowerCase().contains ("crystal") && settings.criticalBandCount <= 0)
            settings.criticalBandCount = 24;
        settings.criticalBandScale = resolveBandScale (settings.criticalBandScale, settings.figureType);
        if (settings.criticalBandScale == "bark_24")
            settings.criticalBandMode = "bark_24";
        return settings;
    }

    /** The stem positions that hold audio and the rate the analysis runs at. */
    struct StemSelection
    {
        std::array<bool, maxStems> valid {};
        int validCount = 0;
        double analysisRate = 0.0;
        std::array<double, maxStems> recordedRates {}; // each valid stem's own rate as given; 0 elsewhere
    };

    /** A stem is valid when it holds at least one sample. The analysis rate is the first valid stem's
    rate, or a later one's while none above 0 was found. */
    StemSelection selectStems (const std::array<const Asset*, 3>& stems)
    {
        StemSelection selection;
        bool analysisRateSet = false;

        for (int i = 0; i < maxStems; ++i)
        {
            selection.valid[(size_t) i] =
                stems[(size_t) i] != nullptr && stems[(size_t) i]->buffer.getNumSamples() >= 1;
            if (! selection.valid[(size_t) i])
                continue;

            ++selection.validCount;
            selection.recordedRates[(size_t) i] = stems[(size_t) i]->sampleRate;
            // A rate that is not a finite number cannot be analysed: it counts as no rate.
            const auto rate = std::isfinite (stems[(size_t) i]->sampleRate) ? stems[(size_t) i]->sampleRate : 0.0;

            if (! analysisRateSet || selection.analysisRate <= 0.0)
            {
                selection.analysisRate = rate;
                analysisRateSet = true;
            }
        }

        return selection;
    }

    /** The valid stems as mono signals at the analysis rate (empty at the other positions). */
    struct StemSignals
    {
        std::array<MonoSignal, maxStems> signals;
        size_t longest = 0;
        bool resampled = false; // at least one stem had another rate
    };

    StemSignals readStems (const std::array<const Asset*, 3>& stems, const std::array<bool, maxStems>& valid,
                           double analysisRate)
    {
        StemSignals read;

        for (int i = 0; i < maxStems; ++i)
        {
            if (! valid[(size_t) i])
                continue;

            bool resampled = false;
            read.signals[(size_t) i] = monoAtRate (*stems[(size_t) i], analysisRate, resampled);
            read.resampled = read.resampled || resampled;
            read.longest = std::max (read.longest, (size_t) read.signals[(size_t) i].size());
        }

        return read;
    }

    /** The bounce the stems are compared with, as a mono signal at the analysis rate. */
    struct BounceSignal
    {
        MonoSignal samples;
        juce::String sourceMode, lengthPolicy;
        double sampleRate = 0.0; // the external bounce's own rate; 0 for the sum of the stems
        bool resampled = false;
        int sameAsStem = -1; // the sum of a single stem: that stem's signal instead of samples

        const MonoSignal& signal (const StemSignals& stems) const
        {
            return sameAsStem >= 0 ? stems.signals[(size_t) sameAsStem] : samples;
        }
    };

    /** The external bounce when it holds audio, otherwise the linear sum of the stems, each
    zero-padded to the longest. */
    BounceSignal readBounce (const Asset* bounce, const StemSignals& stems, const std::array<bool, maxStems>& valid,
                             double analysisRate, ProgressSpan progress)
    {
        BounceSignal read;

        if (bounce != nullptr && bounce->buffer.getNumSamples() > 0)
        {
            read.sourceMode = "external_bounce_source";
            read.lengthPolicy = "external_bounce_source_duration";
            read.sampleRate = bounce->sampleRate;
            read.samples = monoAtRate (*bounce, analysisRate, read.resampled);
        }
        else
        {
            read.sourceMode = "auto_bounce_linear_sum";
            read.lengthPolicy = "max_selected_stem_length_zero_padded";

            // The sum of one stem is that stem: it is used as it is rather than copied.
            if (std::count (valid.begin(), valid.end(), true) == 1)
            {
                read.sameAsStem = (int) (std::find (valid.begin(), valid.end(), true) - valid.begin());
                return read;
            }

            // added a second of audio at a time, so that an analysis asked to stop meanwhile ends soon (with its
            // bounce unfinished: its result is never used)
            std::vector<float> sum (stems.longest, 0.0f);
            constexpr std::int64_t chunk = 1 << 16;
            for (int i = 0; i < maxStems; ++i)
            {
                if (! valid[(size_t) i])
                    continue;

                const auto& stem = stems.signals[(size_t) i];
                for (std::int64_t start = 0; start < stem.size() && ! progress.isCancelled(); start += chunk)
                    stem.forEachBlock (start, start + chunk,
                                       [&sum] (const float* samples, std::int64_t first, std::int64_t count)
                                       {
                        float* out = sum.data() + first;
                        for (std::int64_t k = 0; k < count; ++k)
                            out[k] += samples[k];
                    });
            }
            read.samples = MonoSignal (std::move (sum));
        }

        return read;
    }

    /** FFT order for a bounce: 2048 points, or the largest of 1024, 512 and 256 that it fills. */
    int fftOrderFor (juce::int64 bounceLength)
    {
        return bounceLength >= 2048 ? 11 : (bounceLength >= 1024 ? 10 : (bounceLength >= 512 ? 9 : 8));
    }

    /** Frame hop: the integration time (held to 15 .. 200 ms) in whole samples, at least 64. */
    juce::int64 hopFor (float integrationTimeMs, double analysisRate)
    {
        const auto integrationMs = juce::jlimit (15.0, 200.0, (double) integrationTimeMs);
        return (juce::int64) std::max (64.0, std::trunc (integrationMs * analysisRate / 1000.0));
    }

    /** The bands of the layout and the FFT bins each one sums. */
    struct BandLayout
    {
        std::vector<CriticalBand> bands;
        std::vector<int> firstBin, lastBin;
    };

    /** A band sums the bins from the one at or below its low edge to the one at or above its high
    edge, held to bins 1 .. N/2-1 (DC and Nyquist are left out). */
    BandLayout bandLayoutFor (double analysisRate, const LayerFitSettings& settings, int fftSize)
    {
        BandLayout layout;
        layout.bands = computeBandEdges (analysisRate, settings);
        const auto bandCount = (int) layout.bands.size();
        const auto half = fftSize / 2;

        layout.firstBin.resize ((size_t) bandCount);
        layout.lastBin.resize ((size_t) bandCount);
        for (int b = 0; b < bandCount; ++b)
        {
            auto lo = (int) std::floor ((double) fftSize * layout.bands[(size_t) b].lowHz / analysisRate);
            lo = lo < 1 ? 1 : std::min (lo, half - 1);
            auto hi = (int) std::ceil ((double) fftSize * layout.bands[(size_t) b].highHz / analysisRate);
            hi = juce::jlimit (lo, half - 1, hi);
            layout.firstBin[(size_t) b] = lo;
            layout.lastBin[(size_t) b] = hi;
        }

        return layout;
    }

    /** Magnitude spectra of one frame: every valid stem's and the bounce's. */
    struct FrameMagnitudes
    {
        std::array<std::vector<float>, maxStems> stems;
        std::vector<float> bounce;
    };

    /** Sum of the squared magnitudes over bins lo..hi. */
    double bandSquareSum (const std::vector<float>& magnitudes, int lo, int hi)
    {
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k)
            sum += (double) magnitudes[(size_t) k] * magnitudes[(size_t) k];
        return sum;
    }

    /** A cell placed at its frame's time span (start to start + N samples) and at band b. */
    LayerFitCell placedCell (juce::int64 start, int fftSize, double analysisRate, const CriticalBand& band, int b,
                             const InternedText& scaleName)
    {
        LayerFitCell cell;
        cell.timeStartSeconds = (float) ((double) start / analysisRate);
        cell.timeEndSeconds = (float) ((double) (start + fftSize) / analysisRate);
        cell.frequencyLowHz = band.lowHz;
        cell.frequencyHighHz = band.highHz;
        cell.barkLow = band.barkLow;
        cell.barkHigh = band.barkHigh;
        cell.bandIndex = b;
        cell.bandScale = scaleName;
        return cell;
    }

    /** What the stems' levels in one cell leave for the rules that compare them. */
    struct StemLevels
    {
        float powerSumLevel = -120.0f; // band level of the stems' mean squares added up (their power sum)
        int loudest = -1, weakest = -1;
    };

    /** Where a cell's measured band levels lie among the floats kept for it: a density and a total
    (after it) for each valid stem and for the bounce, and the level of the stems' power sum. The
    bounce's are its stem's when it is the sum of one stem, and the power sum is the only stem's
    density when there is one: those are the same values, so they are kept once. */
    struct LevelSlots
    {
        std::array<int, maxStems> stem { -1, -1, -1 };
        int mix = -1, powerSum = -1;
        int stride = 0;
        bool mixMeasured = true, powerSumMeasured = true;
    };

    LevelSlots levelSlotsFor (const StemSelection& selection, int bounceSameAsStem)
    {
        LevelSlots slots;
        int firstValid = -1;
        for (int i = 0; i < maxStems; ++i)
        {
            if (! selection.valid[(size_t) i])
                continue;
            firstValid = firstValid < 0 ? i : firstValid;
            slots.stem[(size_t) i] = slots.stride;
            slots.stride += 2;
        }

        slots.mixMeasured = bounceSameAsStem < 0;
        slots.mix = slots.mixMeasured ? slots.stride : slots.stem[(size_t) bounceSameAsStem];
        slots.stride += slots.mixMeasured ? 2 : 0;

        slots.powerSumMeasured = selection.validCount > 1;
        slots.powerSum = slots.powerSumMeasured ? slots.stride : slots.stem[(size_t) juce::jmax (0, firstValid)];
        slots.stride += slots.powerSumMeasured ? 1 : 0;
        return slots;
    }

    /** Each valid stem's band level in the cell: the density from the mean square over the band's
    bins, the total from their sum; the bounce's the same way, and the level of the stems' power
    sum. Raises each stem's peak density. */
    void measureCellLevels (float* levels, const LevelSlots& slots, const FrameMagnitudes& magnitudes,
                            const std::array<bool, maxStems>& valid, int lo, int hi,
                            std::array<float, maxStems>& peakDensity)
    {
        const auto binCount = (double) (hi - lo + 1);
        double meanSquareSum = 0.0;

        for (int i = 0; i < maxStems; ++i)
        {
            if (! valid[(size_t) i])
                continue;

            const auto sum = bandSquareSum (magnitudes.stems[(size_t) i], lo, hi);
            const auto meanSquare = sum / binCount;
            meanSquareSum += meanSquare;

            const auto density = bandLevel (std::sqrt (meanSquare));
            levels[slots.stem[(size_t) i]] = density;
            levels[slots.stem[(size_t) i] + 1] = bandLevel (std::sqrt (sum));
            peakDensity[(size_t) i] = std::max (peakDensity[(size_t) i], density);
        }

        if (slots.mixMeasured)
        {
            const auto bounceSum = bandSquareSum (magnitudes.bounce, lo, hi);
            levels[slots.mix] = bandLevel (std::sqrt (bounceSum / binCount));
            levels[slots.mix + 1] = bandLevel (std::sqrt (bounceSum));
        }

        if (slots.powerSumMeasured)
            levels[slots.powerSum] = bandLevel (std::sqrt (meanSquareSum));
    }

    /** The cell's band levels from those kept for it, and which valid stems are the loudest and the
    weakest (the first of equals). */
    StemLevels readCellLevels (LayerFitCell& cell, const float* levels, const LevelSlots& slots,
                               const std::array<bool, maxStems>& valid)
    {
        StemLevels read;

        for (int i = 0; i < maxStems; ++i)
        {
            if (! valid[(size_t) i])
                continue;

            densityOf (cell, i) = levels[slots.stem[(size_t) i]];
            totalOf (cell, i) = levels[slots.stem[(size_t) i] + 1];

            if (read.loudest < 0 || densityOf (cell, i) > densityOf (cell, read.loudest))
                read.loudest = i;
            if (read.weakest < 0 || densityOf (cell, i) < densityOf (cell, read.weakest))
                read.weakest = i;
        }

        cell.mixDensityDb = levels[slots.mix];
        cell.mixTotalDb = levels[slots.mix + 1];
        read.powerSumLevel = levels[slots.powerSum];
        return read;
    }

    /** Overlap (the weakest stem's level, or the only stem's), dominance (loudest over weakest), the
    dominant and masked stems, and how far the bounce lies above the loudest stem (gain) and above
    the stems' power sum (loss, negative when the mix loses energy). */
    void rateOverlapAndDominance (LayerFitCell& cell, const StemLevels& levels, int validCount)
    {
        const auto loudestDb = densityOf (cell, levels.loudest);
        const auto weakestDb = densityOf (cell, levels.weakest);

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

        cell.dominantSource = stemLabel (levels.loudest);
        cell.maskedCandidate = validCount >= 2 ? stemLabel (levels.weakest) : layerFitCellText::none();
        cell.mixGainDb = cell.mixDensityDb - loudestDb;
        cell.mixLossDb = cell.mixDensityDb - levels.powerSumLevel;
    }

    /** The in-band masked threshold the loudest stem sets: its level less the dominance threshold,
    raised by the upward spread weight below 2 kHz (more below 500 Hz), the offset held to
    6 .. 24 dB; and the weakest stem's margin above it. */
    void estimateMaskedThreshold (LayerFitCell& cell, const CriticalBand& band, const StemLevels& levels,
                                  const LayerFitSettings& settings)
    {
        const auto loudestDb = densityOf (cell, levels.loudest);
        const auto weakestDb = densityOf (cell, levels.weakest);
        const auto centre = (band.lowHz + band.highHz) * 0.5f;
        auto offset = settings.dominanceThresholdDb;
        if (settings.upwardSpread && centre < 2000.0f)
            offset += settings.upwardSpreadWeight * (centre < 500.0f ? 12.0f : 5.0f);
        cell.estimatedMaskedThresholdDb = loudestDb - juce::jlimit (6.0f, 24.0f, offset);
        cell.maskingMarginDb = weakestDb - cell.estimatedMaskedThresholdDb;
    }

    /** Writes into every page of a block of memory that nothing has written yet, in slices side by
    side on the active work pool's threads. The first write into a page makes the system clear
    it, which for hundreds of megabytes takes longer than anything done with them afterwards:
    done by one thread it would hold up every other. */
    void faultInOnActive (void* start, size_t bytes)
    {
        constexpr size_t slice = size_t (4) << 20;
        constexpr size_t page = 4096;
        auto* const first = static_cast<volatile char*> (start);
        WorkPool::forEachOnActive ((int) ((bytes + slice - 1) / slice),
                                   [first, bytes] (int index)
                                   {
            const auto end = std::min (bytes, (size_t) index * slice + slice);
            for (auto at = (size_t) index * slice; at < end; at += page)
                first[at] = 0;
        });
    }

    /** The measured band levels of every cell, frame by frame, and each stem's highest density. */
    struct MeasuredLevels
    {
        std::vector<float> levels;
        std::array<float, maxStems> peakDensity { -120.0f, -120.0f, -120.0f };
    };

    /** First pass: for every frame the Hann-windowed spectra of the stems and the bounce, and for
    every band of it the stems' and the bounce's band levels. */
    MeasuredLevels measureLevels (const StemSignals& stems, const StemSelection& selection, const MonoSignal& bounce,
                                  const LevelSlots& slots, int fftOrder, juce::int64 hop, juce::int64 frames,
                                  const BandLayout& layout, ProgressSpan progress)
    {
        const int fftSize = 1 << fftOrder;
        const auto bandCount = (int) layout.bands.size();

        std::vector<float> window ((size_t) fftSize);
        juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) fftSize,
                                                                  juce::dsp::WindowingFunction<float>::hann, true);
        MeasuredLevels measured;
        // Tens of megabytes at an hour of audio: asked for in large pages and faulted in on the
        // worker threads before the levels are written in them.
        const auto levelCount = (size_t) (frames * bandCount) * (size_t) slots.stride;
        measured.levels.reserve (levelCount);
        platform::adviseLargePages (measured.levels.data(), levelCount * sizeof (float));
        faultInOnActive (measured.levels.data(), levelCount * sizeof (float));
        measured.levels.resize (levelCount);

        // The frames are measured in blocks, side by side on a job's worker threads; each block
        // writes only its own cells' levels and keeps its own peaks, which are combined afterwards.
        constexpr juce::int64 framesPerBlock = 256;
        const auto blocks = (int) ((frames + framesPerBlock - 1) / framesPerBlock);
        std::vector<std::array<float, maxStems>> blockPeaks ((size_t) blocks, measured.peakDensity);
        std::atomic<int> blocksDone { 0 };

        WorkPool::forEachOnActive (blocks,
                                   [&] (int block)
                                   {
            // a stopped analysis leaves the rest of its blocks unmeasured: its result is never used
            if (progress.isCancelled())
                return;
            progress.set ((float) blocksDone.fetch_add (1) / (float) blocks);
            FrameSpectrum spectrum (fftOrder, window);
            FrameMagnitudes magnitudes;
            auto& peakDensity = blockPeaks[(size_t) block];
            const auto firstFrame = (juce::int64) block * framesPerBlock;
            const auto endFrame = std::min (frames, firstFrame + framesPerBlock);

            for (auto frame = firstFrame; frame < endFrame; ++frame)
            {
                const auto start = frame * hop;

                for (int i = 0; i < maxStems; ++i)
                    if (selection.valid[(size_t) i])
                        spectrum.compute (stems.signals[(size_t) i], start, magnitudes.stems[(size_t) i]);
                if (slots.mixMeasured)
                    spectrum.compute (bounce, start, magnitudes.bounce);

                auto* frameLevels = measured.levels.data() + (size_t) (frame * bandCount) * (size_t) slots.stride;
                for (int b = 0; b < bandCount; ++b)
                    measureCellLevels (frameLevels + (size_t) b * (size_t) slots.stride, slots, magnitudes,
                                       selection.valid, layout.firstBin[(size_t) b], layout.lastBin[(size_t) b],
                                       peakDensity);
            }
        });

        for (const auto& peaks : blockPeaks)
            for (size_t i = 0; i < maxStems; ++i)
                measured.peakDensity[i] = std::max (measured.peakDensity[i], peaks[i]);

        return measured;
    }

    /** A stem is active in a cell when its density lies within the gate below its own peak density. */
    struct ActivityGate
    {
        std::array<float, maxStems> peakDensity;
        float gateDb;

        bool isActive (const LayerFitCell& cell, int stem) const
        {
            return densityOf (cell, stem) >= peakDensity[(size_t) stem] - gateDb;
        }
    };

    /** The quietest valid stem's peak density: the reference the overlap of every cell is measured against. */
    float referencePeakOf (const std::array<bool, maxStems>& valid, const ActivityGate& gate)
    {
        float referencePeak = 120.0f;
        for (int i = 0; i < maxStems; ++i)
            if (valid[(size_t) i])
                referencePeak = std::min (referencePeak, gate.peakDensity[(size_t) i]);
        return referencePeak;
    }

    /** In-band masking risk and fusion tendency of a cell where at least two stems are active. The
    overlap is measured against the reference peak; risk grows with the dominance beyond its
    threshold, the overlap and the upward spread of low bands; fusion with the overlap and how
    close the stems' levels are. */
    void rateInBandRisk (LayerFitCell& cell, const std::array<bool, maxStems>& valid, const ActivityGate& gate,
                         float referencePeak, const LayerFitSettings& settings)
    {
        const auto gateDb = gate.gateDb;

        int active = 0;
        for (int i = 0; i < maxStems; ++i)
            if (valid[(size_t) i] && gate.isActive (cell, i))
                ++active;

        const auto overlap =
            juce::jlimit (0.0f, 1.0f, (cell.overlapDb - referencePeak + gateDb) / std::max (gateDb, 1.0f));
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
            cell.maskingRiskIndex =
                juce::jlimit (0.0f, 1.0f, 0.68f * excess / 18.0f + 0.25f * overlap + 0.18f * spread);
            const auto closeness =
                juce::jlimit (0.0f, 1.0f, 1.0f - cell.dominanceDb / std::max (settings.dominanceThresholdDb, 1.0f));
            cell.fusionTendency = juce::jlimit (0.0f, 1.0f, closeness * overlap);
        }
    }

    /** How a stem's level spreads across the Bark scale: it falls by the upward slope towards higher
    bands and by the downward slope towards lower ones, per Bark. */
    struct MaskingSlopes
    {
        float upDbPerBark;
        float downDbPerBark;
    };

    /** The loudest spread level another stem casts at a band centre. */
    struct SpreadMasker
    {
        float level = -120.0f;
        int stem = -1; // -1: no other stem is active anywhere in the frame
        int band = -1;
    };

    /** The loudest level any valid stem but the target casts at centreBark from one of the frame's
    bands where it is active. */
    SpreadMasker loudestSpreadMasker (const LayerFitCell* frameCells, int bandCount, float centreBark, int target,
                                      const std::array<bool, maxStems>& valid, const ActivityGate& gate,
                                      MaskingSlopes slopes)
    {
        SpreadMasker loudest;

        for (int m = 0; m < maxStems; ++m)
        {
            if (m == target || ! valid[(size_t) m])
                continue;

            for (int k = 0; k < bandCount; ++k)
            {
                const auto& other = frameCells[k];
                if (! gate.isActive (other, m))
                    continue;

                const auto dz = centreBark - (other.barkLow + other.barkHigh) * 0.5f;
                const auto level =
                    densityOf (other, m) - std::abs (dz) * (dz >= 0.0f ? slopes.upDbPerBark : slopes.downDbPerBark);

                if (level > loudest.level)
                {
                    loudest.level = level;
                    loudest.stem = m;
                    loudest.band = k;
                }
            }
        }

        return loudest;
    }

    /** The strongest cross-band masking in a cell: of the stems active there, the one whose level
    falls furthest below the loudest spread level of the others (risk 0..1 over the risk range). */
    struct CrossBandMasking
    {
        float risk = 0.0f;
        int target = -1, masker = -1, maskerBand = -1;
        float threshold = -120.0f, targetLevel = -120.0f, margin = 120.0f;
    };

    CrossBandMasking strongestCrossBandMasking (const LayerFitCell* frameCells, int bandCount, const LayerFitCell& cell,
                                                const std::array<bool, maxStems>& valid, const ActivityGate& gate,
                                                MaskingSlopes slopes, float riskRange)
    {
        const auto centreBark = (cell.barkLow + cell.barkHigh) * 0.5f;
        CrossBandMasking strongest;

        for (int t = 0; t < maxStems; ++t)
        {
            if (! valid[(size_t) t] || ! gate.isActive (cell, t))
                continue;

            const auto targetLevel = densityOf (cell, t);
            const auto masker = loudestSpreadMasker (frameCells, bandCount, centreBark, t, valid, gate, slopes);

            if (masker.stem < 0)
                continue;

            const auto margin = targetLevel - masker.level;
            const auto risk = juce::jlimit (0.0f, 1.0f, -margin / riskRange);

            if (risk > strongest.risk)
            {
                strongest.risk = risk;
                strongest.target = t;
                strongest.masker = masker.stem;
                strongest.maskerBand = masker.band;
                strongest.threshold = masker.level;
                strongest.targetLevel = targetLevel;
                strongest.margin = margin;
            }
        }

        return strongest;
    }

    /** Cross-band masking (masking models containing "cross", two stems or more) in one frame: every
    cell records its strongest cross-band masking, and takes it as its masking risk, dominant and
    masked stem when it exceeds the in-band risk. */
    void rateCrossBandRisk (LayerFitCell* frameCells, int bandCount, const std::array<bool, maxStems>& valid,
                            const ActivityGate& gate, MaskingSlopes slopes, float riskRange)
    {
        for (int b = 0; b < bandCount; ++b)
        {
            auto& cell = frameCells[b];
            const auto strongest =
                strongestCrossBandMasking (frameCells, bandCount, cell, valid, gate, slopes, riskRange);

            cell.crossBandRiskIndex = strongest.risk;

            if (strongest.target >= 0)
            {
                cell.targetSource = stemLabel (strongest.target);
                cell.targetEnergyDb = strongest.targetLevel;
                cell.maskingThresholdProxyDb = strongest.threshold;
                cell.estimatedMaskedThresholdDb = strongest.threshold;
                cell.maskingMarginDb = strongest.margin;
                cell.dominantMasker = stemLabel (strongest.masker);
                cell.dominantMaskerBandIndex = strongest.maskerBand;

                if (strongest.risk > cell.maskingRiskIndex)
                {
                    cell.maskingRiskIndex = strongest.risk;
                    cell.dominantSource = cell.dominantMasker;
                    cell.maskedCandidate = cell.targetSource;
                }
            }
        }
    }

    /** What an analysis keeps of its cells: their measured band levels and what it takes to make the
    cells from them again, frame by frame, with the same rules as when they were measured. */
    class MeasuredFrames final : public LayerFitFrameMaker
    {
    public:
        juce::int64 getNumFrames() const override { return frames; }
        int getNumBands() const override { return (int) layout.bands.size(); }

        void makeFrame (juce::int64 frame, LayerFitCell* cells) const override
        {
            const auto bandCount = getNumBands();
            const auto start = frame * hop;
            const auto* frameLevels = levels.data() + (size_t) (frame * bandCount) * (size_t) slots.stride;

            for (int b = 0; b < bandCount; ++b)
            {
                const auto& band = layout.bands[(size_t) b];
                auto& cell = cells[b];
                cell = placedCell (start, fftSize, analysisRate, band, b, scaleName);
                const auto stemLevels =
                    readCellLevels (cell, frameLevels + (size_t) b * (size_t) slots.stride, slots, selection.valid);
                rateOverlapAndDominance (cell, stemLevels, selection.validCount);

                if (settings.estimatedMaskedThreshold)
                    estimateMaskedThreshold (cell, band, stemLevels, settings);

                rateInBandRisk (cell, selection.valid, gate, referencePeak, settings);
            }

            if (crossBand)
                rateCrossBandRisk (cells, bandCount, selection.valid, gate, slopes, riskRange);
        }

        StemSelection selection;
        LayerFitSettings settings;
        BandLayout layout;
        LevelSlots slots;
        std::vector<float> levels;
        juce::int64 frames = 0, hop = 0;
        int fftSize = 0;
        double analysisRate = 0.0;
        InternedText scaleName { layerFitCellText::barkScale() };
        ActivityGate gate {};
        float referencePeak = 120.0f;
        bool crossBand = false;
        MaskingSlopes slopes {};
        float riskRange = 1.0f;
    };

    /** The cells' share at risk (masking risk above 0.15), the place of the strongest risk, and the
    mean overlap, mix gain and mix loss. */
    void summariseCells (const LayerFitCells& cells, LayerFitSummary& summary, ProgressSpan progress)
    {
        const auto cellCount = (double) std::max<size_t> (cells.size(), 1);
        int riskyCells = 0;
        bool found = false;
        LayerFitCell strongest;
        double overlapSum = 0.0, gainSum = 0.0, lossSum = 0.0;
        size_t index = 0;

        for (const auto& cell : cells)
        {
            if (index++ % 4096 == 0)
            {
                if (progress.isCancelled())
                    return;
                progress.set ((float) index / (float) cellCount);
            }

            riskyCells += cell.maskingRiskIndex > 0.15f ? 1 : 0;
            if (cell.maskingRiskIndex > 0.0f && (! found || cell.maskingRiskIndex > strongest.maskingRiskIndex))
            {
                strongest = cell;
                found = true;
            }
            overlapSum += cell.overlapDb;
            gainSum += cell.mixGainDb;
            lossSum += cell.mixLossDb;
        }

        summary.valid = ! cells.empty();
        summary.riskAreaPercent = (float) (100.0 * riskyCells / cellCount);
        if (found)
        {
            summary.strongestRiskFrequencyHz = (strongest.frequencyLowHz + strongest.frequencyHighHz) * 0.5f;
            summary.strongestRiskTimeSeconds = (strongest.timeStartSeconds + strongest.timeEndSeconds) * 0.5f;
            summary.strongestRiskBandIndex = strongest.bandIndex;
        }
        summary.meanOverlapDb = (float) (overlapSum / cellCount);
        summary.meanMixGainDb = (float) (gainSum / cellCount);
        summary.meanMixLossDb = (float) (lossSum / cellCount);
    }

    /** The warning naming whatever was resampled (empty when nothing was). */
    juce::String resamplingWarning (bool resampledSources, bool resampledBounce)
    {
        juce::String warning;
        if (resampledSources)
            warning = "Layer Fit/Fusion: selected stems were linearly resampled to the analysis sample rate.";
        if (resampledBounce)
        {
            const juce::String bounceWarning ("External bounce was linearly resampled to the analysis sample rate.");
            warning = warning.isEmpty() ? bounceWarning : warning + " " + bounceWarning;
        }
        return warning;
    }
} // namespace

LayerFitResult analyseLayerFit (const std::array<const Asset*, 3>& stems, const Asset* bounce,
                                LayerFitSettings settings, ProgressSpan progress)
{
    LayerFitResult result;
    auto& summary = result.summary;

    settings = settingsAsUsed (settings);
    result.settings = settings;

    const auto selection = selectStems (stems);
    summary.source1SampleRate = selection.recordedRates[0];
    summary.source2SampleRate = selection.recordedRates[1];
    summary.source3SampleRate = selection.recordedRates[2];

    if (selection.validCount == 0)
        return result;

    const auto analysisRate = selection.analysisRate;
    const auto stemSignals = readStems (stems, selection.valid, analysisRate);
    if (progress.isCancelled())
        return result;
    progress.set (0.05f);
    summary.resampledSources = stemSignals.resampled;

    const auto bounceSignal = readBounce (bounce, stemSignals, selection.valid, analysisRate, progress);
    if (progress.isCancelled())
        return result;
    summary.bounceSampleRate = bounceSignal.sampleRate;
    summary.resampledBounce = bounceSignal.resampled;

    const auto& bounceSamples = bounceSignal.signal (stemSignals);
    const auto bounceLength = (juce::int64) bounceSamples.size();
    const int fftOrder = fftOrderFor (bounceLength);
    const int fftSize = 1 << fftOrder;

    if (bounceLength < fftSize || analysisRate <= 0.0)
        return result;

    const auto hop = hopFor (settings.integrationTimeMs, analysisRate);
    const auto frames = (bounceLength - fftSize) / hop + 1;

    auto made = std::make_shared<MeasuredFrames>();
    made->selection = selection;
    made->settings = settings;
    made->layout = bandLayoutFor (analysisRate, settings, fftSize);
    made->slots = levelSlotsFor (selection, bounceSignal.sameAsStem);
    made->frames = frames;
    made->hop = hop;
    made->fftSize = fftSize;
    made->analysisRate = analysisRate;
    made->scaleName = InternedText (settings.criticalBandScale);

    auto measured = measureLevels (stemSignals, selection, bounceSamples, made->slots, fftOrder, hop, frames,
                                   made->layout, progress.part (0.1f, 0.8f));
    if (progress.isCancelled())
        return result;
    made->levels = std::move (measured.levels);
    made->gate = { measured.peakDensity, settings.gateDbBelowPeak };
    made->referencePeak = referencePeakOf (selection.valid, made->gate);
    made->crossBand = settings.maskingModel.trim().toLowerCase().contains ("cross") && selection.validCount >= 2
                      && made->getNumBands() > 0;
    made->slopes = { settings.upwardSlopeDbPerBark, settings.downwardSlopeDbPerBark };
    made->riskRange = std::max (settings.maskingRiskRangeDb, 1.0f);
    result.cells = LayerFitCells (std::shared_ptr<const LayerFitFrameMaker> (std::move (made)));

    summariseCells (result.cells, summary, progress.part (0.8f, 1.0f));
    if (progress.isCancelled())
    {
        result.cells = LayerFitCells();
        result.summary = {};
        return result;
    }
    summary.bounceSourceMode = bounceSignal.sourceMode;
    summary.bounceLengthPolicy = bounceSignal.lengthPolicy;
    summary.sampleRatePolicy = "analysis_sample_rate_first_valid_stem_resample_linear_if_needed";
    summary.analysisSampleRate = analysisRate;
    summary.maskingModel = settings.maskingModel;
    summary.bounceDurationSeconds = (float) ((double) bounceLength / analysisRate);
    summary.sourceCount = selection.validCount;
    summary.warning = resamplingWarning (summary.resampledSources, summary.resampledBounce);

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
