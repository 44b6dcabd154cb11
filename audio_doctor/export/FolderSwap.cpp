#include "audio_doctor/export/FolderSwap.h"

#include "platform/HiddenWorkNames.h"

#include <cerrno>
#include <cstdio>

namespace veldranix::audio_doctor
{

namespace
{
    bool isRealFolder (const juce::File& file) { return file.isDirectory() && ! file.isSymbolicLink(); }

    bool isEmptyFolder (const juce::File& file)
    {
        return isRealFolder (file)
               && file.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                      == 0
               && file.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*") == 0;
    }
} // namespace

bool renamePath (const juce::File& from, const juce::File& to, int& systemError)
{
    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
    systemError = errno;
    return false;
}

bool swapFolderIntoPlace (const juce::File& written, const juce::File& folder, int& systemError)
{
    systemError = 0;
    const bool replacing = folder.exists() || folder.isSymbolicLink();
    juce::File aside;
    if (replacing)
    {
        aside = platform::HiddenWorkNames::freshChild (folder.getParentDirectory(), folder.getFileName(), "replaced");
        if (! renamePath (folder, aside, systemError))
            return false;
    }

    if (! renamePath (written, folder, systemError))
    {
        if (replacing)
        {
            int ignored = 0;
            renamePath (aside, folder, ignored);
        }
        return false;
    }

    if (replacing)
    {
        if (isRealFolder (aside))
            aside.deleteRecursively (false);
        else
            aside.deleteFile();
    }
    return true;
}

bool restoreFolderSetAside (const juce::File& folder, juce::Array<juce::File>& asides, const juce::String& mustHold)
{
    const bool missing = ! folder.exists() && ! folder.isSymbolicLink();
    if (! missing && ! isEmptyFolder (folder))
        return true;

    juce::File newest;
    for (const auto& entry : asides)
        if (isRealFolder (entry) && (mustHold.isEmpty() || entry.getChildFile (mustHold).exists())
            && (newest == juce::File() || entry.getLastModificationTime() > newest.getLastModificationTime()))
            newest = entry;

    if (newest == juce::File())
        return true;

    // An empty folder made in its place since (by a later run that did not look first) gives way.
    if (! missing && ! folder.deleteFile())
        return false;

    int ignored = 0;
    if (! renamePath (newest, folder, ignored))
        return false;
    asides.removeFirstMatchingValue (newest);
    return true;
}

juce::Array<juce::File> tidyInterruptedFolderSwap (const juce::File& folder, const juce::StringArray& workPurposes,
                                                   const juce::String& mustHold)
{
    juce::Array<juce::File> removed;
    const auto parent = folder.getParentDirectory();
    const auto name = folder.getFileName();
    if (name.isEmpty() || ! parent.isDirectory())
        return removed;

    using platform::HiddenWorkNames;
    auto purposes = workPurposes;
    purposes.addIfNotAlreadyThere ("replaced");
    const auto abandoned = HiddenWorkNames::findAbandoned (parent, purposes, name);

    juce::Array<juce::File> asides;
    for (const auto& entry : abandoned)
        if (HiddenWorkNames::parse (entry.getFileName())->purpose == "replaced")
            asides.add (entry);
    if (! restoreFolderSetAside (folder, asides, mustHold))
        return removed; // nothing is removed while the earlier folder has no place of its own

    for (const auto& entry : abandoned)
    {
        if (! entry.exists() && ! entry.isSymbolicLink())
            continue; // the one that came back
        const bool gone = isRealFolder (entry) ? entry.deleteRecursively (false) : entry.deleteFile();
        if (gone)
            removed.add (entry);
    }
    return removed;
}

} // namespace veldranix::audio_doctor
