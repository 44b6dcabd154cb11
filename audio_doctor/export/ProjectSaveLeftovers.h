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
    its folders; no other name is ever touched. Saves and opens call it before they start. */
void tidyInterruptedProjectSaves (const juce::File& projectFolder);

} // namespace veldranix::audio_doctor
