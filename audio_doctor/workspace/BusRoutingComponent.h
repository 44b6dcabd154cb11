#pragma once

#include "audio_doctor/engine/RenderRouting.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/workspace/state/BusRoutingLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace veldranix::audio_doctor
{

struct WorkspacePalette;

/** The bus routing dialog's content: the routing mode, the three display positions and a 3 x 3
    grid of route toggles between the DRY nodes and the WET buses, with the routes drawn as lines.

    It works on copies of the workspace's display slots and routing and reports every change
    through its three callbacks; the workspace applies them to its own state and hands the result
    back through showState, so the dialog always shows the workspace's current routing. The
    controls use the popup look and feel given at construction, which must outlive the component.
    Message thread only. */
class BusRoutingComponent : public juce::Component
{
public:
    /** The palette is kept by reference (palettes live as long as the program). */
    BusRoutingComponent (const std::array<SourceSlot, 3>& displaySlots, const RenderRouting& routing,
                         const WorkspacePalette& palette, juce::LookAndFeel* popupLookAndFeel);
    /** Takes the popup look and feel off the controls before they go. */
    ~BusRoutingComponent() override;

    /** Display position 0..2 now shows the slot. */
    std::function<void (int position, SourceSlot slot)> onDisplaySlotChanged;
    /** The user toggled (plug-in slot, DRY column): routed is the new flag (always true in controlled mode). */
    std::function<void (PluginSlot pluginSlot, int dryColumn, bool routed)> onRouteChanged;
    /** The user chose the routing mode. */
    std::function<void (bool mix)> onModeChanged;

    /** Shows the given state (the workspace's current one) without calling back. */
    void showState (const std::array<SourceSlot, 3>& displaySlots, const RenderRouting& routing,
                    const WorkspacePalette& palette);

    const RenderRouting& getRouting() const noexcept { return routing; }
    const std::array<SourceSlot, 3>& getDisplaySlots() const noexcept { return displaySlots; }
    const WorkspacePalette& getPalette() const noexcept { return *palette; }
    const BusRoutingLayout& getLayout() const noexcept { return layout; }

    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    juce::ComboBox& getDisplayBox (int position) { return displayBoxes[(size_t) juce::jlimit (0, 2, position)]; }
    juce::ToggleButton& getRouteToggle (int pluginSlot, int dryColumn)
    {
        return toggles[(size_t) juce::jlimit (0, 2, pluginSlot)][(size_t) juce::jlimit (0, 2, dryColumn)];
    }

    /** The mode line under the title. */
    static juce::String modeText (bool mix);

    /** The node colour of a DRY slot (0..2) or a WET slot (3..5) in a theme's palette. */
    static juce::Colour nodeColour (int sourceSlot, const WorkspacePalette& palette);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void modeBoxChanged();
    void displayBoxChanged (int position);
    void toggleClicked (int pluginSlot, int dryColumn);
    void syncControls();
    void applyThemeColours();

    std::array<SourceSlot, 3> displaySlots;
    RenderRouting routing;
    const WorkspacePalette* palette;

    juce::ComboBox modeBox;
    std::array<juce::ComboBox, 3> displayBoxes;
    std::array<std::array<juce::ToggleButton, 3>, 3> toggles;

    BusRoutingLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusRoutingComponent)
};

} // namespace veldranix::audio_doctor
