#include "audio_doctor/engine/Asset.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/MonoSignal.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/engine/TextNumbers.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    double readNumber (const juce::var& edit, const char* primary, const char* alternative, double fallback)
    {
        auto present = [] (const juce::var& v) { return ! v.isVoid() && ! v.isUndefined(); };
        double value = fallback;
        const auto first = getVarProperty (edit, primary);
        if (present (first))
            value = varToDouble (first);
        if (alternative != nullptr)
        {
            const auto second = getVarProperty (edit, alternative);
            if (present (second))
                value = varToDouble (second);
        }
        return std::isfinite (value) ? value : fallback;
    }

    std::int64_t roundHalfAway (double value)
    {
        const double r = std::round (value);
        if (! (r > -9.0e18))
            return std::numeric_limits<std::int64_t>::min();
        if (! (r < 9.0e18))
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t> (r);
    }

    /** What an edit asks for: the span it keeps in seconds, its fades in milliseconds, and whether the cut
        points move to the nearest zero crossings. */
    struct EditRequest
    {
        double start = 0.0, end = 0.0;
        double fadeIn = 0.0, fadeOut = 0.0;
        bool snap = false;
    };

    EditRequest readEditRequest (const juce::var& edit, double duration)
    {
        EditRequest request;
        request.start = juce::jlimit (0.0, duration, readNumber (edit, "start", "trimStartS", 0.0));
        request.end = juce::jlimit (request.start, duration, readNumber (edit, "end", "trimEndS", duration));
        request.fadeIn = std::max (readNumber (edit, "fadeInMs", nullptr, 0.0), 0.0);
        request.fadeOut = std::max (readNumber (edit, "fadeOutMs", nullptr, 0.0), 0.0);
        const auto snapValue = getVarProperty (edit, "snapToZeroCrossing");
        request.snap = ! snapValue.isVoid() && ! snapValue.isUndefined() && varToBool (snapValue);
        return request;
    }

    /** The samples [first, end) an edit keeps. */
    struct KeptSamples
    {
        std::int64_t first = 0, end = 0;
    };

    KeptSamples keptSamples (const juce::AudioBuffer<float>& buffer, double sampleRate, const EditRequest& request)
    {
        const std::int64_t count = buffer.getNumSamples();
        std::int64_t s = juce::jlimit<std::int64_t> (0, count, roundHalfAway (request.start * sampleRate));
        std::int64_t e = juce::jlimit<std::int64_t> (s, count, roundHalfAway (request.end * sampleRate));

        if (request.snap)
        {
            const int radius = static_cast<int> (
                juce::jlimit<std::int64_t> (0, std::numeric_limits<int>::max(), roundHalfAway (0.004 * sampleRate)));
            s = findZeroCrossing (buffer, static_cast<int> (s), radius);
            e = findZeroCrossing (buffer, static_cast<int> (e), radius);
            if (s >= e)
                e = std::min (s + 1, count);
        }

        return { s, e };
    }

    /** Fades the n kept samples of every channel in and out linearly over the requested times; a fade of one
        sample or none leaves them as they are. */
    void applyFades (juce::AudioBuffer<float>& edited, std::int64_t n, const EditRequest& request, double sampleRate)
    {
        const int channels = edited.getNumChannels();

        const std::int64_t fadeInSamples =
            juce::jlimit<std::int64_t> (0, n, roundHalfAway (request.fadeIn * sampleRate / 1000.0));
        if (fadeInSamples > 1)
            for (int ch = 0; ch < channels; ++ch)
            {
                float* data = edited.getWritePointer (ch);
                for (std::int64_t k = 0; k < fadeInSamples; ++k)
                    data[k] *= static_cast<float> (static_cast<double> (k) / static_cast<double> (fadeInSamples));
            }

        const std::int64_t fadeOutSamples =
            juce::jlimit<std::int64_t> (0, n, roundHalfAway (request.fadeOut * sampleRate / 1000.0));
        if (fadeOutSamples > 1)
            for (int ch = 0; ch < channels; ++ch)
            {
                float* data = edited.getWritePointer (ch);
                for (std::int64_t k = 0; k < fadeOutSamples; ++k)
                    data[n - fadeOutSamples + k] *=
                        static_cast<float> (1.0 - static_cast<double> (k) / static_cast<double> (fadeOutSamples));
            }
    }

    /** The record of an edit of asset made now. It names the source the audio was cut from. When the audio is
        still a region of that source (a selection or an edit that wrote no file), positions are counted from the
        source's start, not from the start of the region. */
    EditMetadata editRecordFor (const Asset& asset, const EditRequest& request, KeptSamples kept,
                                const juce::String& label, const juce::Time& now)
    {
        const auto& previous = asset.editMetadata;
        const double regionStart = previous.valid && previous.originalSourcePath == asset.sourcePath
                                       ? std::max (previous.trimStartSeconds, 0.0)
                                       : 0.0;
        const double rate = std::max (asset.sampleRate, 1.0);
        EditMetadata record;
        record.valid = true;
        record.channelName = label;
        record.originalSourcePath = asset.sourcePath;
        record.trimStartSeconds = regionStart + static_cast<double> (kept.first) / rate;
        record.trimEndSeconds = regionStart + static_cast<double> (kept.end) / rate;
        record.fadeInMs = request.fadeIn;
        record.fadeOutMs = request.fadeOut;
        record.snapToZeroCrossing = request.snap;
        record.createdAt = now.toISO8601 (true);
        return record;
    }

    thread_local bool imagesWantedOnThread = true;

    struct OnsetAndProducts
    {
        std::int64_t onset = 0;
        ChannelProducts products;
    };

    /** The first pass over a source: the onset of its mix and the sums over both channels, side by side. */
    OnsetAndProducts onsetAndChannelProducts (const MonoSignal& x, const juce::AudioBuffer<float>& buffer)
    {
        OnsetAndProducts result;
        WorkPool::forEachOnActive (2,
                                   [&] (int part)
                                   {
            if (part == 0)
                result.onset = mono::onsetSample (x, 36.0f);
            else
                result.products = mono::channelProducts (buffer);
        });
        return result;
    }
} // namespace

