#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Returns file when nothing of that name exists (and taken, when given, does not claim it), else the first of
    "<name>_2<ext>", "<name>_3<ext>", ... in the same folder that does not exist and is not taken. Recordings and
    rewind saves use it so that they never replace a file. */
juce::File firstFreeFile (const juce::File& file, const std::function<bool (const juce::File&)>& taken = {});
