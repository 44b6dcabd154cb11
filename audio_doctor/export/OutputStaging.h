#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The files of one export, written into a hidden staging folder and put into place together only
    once every one of them is complete.

    The writers are given staged() paths; whatever they record goes through finalPath() or
    finalPaths() so that listings and messages name the places the files take.

    An export that owns its destination folder (Commit::wholeFolder, a job's session folder) is
    staged beside it, as "." + the folder's name + ".exporting-..." (platform::HiddenWorkNames).
    commit() first gives the staged folder everything of the destination this export does not write
    (hard links, or copies where the file system has none), so that it holds the whole folder as it
    is to be, then swaps it in with one rename (swapFolderIntoPlace): the destination is at every
    moment exactly the earlier folder or exactly the new one, even when the process is killed, and
    tidyInterrupted() puts the earlier folder back when a process was stopped between the swap's two
    renames. Opening such a staging tidies first.

    An export into a folder that other exports share (Commit::eachFile, the workspace's export
    folder) is staged inside it, and commit() moves each staged file to the same relative path in
    the destination: an existing file there is moved aside first and put back when a later move
    fails, so a failed commit leaves the destination as it was. Opening such a staging first
    removes, from the destination, the staging folders and temporary files ("writing") that a
    process no longer running left behind; those of a running export are kept.

    Destroying the staging without a successful commit removes the staging folder and everything in
    it: an export that fails leaves an earlier export of the same names untouched. */
class OutputStaging
{
public:
    enum class Commit
    {
        eachFile,
        wholeFolder
    };

    explicit OutputStaging (const juce::File& destination, Commit commitMode = Commit::eachFile);
    ~OutputStaging();

    OutputStaging (const OutputStaging&) = delete;
    OutputStaging& operator= (const OutputStaging&) = delete;

    /** False when the staging folder could not be made; getError() then says why:
        "Could not write into folder " + the destination + ": " + the system's reason. */
    bool isReady() const noexcept { return ready; }
    const juce::String& getError() const noexcept { return error; }

    const juce::File& getDestination() const noexcept { return destination; }
    const juce::File& getFolder() const noexcept { return folder; }

    /** Where a file or folder of the destination is written while staged. */
    juce::File staged (const juce::File& finalFile) const;

    /** The text with each staged path in it turned into the path its file takes once committed. */
    juce::String finalPath (const juce::String& text) const;

    /** The same for every text inside a value (arrays and objects are copied, not changed). */
    juce::var finalPaths (const juce::var& value) const;
    juce::Array<juce::var> finalPaths (const juce::Array<juce::var>& values) const;

    /** For a whole folder: whether the earlier folder can give way. A folder holding an entry that
        could not be removed (one marked immutable or append-only, or in a folder this process may not
        change, canRemoveFolder) is refused before anything moves, as its swap would leave the earlier
        folder aside for good: false with failureLead + that entry's path (named in the destination) and
        the system's reason in parentheses. commit() asks again. True for an export of single files. */
    bool checkReplaceable (juce::String& failure, const juce::String& failureLead = "Could not write file: ") const;

    /** Puts the staged files into place (see the class). False when they could not take their
        places, with failureLead + the file's final path (the destination folder's, for a whole
        folder) and the system's reason in parentheses in failure; the destination is then as it
        was. Call once. */
    bool commit (juce::String& failure, const juce::String& failureLead = "Could not write file: ");

    /** What exports of a whole folder that were killed left beside it (see the class): the earlier
        folder comes back when a swap was stopped halfway, and the stagings and temporary files
        ("writing", inside the folder) of processes no longer running go. Call before anything
        makes the folder anew. */
    static void tidyInterrupted (const juce::File& destination);

private:
    bool commitEachFile (juce::String& failure, const juce::String& failureLead);
    bool commitWholeFolder (juce::String& failure, const juce::String& failureLead);

    juce::File destination, target, folder;
    Commit mode;
    juce::String error;
    bool ready = false;
};

} // namespace veldranix::audio_doctor
