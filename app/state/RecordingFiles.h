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
        juce::File folder;     ///< empty when no folder could be found or made
        bool fallback = false; ///< not the folder the user chose (or the desktop): say once where the file goes
        juce::String error;    ///< why there is no folder; empty when there is one
    };

    /** The stored "recordingDirectory" while it exists as a folder (one that is gone, say on a drive that is not
        plugged in, is never made again), else the desktop folder, else the music folder, each of these two made
        when it does not exist yet. fallback is set when the stored folder was not used or the music folder was. */
    static Folder resolveFolder (const juce::String& storedDirectory, const juce::File& desktop,
                                 const juce::File& music);

    /** resolveFolder with the settings file's "recordingDirectory" and the user's desktop and music folders. */
    static Folder resolveFolder();

    /** The desktop folder a file should go to: the user's desktop, or home/Desktop where none exists yet. */
    static juce::File intendedDesktop();

    /** The music folder a file should go to: the user's music folder, or home/Music where none exists yet. */
    static juce::File intendedMusic();
};

/** The folder every output of the program goes to (recordings, rewind saves, extracts, the Audio Doctor's exports
    and projects, the Audio Lab's exports): the one rule of RecordingFiles::resolveFolder, the stored
    "recordingDirectory" while it exists, else the desktop folder, else the music folder (these two made when they
    do not exist). When none can be made, the desktop folder it should have been (a write there then says what
    failed). Looked up at every call. */
juce::File recordingFolder();
