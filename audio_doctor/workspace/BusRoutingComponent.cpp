/*
 * Lets the user edit a copy of the routing state through combo boxes and toggles, and paints that
 * copy as coloured nodes joined by lines. A user's change goes from the control into the copy,
 * back out to the controls where others may be affected, and then to the owner's callback. State
 * coming from the owner takes the opposite way through showState, which updates the controls
 * silently so that nothing is reported back. The layout computed on a resize places the controls
 * and is read again by painting, so both agree on the geometry.
 */
#include "audio_doctor/workspace/BusRoutingComponent.h"

#include "audio_doctor/workspace/AudioDoctorPopupLookAndFeel.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

namespace
{
    juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }
} // namespace

//==============================================================================
BusRoutingComponent::BusRoutingComponent (const std::array<SourceSlot, 3>& slots, const RenderRouting& initialRouting,
                                          const WorkspacePalette& themePalette, juce::LookAndFeel* popupLookAndFeel)
    : displaySlots (slots), routing (initialRouting), palette (&themePalette)
{
    // Item ids start at 1 because a JUCE combo box uses 0 for no selection. Id 2 means mix mode
    // here, in syncControls and in modeBoxChanged, so the three must change together.
    modeBox.setComponentID ("modeBox");
    modeBox.addItem ("Controlled", 1);
    modeBox.addItem ("Mix", 2);
    modeBox.onChange = [this] { modeBoxChanged(); };

    for (size_t i = 0; i < 3; ++i)
    {
        auto& box = displayBoxes[i];
        box.setComponentID ("displayBox" + juce::String ((int) i + 1));
        // The item id is the slot number plus one. displayBoxChanged subtracts it again, and
        // syncControls adds it when it selects an item.
        for (int slot = 0; slot < numSourceSlots; ++slot)
            box.addItem (sourceSlotLabel (slot), slot + 1);
        box.onChange = [this, i] { displayBoxChanged ((int) i); };
    }

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            auto& toggle = toggles[(size_t) row][(size_t) column];
            toggle.setComponentID ("route" + pluginSlotLetter (row) + "_" + sourceSlotKey (column));
            toggle.setButtonText ({});
            // The button flips its own state before onClick runs, so toggleClicked reads the new
            // state and not the one before the click.
            toggle.setClickingTogglesState (true);
            toggle.onClick = [this, row, column] { toggleClicked (row, column); };
        }

    // The controls are gathered as plain components so that one loop can style and show combo
    // boxes and toggles alike. The vector is temporary and owns none of them.
    std::vector<juce::Component*> controls { &modeBox, &displayBoxes[0], &displayBoxes[1], &displayBoxes[2] };
    for (auto& row : toggles)
        for (auto& toggle : row)
            controls.push_back (&toggle);
    for (auto* control : controls)
    {
        control->setLookAndFeel (popupLookAndFeel);
        setUseEnglishMonoFont (*control);
        addAndMakeVisible (control);
    }

    syncControls();
    applyThemeColours();
}

BusRoutingComponent::~BusRoutingComponent()
{
    modeBox.setLookAndFeel (nullptr);
    for (auto& box : displayBoxes)
        box.setLookAndFeel (nullptr);
    for (auto& row : toggles)
        for (auto& toggle : row)
            toggle.setLookAndFeel (nullptr);
}

void BusRoutingComponent::showState (const std::array<SourceSlot, 3>& slots, const RenderRouting& newRouting,
                                     const WorkspacePalette& themePalette)
{
    // Palettes are compared by address, not by colour. This has to be worked out before the
    // pointer is replaced below, or the theme would never count as changed.
    const bool themeChanged = palette != &themePalette;
    // An owner that answers a callback by handing back the same state ends here, without touching
    // the controls or repainting.
    if (slots == displaySlots && newRouting == routing && ! themeChanged)
        return;

    displaySlots = slots;
    routing = newRouting;
    palette = &themePalette;
    syncControls();
    if (themeChanged)
        applyThemeColours();
    repaint();
}

// Writes the routing and display copies into the controls without notification. With notification,
// selecting the mode would run modeBoxChanged, which calls this method again, and the owner would
// be told of changes that no user made.
void BusRoutingComponent::syncControls()
{
    modeBox.setSelectedId (routing.mixMode ? 2 : 1, juce::dontSendNotification);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto slot = (int) displaySlots[i];
        // A slot number outside the list selects the first item, while displaySlots keeps the
        // number it was given.
        displayBoxes[i].setSelectedId (slot >= 0 && slot < numSourceSlots ? slot + 1 : 1, juce::dontSendNotification);
    }
    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 3; ++column)
            toggles[row][column].setToggleState (routing.routes[row][column], juce::dontSendNotification);
}

