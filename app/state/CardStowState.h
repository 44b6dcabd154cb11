#pragma once

#include "app/state/CardLayout.h"
#include "app/state/MeterCardCount.h"

#include <array>
#include <vector>

/** Which cards Stow sends into the mascot, with no window. It works on the free layout's cards and dock groups
    (visible, free or in the column, expanded, dock group); the editor carries the plan out: collapse, hide and
    burst the stowed cards, or return every free expanded card to the column.

    Cases, over the visible cards that are not stowed yet:
    - stowCards: some are in the column or free and collapsed: those are stowed (and leave their dock groups;
      a group left with fewer than two members dissolves); free expanded cards stay.
    - returnToColumn: every one is free and expanded: all go back into the column, every group dissolves.
    - nothingVisible: every group dissolves, nothing else.
    - ignored: the mascot is alone (before the intro); nothing happens. */
class CardStowState
{
public:
    static constexpr int numCards = veldranix::app::numMeterCards;

    enum class Case
    {
        ignored,
        stowCards,
        returnToColumn,
        nothingVisible
    };

    struct Plan
    {
        Case action = Case::ignored;
        std::vector<int> stow;           ///< cards stowed now, in index order (each gets a burst)
        std::vector<int> collapse;       ///< cards collapsed at once (stowed column cards, returning cards)
        std::vector<int> returnToColumn; ///< free cards put back into the column
    };

    std::array<bool, numCards> stowed {};

    /** Decides and applies the flags and groups (cards and groups are updated in place). */
    Plan toggle (bool mascotOnly, std::array<veldranix::app::LayoutCard, numCards>& cards,
                 std::vector<veldranix::app::DockGroup>& groups);

    /** Stowed cards to bring back, in index order; their flags are cleared. */
    std::vector<int> restore();

    int countStowed() const noexcept;
    bool anyStowed() const noexcept { return countStowed() > 0; }

private:
    static void dissolveAll (std::array<veldranix::app::LayoutCard, numCards>& cards,
                             std::vector<veldranix::app::DockGroup>& groups);
};
