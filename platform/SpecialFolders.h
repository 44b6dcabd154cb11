#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::platform
{

/** The user's and the system's well-known folders. Each lookup follows the
    XDG base-directory rules and falls back to a folder under the user's home. */
class SpecialFolders
{
public:
    /** Where programs keep their settings (XDG_CONFIG_HOME, else ~/.config). */
    static juce::File applicationData();
    /** The user's home folder. */
    static juce::File userHome();
    /** The desktop folder (XDG_DESKTOP_DIR from user-dirs.dirs, else ~/Desktop, else home). */
    static juce::File desktop();
    /** The music folder (XDG_MUSIC_DIR, else ~/Music, else home). */
    static juce::File music();
    /** The documents folder (XDG_DOCUMENTS_DIR, else ~/Documents, else home). */
    static juce::File documents();
    /** Folders searched for VST3 bundles, the user's own first: ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3. */
    static juce::Array<juce::File> vst3Folders();
    /** The first existing VST3 folder of vst3Folders(), else the system one. */
    static juce::File defaultVst3Folder();

    /** Reads one entry ("XDG_MUSIC_DIR" ...) of a user-dirs.dirs text; empty when absent. */
    static juce::String parseUserDirsEntry (const juce::String& userDirsText, const juce::String& key,
                                            const juce::File& home);
};

} // namespace veldranix::platform
