/*
 * Supplies the geometry and group lookups that the rest of CardLayout builds on, and also places
 * the stacked column, fades the drop flash and checks the groups. Membership is stored twice, in a
 * group's member list and in the card's groupIndex, so code that changes one must change the
 * other; groupsAreConsistent compares both directions. The returned group pointers point into
 * dockGroups and can go stale once a group is added or removed.
 */
#include "app/state/CardLayout.h"

#include <algorithm>

namespace veldranix::app
{

juce::Rectangle<int> CardLayout::sharedArea (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const auto shared = a.getIntersection (b);
    return shared.getWidth() > 0 && shared.getHeight() > 0 ? shared : juce::Rectangle<int>();
}

bool CardLayout::contains (const std::vector<int>& list, int value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

//==============================================================================
juce::Rectangle<int> CardLayout::bodyOf (juce::Rectangle<int> bounds)
{
    // The inset comes off the left and top, so the right and bottom edges stay those of the
    // bounds: 220 x 56 at (100, 100) gives 212 x 48 at (108, 108), ending at (320, 156).
    return { bounds.getX() + shadowInset, bounds.getY() + shadowInset, bounds.getWidth() - shadowInset,
             bounds.getHeight() - shadowInset };
}

bool CardLayout::isValidBody (juce::Rectangle<int> body) noexcept
{
    return body.getWidth() > 0 && body.getHeight() > 0;
}

bool CardLayout::overlap (juce::Rectangle<int> a, juce::Rectangle<int> b) noexcept
{
    return a.getX() < b.getRight() && b.getX() < a.getRight() && a.getY() < b.getBottom() && b.getY() < a.getBottom();
}

juce::Rectangle<int> CardLayout::body (int card) const
{
    return isIndex (card) ? bodyOf (cards[(size_t) card].bounds) : juce::Rectangle<int>();
}

bool CardLayout::isEligibleNeighbour (int card) const
{
    if (! isIndex (card))
        return false;

    const auto& c = cards[(size_t) card];
    return c.exists && c.visible && c.isFree && ! c.stowed;
}

// groupIndex holds a key, not a position in dockGroups, so it stays valid when removing another
// group shifts the vector.
const DockGroup* CardLayout::groupWithKey (int key) const
{
    for (const auto& group : dockGroups)
        if (group.key == key)
            return &group;

    return nullptr;
}

DockGroup* CardLayout::groupWithKey (int key)
{
    for (auto& group : dockGroups)
        if (group.key == key)
            return &group;

    return nullptr;
}

const DockGroup* CardLayout::groupOf (int card) const
{
    return isIndex (card) && cards[(size_t) card].groupIndex >= 0 ? groupWithKey (cards[(size_t) card].groupIndex)
                                                                  : nullptr;
}

// An ungrouped card comes back alone, without an index check, which is why moveCardOrGroup tests
// the entries with isIndex.
std::vector<int> CardLayout::movingSet (int card) const
{
    if (const auto* group = groupOf (card))
        return group->members;

    return { card };
}

void CardLayout::moveCardOrGroup (int card, juce::Point<int> delta)
{
    for (const auto m : movingSet (card))
        if (isIndex (m))
            cards[(size_t) m].bounds.translate (delta.x, delta.y);
}

// Clears the card's side of the membership; the caller must take care of the group's member list.
// The index must be valid.
void CardLayout::leaveGroup (int card)
{
    cards[(size_t) card].groupIndex = -1;
    cards[(size_t) card].docked = false;
}

void CardLayout::removeGroup (int key)
{
    dockGroups.erase (
        std::remove_if (dockGroups.begin(), dockGroups.end(), [key] (const DockGroup& g) { return g.key == key; }),
        dockGroups.end());
}

//==============================================================================
void CardLayout::layoutStackedColumn (juce::Point<int> mascotPosition)
{
    auto inColumn = [this] (int i) { return ! cards[(size_t) i].isFree && ! cards[(size_t) i].stowed; };
    int n = 0;

    for (int i = 0; i < numCards; ++i)
        if (inColumn (i))
            ++n;

    // Centres n slots of 56 px with 4 px gaps on a height of 360: for n = 3 the column is 176 high
    // and starts (364 - 180) / 2 = 92 below the mascot's top, which leaves 92 beneath it.
    auto top = n > 0 ? mascotPosition.y + (364 - 60 * n) / 2 : mascotPosition.y + 180;

    for (int i = 0; i < numCards; ++i)
    {
        if (! inColumn (i))
            continue;

        cards[(size_t) i].bounds = { mascotPosition.x - 240, top, 220, collapsedHeight };
        top += 60;
    }
}

bool CardLayout::fadeDropFlash()
{
    if (! dropFlashActive)
        return false;

    dropFlashLevel -= 1.0f / (float) dropFlashTicks;

    if (dropFlashLevel <= 0.0f)
    {
        dropFlashActive = false;
        dropFlashLevel = 0.0f;
    }

    // The tick that ends the flash still returns true, so that a last repaint can clear it.
    return true;
}

bool CardLayout::groupsAreConsistent() const
{
    for (const auto& group : dockGroups)
    {
        if (group.members.size() < 2)
            return false;

        for (const auto m : group.members)
            if (! isIndex (m) || cards[(size_t) m].groupIndex != group.key)
                return false;

        for (const auto& link : group.links)
            if (! group.contains (link.first) || ! group.contains (link.second))
                return false;
    }

    // The reverse direction: catches a card whose groupIndex names a removed group, or a group
    // that does not list it.
    for (int i = 0; i < numCards; ++i)
    {
        const auto key = cards[(size_t) i].groupIndex;

        if (key >= 0 && (groupWithKey (key) == nullptr || ! groupWithKey (key)->contains (i)))
            return false;
    }

    return true;
}

} // namespace veldranix::app
