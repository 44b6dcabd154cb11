#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::platform
{

/** Shows a file or folder in the desktop's file manager. The path is passed
    to xdg-open as one argument of its own, never through a shell, so no
    character of a file name can change what runs. */
class FileRevealer
{
public:
    /** Opens the folder itself, or a file's parent folder. False when the target
        does not exist or the file manager could not be started. */
    static bool reveal (const juce::File& target);

    /** The folder that reveal opens for a target. */
    static juce::File folderToOpen (const juce::File& target);

    /** Starts a program detached with the given arguments (no shell); false when it cannot be started. */
    static bool launchDetached (const juce::StringArray& arguments);
};

} // namespace veldranix::platform