// Colours are stored in the controls themselves, so a new palette has no effect on them until this
// runs again. Only the constructor and a theme change in showState call it.
void BusRoutingComponent::applyThemeColours()
{
    const auto text = palette->text;
    for (auto* box : { &modeBox, &displayBoxes[0], &displayBoxes[1], &displayBoxes[2] })
        AudioDoctorPopupLookAndFeel::setComboBoxColours (*box, *palette);
    for (auto& row : toggles)
        for (auto& toggle : row)
        {
            toggle.setColour (juce::ToggleButton::tickColourId, text);
            toggle.setColour (juce::ToggleButton::tickDisabledColourId, text.withAlpha (0.4f));
        }
}

//==============================================================================
void BusRoutingComponent::modeBoxChanged()
{
    routing.setMixMode (modeBox.getSelectedId() == 2);
    // The toggles are read back from the routing, since a change of mode may have altered the
    // routes. This comes before the callback, so the owner is called when the dialog already
    // agrees with itself.
    syncControls();

    if (onModeChanged)
        onModeChanged (routing.mixMode);
    repaint();
}

void BusRoutingComponent::displayBoxChanged (int position)
{
    const auto id = displayBoxes[(size_t) position].getSelectedId();
    // Ids 2 to 6 become slots 1 to 5, so id 4 gives slot 3. Id 1, and 0 for no selection, give
    // dryA.
    const auto slot = id >= 2 && id <= 6 ? (SourceSlot) (id - 1) : dryA;
    displaySlots[(size_t) position] = slot;

    if (onDisplaySlotChanged)
        onDisplaySlotChanged (position, slot);
    repaint();
}

void BusRoutingComponent::toggleClicked (int pluginSlot, int dryColumn)
{
    auto& toggle = toggles[(size_t) pluginSlot][(size_t) dryColumn];
    // This is the state after the click. In controlled mode, clicking the route already in use
    // therefore arrives as false and is undone below without a callback, while clicking another
    // column arrives as true and goes on to applyRoute.
    const bool routed = toggle.getToggleState();

    if (! routing.mixMode && ! routed)
    {
        // A controlled row always keeps its one DRY.
        toggle.setToggleState (true, juce::dontSendNotification);
        return;
    }

    routing.applyRoute (pluginSlot, dryColumn, routed);
    // applyRoute may change more of the row than the clicked cell, so the whole grid is shown
    // again from the routing.
    syncControls();

    // In controlled mode the early return above has already dealt with a cleared toggle, so what
    // gets this far is a route being switched on.
    if (onRouteChanged)
        onRouteChanged ((PluginSlot) pluginSlot, dryColumn, routing.mixMode ? routed : true);
    repaint();
}

//==============================================================================
juce::String BusRoutingComponent::modeText (bool mix)
{
    return mix ? "Mix mode: several DRY sources are summed before each WET render."
               : "Controlled mode: each WET renders exactly one DRY source.";
}

juce::Colour BusRoutingComponent::nodeColour (int sourceSlot, const WorkspacePalette& themePalette)
{
    // DRY A, B, C in series colours 1, 2, 3; WET A, B, C in the plug-in slots' colours 2, 3, 1.
    static const int seriesOfSlot[] = { 0, 1, 2, 1, 2, 0 };
    // The slot is limited to 0..5 before the lookup. Slot 4, for example, reads entry 2 of the
    // table and so takes the third series colour, the same as slot 2.
    return themePalette.seriesColours[(size_t) seriesOfSlot[(size_t) juce::jlimit (0, 5, sourceSlot)]];
}

void BusRoutingComponent::resized()
{
    // Painting uses this stored layout for nodes, labels and captions, so it must be recomputed
    // with the control bounds for the drawing to stay lined up with the toggles.
    layout = BusRoutingLayout::compute (getWidth(), getHeight());

    modeBox.setBounds (layout.modeBox);
    for (size_t i = 0; i < 3; ++i)
        displayBoxes[i].setBounds (layout.displayBoxes[i]);
    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 3; ++column)
            toggles[row][column].setBounds (layout.toggles[row][column]);
}

