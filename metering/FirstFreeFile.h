#pragma once

#include <juce_core/juce_core.h>

/** Returns file when nothing of that name exists, else the first of "<name>_2<ext>", "<name>_3<ext>", ... in the
    same folder that does not exist. Recordings and rewind saves use it so that they never replace a file. */
juce::File firstFreeFile (const juce::File& file);
