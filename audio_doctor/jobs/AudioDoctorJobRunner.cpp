#include "audio_doctor/jobs/AudioDoctorJobRunner.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/FileNames.h"
#include "audio_doctor/engine/SourceHashScope.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/export/OutputStaging.h"
#include "audio_doctor/export/TextFileOutput.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobFile.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobReader.h"

#include <future>
#include <iostream>
#include <optional>

namespace veldranix::audio_doctor
{

namespace
{
    /** The folder name of a session id: sanitised, and never a name that would resolve to
        the base folder itself or above it. */
    juce::String sessionFolderName (const juce::String& sessionId)
    {
        return sanitiseFileName (sessionId, jobFileNameLength);
    }
} // namespace

AudioDoctorJobRunner::AudioDoctorJobRunner() = default;

AudioDoctorJobRunner::~AudioDoctorJobRunner()
{
    // Plug-in records, plug-ins (their instances are released there), then the assets.
    pluginRecords = {};
    for (auto& plugin : plugins)
        plugin.unload();
    for (auto& asset : assets)
        asset.reset();
    response = nullptr;
}

void AudioDoctorJobRunner::setResponse (const juce::String& key, const juce::var& value)
{
    if (response != nullptr)
        response->setProperty (juce::Identifier (key), value);
}

void AudioDoctorJobRunner::setError (const juce::String& message) { setResponse ("error", message); }

juce::String AudioDoctorJobRunner::responseToText()
{
    const auto text = JsonTextWriter::toText (juce::var (response.get()));
    response = nullptr;
    return text;
}

bool AudioDoctorJobRunner::failWith (const juce::String& message, juce::String& responseText)
{
    if (response != nullptr)
    {
        setResponse ("status", "error");
        setError (message);
        responseText = responseToText();
    }
    else
    {
        responseText = "{\"status\":\"error\",\"error\":" + JsonTextWriter::toText (message) + "}";
    }

    return false;
}

bool AudioDoctorJobRunner::writeResponse (juce::String& responseText)
{
    setResponse ("status", "error");
    responseText = responseToText();
    // The session's response always answers its latest run, so that a script reading it never takes a
    // failed run for the earlier success. It takes the earlier response's place whole (written beside it,
    // checked, then moved over it); the earlier export's other files stay as they are. Where not even the
    // response can be written (a full disk), the earlier one goes rather than answer for this run.
    if (const auto file = outDir.getChildFile ("response.json");
        ! writeTextFileCrLf (file, responseText) && (file.existsAsFile() || file.isSymbolicLink()))
        file.deleteFile();
    return false;
}

juce::File AudioDoctorJobRunner::resolveJobPath (const juce::String& path, bool allowWorkingFolder) const
{
    auto text = path.trim();
    if (text.startsWithChar ('"') || text.startsWithChar ('\''))
        text = text.substring (1);
    if (text.endsWithChar ('"') || text.endsWithChar ('\''))
        text = text.dropLastCharacters (1);

    // Only quotes and blanks name nothing.
    if (text.trim().isEmpty())
        return {};

    // The home folder first: "~/../od" lies beside the home folder, not under the job folder.
    if (text == "~" || text.startsWith ("~/"))
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
            .getChildFile (text.substring (1).trimCharactersAtStart ("/"));

    if (juce::File::isAbsolutePath (text))
        return juce::File (text);

    const auto candidate = jobFolder.getChildFile (text);
    if (allowWorkingFolder && ! candidate.exists())
    {
        const auto inWorkingFolder = juce::File::getCurrentWorkingDirectory().getChildFile (text);
        if (inWorkingFolder.exists())
            return inWorkingFolder;
    }

    return candidate;
}

const Asset* AudioDoctorJobRunner::getAsset (int index) const
{
    return index >= 0 && index < (int) assets.size() ? assets[(size_t) index].get() : nullptr;
}

void AudioDoctorJobRunner::placeAsset (int index, std::shared_ptr<Asset> asset)
{
    if (index >= 0 && index < (int) assets.size())
        assets[(size_t) index] = std::move (asset);
}

const HostedPlugin& AudioDoctorJobRunner::getPlugin (int slot) const
{
    return plugins[(size_t) juce::jlimit (0, 2, slot)];
}

HostedPlugin& AudioDoctorJobRunner::getPlugin (int slot) { return plugins[(size_t) juce::jlimit (0, 2, slot)]; }

const JobPluginRecord& AudioDoctorJobRunner::getPluginRecord (int slot) const
{
    return pluginRecords[(size_t) juce::jlimit (0, 2, slot)];
}

juce::String AudioDoctorJobRunner::getError() const
{
    return response != nullptr ? response->getProperty ("error").toString() : juce::String();
}

void AudioDoctorJobRunner::beginJob (const juce::var& root, const juce::File& jobFile, const juce::File& outputFolder)
{
    jobReadError.clear();
    readAudioDoctorJob (root, parsedJob, jobReadError);
    // The schema version is only reported.
    schemaVersion = parsedJob.schemaVersion;
    jobFolder = jobFile.getParentDirectory();
    outDir = outputFolder;
    openResponse (jobFile);
}

void AudioDoctorJobRunner::openResponse (const juce::File& jobFile)
{
    response = new juce::DynamicObject();
    setResponse ("schemaVersion", schemaVersion);
    setResponse ("status", "error");
    setResponse ("jobPath", jobFile.getFullPathName());
}

juce::String AudioDoctorJobRunner::sessionIdOrTimeStamp() const
{
    return parsedJob.sessionId.value_or ("audio_doctor_" + jobTimeStamp (juce::Time::getCurrentTime()));
}

juce::File AudioDoctorJobRunner::outputBaseFolder() const
{
    // A text that is empty once unquoted and trimmed (only quotes or blanks) names no folder:
    // it gets the default folder like an empty one, never the file system's root.
    const auto& outDirText = parsedJob.outputFolder;
    const auto named = outDirText.isNotEmpty() ? resolveJobPath (outDirText, false) : juce::File();
    return named.getFullPathName().isNotEmpty() ? named : jobFolder.getChildFile ("AudioDoctor_Job_Exports");
}

juce::File AudioDoctorJobRunner::sessionFolder (const juce::File& baseFolder, const juce::String& sessionId)
{
    // A plain child of the base folder: the name is built as text so that no part of a session id
    // can be read as a home folder or a parent reference.
    return juce::File (baseFolder.getFullPathName() + juce::File::getSeparatorString() + sessionFolderName (sessionId));
}

bool AudioDoctorJobRunner::failWithOutputFailure (juce::String& responseText)
{
    // The output keys belong to a successful run only.
    if (response != nullptr)
        for (auto* key : { "figures", "thesisFigures", "data", "manifest", "appendixTable", "summary", "notes" })
            response->removeProperty (key);

    setError (outputFailure);
    return writeResponse (responseText);
}

bool AudioDoctorJobRunner::lockSessionFolder (const juce::File& baseFolder, juce::String& error)
{
    // Made (once an earlier export stopped in the middle of its swap has put the earlier session
    // folder back) before each attempt to lock it. The base folder may be a link (the user's
    // choice); the session folder inside it may not lead out of it.
    const auto makeFolder = [this, &baseFolder] (juce::String& makeError)
    {
        OutputStaging::tidyInterrupted (outDir);
        return prepareOutputFolderWithin (outDir, baseFolder, makeError);
    };
    const auto sayWaiting = [this]
    {
        std::cerr << "VELDRANIX: another run of session " << sessionId << " is writing " << outDir.getFullPathName()
                  << "; this run waits until it has finished." << std::endl;
    };
    sessionLock = FolderLock::take (outDir, makeFolder, sayWaiting, error);
    return sessionLock != nullptr;
}

bool AudioDoctorJobRunner::openStaging (juce::String& error)
{
    if (staging == nullptr)
        staging = std::make_unique<OutputStaging> (outDir, OutputStaging::Commit::wholeFolder);
    if (! staging->isReady())
    {
        error = staging->getError();
        return false;
    }
    return staging->checkReplaceable (error, unwrittenFileLead);
}

bool AudioDoctorJobRunner::finishWithSuccess (juce::String& responseText)
{
    setResponse ("status", "ok");
    const auto text = JsonTextWriter::toText (juce::var (response.get()));

    // The response goes into the staged session folder and takes its place with the export.
    juce::String error;
    if (! openStaging (error)
        || ! writeTextFileCrLf (staging->staged (outDir.getChildFile ("response.json")), text, &error,
                                unwrittenFileLead)
        || ! staging->commit (error, unwrittenFileLead))
    {
        noteOutputFailure (staging != nullptr ? staging->finalPath (error) : error);
        return failWithOutputFailure (responseText);
    }

    response = nullptr;
    responseText = text;
    return true;
}

bool AudioDoctorJobRunner::run (const juce::File& jobFile, juce::String& responseText)
{
    runStartTime = juce::Time::getCurrentTime();

    // Every source file is read for its hash once in the job, however many outputs name it.
    std::optional<SourceHashScope> hashScope;
    if (! referenceRun)
        hashScope.emplace();

    // Source files are read for their hashes in the background while the job goes on; this
    // waits for any still being read before the scope that remembers them ends.
    struct HashReadsWaiter
    {
        std::vector<std::future<void>>& reads;
        ~HashReadsWaiter() { reads.clear(); }
    } const hashReadsWaiter { sourceHashReads };

    // Independent work (a source's analyses, Layer Fit frames, figures) runs on the machine's cores.
    if (! referenceRun)
        workPool = std::make_unique<WorkPool>();
    const WorkPool::ActiveScope activePool (workPool.get());

    // Scripts match the response of a file that is no job word for word; why it is none goes to the diagnostic.
    juce::var root;
    juce::String jobFileProblem;
    if (! readJobFile (jobFile, root, jobFileProblem))
    {
        diagnosticText = "Job file " + jobFile.getFullPathName() + ": " + jobFileProblem + ".";
        // A file that is not there is named as such in both.
        return failWith (jobFileProblem == missingJobFileProblem ? missingJobFileMessage (jobFile)
                                                                 : juce::String (invalidJobFileMessage),
                         responseText);
    }

    beginJob (root, jobFile, {});

    sessionId = sessionIdOrTimeStamp();
    const auto baseFolder = outputBaseFolder();
    outDir = sessionFolder (baseFolder, sessionId);

    // One run of a session at a time, from here to the end of the run: the session folder is made
    // (when missing) and locked, and the lock and the staging go when the run returns.
    struct SessionRelease
    {
        AudioDoctorJobRunner& runner;
        ~SessionRelease()
        {
            runner.staging = nullptr;
            runner.sessionLock = nullptr;
        }
    } const sessionRelease { *this };
    juce::String folderError;
    if (! lockSessionFolder (baseFolder, folderError))
        return failWith (folderError, responseText);

    setResponse ("sessionId", sessionId);
    setResponse ("outDir", outDir.getFullPathName());

    if (jobReadError.isNotEmpty())
    {
        setError (jobReadError);
        return writeResponse (responseText);
    }

    // The staged session folder is opened before anything is done: a session folder that could not
    // be replaced (a file in it that cannot be removed) refuses the run here.
    if (juce::String stagingError; ! openStaging (stagingError))
    {
        setError (stagingError);
        return writeResponse (responseText);
    }

    // The plug-in bundles are test-loaded in processes of their own while the sources load.
    pluginStep().startProbes();
    if (! loadSources())
        return writeResponse (responseText);

    // Sources that were not read ahead (edited ones, now naming their derived files) are
    // hashed from here; those already read are answered from the job's memory.
    if (const auto paths = sourceFilePaths(); ! paths.isEmpty())
        sourceHashReads.push_back (std::async (std::launch::async,
                                               [paths]
                                               {
            for (const auto& path : paths)
                sourceHashForPath (path);
        }));

    if (! loadPlugins())
        return writeResponse (responseText);

    computeWetComparisons();
    exportResults();

    if (outputFailure.isNotEmpty())
        return failWithOutputFailure (responseText);

    return finishWithSuccess (responseText);
}

} // namespace veldranix::audio_doctor
