/*
 * Reads a job file in three gates: the size-limited read of a regular file, the JSON parse with a
 * depth limit, and the test of the root value. The first gate that fails sets problem and returns
 * false; root is assigned only after the last one, so a caller's value survives a failed read.
 */
#include "audio_doctor/jobs/JobFile.h"

#include "audio_doctor/export/JsonTextReader.h"
#include "platform/FileAttributes.h"

namespace veldranix::audio_doctor
{

namespace
{
    /** Why a job file could not be read as a regular file of at most maximumJobFileBytes. */
    juce::String whyUnreadable (const juce::String& path)
    {
        using platform::FileAttributes;
        // The read has already failed, and the path is now examined again to find the reason.
        // Existence goes first, or a missing file would be reported as not a regular one.
        if (! FileAttributes::isAbsolutePath (path) || ! FileAttributes::exists (path))
            return missingJobFileProblem;
        if (! FileAttributes::isFile (path))
            return "it is not a regular file (a folder, a device or a named pipe is never read)";
        if (FileAttributes::fileSize (path) > maximumJobFileBytes)
            return "it is larger than " + juce::String (maximumJobFileBytes / (1024 * 1024)) + " MiB";
        // Left for a regular file within the size limit whose read still failed.
        return "it could not be read";
    }

    juce::String kindOfValue (const juce::var& value)
    {
        if (value.isString())
            return "a string";
        if (value.isBool())
            return "a truth value";
        if (value.isVoid() || value.isUndefined())
            return "null";
        // Reached by elimination: readJobFile calls this only for roots that are neither objects
        // nor arrays.
        return "a number";
    }
} // namespace

bool readJobFile (const juce::File& jobFile, juce::var& root, juce::String& problem)
{
    const auto path = jobFile.getFullPathName();

    juce::MemoryBlock bytes;
    if (! platform::FileAttributes::readRegularFile (path, maximumJobFileBytes, bytes))
    {
        problem = whyUnreadable (path);
        return false;
    }

    JsonTextReader::Limits limits;
    limits.maxDepth = maximumJobNesting;

    juce::var parsed;
    const auto parse =
        JsonTextReader::parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), parsed, limits);
    if (parse.failed())
    {
        problem = "it is not JSON: " + parse.getErrorMessage();
        return false;
    }

    // The object test also passes arrays.
    if (! parsed.isObject())
    {
        problem = "its root value is " + kindOfValue (parsed) + ", not an object or an array";
        return false;
    }

    root = parsed;
    problem.clear();
    return true;
}

juce::String missingJobFileMessage (const juce::File& jobFile)
{
    return "Job file does not exist: " + jobFile.getFullPathName();
}

bool readJobFile (const juce::File& jobFile, juce::var& root)
{
    juce::String problem;
    return readJobFile (jobFile, root, problem);
}

} // namespace veldranix::audio_doctor
