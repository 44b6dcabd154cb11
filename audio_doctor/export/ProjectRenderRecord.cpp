#include "audio_doctor/export/ProjectRenderRecord.h"

#include "audio_doctor/engine/SourceSlot.h"

#include "audio_doctor/export/JsonValues.h"
#include "audio_doctor/export/PluginRouteObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veldranix::audio_doctor
{

namespace
{
    /** A number as the manifest held it, short enough for a status line. */
    juce::String asRead (double value)
    {
        if (std::isnan (value))
            return "not a number";
        char text[32];
        std::snprintf (text, sizeof (text), "%.10g", value);
        return text;
    }
} // namespace

ProjectRenderRecord readProjectRenderRecord (const juce::var& pluginObject, const Asset* wet,
                                             juce::StringArray& problems)
{
    ProjectRenderRecord record;

    const auto gain = jsonDouble (pluginObject, "outputGainDb", 0.0);
    record.outputGainDb = clampOutputGainDb (gain);
    bool holds = true;
    if (record.outputGainDb != gain)
    {
        problems.add ("output gain " + asRead (gain) + " dB is outside -24 .. +24 dB");
        holds = false;
    }

    if (! jsonFlag (pluginObject, "rendered", false))
        return record;

    const auto latency = jsonDouble (pluginObject, "latencySamples", 0.0);
    const auto wetSamples = wet != nullptr ? (double) wet->buffer.getNumSamples() : 0.0;
    if (! (latency >= 0.0 && latency <= wetSamples && latency == std::floor (latency)))
    {
        problems.add ("latency " + asRead (latency) + " samples is outside 0 .. " + asRead (wetSamples));
        holds = false;
    }

    const auto tail = jsonDouble (pluginObject, "tailSeconds", 0.0);
    if (! (tail >= 0.0 && tail <= maxRenderTailSeconds))
    {
        problems.add ("tail " + asRead (tail) + " s is outside 0 .. " + asRead (maxRenderTailSeconds) + " s");
        holds = false;
    }

    // Without its WET the record describes nothing that was kept: the slot is simply not rendered.
    if (wet == nullptr)
        holds = false;

    if (holds)
    {
        record.rendered = true;
        record.latencySamples = (int) latency;
        record.tailSeconds = tail;

        // The DRY slots the WET was rendered from: each a DRY key at most once; any other entry makes the list
        // unusable (the WET is then measured as a project without the list is).
        const auto inputs = jsonValue (pluginObject, "renderInputs");
        if (inputs.isArray() && inputs.size() > 0 && inputs.size() <= 3)
        {
            std::vector<int> slots;
            for (const auto& entry : *inputs.getArray())
            {
                const auto slot = entry.isString() ? sourceSlotForKey (entry.toString()) : -1;
                if (! isDrySlot (slot) || std::find (slots.begin(), slots.end(), slot) != slots.end())
                {
                    slots.clear();
                    break;
                }
                slots.push_back (slot);
            }
            record.renderInputsSaved = ! slots.empty();
            record.renderInputs = slots;
            if (slots.empty())
                problems.add ("its render inputs are not DRY slots");
        }
    }
    return record;
}

} // namespace veldranix::audio_doctor
