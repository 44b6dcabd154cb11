/*
 * Stows cards or returns free ones to the column, one step per toggle. toggle counts the visible
 * cards by where they stand, picks one case and hands the cards and groups to helpers, which edit
 * them in place and list the changed indices in the plan. The stowed array lasts between calls: a
 * card flagged there is skipped by later toggles until restore clears its flag.
 */
#include "app/state/CardStowState.h"

#include <algorithm>

using veldranix::app::DockGroup;
using veldranix::app::DockLink;
using veldranix::app::LayoutCard;

int CardStowState::countStowed() const noexcept { return (int) std::count (stowed.begin(), stowed.end(), true); }

// The member lists lead from a group to its cards, so each card's groupIndex and docked flag are
// reset before the groups are cleared.
void CardStowState::dissolveAll (std::array<LayoutCard, numCards>& cards, std::vector<DockGroup>& groups)
{
    for (auto& group : groups)
    {
        for (auto m : group.members)
        {
            if (m >= 0 && m < numCards)
            {
                cards[(size_t) m].groupIndex = -1;
                cards[(size_t) m].docked = false;
            }
        }
    }
    groups.clear();
}

namespace
{
constexpr int numCards = CardStowState::numCards;
using Cards = std::array<LayoutCard, numCards>;
using Stowed = std::array<bool, numCards>;

/** The visible cards that are not stowed yet, by where they stand. */
struct VisibleCards
{
    int inColumn = 0, freeCollapsed = 0, freeExpanded = 0;
};

// A column card counts the same whether expanded or not; only free cards are told apart by that.
VisibleCards countVisible (const Cards& cards, const Stowed& stowed)
{
    VisibleCards visible;
    for (int i = 0; i < numCards; ++i)
    {
        const auto& c = cards[(size_t) i];
        if (! c.exists || ! c.visible || stowed[(size_t) i])
            continue;
        if (! c.isFree)
            ++visible.inColumn;
        else if (c.expanded)
            ++visible.freeExpanded;
        else
            ++visible.freeCollapsed;
    }
    return visible;
}

/** Collapsed members leave their groups (with their links); groups left with fewer than two members
    dissolve. The remaining groups keep their keys and their order. */
void releaseCollapsedMembers (Cards& cards, std::vector<DockGroup>& groups)
{
    // Visibility is not asked, so a hidden collapsed member leaves as well. An index out of range
    // or a card that does not exist stays in the group.
    auto leaves = [&cards] (int m)
    { return m >= 0 && m < numCards && cards[(size_t) m].exists && ! cards[(size_t) m].expanded; };

    for (auto& group : groups)
    {
        std::vector<int> kept;
        for (auto m : group.members)
        {
            if (leaves (m))
            {
                cards[(size_t) m].groupIndex = -1;
                cards[(size_t) m].docked = false;
                group.offsets.erase (m);
            }
            else
            {
                kept.push_back (m);
            }
        }
        group.members = std::move (kept);
        group.links.erase (std::remove_if (group.links.begin(), group.links.end(),
                                           [&leaves] (const DockLink& l)
                                           { return leaves (l.first) || leaves (l.second); }),
                           group.links.end());
    }

    std::vector<DockGroup> remaining;
    for (auto& group : groups)
    {
        // Counted only after the collapsed members are gone: if two of three were collapsed, the
        // last one is released here too.
        if (group.members.size() < 2)
        {
            for (auto m : group.members)
            {
                if (m >= 0 && m < numCards)
                {
                    cards[(size_t) m].groupIndex = -1;
                    cards[(size_t) m].docked = false;
                }
            }
            continue;
        }
        remaining.push_back (std::move (group));
    }
    groups = std::move (remaining);
}

/** Stows every visible card but the free expanded ones; column cards collapse first. */
void stowCards (Cards& cards, Stowed& stowed, CardStowState::Plan& plan)
{
    for (int i = 0; i < numCards; ++i)
    {
        auto& c = cards[(size_t) i];
        if (! c.exists || ! c.visible || stowed[(size_t) i])
            continue;
        if (c.isFree && c.expanded)
            continue;
        // A column card that was expanded ends up in both plan.collapse and plan.stow.
        if (! c.isFree && c.expanded)
        {
            c.expanded = false;
            plan.collapse.push_back (i);
        }
        stowed[(size_t) i] = true;
        c.stowed = true;
        c.visible = false;
        plan.stow.push_back (i);
    }
}

/** Puts every visible free card back into the column, collapsed. */
void returnFreeCardsToColumn (Cards& cards, const Stowed& stowed, CardStowState::Plan& plan)
{
    for (int i = 0; i < numCards; ++i)
    {
        auto& c = cards[(size_t) i];
        if (! c.exists || ! c.visible || stowed[(size_t) i] || ! c.isFree)
            continue;
        if (c.expanded)
        {
            c.expanded = false;
            plan.collapse.push_back (i);
        }
        c.isFree = false;
        c.stacked = true;
        // Replaces any content height left by an earlier resize.
        c.userContentHeight = -1;
        c.groupIndex = -1;
        c.docked = false;
        plan.returnToColumn.push_back (i);
    }
}
} // namespace

// With one collapsed column card and two free expanded ones, the first call stows the column card,
// the second returns the other two to the column, and the third stows those. While mascotOnly is
// true the plan keeps its default action, ignored, and no card or group is touched.
CardStowState::Plan CardStowState::toggle (bool mascotOnly, std::array<LayoutCard, numCards>& cards,
                                           std::vector<DockGroup>& groups)
{
    Plan plan;
    if (mascotOnly)
        return plan;

    const auto visible = countVisible (cards, stowed);

    if (visible.inColumn > 0 || visible.freeCollapsed > 0)
    {
        plan.action = Case::stowCards;
        // Runs while the expanded flags are still untouched, since stowCards collapses column
        // cards.
        releaseCollapsedMembers (cards, groups);
        stowCards (cards, stowed, plan);
        return plan;
    }

    if (visible.freeExpanded > 0)
    {
        plan.action = Case::returnToColumn;
        dissolveAll (cards, groups);
        returnFreeCardsToColumn (cards, stowed, plan);
        return plan;
    }

    plan.action = Case::nothingVisible;
    dissolveAll (cards, groups);
    return plan;
}

// Clears only this object's flags; the visible and stowed fields of the cards themselves are not
// changed here. A second call in a row returns an empty list.
std::vector<int> CardStowState::restore()
{
    std::vector<int> cards;
    for (int i = 0; i < numCards; ++i)
    {
        if (stowed[(size_t) i])
        {
            stowed[(size_t) i] = false;
            cards.push_back (i);
        }
    }
    return cards;
}
