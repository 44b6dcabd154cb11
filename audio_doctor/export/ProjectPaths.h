#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/*  Names and places inside an Audio Doctor project folder (".clz"): the manifest "project.json"
    and the WAV files under "audio files". */

/** "project.json" */
extern const char* const projectManifestName;

/** "audio files" */
extern const char* const projectAudioFolderName;

/** "VELDRANIX.AudioDoctor.Project" */
extern const char* const projectTypeName;

/** True when the extension of the full path (from its last '.', only when that '.' lies after
    the last separator), lower-cased, is ".clz" or ".veldranixdoctor". */
bool isProjectPath (const juce::File& file);

/** The path itself when its extension is ".clz" in any letter case; otherwise the path with its
    extension (from the last '.' of the file name) replaced by ".clz", or ".clz" appended. */
juce::File withProjectExtension (const juce::File& file);

/** The manifest a path names: an existing folder's "project.json"; an existing file named
    "project.json" in any case itself; a project path's "project.json"; any other path itself. */
juce::File findProjectManifest (const juce::File& path);

/** The WAV name of a source in a project: upper-case slot key, "_", the file-name-safe source
    name, cut to 96 characters, with its extension (from the last '.') replaced by ".wav"
    ("DRYA_kick.wav" for "kick.wav" in DRY A, "WETA_kick.wav" for "kick.wav -> Reverb"). */
juce::String projectAudioFileName (int slot, const juce::String& sourceName);

/** The last component of a path written on any platform ("\" and "/" both separate). */
juce::String lastPathComponentAnyPlatform (const juce::String& path);

/** The saved WAV of an "audioFiles" entry, or the empty path when neither of its paths leads to
    an existing file.

    relativePath (first choice) is read with "\" as a separator too, so that projects saved on
    Windows open here; one that leads out of the project folder (by "..", or an absolute path) is
    followed to the file it names, which is read through the checked audio reader like any source
    (the open then says it was read from outside the project folder); a drive-letter path leads
    nowhere. projectAudioPath (second choice) is taken as it
    stands when it is an existing absolute path here; otherwise (a path of another machine, such
    as "C:\Users\...\Mix.clz\audio files\DRYA_kick.wav") its file name is looked for in the
    project's own "audio files" folder. */
juce::File resolveProjectAudioFile (const juce::File& projectFolder, const juce::String& relativePath,
                                    const juce::String& projectAudioPath);

/** Where a project's audio entry is first looked for, for a message when it is found nowhere: its
    relative path (under the project folder, or as it stands when absolute), else the project audio
    path as it stands when absolute, else that name in the project's "audio files" folder; an
    empty File when the entry names no file at all. */
juce::File projectAudioFileLookedFor (const juce::File& projectFolder, const juce::String& relativePath,
                                      const juce::String& projectAudioPath);

} // namespace veldranix::audio_doctor
