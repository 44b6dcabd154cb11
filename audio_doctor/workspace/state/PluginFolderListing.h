#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** One row of the plug-in chooser: the parent folder (".."), a ".vst3" bundle or a folder. */
struct PluginFolderEntry
{
    juce::File file;   // full path
    juce::String name; // shown name: the file name, ".." for the parent
    bool isPluginBundle = false;
    bool isFolder = false;
    bool isParent = false;
};

/** What the plug-in chooser lists of a folder, headless: the parent first (not at the root), then
    the ".vst3" bundles (bundle folders and single files, never entered), then the sub-folders, each
    group sorted by name without regard to case. Names beginning with "." are skipped, and so is
    every file that is not a ".vst3" bundle. */
class PluginFolderListing
{
public:
    static std::vector<PluginFolderEntry> list (const juce::File& folder);

    /** The folder that a chooser opened at `requested` shows: an empty or missing path gives the
        default VST3 folder; a path that is not a folder, or a ".vst3" bundle folder, gives its
        parent; a result that is still no folder falls back to the default VST3 folder and then to
        the user's home folder, so the chooser never shows a folder that does not exist. */
    static juce::File startFolder (const juce::File& requested);

    /** The folder itself when it is one, else the default VST3 folder, else the home folder. */
    static juce::File existingFolderOrDefault (const juce::File& folder);

    /** The folder's parent when it differs from the folder (without regard to case) and is a folder. */
    static bool hasParentFolder (const juce::File& folder);
};

} // namespace veldranix::audio_doctor
