#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The files of one export, written into a hidden staging folder inside their destination folder
    and moved into place together only once every one of them is complete.

    The writers are given staged() paths; whatever they record goes through finalPath() or
    finalPaths() so that listings and messages name the places the files take. commit() moves each
    staged file to the same relative path in the destination: an existing file there is moved aside
    first and put back when a later move fails, so a failed commit leaves the destination as it was.
    Destroying the staging without a successful commit removes the staging folder and everything in
    it: an export that fails leaves an earlier export of the same names untouched.

    The staging folder is named by platform::HiddenWorkNames ("." + the destination's name +
    ".exporting-" + the process token + ...). Opening a staging first removes, from the
    destination, the staging folders and temporary files ("writing") that a process no longer
    running left behind; those of a running export are kept. */
class OutputStaging
{
public:
    explicit OutputStaging (const juce::File& destination);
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

    /** Moves every staged file into place (in path order; missing folders are made). False when a
        file could not take its place, with failureLead + the file's final path and the system's
        reason in parentheses in failure; everything is then put back as it was. Call once. */
    bool commit (juce::String& failure, const juce::String& failureLead = "Could not write file: ");

private:
    juce::File destination, folder;
    juce::String error;
    bool ready = false;
};

} // namespace veldranix::audio_doctor
