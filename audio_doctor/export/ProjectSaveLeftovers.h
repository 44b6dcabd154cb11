#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Tidies what interrupted saves of a project folder left beside it: the hidden "." + name +
    ".saving-..." folders (a new project being written) and "." + name + ".replaced-..." folders
    (the old project moved aside during the swap) whose save no longer runs
    (platform::HiddenWorkNames). When the project folder itself is missing because a save was
    stopped between moving the old project aside and moving the new one in, the newest such
    ".replaced-" folder that holds a "project.json" becomes the project folder again, so the last
    complete save is what opens. A save that is still running, in this process or another, keeps
    its folders; no other name is ever touched.

    The program before names carried their owner's process named these folders "." + name +
    ".saving-" or ".replaced-" + up to eight hex digits. No program of today makes such a name, so
    only a save of that earlier program, still running, can own one; its owner cannot be asked, so
    such a folder is removed once neither it nor anything inside it has changed for an hour (a save
    writes into its folder all the time until its swap), and a younger one is kept. An old project
    moved aside under such a name comes back like any other. Saves and opens call it before they
    start. Returns the set-aside folder that became the project folder again (its name before it came
    back), or an empty path when none did. */
juce::File tidyInterruptedProjectSaves (const juce::File& projectFolder);

/** True when the project folder is missing and tidyInterruptedProjectSaves would put one back in its
    place: a save that no longer runs left the project set aside in a ".replaced-" folder that holds a
    "project.json". Such a path opens (the open puts it back). */
bool canPutBackProject (const juce::File& projectFolder);

/** The hidden folder that would be put back in place of the missing project folder (the newest one
    that canPutBackProject finds), or an empty path when there is none. */
juce::File projectSetAside (const juce::File& projectFolder);

} // namespace veldranix::audio_doctor