void BusRoutingComponent::paint (juce::Graphics& g)
{
    // The popup look and feel draws the controls in the shown palette.
    WorkspacePalette::show (*palette);

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.fillAll (palette->menuBackground);

    g.setColour (palette->dialogBody);
    // The panel is inset 18 px on each side, hence 36 off each dimension. The lower limit of 0
    // keeps a very small window from asking for a negative size.
    g.fillRoundedRectangle (18.0f, 18.0f, juce::jmax (0.0f, width - 36.0f), juce::jmax (0.0f, height - 36.0f), 18.0f);
    g.setColour (palette->dialogOutline);
    // The extra half pixel puts the centre of the 1 px outline in the middle of a pixel, which
    // keeps its straight edges sharp.
    g.drawRoundedRectangle (18.5f, 18.5f, juce::jmax (0.0f, width - 37.0f), juce::jmax (0.0f, height - 37.0f), 18.0f,
                            1.0f);

    // Title and mode line.
    const auto t = juce::jmax (0, juce::jmin (getHeight() - 48, 42));
    // The title height t is 42 px until the component is lower than 90 px. At a height of 70 it is
    // 70 - 48 = 22.
    const juce::Rectangle<int> titleArea (34, 24, juce::jmax (0, getWidth() - 68), t);
    g.setColour (palette->text);
    g.setFont (boldFont (22.0f));
    g.drawText ("Audio Doctor Bus Routing", titleArea, juce::Justification::centredLeft, true);

    g.setColour (palette->dialogCaption);
    g.setFont (boldFont (13.0f));
    // The mode line shares the title's area: it takes the bottom 18 px, right-aligned, so a 42 px
    // title area is trimmed by 24 px from the top.
    g.drawText (modeText (routing.mixMode), titleArea.withTrimmedTop (titleArea.getHeight() - juce::jmin (t, 18)),
                juce::Justification::centredRight, true);

    // Captions.
    const auto& left = layout.leftColumn;
    const auto& right = layout.rightColumn;
    g.drawText ("DISPLAY", left.withHeight (juce::jmin (left.getHeight(), 22)), juce::Justification::centredLeft, true);
    g.drawText ("ROUTING MODE", layout.modeCaption, juce::Justification::centredLeft, true);
    g.drawText ("DRY INPUTS", right.withHeight (juce::jmin (right.getHeight(), 22)), juce::Justification::centredLeft,
                true);
    // Starting 160 px from the right edge with a width of 150 leaves a 10 px margin after the
    // caption.
    g.drawText ("WET BUSES", juce::Rectangle<int> (right.getRight() - 160, right.getY(), 150, 22),
                juce::Justification::centredRight, true);
    for (size_t i = 0; i < 3; ++i)
        g.drawText ("Display " + juce::String ((int) i + 1), layout.displayLabels[i], juce::Justification::centredLeft,
                    true);

    // Nodes.
    const auto drawNode = [&g] (juce::Rectangle<int> node, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (node.toFloat().reduced (2.0f));
    };
    for (int k = 0; k < 3; ++k)
    {
        drawNode (layout.dryNodes[(size_t) k], nodeColour (k, *palette));
        drawNode (layout.wetNodes[(size_t) k], nodeColour (wetA + k, *palette));
    }

    g.setColour (palette->text);
    for (int k = 0; k < 3; ++k)
    {
        g.drawText (sourceSlotLabel (k), layout.dryLabels[(size_t) k], juce::Justification::centred, true);
        g.drawText (sourceSlotLabel (wetA + k), layout.wetLabels[(size_t) k], juce::Justification::centredLeft, true);
    }

    // Routes: a soft shadow, then the line, from each routed DRY to its WET bus.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            if (! routing.routes[(size_t) row][(size_t) column])
                continue;

            const auto from = layout.dryNodes[(size_t) column].getCentre().toFloat();
            const auto to = layout.wetNodes[(size_t) row].getCentre().toFloat();
            // The line's colour is 55 % of the DRY node's and 45 % of the WET node's, so it hints
            // at both of its ends.
            const auto colour =
                nodeColour (column, *palette).interpolatedWith (nodeColour (wetA + row, *palette), 0.45f);
            const juce::Line<float> line (from, to);

            g.setColour (colour.withAlpha (palette->routeShadowAlpha));
            // The shadow is 7 px wide and 3 px lower. It has to be drawn before the 2.2 px line or
            // it would cover it.
            g.drawLine ({ from.translated (0.0f, 3.0f), to.translated (0.0f, 3.0f) }, 7.0f);
            g.setColour (colour.withAlpha (palette->routeLineAlpha));
            g.drawLine (line, 2.2f);
        }
}

} // namespace veldranix::audio_doctor
