#pragma once

#include <juce_graphics/juce_graphics.h>

#include "app/state/SkillID.h"

#include <functional>
#include <vector>

/** The rules of the "Skills" tab with no window: the geometry of the five loadout slots and the available
    tiles, and the drag of a skill between them. SkillTreeComponent forwards its mouse events here and paints
    what it finds.

    Slot 0 holds Settings and takes no drop; a drag from a slot onto another slot swaps them, a drag from the
    available list onto a slot replaces that slot's skill, and a slot's skill dropped below the separator is
    replaced by the first available skill. */
class SkillTreeState
{
public:
    static constexpr int tileSize = 56;
    static constexpr float separatorY = 310.0f;

    /** Called with the whole loadout after every drop onto a slot and after every removal. */
    std::function<void (const SkillLoadout&)> onLoadoutChanged;

    SkillLoadout loadout = defaultSkillLoadout;
    bool dragging = false;
    SkillID draggedSkill = SkillID::settings;
    int dragSourceSlot = -1;
    int dragSourceAvailable = -1;
    juce::Point<float> dragPosition;

    /** Ids 1..6 not in the loadout, ascending. */
    std::vector<SkillID> getAvailableSkills() const;

    /** Loadout slot i (0..4) for a component of width w. */
    static juce::Rectangle<int> slotBounds (int slot, int width);
    /** Available tile k. */
    static juce::Rectangle<int> availableTileBounds (int index, int width);
    /** The emblem's place: 200 x 200 centred on (w / 2, 150). */
    static juce::Rectangle<int> centrePictureBounds (int width);

    void pressed (juce::Point<int> position, int width);
    void dragged (juce::Point<float> position);
    void released (juce::Point<float> position, int width);

private:
    void reportChange();
};
