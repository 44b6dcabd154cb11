#include "audio_doctor/jobs/JobSources.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/export/SignalSpecReader.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobViewOptions.h"

#include <cmath>

namespace veldranix::audio_doctor
{

GeneratedSignalSpec readJobSignalSpec (const juce::var& signal)
{
    return readSignalSpec (signal);
}

Asset generateJobSignal (const juce::var& signal)
{
    return generateSignal (readJobSignalSpec (signal));
}

void applySelection (Asset& asset, const JobSourceSelection& selection)
{
    double start = selection.start.value_or (0.0);
    if (! (start >= 0.0))
        start = 0.0;
    const double end = selection.end.value_or (asset.stats.durationSeconds);

    if (! (start < end))
        return;

    const double rate = asset.sampleRate;
    const auto n = static_cast<double> (asset.buffer.getNumSamples());
    auto cut = [] (double v, double lo, double hi)
    {
        if (std::isnan (v)) return lo;
        return std::trunc (juce::jlimit (lo, hi, v));
    };
    const auto first = cut (rate * start, 0.0, n);
    const auto last = cut (rate * end, first, n);

    if (last - first <= 0.0 || last - first >= n)
        return;

    const int firstSample = static_cast<int> (first);
    const int count = static_cast<int> (last - first);
    juce::AudioBuffer<float> kept (asset.buffer.getNumChannels(), count);
    for (int ch = 0; ch < asset.buffer.getNumChannels(); ++ch)
        kept.copyFrom (ch, 0, asset.buffer, ch, firstSample, count);
    asset.buffer = std::move (kept);

    asset.name << " selection";
    asset.editMetadata.valid = true;
    asset.editMetadata.originalSourcePath = asset.sourcePath;
    asset.editMetadata.derivedSourcePath = asset.sourcePath;
    const double divisor = juce::jmax (rate, 1.0);
    asset.editMetadata.trimStartSeconds = first / divisor;
    asset.editMetadata.trimEndSeconds = last / divisor;
    asset.editMetadata.createdAt = juce::Time::getCurrentTime().toISO8601 (true);
    asset.analyse();
}

bool AudioDoctorJobRunner::loadSources()
{
    const auto& sources = parsedJob.sources;

    switch (sources.form)
    {
        case JobSources::Form::slots:
        {
            // The slots' generated signals need nothing of each other (nor of a file): they are
            // made and analysed side by side first, each on the job's pool.
            auto* pool = WorkPool::active();
            WorkPool::forEachOnActive (dryC + 1, [&] (int slot)
            {
                const auto& source = sources.dry[(size_t) slot];
                if (source.given && source.kind == JobSource::Kind::signal)
                {
                    const WorkPool::ActiveScope scope (pool);
                    assets[(size_t) slot] = std::make_unique<Asset> (generateSignal (source.signal));
                }
            });

            for (int slot = dryA; slot <= dryC; ++slot)
            {
                juce::String cause;
                if (! loadSource (sourceSlotKey (slot), sources.dry[(size_t) slot], slot, cause))
                    return false;
            }

            if (assets[dryAIndex] == nullptr)
            {
                setError ("sources.dryA is required for schemaVersion 2 jobs.");
                return false;
            }

            break;
        }

        case JobSources::Form::legacyFile:
        {
            const auto& dry = sources.dry[dryA];
            assets[dryAIndex] = std::make_unique<Asset>();
            const auto file = resolveJobPath (dry.path, true);
            readSourceHashAhead (file, dry);
            juce::String message;
            if (! loadAudioFileAsset (file, *assets[dryAIndex], message))
            {
                setError ("Dry import failed: " + message);
                return false;
            }

            if (dry.selection.has_value())
                applySelection (*assets[dryAIndex], *dry.selection);

            juce::String cause;
            if (! applySourceEdits ("dryA", *assets[dryAIndex], dry, cause))
            {
                setError ("Dry edit failed: " + cause);
                return false;
            }

            break;
        }

        case JobSources::Form::legacySignal:
            assets[dryAIndex] = std::make_unique<Asset> (generateSignal (sources.dry[dryA].signal));
            break;

        case JobSources::Form::missing:
            setError ("Job needs dry.path or generateSignal.");
            return false;
    }

    displaySlots = parsedJob.displaySlots;
    return true;
}

bool AudioDoctorJobRunner::loadSource (const juce::String& key, const JobSource& source, int slot, juce::String& cause)
{
    if (! source.given)
        return true;

    auto& target = assets[(size_t) slot];

    if (source.kind == JobSource::Kind::file)
    {
        target = std::make_unique<Asset>();
        const auto file = resolveJobPath (source.path, true);
        readSourceHashAhead (file, source);
        juce::String message;
        if (! loadAudioFileAsset (file, *target, message))
        {
            cause = message;
            setError (key + " import failed: " + message);
            return false;
        }
    }
    else if (source.kind == JobSource::Kind::signal && target == nullptr)
    {
        // (made beforehand by loadSources)
        target = std::make_unique<Asset> (generateSignal (source.signal));
    }

    if (target == nullptr)
        return true;

    target->name = key.toUpperCase() + " " + target->name;
    if (source.selection.has_value())
        applySelection (*target, *source.selection);

    if (! applySourceEdits (key, *target, source, cause))
    {
        setError ("Dry edit failed: " + cause);
        return false;
    }

    return true;
}

void AudioDoctorJobRunner::readSourceHashAhead (const juce::File& file, const JobSource& source)
{
    // The hash names the file the source keeps: an edited source keeps its derived file, whose
    // hash is read once that is written. Reading ahead overlaps the hash with the decoding.
    if (referenceRun || source.hasEdit())
        return;

    const auto path = file.getFullPathName();
    sourceHashReads.push_back (std::async (std::launch::async, [path] { sourceHashForPath (path); }));
}

bool AudioDoctorJobRunner::applySourceEdits (const juce::String& key, Asset& asset, const JobSource& source,
                                             juce::String& cause)
{
    if (! source.hasEdit())
        return true;

    // The derived WAV is never written through a folder that is a link leading out of the
    // job's folder.
    const auto folder = outDir.getChildFile ("derived_audio");
    if (! prepareOutputFolderWithin (folder, outDir, cause))
        return false;

    const auto label = key.toUpperCase().replace ("DRY", "DRY ");

    // An array passes the object test but has no keys: hand the edit an empty object so that
    // it is still recorded as an edit with nothing trimmed or faded.
    const juce::var editObject = source.edit.isArray() ? juce::var (new juce::DynamicObject()) : source.edit;

    return asset.applyEdit (editObject, folder, label, cause);
}

} // namespace veldranix::audio_doctor
