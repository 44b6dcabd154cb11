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
} // namespace

void tidyInterruptedProjectSaves (const juce::File& projectFolder)
{
    const auto parent = projectFolder.getParentDirectory();
    const auto name = projectFolder.getFileName();
    if (name.isEmpty() || ! parent.isDirectory())
        return;

    using platform::HiddenWorkNames;
    auto abandoned = HiddenWorkNames::findAbandoned (parent, { "saving", "replaced" }, name);
    const auto earlierSaving = findEarlierNamed (parent, name, "saving");
    const auto earlierReplaced = findEarlierNamed (parent, name, "replaced");

    // The old project of a save killed in the middle of its swap comes back, whichever program
    // version moved it aside.
    juce::Array<juce::File> asides;
    for (const auto& entry : abandoned)
        if (HiddenWorkNames::parse (entry.getFileName())->purpose == "replaced")
            asides.add (entry);
    asides.addArray (earlierReplaced);
    if (! restoreFolderSetAside (projectFolder, asides, projectManifestName))
        return; // nothing is removed while the old project has no place of its own

    // The earlier program's names say nothing of their owner: such a folder goes only once nothing
    // in it has changed for an hour, which no save still writing it lets pass.
    const auto now = juce::Time::getCurrentTime();
    for (const auto& entry : earlierSaving)
        if (now - lastChange (entry) >= earlierSaveIdleTime)
            abandoned.add (entry);
    for (const auto& entry : earlierReplaced)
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
}

} // namespace veldranix::audio_doctor
