#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Renames a file or folder (std::rename); false with the system's error number. */
bool renamePath (const juce::File& from, const juce::File& to, int& systemError);

/** The first entry of the folder (the folder itself included, at any depth, links not followed)
    that could not be removed, or a folder whose entries could not be: one marked immutable or
    append-only, or a folder this process may not change. False (entry and systemError set, EPERM
    or EACCES) when there is one; true when the whole folder can go. A folder that is missing can go. */
bool canRemoveFolder (const juce::File& folder, juce::File& entry, int& systemError);

/** Puts a folder written beside its final place into that place: the earlier folder (when there is
    one) moves aside to a hidden "." + name + ".replaced-..." sibling (platform::HiddenWorkNames),
    the new one takes its name, and only then is the earlier one removed. Each step is one rename,
    so a process killed at any moment leaves either the earlier folder in its place, or the new one,
    or (between the two renames) the earlier one aside, which tidyInterruptedFolderSwap puts back.
    False with the system's error number when the folder could not take its place; the earlier
    folder is then back where it was and the new one is left for the caller to discard. An earlier
    folder that holds an entry that could not be removed (canRemoveFolder) would stay aside for good:
    it is refused before anything moves, with that entry in unremovable when one is given. */
bool swapFolderIntoPlace (const juce::File& written, const juce::File& folder, int& systemError,
                          juce::File* unremovable = nullptr);

/** True when a process that still runs has moved the folder aside in a swap (a "." + name +
    ".replaced-..." sibling of a running process): until its second rename the folder may be
    missing, and a folder made in its place then would stand in the swap's way. */
bool isFolderSwapUnderway (const juce::File& folder);

/** When folder is missing, or is an empty folder made since its swap was stopped, the newest of
    asides (earlier folders moved aside, as swapFolderIntoPlace does) that is a real folder and holds
    mustHold (when one is named) becomes the folder again and leaves the list. False only when one
    should have come back and could not: nothing of the list may then be removed. */
bool restoreFolderSetAside (const juce::File& folder, juce::Array<juce::File>& asides, const juce::String& mustHold);

/** Tidies what interrupted swaps of a folder left beside it: when the folder is missing (or is an
    empty folder made since), the newest "." + name + ".replaced-..." sibling of a process that no
    longer runs (and that holds mustHold, when one is named) becomes the folder again; then every
    sibling named for the folder with one of the work purposes or "replaced" whose process no longer
    runs is removed. Those of a running process, in this one or another, are kept, and no other name
    is ever touched. Returns the entries it removed. */
juce::Array<juce::File> tidyInterruptedFolderSwap (const juce::File& folder, const juce::StringArray& workPurposes,
                                                   const juce::String& mustHold = {});

} // namespace veldranix::audio_doctor
