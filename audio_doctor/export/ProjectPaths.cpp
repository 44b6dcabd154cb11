#include "audio_doctor/export/ProjectPaths.h"

#include "audio_doctor/engine/FileNames.h"
#include "audio_doctor/engine/SourceSlot.h"

namespace veldranix::audio_doctor
{

const char* const projectManifestName = "project.json";
const char* const projectAudioFolderName = "audio files";
const char* const projectTypeName = "VELDRANIX.AudioDoctor.Project";

namespace
{
    /** The extension of a full path (with its '.'), or empty when the last '.' is not inside the
        last path component. */
    juce::String extensionOf (const juce::String& path)
    {
        const auto dot = path.lastIndexOfChar ('.');
        const auto separator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
        return dot > separator ? path.substring (dot) : juce::String();
    }

    /** The parts of a relative path written with either separator; empty parts and "." dropped. */
    juce::StringArray pathParts (const juce::String& path)
    {
        juce::StringArray parts;
        parts.addTokens (path.replaceCharacter ('\\', '/'), "/", {});
        parts.removeEmptyStrings();
        parts.removeString (".");
        return parts;
    }

    bool looksLikeDrivePath (const juce::String& path)
    {
        return path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':';
    }
} // namespace

bool isProjectPath (const juce::File& file)
{
    const auto extension = extensionOf (file.getFullPathName()).toLowerCase();
    return extension == ".clz" || extension == ".veldranixdoctor";
}

juce::File withProjectExtension (const juce::File& file)
{
    if (extensionOf (file.getFullPathName()).equalsIgnoreCase (".clz"))
        return file;

    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    const auto stem = dot >= 0 ? name.substring (0, dot) : name;
    return file.getSiblingFile (stem + ".clz");
}

juce::File findProjectManifest (const juce::File& path)
{
    if (path.isDirectory())
        return path.getChildFile (projectManifestName);
    if (path.existsAsFile() && path.getFileName().equalsIgnoreCase (projectManifestName))
        return path;
    if (isProjectPath (path))
        return path.getChildFile (projectManifestName);
    return path;
}

juce::String projectAudioFileName (int slot, const juce::String& sourceName)
{
    auto base = sourceSlotKey (slot).toUpperCase() + "_" + sanitiseFileName (sourceName);
    if (base.length() > 96)
        base = base.substring (0, 96);

    const auto dot = base.lastIndexOfChar ('.');
    return (dot >= 0 ? base.substring (0, dot) : base) + ".wav";
}

juce::String lastPathComponentAnyPlatform (const juce::String& path)
{
    const auto parts = pathParts (path);
    return parts.isEmpty() ? juce::String() : parts[parts.size() - 1];
}

namespace
{
    /** The places an audio entry is looked for, in order (resolveProjectAudioFile). */
    juce::Array<juce::File> projectAudioCandidates (const juce::File& projectFolder, const juce::String& relativePath,
                                                    const juce::String& projectAudioPath)
    {
        juce::Array<juce::File> candidates;
        const auto relative = relativePath.trim();
        if (relative.isNotEmpty() && ! looksLikeDrivePath (relative))
        {
            // A path that leads out of the project folder (by "..", or an absolute one) is followed as
            // it stands: the file is read like any other source, through the checked audio reader, and
            // the open names it as read from outside the project folder.
            if (juce::File::isAbsolutePath (relative))
                candidates.add (juce::File (relative));
            else if (const auto parts = pathParts (relative); ! parts.isEmpty())
                candidates.add (projectFolder.getChildFile (parts.joinIntoString ("/")));
        }

        const auto saved = projectAudioPath.trim();
        if (saved.isEmpty())
            return candidates;

        if (juce::File::isAbsolutePath (saved))
            candidates.add (juce::File (saved));

        // A path of another machine: the file of that name in this project's audio folder.
        if (const auto name = lastPathComponentAnyPlatform (saved); name.isNotEmpty() && name != "..")
            candidates.add (projectFolder.getChildFile (projectAudioFolderName).getChildFile (name));
        return candidates;
    }
} // namespace

juce::File resolveProjectAudioFile (const juce::File& projectFolder, const juce::String& relativePath,
                                    const juce::String& projectAudioPath)
{
    for (const auto& candidate : projectAudioCandidates (projectFolder, relativePath, projectAudioPath))
        if (candidate.existsAsFile())
            return candidate;
    return {};
}

juce::File projectAudioFileLookedFor (const juce::File& projectFolder, const juce::String& relativePath,
                                      const juce::String& projectAudioPath)
{
    return projectAudioCandidates (projectFolder, relativePath, projectAudioPath)[0];
}

} // namespace veldranix::audio_doctor
