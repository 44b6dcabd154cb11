/*
 * Builds the rows of a plug-in chooser from one folder on disk and picks the folder to open it at.
 * A listing reads only the folder's direct children, sorts bundles and folders apart and puts the
 * parent row in front. The choice of a start folder first corrects the requested path, then passes
 * it through the fallback chain that ends at the user's home. Nothing is kept between calls.
 */
#include "audio_doctor/workspace/state/PluginFolderListing.h"

#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "platform/SpecialFolders.h"

#include <algorithm>

namespace veldranix::audio_doctor
{

bool PluginFolderListing::hasParentFolder (const juce::File& folder)
{
    const auto parent = folder.getParentDirectory();
    // A root folder is its own parent in JUCE, so comparing the two paths is what keeps the ".."
    // row away there.
    return ! parent.getFullPathName().equalsIgnoreCase (folder.getFullPathName()) && parent.isDirectory();
}

std::vector<PluginFolderEntry> PluginFolderListing::list (const juce::File& folder)
{
    std::vector<PluginFolderEntry> bundles, folders;

    // Hidden files are listed (the iterator is not asked to skip them); only dot-names are skipped.
    for (const auto& child : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = child.getFile();
        const auto name = file.getFileName();
        if (name.startsWithChar ('.'))
            continue;

        PluginFolderEntry entry;
        entry.file = file;
        entry.name = name;
        entry.isFolder = child.isDirectory();

        // The bundle test must come before the folder test: a bundle can be a directory too, and
        // would otherwise land among the folders to enter. Such an entry keeps isFolder true as
        // well, so isPluginBundle has to be looked at first.
        if (isVst3Bundle (file))
        {
            entry.isPluginBundle = true;
            bundles.push_back (std::move (entry));
        }
        else if (entry.isFolder)
        {
            folders.push_back (std::move (entry));
        }
    }

    const auto byName = [] (const PluginFolderEntry& a, const PluginFolderEntry& b)
    { return a.name.compareIgnoreCase (b.name) < 0; };
    std::sort (bundles.begin(), bundles.end(), byName);
    std::sort (folders.begin(), folders.end(), byName);

    std::vector<PluginFolderEntry> entries;
    // One more than both groups, for the parent row.
    entries.reserve (bundles.size() + folders.size() + 1);
    if (hasParentFolder (folder))
    {
        PluginFolderEntry parent;
        parent.file = folder.getParentDirectory();
        parent.name = "..";
        parent.isFolder = true;
        parent.isParent = true;
        entries.push_back (std::move (parent));
    }
    entries.insert (entries.end(), bundles.begin(), bundles.end());
    entries.insert (entries.end(), folders.begin(), folders.end());
    return entries;
}

juce::File PluginFolderListing::existingFolderOrDefault (const juce::File& folder)
{
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        return folder;
    const auto vst3 = defaultVst3Folder();
    if (vst3.isDirectory())
        return vst3;
    return platform::SpecialFolders::userHome();
}

juce::File PluginFolderListing::startFolder (const juce::File& requested)
{
    auto folder = requested;
    if (folder.getFullPathName().isEmpty() || ! folder.exists())
        folder = defaultVst3Folder();
    else if (! folder.isDirectory() || isVst3Bundle (folder))
        folder = folder.getParentDirectory();
    return existingFolderOrDefault (folder);
}

} // namespace veldranix::audio_doctor
