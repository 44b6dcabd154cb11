#include "app/state/RecordingFiles.h"

#include "app/state/ProgramSettings.h"
#include "platform/SpecialFolders.h"

juce::String RecordingFiles::recordingFileName (juce::Time time)
{
    return "VELDRANIX_" + time.formatted ("%Y%m%d_%H%M%S") + ".wav";
}

juce::File RecordingFiles::videoExtractTarget (const juce::File& folder, const juce::File& video, juce::Time time)
{
    const auto name = video.getFileNameWithoutExtension();
    const auto target = folder.getChildFile ("Extract_" + name + ".wav");
    if (! target.existsAsFile())
        return target;
    return folder.getChildFile ("Extract_" + name + "_" + time.formatted ("%H%M%S") + ".wav");
}

RecordingFiles::Folder RecordingFiles::resolveFolder (const juce::String& storedDirectory, const juce::File& desktop,
                                                      const juce::File& music)
{
    struct Candidate
    {
        juce::File folder;
        bool mayBeMade;
    };

    // The chosen folder counts only while it exists: one on a drive that is not plugged in must not grow again
    // on the local disk. The desktop and music folders are the user's own and are made when missing.
    juce::Array<Candidate> candidates;
    const bool hasStored = storedDirectory.isNotEmpty() && juce::File::isAbsolutePath (storedDirectory);
    if (hasStored)
        candidates.add ({ juce::File (storedDirectory), false });
    candidates.add ({ desktop, true });
    candidates.add ({ music, true });

    juce::StringArray tried;
    for (int i = 0; i < candidates.size(); ++i)
    {
        const auto& candidate = candidates.getReference (i).folder;
        if (candidate.getFullPathName().isEmpty())
            continue;

        if (candidates.getReference (i).mayBeMade && ! candidate.exists())
            candidate.createDirectory(); // checked below: the folder is there or it is not

        if (candidate.isDirectory())
        {
            Folder result;
            result.folder = candidate;
            result.fallback = i > 0;
            return result;
        }
        tried.add (candidate.getFullPathName());
    }

    Folder result;
    result.error = "No folder for recordings could be found or created: " + tried.joinIntoString (", ");
    return result;
}

RecordingFiles::Folder RecordingFiles::resolveFolder()
{
    return resolveFolder (getSetting ("recordingDirectory", {}), intendedDesktop(), intendedMusic());
}

namespace
{
/** A well-known folder, or its usual place under home when the lookup found none (and gave home itself). */
juce::File intendedFolder (const juce::File& found, const char* usualName)
{
    using veldranix::platform::SpecialFolders;
    if (found != SpecialFolders::userHome())
        return found;
    return SpecialFolders::userHome().getChildFile (usualName);
}
} // namespace

juce::File RecordingFiles::intendedDesktop()
{
    return intendedFolder (veldranix::platform::SpecialFolders::desktop(), "Desktop");
}

juce::File RecordingFiles::intendedMusic()
{
    return intendedFolder (veldranix::platform::SpecialFolders::music(), "Music");
}

juce::File recordingFolder()
{
    const auto resolved = RecordingFiles::resolveFolder();
    return resolved.folder != juce::File() ? resolved.folder : RecordingFiles::intendedDesktop();
}
