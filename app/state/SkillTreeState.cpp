/*
 * Turns mouse presses, moves and releases into changes of the loadout. pressed picks up a skill
 * and notes whether it came from a slot or from the available list, dragged follows the pointer,
 * and released uses that note to choose between swapping, replacing and removing. The available
 * list is worked out afresh from loadout at each use, so the two cannot disagree.
 */
#include "app/state/SkillTreeState.h"

#include "app/state/SkillInfo.h"

#include <algorithm>

std::vector<SkillID> SkillTreeState::getAvailableSkills() const
{
    std::vector<SkillID> available;
    for (int id = 1; id < numSkills; ++id)
        if (std::find (loadout.begin(), loadout.end(), static_cast<SkillID> (id)) == loadout.end())
            available.push_back (static_cast<SkillID> (id));
    return available;
}

juce::Rectangle<int> SkillTreeState::slotBounds (int slot, int width)
{
    if (slot < 3)
        return { 55, 56 + 66 * slot, tileSize, tileSize };
    // The right column ends 55 px from the right edge (111 = 55 + 56), mirroring the left one, and
    // sits half a 66 px step lower: slot 3 is at y 89, between 56 and 122.
    return { width - 111, 89 + 66 * (slot - 3), tileSize, tileSize };
}

juce::Rectangle<int> SkillTreeState::availableTileBounds (int index, int width)
{
    // Three columns 68 px apart span 192 px, so starting 96 px left of the middle centres them.
    // Index 4 is column 1, row 1, at y 424.
    return { width / 2 - 96 + 68 * (index % 3), 338 + 86 * (index / 3), tileSize, tileSize };
}

juce::Rectangle<int> SkillTreeState::centrePictureBounds (int width) { return { width / 2 - 100, 50, 200, 200 }; }

void SkillTreeState::pressed (juce::Point<int> position, int width)
{
    for (int slot = 0; slot < 5; ++slot)
    {
        if (! slotBounds (slot, width).contains (position))
            continue;

        if (! skillInfo (loadout[(size_t) slot]).fixed)
        {
            dragging = true;
            draggedSkill = loadout[(size_t) slot];
            dragSourceSlot = slot;
            dragSourceAvailable = -1;
            dragPosition = position.toFloat();
        }
        return;
    }

    const auto available = getAvailableSkills();
    for (int k = 0; k < (int) available.size(); ++k)
    {
        if (availableTileBounds (k, width).contains (position))
        {
            dragging = true;
            draggedSkill = available[(size_t) k];
            dragSourceSlot = -1;
            dragSourceAvailable = k;
            dragPosition = position.toFloat();
            return;
        }
    }
}

void SkillTreeState::dragged (juce::Point<float> position)
{
    if (dragging)
        dragPosition = position;
}

void SkillTreeState::released (juce::Point<float> position, int width)
{
    if (! dragging)
        return;
    dragging = false;

    for (int slot = 0; slot < 5; ++slot)
    {
        // Neighbours in a column are 10 px apart, so their 8 px margins overlap; there the lower
        // slot number wins.
        if (! slotBounds (slot, width).expanded (8).toFloat().contains (position))
            continue;

        if (slot > 0)
        {
            if (dragSourceSlot >= 0)
                std::swap (loadout[(size_t) dragSourceSlot], loadout[(size_t) slot]);
            else
                loadout[(size_t) slot] = draggedSkill;
            reportChange();
        }
        break;
    }

    // The lowest slot's margin ends at y 252, so one release cannot both hit a slot and remove.
    // The dragged skill is still in loadout here and so cannot be chosen as its own replacement.
    if (dragSourceSlot > 0 && position.y > separatorY)
    {
        const auto available = getAvailableSkills();
        if (! available.empty())
        {
            loadout[(size_t) dragSourceSlot] = available.front();
            reportChange();
        }
    }

    dragSourceSlot = dragSourceAvailable = -1;
}

void SkillTreeState::reportChange()
{
    if (onLoadoutChanged)
        onLoadoutChanged (loadout);
}
