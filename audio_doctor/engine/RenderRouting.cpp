/*
 * Answers routing questions from a table of flags, one row per plug-in slot and one column per DRY
 * slot. The queries build their answer from the slot list getRoutedInputs reads out of one row.
 * The fallback rule sits in ruledInputs, which works on a plain list and touches no state;
 * switching mix mode off runs it over the rows.
 */
#include "audio_doctor/engine/RenderRouting.h"

namespace veldranix::audio_doctor
{

std::vector<SourceSlot> RenderRouting::getRoutedInputs (int pluginSlot) const
{
    std::vector<SourceSlot> inputs;
    const auto& row = routes[(size_t) rowOf (pluginSlot)];
    for (int dry = 0; dry < 3; ++dry)
        if (row[(size_t) dry])
            inputs.push_back ((SourceSlot) dry);
    return inputs;
}

juce::String RenderRouting::getRouteLabel (int pluginSlot) const
{
    juce::StringArray labels;
    for (const auto slot : getRoutedInputs (pluginSlot))
        labels.add (sourceSlotLabel (slot));
    return labels.isEmpty() ? juce::String ("none") : labels.joinIntoString ("+");
}

int RenderRouting::firstRoutedDry (int pluginSlot) const
{
    const auto inputs = getRoutedInputs (pluginSlot);
    return inputs.empty() ? -1 : (int) inputs.front();
}

std::vector<SourceSlot> RenderRouting::ruledInputs (std::vector<SourceSlot> routed, bool mixMode)
{
    // The empty case comes first so that resize (1) can only shorten the list: { dryB, dryC }
    // becomes { dryB } in controlled mode and stays whole in mix mode.
    if (routed.empty())
        routed.push_back (dryA);
    else if (! mixMode)
        routed.resize (1);
    return routed;
}

void RenderRouting::setRoutedInputs (int pluginSlot, const std::vector<SourceSlot>& inputs)
{
    auto& row = routes[(size_t) rowOf (pluginSlot)];
    row = { false, false, false };
    for (const auto slot : inputs)
        if (isDrySlot (slot))
            row[(size_t) slot] = true;
}

void RenderRouting::routeAllFrom (int drySlot)
{
    const auto dry = isDrySlot (drySlot) ? drySlot : (int) dryA;
    for (auto& row : routes)
        for (int column = 0; column < 3; ++column)
            row[(size_t) column] = column == dry;
}

void RenderRouting::setMixMode (bool mix)
{
    mixMode = mix;
    // Routes dropped here do not come back when mix mode is switched on again.
    if (! mixMode)
        keepOneRoutePerRow();
}

void RenderRouting::keepOneRoutePerRow()
{
    // getRoutedInputs returns a separate list, so the old routes are already read out when
    // setRoutedInputs clears the row.
    for (int row = 0; row < numPluginSlots; ++row)
        setRoutedInputs (row, ruledInputs (getRoutedInputs (row), false));
}

bool RenderRouting::applyRoute (int pluginSlot, int dryColumn, bool routed)
{
    if (! isDrySlot (dryColumn))
        return false;

    auto& row = routes[(size_t) rowOf (pluginSlot)];
    if (mixMode)
    {
        row[(size_t) dryColumn] = routed;
        return true;
    }

    if (! routed)
        return false;

    // Picking the DRY that is already the only route still counts as applied and returns true.
    for (int column = 0; column < 3; ++column)
        row[(size_t) column] = column == dryColumn;
    return true;
}

} // namespace veldranix::audio_doctor
