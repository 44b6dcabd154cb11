#pragma once

#include "audio_doctor/engine/Asset.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** A plug-in slot's output gain and the record of its last render, as a project keeps them. */
struct ProjectRenderRecord
{
    double outputGainDb = 0.0;
    bool rendered = false;
    int latencySamples = 0;
    double tailSeconds = 0.0;
    /** The DRY slots the WET was rendered from ("renderInputs"), when the project names them; a project written
        before they were saved names none (renderInputsSaved false). */
    bool renderInputsSaved = false;
    std::vector<int> renderInputs;
};

/** Longest tail a workspace render adds after the dry audio, in seconds. */
constexpr double maxRenderTailSeconds = 8.0;

/** Reads the record of a project's plug-in object, every number within the range the workspace
    itself gives it: output gain -24 .. +24 dB, latency a whole number of samples from 0 to the
    length of the WET it was rendered into, tail 0 .. 8 s. Absent values read as 0 (not rendered).

    Each value outside its range is named in problems ("output gain 1e+308 dB is outside -24 ..
    +24 dB"). A render whose record names such a value does not hold: the result is then not
    rendered (latency and tail 0) and the WET must not be kept with it. A render without its WET
    (wet null) comes back not rendered too, without a problem: nothing was kept of it. The gain
    is clamped (a value that is not a number gives 0 dB). */
ProjectRenderRecord readProjectRenderRecord (const juce::var& pluginObject, const Asset* wet,
                                             juce::StringArray& problems);

} // namespace veldranix::audio_doctor
