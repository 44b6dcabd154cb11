#include "audio_doctor/jobs/JobSourceStep.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/jobs/JobSources.h"

namespace veldranix::audio_doctor
{

JobSourceStep::JobSourceStep (const AudioDoctorJob& jobToRun, JobSourceContext contextToUse)
    : job (jobToRun), context (std::move (contextToUse))
{
}

bool JobSourceStep::failWith (const juce::String& message)
{
    error = message;
    return false;
}

bool JobSourceStep::run (juce::String& errorText)
{
    error = {};
    const Asset::ImagelessScope images (context.analysesImages);
    const bool ok = loadSources();
    errorText = error;
    return ok;
}

bool JobSourceStep::loadSources()
{
    const auto& sources = job.sources;

    switch (sources.form)
    {
        case JobSources::Form::slots:
        {
            // The slots' generated signals need nothing of each other (nor of a file): they are
            // made and analysed side by side first, each on the job's pool.
            auto* pool = WorkPool::active();
            WorkPool::forEachOnActive (dryC + 1,
                                       [&] (int slot)
                                       {
                const auto& source = sources.dry[(size_t) slot];
                if (source.given && source.kind == JobSource::Kind::signal)
                {
                    const WorkPool::ActiveScope scope (pool);
                    const Asset::ImagelessScope images (context.analysesImages);
                    context.assets[(size_t) slot] = std::make_unique<Asset> (generateSignal (source.signal));
                }
            });

            for (int slot = dryA; slot <= dryC; ++slot)
            {
                juce::String cause;
                if (! loadSource (sourceSlotKey (slot), sources.dry[(size_t) slot], slot, cause))
                    return false;
            }

            if (context.assets[dryA] == nullptr)
            {
                failWith ("sources.dryA is required for schemaVersion 2 jobs.");
                return false;
            }

            break;
        }

        case JobSources::Form::legacyFile:
        {
            const auto& dry = sources.dry[dryA];
            context.assets[dryA] = std::make_unique<Asset>();
            const auto file = context.resolvePath (dry.path);
            readSourceHashAhead (file, dry);
            juce::String message;
            if (! loadAudioFileAsset (file, *context.assets[dryA], message))
            {
                failWith ("Dry import failed: " + message);
                return false;
            }

            if (dry.selection.has_value())
                applySelection (*context.assets[dryA], *dry.selection);

            juce::String cause;
            if (! applySourceEdits ("dryA", *context.assets[dryA], dry, cause))
            {
                failWith ("Dry edit failed: " + cause);
                return false;
            }

            break;
        }

        case JobSources::Form::legacySignal:
            context.assets[dryA] = std::make_unique<Asset> (generateSignal (sources.dry[dryA].signal));
            break;

        case JobSources::Form::missing:
            failWith ("Job needs dry.path or generateSignal.");
            return false;
    }

    return true;
}

bool JobSourceStep::loadSource (const juce::String& key, const JobSource& source, int slot, juce::String& cause)
{
    if (! source.given)
        return true;

    auto& target = context.assets[(size_t) slot];

    if (source.kind == JobSource::Kind::file)
    {
        target = std::make_unique<Asset>();
        const auto file = context.resolvePath (source.path);
        readSourceHashAhead (file, source);
        juce::String message;
        if (! loadAudioFileAsset (file, *target, message))
        {
            cause = message;
            failWith (key + " import failed: " + message);
            return false;
        }
    }
    else if (source.kind == JobSource::Kind::signal && target == nullptr)
    {
        // (made beforehand by run)
        target = std::make_unique<Asset> (generateSignal (source.signal));
    }

    if (target == nullptr)
        return true;

    target->name = key.toUpperCase() + " " + target->name;
    if (source.selection.has_value())
        applySelection (*target, *source.selection);

    if (! applySourceEdits (key, *target, source, cause))
    {
        failWith ("Dry edit failed: " + cause);
        return false;
    }

    return true;
}

void JobSourceStep::readSourceHashAhead (const juce::File& file, const JobSource& source)
{
    // The hash names the file the source keeps: an edited source keeps its derived file, whose
    // hash is read once that is written. Reading ahead overlaps the hash with the decoding.
    if (context.referenceRun || source.hasEdit())
        return;

    const auto path = file.getFullPathName();
    context.sourceHashReads.push_back (std::async (std::launch::async, [path] { sourceHashForPath (path); }));
}

bool JobSourceStep::applySourceEdits (const juce::String& key, Asset& asset, const JobSource& source,
                                      juce::String& cause)
{
    if (! source.hasEdit())
        return true;

    // The derived WAV is never written through a folder that is a link leading out of the
    // job's folder.
    const auto folder = context.outputFolder.getChildFile ("derived_audio");
    if (! prepareOutputFolderWithin (folder, context.outputFolder, cause))
        return false;

    const auto label = key.toUpperCase().replace ("DRY", "DRY ");

    // An array passes the object test but has no keys: hand the edit an empty object so that
    // it is still recorded as an edit with nothing trimmed or faded.
    const juce::var editObject = source.edit.isArray() ? juce::var (new juce::DynamicObject()) : source.edit;

    return asset.applyEdit (editObject, folder, label, cause);
}

} // namespace veldranix::audio_doctor
