#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/SourceSlot.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

/** The sources whose data files an export writes: the six slots, what the three display
    positions show, and the reference each WET is compared with (its render reference, else the
    first DRY routed to its plug-in slot). Every pointer may be null. */
struct SourceCsvSetInput
{
    std::array<const Asset*, numSourceSlots> sources {};
    std::array<const Asset*, 3> displayAssets {};
    std::array<const Asset*, numPluginSlots> wetReferences {};
};

/** The CSV files of one export's sources, in this order: DRY A as "dry", the six slots under
    their keys ("dryA" ... "wetC"), the display positions as "display1" ... "display3", the
    apparent attenuation of display 2 and 3 against display 1, and of each WET against its
    reference ("wetA_vs_render_reference" ...). The workspace's export and the job runner write
    the same set, so their files agree for the same sources. Paths are appended to dataFiles as
    the writers of SourceDataFiles.h do; false with the first failure in *error. */
bool writeSourceCsvSet (const juce::File& dataFolder, const SourceCsvSetInput& input, juce::Array<juce::var>& dataFiles,
                        juce::String* error = nullptr);

} // namespace veldranix::audio_doctor
