#include "audio_doctor/jobs/JobSources.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/export/SignalSpecReader.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobJson.h"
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

void applySelection (Asset& asset, const juce::var& selection)
{
    if (! selection.isObject())
        return;

    double start = jobJsonDouble (selection, "start", 0.0);
    if (! (start >= 0.0))
        start = 0.0;
    const double end = jobJsonDouble (selection, "end", asset.stats.durationSeconds);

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
    const auto sources = jobJsonValue (job, "sources");

    if (sources.isObject())
    {
        for (int slot = dryA; slot <= dryC; ++slot)
        {
            juce::String cause;
            if (! loadSource (sourceSlotKey (slot), jobJsonValue (sources, sourceSlotKey (slot)), slot, cause))
                return false;
        }

        if (assets[dryAIndex] == nullptr)
        {
            setError ("sources.dryA is required for schemaVersion 2 jobs.");
            return false;
        }

        readDisplaySlots();
        return true;
    }

    const auto dry = jobJsonValue (job, "dry");
    const auto dryPath = jobJsonString (dry, "path", {});

    if (dry.isObject() && dryPath.isNotEmpty())
    {
        assets[dryAIndex] = std::make_unique<Asset>();
        const auto file = resolveJobPath (dryPath, true);
        readSourceHashAhead (file, dry);
        juce::String message;
        if (! loadAudioFileAsset (file, *assets[dryAIndex], message))
        {
            setError ("Dry import failed: " + message);
            return false;
        }

        applySelection (*assets[dryAIndex], jobJsonValue (dry, "selection"));

        juce::String cause;
        if (! applySourceEdits ("dryA", *assets[dryAIndex], dry, cause))
        {
            setError ("Dry edit failed: " + cause);
            return false;
        }

        readDisplaySlots();
        return true;
    }

    for (auto* key : { "generateSignal", "signal" })
    {
        const auto signal = jobJsonValue (job, key);
        if (signal.isObject())
        {
            assets[dryAIndex] = std::make_unique<Asset> (generateJobSignal (signal));
            readDisplaySlots();
            return true;
        }
    }

    setError ("Job needs dry.path or generateSignal.");
    return false;
}

bool AudioDoctorJobRunner::loadSource (const juce::String& key, const juce::var& value, int slot, juce::String& cause)
{
    if (! value.isObject())
        return true;

    auto& target = assets[(size_t) slot];
    const auto path = jobJsonString (value, "path", {});

    if (path.isNotEmpty())
    {
        target = std::make_unique<Asset>();
        const auto file = resolveJobPath (path, true);
        readSourceHashAhead (file, value);
        juce::String message;
        if (! loadAudioFileAsset (file, *target, message))
        {
            cause = message;
            setError (key + " import failed: " + message);
            return false;
        }
    }
    else
    {
        auto signal = jobJsonValue (value, "generateSignal");
        if (! signal.isObject())
            signal = jobJsonValue (value, "signal");
        if (signal.isObject())
            target = std::make_unique<Asset> (generateJobSignal (signal));
    }

    if (target == nullptr)
        return true;

    target->name = key.toUpperCase() + " " + target->name;
    applySelection (*target, jobJsonValue (value, "selection"));

    if (! applySourceEdits (key, *target, value, cause))
    {
        setError ("Dry edit failed: " + cause);
        return false;
    }

    return true;
}

void AudioDoctorJobRunner::readSourceHashAhead (const juce::File& file, const juce::var& sourceObject)
{
    // The hash names the file the source keeps: an edited source keeps its derived file, whose
    // hash is read once that is written. Reading ahead overlaps the hash with the decoding.
    if (referenceRun || jobJsonValue (sourceObject, "edits").isObject() || jobJsonValue (sourceObject, "edit").isObject())
        return;

    const auto path = file.getFullPathName();
    sourceHashReads.push_back (std::async (std::launch::async, [path] { sourceHashForPath (path); }));
}

bool AudioDoctorJobRunner::applySourceEdits (const juce::String& key, Asset& asset, const juce::var& object,
                                             juce::String& cause)
{
    auto edit = jobJsonValue (object, "edits");
    if (! edit.isObject())
        edit = jobJsonValue (object, "edit");
    if (! edit.isObject())
        return true;

    // The derived WAV is never written through a folder that is a link leading out of the
    // job's folder.
    const auto folder = outDir.getChildFile ("derived_audio");
    if (! prepareOutputFolderWithin (folder, outDir, cause))
        return false;

    const auto label = key.toUpperCase().replace ("DRY", "DRY ");

    // An array passes the object test but has no keys: hand the edit an empty object so that
    // it is still recorded as an edit with nothing trimmed or faded.
    const juce::var editObject = edit.isArray() ? juce::var (new juce::DynamicObject()) : edit;

    return asset.applyEdit (editObject, folder, label, cause);
}

void AudioDoctorJobRunner::readDisplaySlots()
{
    displaySlots = { juce::String ("dryA"), juce::String ("wetA"), juce::String ("wetB") };

    auto* entries = jobJsonValue (job, "displaySlots").getArray();
    if (entries == nullptr)
        return;

    for (int position = 0; position < juce::jmin (3, entries->size()); ++position)
    {
        const auto& entry = entries->getReference (position);
        int index = position;
        juce::String token;

        if (entry.isObject() && ! entry.isArray())
        {
            // Cut toward zero, then limited to the three positions (before any integer conversion).
            index = clampToInt (std::trunc (jobJsonDouble (entry, "slot", position + 1)) - 1.0, 0, 2, position);
            token = normaliseSlotToken (jobJsonString (entry, "source", {}));
        }
        else
        {
            token = normaliseSlotToken (entry.toString());
        }

        if (sourceSlotForKey (token) >= 0)
            displaySlots[(size_t) index] = token;
    }
}

} // namespace veldranix::audio_doctor
