#include "audio_doctor/export/ProjectSaveLeftovers.h"

#include "audio_doctor/export/ProjectPaths.h"
#include "platform/HiddenWorkNames.h"

#include <cstdio>

namespace veldranix::audio_doctor
{

void tidyInterruptedProjectSaves (const juce::File& projectFolder)
{
    const auto parent = projectFolder.getParentDirectory();
    const auto name = projectFolder.getFileName();
    if (name.isEmpty() || ! parent.isDirectory())
        return;

    using platform::HiddenWorkNames;
    auto abandoned = HiddenWorkNames::findAbandoned (parent, { "saving", "replaced" }, name);

    if (! projectFolder.exists() && ! projectFolder.isSymbolicLink())
    {
        // The old project of a save killed in the middle of its swap: the newest one comes back.
        juce::File newest;
        for (const auto& entry : abandoned)
            if (HiddenWorkNames::parse (entry.getFileName())->purpose == "replaced" && entry.isDirectory()
                && ! entry.isSymbolicLink() && entry.getChildFile (projectManifestName).existsAsFile()
                && (newest == juce::File() || entry.getLastModificationTime() > newest.getLastModificationTime()))
                newest = entry;

        if (newest != juce::File())
        {
            if (std::rename (newest.getFullPathName().toRawUTF8(), projectFolder.getFullPathName().toRawUTF8()) != 0)
                return;  // nothing is removed while the old project has no place of its own
            abandoned.removeFirstMatchingValue (newest);
        }
    }

    for (const auto& entry : abandoned)
    {
        if (entry.isDirectory() && ! entry.isSymbolicLink())
            entry.deleteRecursively (false);
        else
            entry.deleteFile();
    }
}

} // namespace veldranix::audio_doctor