Asset::ImagelessScope::ImagelessScope (bool imagesWanted) noexcept : previous (imagesWantedOnThread)
{
    imagesWantedOnThread = imagesWanted;
}

Asset::ImagelessScope::~ImagelessScope() { imagesWantedOnThread = previous; }

void Asset::analyse (ProgressSpan progress)
{
    static std::atomic<std::uint64_t> lastAudioId { 0 };
    audioId = ++lastAudioId;

    // The onset pass and the seven steps each count as one eighth of the work.
    constexpr int numParts = 8;
    std::atomic<int> partsDone { 0 };
    const auto partDone = [&] { progress.set ((float) (partsDone.fetch_add (1) + 1) / (float) numParts); };

    // Every analysis below reads the mono mix through one view of the buffer, which mixes the
    // channels block by block as each step reads them (the file is not held again as its mix).
    // The onset is shared; each step still reads the buffer and rate as they are at the start of
    // the pass.
    // The sums over both channels that three of the steps report are taken beside the onset.
    const MonoSignal x (buffer);
    const auto firstPass = onsetAndChannelProducts (x, buffer);
    const auto onset = firstPass.onset;
    const auto& products = firstPass.products;
    const bool withImages = imagesWantedOnThread; // the steps below may run on other threads
    partDone();

    // The steps below are independent of each other (each pair in one task shares its first
    // step's result); a job runs them side by side on its worker threads, and the steps that
    // read the whole file more than once split those passes among the threads too.
    WorkPool::forEachOnActive (7,
                               [&] (int step)
                               {
        if (progress.isCancelled())
            return;

        switch (step)
        {
            case 0:
                spectrogramSize = mono::spectrogramSize (x.size(), sampleRate, onset);
                spectrograms = withImages ? mono::spectrogramImages (x, sampleRate, onset, { true, true, true })
                                          : std::array<juce::Image, 3>();
                break;
            case 1:
                spatialHeatmap = buffer.getNumChannels() > 0
                                     ? mono::spatialHeatmap (buffer, sampleRate, 1536, onset, withImages, &products)
                                     : SpatialHeatmap();
                break;
            case 2:
                analyseSpectrum (x);
                break;
            case 3:
            {
                // The decay and the reverb's energies each read the whole file.
                ReverbEnergies energies;
                DecayReading decay;
                WorkPool::forEachOnActive (2,
                                           [&] (int part)
                                           {
                    if (part == 0)
                        decay = mono::readDecay (x, sampleRate, onset);
                    else
                        energies = mono::reverbEnergies (x, buffer, sampleRate, onset, &products);
                });
                reverbSpace = mono::reverbMetrics (energies, x.size(), sampleRate, onset, decay);
                energyDecay = std::move (decay.curve);
                break;
            }
            case 4:
                rmsEnvelope = mono::rmsEnvelope (x, sampleRate, rmsEnvelopeWindowMs);
                dynamics = mono::dynamicsMetrics (x, sampleRate, onset, rmsEnvelope);
                break;
            case 5:
                stats = computeAudioStats (buffer, sampleRate, &products);
                break;
            default:
                peakEnvelope = mono::peakEnvelope (x, sampleRate);
                break;
        }
        partDone();
    });
}

