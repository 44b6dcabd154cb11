/*
 * Glides cards back into the column beside the mascot over a run of timer ticks. startGathering
 * must run first: it picks and collapses the cards, dissolves their groups and stores the start
 * points, progress and target that stepGathering reads. The column flags change when the last card
 * has arrived, so until then the cards keep their earlier free or stacked state.
 */
#include "app/state/CardLayout.h"

#include "app/state/EditorLayoutState.h"

#include <algorithm>
#include <cmath>

namespace veldranix::app
{

//==============================================================================
void CardLayout::startGathering (juce::Point<int> freeMascotPosition)
{
    int notStowed = 0;

    for (int i = 0; i < numCards; ++i)
    {
        auto& c = cards[(size_t) i];
        // Stowed cards stay out, and so do free cards whose stacked flag is off, as beginCardDrag
        // leaves a card pulled from the column.
        gatherMoving[(size_t) i] = ! (c.stowed || (c.isFree && ! c.stacked));

        if (! c.stowed)
            ++notStowed;

        if (gatherMoving[(size_t) i] && c.expanded)
        {
            if (c.userContentHeight > 0 && c.defaultContentHeight > 0)
                c.userContentHeight = -1;

            c.expanded = false;
            c.bounds.setHeight (collapsedHeight);
        }
    }

    // Every group that lists a moving card is dissolved.
    for (size_t g = 0; g < dockGroups.size();)
    {
        const auto& members = dockGroups[g].members;
        const bool listsMovingCard = std::any_of (members.begin(), members.end(),
                                                  [this] (int m) { return isIndex (m) && gatherMoving[(size_t) m]; });

        if (! listsMovingCard)
        {
            ++g;
            continue;
        }

        // Members that do not glide lose their group too, so no card is left naming the erased
        // key.
        for (const auto m : members)
            if (isIndex (m))
                leaveGroup (m);

        // g is not advanced, because the next group has moved into this position.
        dockGroups.erase (dockGroups.begin() + (std::ptrdiff_t) g);
    }

    for (int i = 0; i < numCards; ++i)
    {
        gatherStart[(size_t) i] = cards[(size_t) i].bounds.getPosition().toFloat();
        gatherProgress[(size_t) i] = gatherMoving[(size_t) i] ? 0.0f : 1.0f;
    }

    // The column's top in the window the cards will have around the mascot, centred as that layout centres it.
    const auto columnHeight = notStowed >= 2 ? 60 * notStowed - 4 : 56 * notStowed;
    const auto windowHeight = EditorLayoutState::aroundMascotWindowSize (notStowed).y;
    // The window height cancels out when it is even: with three cards the column is 176 high and
    // starts (360 - 176) / 2 = 92 below the mascot's top, as in layoutStackedColumn.
    gatherOrigin = { (float) (freeMascotPosition.x - 240),
                     (float) (freeMascotPosition.y + (windowHeight - columnHeight) / 2 - (windowHeight - 360) / 2) };
}

bool CardLayout::stepGathering()
{
    bool allArrived = true;

    for (int i = 0; i < numCards; ++i)
    {
        if (! gatherMoving[(size_t) i])
            continue;

        auto& progress = gatherProgress[(size_t) i];
        // The clamp ends the progress at exactly 1, even if the float steps do not add up to it.
        progress = std::min (1.0f, progress + 1.0f / (float) gatherTicks);
        const auto e = EditorLayoutState::easeInOutCubic (progress);
        const auto start = gatherStart[(size_t) i];

        cards[(size_t) i].bounds = { (int) (start.x + (gatherOrigin.x - start.x) * e),
                                     (int) (start.y + (gatherOrigin.y + 60.0f * (float) i - start.y) * e), 220,
                                     collapsedHeight };

        if (progress < 1.0f)
            allArrived = false;
    }

    // With no moving card this is passed on the first tick, and the result is true.
    if (! allArrived)
        return false;

    for (int i = 0; i < numCards; ++i)
    {
        if (! gatherMoving[(size_t) i])
            continue;

        auto& c = cards[(size_t) i];
        c.stacked = true;
        c.docked = false;
        c.userContentHeight = -1;
        c.isFree = false;
        c.groupIndex = -1;
    }

    return true;
}

} // namespace veldranix::app
