/*
 * Finds a job file or a project path among the start's arguments, including paths with blanks that
 * were split into several tokens. Both searches rebuild such a path by joining tokens with single
 * blanks and testing the result against the disk, so the answer depends on which files exist at
 * that moment. The job search starts from an option and prefers the process's arguments; the
 * project search tries every token that does not begin with a dash and prefers the command line
 * text.
 */
#include "app/CommandLineParsing.h"

#include "audio_doctor/export/ProjectSaveLeftovers.h"

#include <functional>

namespace veldranix
{

namespace
{
    const juce::String exactJobOption = "--audio-doctor-job";
    const juce::String shortJobOption = "--doctor-job";

    juce::StringArray splitCommandLine (const juce::String& commandLine)
    {
        juce::StringArray tokens;
        // Quoted stretches stay whole but keep their quote characters, which is why the callers
        // pass tokens through unquoteArgument.
        tokens.addTokens (commandLine, " \n\r\t", "\"");
        return tokens;
    }

    juce::StringArray tidy (juce::StringArray tokens)
    {
        tokens.trim();
        tokens.removeEmptyStrings (true);
        return tokens;
    }

    bool namesExistingFile (const juce::String& path)
    {
        return path.isNotEmpty() && fileFromCommandLinePath (path).existsAsFile();
    }
} // namespace

juce::String unquoteArgument (const juce::String& text)
{
    auto s = text.trim();
    if (s.startsWithChar ('"') || s.startsWithChar ('\''))
        s = s.substring (1);
    // A text that was a single quote character is already empty here.
    if (s.isNotEmpty() && (s.endsWithChar ('"') || s.endsWithChar ('\'')))
        s = s.dropLastCharacters (1);
    return s.trim();
}

juce::File fileFromCommandLinePath (const juce::String& path)
{
    // Without this, empty text would resolve to the working folder itself.
    if (path.isEmpty())
        return {};
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool isJobCommandLine (const juce::StringArray& processArguments)
{
    // An option without a path counts here too, although findJobFileOnCommandLine returns nothing
    // for it.
    for (const auto& argument : processArguments)
        if (argument == exactJobOption || argument == shortJobOption || argument.startsWith (exactJobOption + "=")
            || argument.startsWith (shortJobOption + "="))
            return true;
    return false;
}

std::optional<juce::File> findJobFileOnCommandLine (const juce::StringArray& processArguments,
                                                    const juce::String& commandLine)
{
    const auto tokens = tidy (processArguments.isEmpty() ? splitCommandLine (commandLine) : processArguments);

    juce::String path;
    int joinFrom = -1;

    for (const auto& option : { exactJobOption, shortJobOption })
    {
        const int index = tokens.indexOf (option);
        if (index < 0)
            continue;
        // An exact option in last place ends the whole search: neither the other option nor an "="
        // form is tried after it.
        if (index == tokens.size() - 1)
            return std::nullopt;
        path = unquoteArgument (tokens[index + 1]);
        joinFrom = index + 2;
        break;
    }

    if (joinFrom < 0)
    {
        // Here the earliest token wins, whichever of the two options it carries.
        for (int i = 0; i < tokens.size() && joinFrom < 0; ++i)
        {
            for (const auto& option : { exactJobOption, shortJobOption })
            {
                if (tokens[i].startsWith (option + "="))
                {
                    path = unquoteArgument (tokens[i].fromFirstOccurrenceOf ("=", false, false));
                    joinFrom = i + 1;
                    break;
                }
            }
        }

        if (joinFrom < 0 || path.isEmpty())
            return std::nullopt;
    }

    // The tokens "--doctor-job", "/tmp/my", "job.json" start with the path "/tmp/my"; if that is
    // no file, it grows to "/tmp/my job.json". When no joined path exists, the result is
    // everything up to the next "--" token, so the caller receives a file that may not exist. A
    // run of several blanks in the original path comes back as one.
    for (int i = joinFrom; i < tokens.size() && ! namesExistingFile (path); ++i)
    {
        if (tokens[i].startsWith ("--"))
            break;
        path = unquoteArgument (path + " " + unquoteArgument (tokens[i]));
    }

    // An exact option followed by an empty quoted path gives an empty File, which differs from no
    // value: the option was there. The "=" form with an empty path returned no value above.
    if (path.isEmpty())
        return juce::File();
    return fileFromCommandLinePath (path);
}

bool isProjectPath (const juce::File& f)
{
    if (f == juce::File())
        return false;

    // This name must be a file, whereas the extensions below are accepted on folders too.
    if (f.existsAsFile() && f.getFileName().equalsIgnoreCase ("project.json"))
        return true;

    // A project that a save which did not finish left set aside opens by its name too: the open puts it back.
    const auto extension = f.getFileExtension().toLowerCase();
    return (extension == ".clz" || extension == ".veldranixdoctor")
           && (f.exists() || audio_doctor::canPutBackProject (f));
}

namespace
{
    /** The first path of the command line (tokens joined with blanks) that `wanted` accepts, or an empty File. */
    juce::File findPathOnCommandLine (const juce::String& commandLine, const juce::StringArray& processArguments,
                                      const std::function<bool (const juce::File&)>& wanted)
    {
        // The process arguments serve only when the command line text holds no tokens.
        auto tokens = tidy (splitCommandLine (commandLine));
        if (tokens.isEmpty())
            tokens = tidy (processArguments);

        // Each start token is extended one token at a time, so the earliest start wins, then the
        // shortest join. For "/a/My", "Song.clz" the tests are "/a/My", then "/a/My Song.clz".
        for (int j = 0; j < tokens.size(); ++j)
        {
            auto candidate = unquoteArgument (tokens[j]);
            // A dash rules a token out only as the start of a path; joined later it is kept, as in
            // "My -2.clz".
            if (candidate.startsWithChar ('-'))
                continue;

            for (int i = j; i < tokens.size(); ++i)
            {
                if (i > j)
                    candidate = candidate + " " + unquoteArgument (tokens[i]);

                const auto f = fileFromCommandLinePath (candidate);
                if (wanted (f))
                    return f;
            }
        }

        return {};
    }

    // Judges by the name alone and does not look at the disk, so it also accepts paths that are
    // not there.
    bool namesProject (const juce::File& f)
    {
        const auto extension = f.getFileExtension().toLowerCase();
        return f != juce::File()
               && (extension == ".clz" || extension == ".veldranixdoctor"
                   || f.getFileName().equalsIgnoreCase ("project.json"));
    }
} // namespace

juce::File findProjectPathOnCommandLine (const juce::String& commandLine, const juce::StringArray& processArguments)
{
    return findPathOnCommandLine (commandLine, processArguments, isProjectPath);
}

juce::String missingProjectMessage (const juce::File& project)
{
    return "Audio Doctor project not found: " + project.getFullPathName();
}

juce::File findMissingProjectPathOnCommandLine (const juce::String& commandLine,
                                                const juce::StringArray& processArguments)
{
    // An existing project anywhere on the line takes precedence, so a missing one named before it
    // is not reported.
    if (findProjectPathOnCommandLine (commandLine, processArguments) != juce::File())
        return {};
    return findPathOnCommandLine (commandLine, processArguments,
                                  [] (const juce::File& f) { return namesProject (f) && ! isProjectPath (f); });
}

} // namespace veldranix
