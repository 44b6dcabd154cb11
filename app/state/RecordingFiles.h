#pragma once

#include <juce_core/juce_core.h>

/** Where the editor's recordings and extracts go, and what they are called. */
class RecordingFiles
{
public:
    /** "VELDRANIX_" + local time "%Y%m%d_%H%M%S" + ".wav". */
    static juce::String recordingFileName (juce::Time time);

    /** "Extract_" + the video's name without its extension + ".wav" in folder; when that file exists,
        "Extract_<name>_<local time %H%M%S>.wav". */
    static juce::File videoExtractTarget (const juce::File& folder, const juce::File& video, juce::Time time);

    /** The folder a recording or rewind save is written to. */
    struct Folder
    {
        juce::File folder;       ///< empty when no folder could be found or made
        bool fallback = false;   ///< not the folder the user chose (or the desktop): say where the file goes
        juce::String error;      ///< why there is no folder; empty when there is one
    };

    /** The first of the stored "recordingDirectory" (when one is stored), the desktop and the music folder that
        exists or can be created. A stored folder that is gone, or a desktop that was never made, is created
        again; only when that fails does the file go to the next folder. */
    static Folder resolveFolder (const juce::String& storedDirectory, const juce::File& desktop, const juce::File& music);

    /** resolveFolder with the settings file's "recordingDirectory" and the user's desktop and music folders. */
    static Folder resolveFolder();

    /** The desktop folder a file should go to: the user's desktop, or home/Desktop where none exists yet. */
    static juce::File intendedDesktop();

    /** The music folder a file should go to: the user's music folder, or home/Music where none exists yet. */
    static juce::File intendedMusic();
};
