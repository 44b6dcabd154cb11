#include "audio_doctor/export/ProjectSaveLeftovers.h"

#include "audio_doctor/export/FolderSwap.h"
#include "audio_doctor/export/ProjectPaths.h"
#include "platform/HiddenWorkNames.h"

namespace veldranix::audio_doctor
{

namespace
{
    /** The newest modification time of an entry and, for a real folder, of everything inside it
        (links are not followed). */
    juce::Time lastChange (const juce::File& entry)
    {
        auto newest = entry.getLastModificationTime();
        if (entry.isDirectory() && ! entry.isSymbolicLink())
            for (const auto& inner : juce::RangedDirectoryIterator (
                     entry, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
                newest = juce::jmax (newest, inner.getModificationTime());
        return newest;
    }

    bool isEarlierToken (const juce::String& text)
    {
        return text.length() >= 1 && text.length() <= 8 && text.containsOnly ("0123456789abcdef");
    }

    /** The saving and replaced folders of the program before names carried their owner's process:
        "." + name + ".saving-" or ".replaced-" + one to eight hex digits. */
    juce::Array<juce::File> findEarlierNamed (const juce::File& parent, const juce::String& name,
                                              const juce::String& purpose)
    {
        juce::Array<juce::File> found;
        const auto lead = "." + name + "." + purpose + "-";
        for (const auto& entry :
             juce::RangedDirectoryIterator (parent, false, ".*", juce::File::findFilesAndDirectories))
        {
            const auto file = entry.getFile();
            const auto fileName = file.getFileName();
            if (fileName.startsWith (lead) && isEarlierToken (fileName.substring (lead.length())))
                found.add (file);
        }
        return found;
    }

    const juce::RelativeTime earlierSaveIdleTime = juce::RelativeTime::hours (1.0);

    /** What saves of a project that no longer run left beside it. */
    struct Leftovers
    {
        juce::Array<juce::File> abandoned, earlierSaving, earlierReplaced;
        juce::Array<juce::File> asides; ///< the old projects moved aside, whichever program version moved them
    };

    Leftovers findLeftovers (const juce::File& parent, const juce::String& name)
    {
        using platform::HiddenWorkNames;
        Leftovers found;
        found.abandoned = HiddenWorkNames::findAbandoned (parent, { "saving", "replaced" }, name);
        found.earlierSaving = findEarlierNamed (parent, name, "saving");
        found.earlierReplaced = findEarlierNamed (parent, name, "replaced");
        for (const auto& entry : found.abandoned)
            if (HiddenWorkNames::parse (entry.getFileName())->purpose == "replaced")
                found.asides.add (entry);
        found.asides.addArray (found.earlierReplaced);
        return found;
    }
} // namespace

juce::File projectSetAside (const juce::File& projectFolder)
{
    const auto parent = projectFolder.getParentDirectory();
    const auto name = projectFolder.getFileName();
    if (name.isEmpty() || ! parent.isDirectory() || projectFolder.exists() || projectFolder.isSymbolicLink())
        return {};

    juce::File newest;
    for (const auto& aside : findLeftovers (parent, name).asides)
        if (aside.isDirectory() && ! aside.isSymbolicLink() && aside.getChildFile (projectManifestName).exists()
            && (newest == juce::File() || aside.getLastModificationTime() > newest.getLastModificationTime()))
            newest = aside;
    return newest;
}

bool canPutBackProject (const juce::File& projectFolder) { return projectSetAside (projectFolder) != juce::File(); }

juce::File tidyInterruptedProjectSaves (const juce::File& projectFolder)
{
    const auto parent = projectFolder.getParentDirectory();
    const auto name = projectFolder.getFileName();
    if (name.isEmpty() || ! parent.isDirectory())
        return {};

    auto found = findLeftovers (parent, name);
    auto& abandoned = found.abandoned;

    // The old project of a save killed in the middle of its swap comes back.
    const auto asidesBefore = found.asides;
    if (! restoreFolderSetAside (projectFolder, found.asides, projectManifestName))
        return {}; // nothing is removed while the old project has no place of its own
    juce::File putBack;
    for (const auto& aside : asidesBefore)
        if (! found.asides.contains (aside))
            putBack = aside;

    // The earlier program's names say nothing of their owner: such a folder goes only once nothing
    // in it has changed for an hour, which no save still writing it lets pass.
    const auto now = juce::Time::getCurrentTime();
    for (const auto& entry : found.earlierSaving)
        if (now - lastChange (entry) >= earlierSaveIdleTime)
            abandoned.add (entry);
    for (const auto& entry : found.earlierReplaced)
        if (now - lastChange (entry) >= earlierSaveIdleTime)
            abandoned.add (entry);

    for (const auto& entry : abandoned)
    {
        if (! entry.exists() && ! entry.isSymbolicLink())
            continue; // the one that came back
        if (entry.isDirectory() && ! entry.isSymbolicLink())
            entry.deleteRecursively (false);
        else
            entry.deleteFile();
    }
    return putBack;
}

} // namespace veldranix::audio_doctor
