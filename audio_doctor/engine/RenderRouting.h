#pragma once

#include "audio_doctor/engine/SourceSlot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace veldranix::audio_doctor
{

/** Which DRY slots feed each plug-in slot's render, and how several are treated.

    routes[plug-in slot][DRY slot]: rows A, B, C, columns DRY A, DRY B, DRY C. In controlled mode
    (mixMode false) every row holds exactly one routed DRY; in mix mode a row may hold none, one,
    two or three, and the routed DRYs are mixed at equal gain before the render. By default every
    row is routed from DRY A in controlled mode.

    A plain value: the workspace keeps one, the bus routing dialog a copy, a project is read into
    and saved from one without any window, and a job's routes go through its rule (ruledInputs).
    Plug-in slot arguments read 1 as B, 2 as C and any other value as A. */
class RenderRouting
{
public:
    using Routes = std::array<std::array<bool, 3>, numPluginSlots>;

    Routes routes { { { true, false, false }, { true, false, false }, { true, false, false } } };
    bool mixMode = false;

    /** The row index of a plug-in slot argument: 1 and 2 themselves, A for anything else. */
    static int rowOf (int pluginSlot) noexcept { return pluginSlot == 1 || pluginSlot == 2 ? pluginSlot : 0; }

    /** The routed DRY slots of the row, in DRY order. */
    std::vector<SourceSlot> getRoutedInputs (int pluginSlot) const;

    /** "none" when nothing is routed, else the routed slots' labels joined by "+" ("DRY A+DRY C"). */
    juce::String getRouteLabel (int pluginSlot) const;

    /** The first routed DRY of the row, or -1 when none is. */
    int firstRoutedDry (int pluginSlot) const;

    /** The routing rule for the DRY slots routed to one plug-in slot, in the order they are given:
        a slot with none renders DRY A, and in controlled mode only the first one is kept. */
    static std::vector<SourceSlot> ruledInputs (std::vector<SourceSlot> routed, bool mixMode);

    /** The row routed from exactly the given slots (anything but a DRY slot is passed over). */
    void setRoutedInputs (int pluginSlot, const std::vector<SourceSlot>& inputs);

    /** Every row routed from that DRY slot only (any value outside 0..2 means DRY A). */
    void routeAllFrom (int drySlot);

    /** Stores the mode; in controlled mode each row then keeps only its first routed DRY, and a
        row with none is routed from DRY A. */
    void setMixMode (bool mix);

    /** Each row keeps only its first routed DRY; a row with none is routed from DRY A. */
    void keepOneRoutePerRow();

    /** A route toggled by the user: in mix mode the flag is stored; in controlled mode a routed
        flag makes the DRY the row's only route and an unrouted one changes nothing (a row cannot
        be emptied). Returns true when the row was (re)applied and its render is to be forgotten;
        false for a DRY column outside 0..2 or an unrouted flag in controlled mode. */
    bool applyRoute (int pluginSlot, int dryColumn, bool routed);

    bool operator== (const RenderRouting& other) const noexcept
    {
        return routes == other.routes && mixMode == other.mixMode;
    }
    bool operator!= (const RenderRouting& other) const noexcept { return ! operator== (other); }
};

} // namespace veldranix::audio_doctor