void Asset::analyseSpectrum() { analyseSpectrum (MonoSignal (buffer)); }

void Asset::analyseSpectrum (const MonoSignal& x)
{
    const double perSamples = spectrumReadPerSeconds > 0.0 && sampleRate > 0.0
                                  ? spectrumReadPerSeconds * sampleRate
                                  : mono::spectrumDurationSamples (x, sampleRate);
    spectrumSeconds = sampleRate > 0.0 ? perSamples / sampleRate : 0.0;
    const auto spectrumBins = mono::averageSpectrumBins (x, sampleRate, spectrumFftOrder, perSamples);
    spectrum = spectrumCurve (spectrumBins);
    spectrumBandsDb = spectrumBandEnergies (spectrumBins);
    spectrumPeaks = findSpectrumPeaks (spectrum, spectrumBins);
    harmonicPeaks = selectHarmonicPeaks (spectrumPeaks);
}

std::unique_ptr<Asset> Asset::makeEdited (const juce::var& edit, const juce::File& derivedFolder,
                                          const juce::String& label, juce::String& error, ProgressSpan progress) const
{
    error = {};
    if (! edit.isObject() || edit.getDynamicObject() == nullptr)
        return nullptr;

    const std::int64_t count = buffer.getNumSamples();
    double duration = stats.durationSeconds;
    if (! (duration > 0.0))
        duration = static_cast<double> (count) / std::max (sampleRate, 1.0);

    const auto request = readEditRequest (edit, duration);
    const auto kept = keptSamples (buffer, sampleRate, request);

    const std::int64_t n = kept.end - kept.first;
    if (n < 1)
    {
        error = "Edit produced empty asset for " + label;
        return nullptr;
    }

    // Everything that is not measured on the audio goes with it; the analysis makes the rest again.
    auto result = std::make_unique<Asset>();
    result->name = name + " edit";
    result->sourcePath = sourcePath;
    result->sampleRate = sampleRate;
    result->generated = generated;
    result->generatedSignalSpec = generatedSignalSpec;
    result->stageMarkers = stageMarkers;
    result->groupDelay = groupDelay;
    result->spectrumReadPerSeconds = spectrumReadPerSeconds;

    const int channels = buffer.getNumChannels();
    auto& edited = result->buffer;
    edited.setSize (channels, static_cast<int> (n));
    for (int ch = 0; ch < channels; ++ch)
        edited.copyFrom (ch, 0, buffer, ch, static_cast<int> (kept.first), static_cast<int> (n));

    applyFades (edited, n, request, sampleRate);

    const auto now = juce::Time::getCurrentTime();
    auto record = editRecordFor (*this, request, kept, label, now);
    if (progress.isCancelled())
        return nullptr;

    // The derived WAV is written before anything of the asset is used: when it cannot be written the caller gets
    // the reason and keeps the asset as it was.
    if (derivedFolder != juce::File())
    {
        const auto file = uniqueDerivedWavFile (derivedFolder, label, now);
        if (! writeAssetWav (file, edited, sampleRate, error))
            return nullptr;

        record.derivedSourcePath = file.getFullPathName();
    }
    progress.set (0.2f);

    result->analyse (progress.part (0.2f, 1.0f));
    result->editMetadata = record;
    if (record.derivedSourcePath.isNotEmpty())
        result->sourcePath = record.derivedSourcePath;
    return result;
}

bool Asset::applyEdit (const juce::var& edit, const juce::File& derivedFolder, const juce::String& label,
                       juce::String& error)
{
    auto edited = makeEdited (edit, derivedFolder, label, error);
    if (edited == nullptr)
        return error.isEmpty();

    *this = std::move (*edited);
    return true;
}

} // namespace veldranix::audio_doctor
