/*
 * Records which DRY inputs feed each plugin slot, one table row per slot and one column per DRY.
 * The queries all build on getRoutedInputs, while the setters write the rows directly. With mix
 * mode off, they leave exactly one route in each row they write.
 */
#include "audio_doctor/workspace/RenderRouting.h"

namespace veldranix::audio_doctor
{

// Inputs come out in column order, which the label and firstRoutedDry rely on.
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

// Overwrites mixed rows as well, whatever the mode; a slot that is not a DRY falls back to dryA.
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
    if (! mixMode)
        keepOneRoutePerRow();
}

// The lowest routed column wins: a row with B and C on keeps B, and an empty row gets dryA.
void RenderRouting::keepOneRoutePerRow()
{
    for (int row = 0; row < numPluginSlots; ++row)
    {
        const auto first = firstRoutedDry (row);
        for (int column = 0; column < 3; ++column)
            routes[(size_t) row][(size_t) column] = column == (first < 0 ? (int) dryA : first);
    }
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

    // Refused because clearing the only route would leave the row empty; mix mode does allow that.
    if (! routed)
        return false;

    for (int column = 0; column < 3; ++column)
        row[(size_t) column] = column == dryColumn;
    return true;
}

} // namespace veldranix::audio_doctor
