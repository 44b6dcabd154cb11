/*
 * Brings the cards of the free layout back to rest after an undock or a resize. settleLayout runs
 * the chain: linked cards are set flush again, overlapping bodies are pushed apart, and links
 * pulled out of line by these moves are dropped, which can split a group. A card's groupIndex and
 * the members, links and offsets of its group describe the same docking, so they have to change
 * together. A resize takes two calls: constrainCardSize snaps the dragged edges and records
 * guides, then finishCardResize uses those guides up and settles the result.
 */
#include "app/state/CardLayout.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace veldranix::app
{

namespace
{
    // Rounds halves away from zero on both sides, which a plain floor (value + 0.5) would not:
    // -2.5 becomes -floor (3.0), that is -3.
    int roundHalfAway (double value)
    {
        return static_cast<int> (value < 0.0 ? -std::floor (-value + 0.5) : std::floor (value + 0.5));
    }
} // namespace

//==============================================================================
void CardLayout::undockCard (int card)
{
    if (! isIndex (card) || cards[(size_t) card].groupIndex < 0)
        return;

    const auto key = cards[(size_t) card].groupIndex;
    leaveGroup (card);

    if (auto* group = groupWithKey (key))
    {
        group->members.erase (std::remove (group->members.begin(), group->members.end(), card), group->members.end());
        group->links.erase (std::remove_if (group->links.begin(), group->links.end(),
                                            [card] (const DockLink& l) { return l.names (card); }),
                            group->links.end());
        group->offsets.erase (card);

        // The card may have been the only bridge between the others. In a chain 1-2-3, undocking 2
        // leaves 1 and 3 without links, so splitGroup finds two parts of one card each and
        // dissolves the group.
        if (group->members.empty())
            removeGroup (key);
        else
            splitGroup (key);
    }

    // The card steps aside to show it is loose; a neighbour it now covers is pushed clear, so no card ends up
    // hidden under another.
    cards[(size_t) card].bounds.translate (undockShift, 0);
    separateOverlaps();
}

// Breadth-first search over the links, started from each member not reached yet, so a member
// without links forms a part of its own. The first part begins with members.front(), which keeps
// the anchor in place when splitGroup reuses that part.
std::vector<std::vector<int>> CardLayout::connectedParts (const DockGroup& group)
{
    std::vector<std::vector<int>> parts;
    std::vector<int> placed;

    for (const auto start : group.members)
    {
        if (contains (placed, start))
            continue;

        std::vector<int> part;
        std::deque<int> queue { start };
        placed.push_back (start);

        while (! queue.empty())
        {
            const auto c = queue.front();
            queue.pop_front();
            part.push_back (c);

            for (const auto& link : group.links)
            {
                if (! link.names (c))
                    continue;

                const auto other = link.first == c ? link.second : link.first;

                if (group.contains (other) && ! contains (placed, other))
                {
                    // Marked on entering the queue, not on leaving it, so a card reachable through
                    // two links is queued once.
                    placed.push_back (other);
                    queue.push_back (other);
                }
            }
        }

        parts.push_back (part);
    }

    return parts;
}

std::vector<DockLink> CardLayout::linksWithin (const std::vector<DockLink>& links, const std::vector<int>& part)
{
    std::vector<DockLink> kept;

    for (const auto& link : links)
        if (contains (part, link.first) && contains (part, link.second))
            kept.push_back (link);

    return kept;
}

// Gives each connected part of two or more cards a group. With members 1 to 4 and links 1-2 and
// 3-4, the old key stays with 1 and 2, while 3 and 4 get a new key. Single cards are released; if
// the first part is one, the old group goes even when later parts live on.
void CardLayout::splitGroup (int key)
{
    auto* group = groupWithKey (key);

    if (group == nullptr)
        return;

    const auto parts = connectedParts (*group);
    // A copy, because the group's own list is overwritten or removed below while later parts still
    // need the full list.
    const auto linksBefore = group->links;

    // The group keeps the first part.
    if (parts.empty() || parts.front().size() < 2)
    {
        if (! parts.empty())
            leaveGroup (parts.front().front());

        removeGroup (key);
    }
    else
    {
        group->members = parts.front();
        group->links = linksWithin (linksBefore, parts.front());
        updateDockedFlags (key);
        captureGroupOffsets (key);
    }

    for (size_t p = 1; p < parts.size(); ++p)
    {
        const auto& part = parts[p];

        if (part.size() < 2)
        {
            leaveGroup (part.front());
            continue;
        }

        DockGroup split;
        split.key = nextGroupKey++;
        split.members = part;
        split.links = linksWithin (linksBefore, part);
        dockGroups.push_back (split);

        for (const auto m : part)
            cards[(size_t) m].groupIndex = split.key;

        updateDockedFlags (split.key);
        captureGroupOffsets (split.key);
    }
}

// Drops links whose cards have slipped against each other and splits the groups this disconnects.
// The outer loop ends because each repeated round has removed at least one link and splitGroup
// adds none.
void CardLayout::pruneBrokenLinks()
{
    if (! freeLayoutActive)
        return;

    auto isBroken = [this] (const DockLink& link)
    {
        const auto a = body (link.first);
        const auto b = body (link.second);

        // Without two valid bodies the slip cannot be measured, so the link is kept.
        if (! isValidBody (a) || ! isValidBody (b))
            return false;

        // Measured across the docking direction: stacked cards are compared by their left edges,
        // side-by-side cards by their tops.
        return link.vertical ? std::abs (a.getX() - b.getX()) >= linkBreakDistance
                             : std::abs (a.getY() - b.getY()) >= linkBreakDistance;
    };

    for (bool found = true; found;)
    {
        found = false;

        for (auto& group : dockGroups)
        {
            if (std::none_of (group.links.begin(), group.links.end(), isBroken))
                continue;

            group.links.erase (std::remove_if (group.links.begin(), group.links.end(), isBroken), group.links.end());
            splitGroup (group.key); // may change dockGroups: scan again from the start
            found = true;
            break;
        }
    }
}

// Pushes overlapping, unlinked bodies apart pair by pair; the card with the higher index gives
// way. A push can cover a card already compared, hence up to three passes. True means a pass found
// nothing to move, or the free layout is off; false means even the third pass moved something, so
// overlaps may remain.
bool CardLayout::separateOverlaps()
{
    if (! freeLayoutActive)
        return true;

    auto takesPart = [this] (int card) { return isEligibleNeighbour (card) && isValidBody (body (card)); };

    for (int pass = 0; pass < 3; ++pass)
    {
        bool moved = false;

        for (int a = 0; a < numCards; ++a)
        {
            for (int j = a + 1; j < numCards; ++j)
            {
                if (! takesPart (a) || ! takesPart (j) || areLinked (a, j))
                    continue;

                const auto shared = sharedArea (body (a), body (j));

                if (shared.isEmpty())
                    continue;

                const auto u = shared.getWidth();
                const auto v = shared.getHeight();
                const auto ba = body (a);
                const auto bj = body (j);
                juce::Point<int> delta;

                // Takes the shorter way out with 4 pixels to spare: a shared area 30 wide and 12
                // high moves j vertically by 16. Equal centres send it down or right, and a square
                // overlap is resolved horizontally.
                if (v < u)
                    delta.y = (bj.getY() + bj.getHeight() / 2 < ba.getY() + ba.getHeight() / 2) ? -(v + 4) : v + 4;
                else
                    delta.x = (bj.getX() + bj.getWidth() / 2 < ba.getX() + ba.getWidth() / 2) ? -(u + 4) : u + 4;

                const auto jGroup = cards[(size_t) j].groupIndex;

                if (jGroup < 0 || jGroup == cards[(size_t) a].groupIndex)
                {
                    // Alone, also away from a member of its own group: that group's offsets must say so, or
                    // the next drag of the group would put the card back.
                    cards[(size_t) j].bounds.translate (delta.x, delta.y);

                    if (jGroup >= 0)
                        captureGroupOffsets (jGroup);
                }
                else
                {
                    moveCardOrGroup (j, delta);
                    captureGroupOffsets (jGroup);
                }

                moved = true;
            }
        }

        if (! moved)
            return true;
    }

    return false;
}

// Shortens an expanded card to end where the nearest unlinked neighbour below it begins. Top 100,
// height 300 and a neighbour's body at 350 give height 250 and content height 162. The card never
// grows, and it keeps its height if fewer than 89 pixels would remain.
void CardLayout::fitCardAboveNeighbours (int card)
{
    if (! isIndex (card))
        return;

    auto& c = cards[(size_t) card];
    const auto own = body (card);

    if (! c.exists || ! c.visible || ! c.expanded || ! isValidBody (own))
        return;

    auto limit = c.bounds.getBottom();

    for (int k = 0; k < numCards; ++k)
    {
        if (k == card || ! isEligibleNeighbour (k) || areLinked (card, k))
            continue;

        const auto other = body (k);

        if (! isValidBody (other) || other.getY() <= own.getY())
            continue;

        const auto sharedWidth = std::min (own.getRight(), other.getRight()) - std::max (own.getX(), other.getX());

        if (sharedWidth > 0)
            limit = std::min (limit, other.getY());
    }

    const auto height = limit - c.bounds.getY();

    if (height < c.bounds.getHeight() && height > 48 && height - 88 >= 1)
    {
        c.userContentHeight = height - 88;
        c.bounds.setHeight (height);
    }
}

// Follows links from first to second only, so cards to the right and below close up while those to
// the left and above stay. visited stops cycles and must start all false; a card reachable by two
// routes stays where the first one put it.
void CardLayout::propagateLinks (int card, std::array<bool, numCards>& visited)
{
    if (! isIndex (card))
        return;

    visited[(size_t) card] = true;
    const auto key = cards[(size_t) card].groupIndex;

    if (key < 0)
        return;

    // A copy: following a link may change the groups' link lists only through recursion into this one.
    const auto links = groupWithKey (key) != nullptr ? groupWithKey (key)->links : std::vector<DockLink>();

    for (const auto& link : links)
    {
        const auto s = link.second;

        if (link.first != card || ! isIndex (s) || visited[(size_t) s] || ! cards[(size_t) s].exists)
            continue;

        if (! isValidBody (body (s)) || ! isValidBody (body (card)))
            continue;

        const auto& from = cards[(size_t) card].bounds;
        auto& to = cards[(size_t) s].bounds;

        // Only the coordinate along the link changes. The bounds overlap by shadowInset: top 100,
        // height 200 and an inset of, say, 10 put the lower card at 290.
        if (link.vertical)
            to.setY (from.getY() + from.getHeight() - shadowInset);
        else
            to.setX (from.getX() + from.getWidth() - shadowInset);

        propagateLinks (s, visited);
    }

    captureGroupOffsets (key);
}

// The order matters: closing up linked cards can create overlaps, and pushing those apart can pull
// linked cards out of line, which only a check at the end can see.
void CardLayout::settleLayout (int card)
{
    std::array<bool, numCards> visited {};
    propagateLinks (card, visited);
    separateOverlaps();
    pruneBrokenLinks();
}

// Each axis snaps on its own to the nearest member edge within resizeSnapZone. A card without a
// group gets its size back unchanged, with the guides off and no minimum applied.
juce::Point<int> CardLayout::constrainCardSize (int card, int width, int height)
{
    const auto* group = groupOf (card);

    if (group == nullptr)
    {
        guideVisible = { false, false };
        return { width, height };
    }

    const auto& bounds = cards[(size_t) card].bounds;
    const int proposed[2] = { bounds.getX() + width, bounds.getY() + height };
    const int origin[2] = { bounds.getX(), bounds.getY() };
    int size[2] = { width, height };
    int best[2] = { resizeSnapZone + 1, resizeSnapZone + 1 };
    int snappedEdge[2] = { 0, 0 };
    int snappingCard[2] = { -1, -1 };

    for (const auto m : group->members)
    {
        if (m == card || ! isIndex (m) || ! isValidBody (body (m)))
            continue;

        const auto& mb = cards[(size_t) m].bounds;
        // The member's far edge lines the two cards up; its near edge plus shadowInset is where
        // propagateLinks would set them flush.
        const int candidates[2][2] = { { mb.getRight(), mb.getX() + shadowInset },
                                       { mb.getBottom(), mb.getY() + shadowInset } };

        for (int axis = 0; axis < 2; ++axis)
        {
            for (const auto edge : candidates[axis])
            {
                const auto d = proposed[axis] - edge;

                if (std::abs (d) > resizeSnapZone || std::abs (d) >= best[axis])
                    continue;

                best[axis] = std::abs (d);
                snappedEdge[axis] = edge;
                snappingCard[axis] = m;
                const auto sign = d >= 0 ? 1.0 : -1.0;
                // The size returned during the drag stays off the edge: with the edge 300 from the
                // origin, d = 10 gives 320 and d = -10 gives 280. finishCardResize applies the
                // edge itself.
                size[axis] = edge - origin[axis] + roundHalfAway ((0.3 * std::abs (d) + 16.8) * sign);
            }
        }
    }

    size[0] = std::max (minimumDockedWidth, size[0]);
    size[1] = std::max (minimumDockedHeight, size[1]);

    const auto own = body (card);

    for (int axis = 0; axis < 2; ++axis)
    {
        guideVisible[(size_t) axis] = best[axis] <= resizeSnapZone;

        if (! guideVisible[(size_t) axis])
            continue;

        const auto other = body (snappingCard[axis]);
        guideEdges[(size_t) axis] = snappedEdge[axis];

        if (axis == 0)
        {
            const auto top = std::min (own.getY(), other.getY());
            const auto bottom = std::max (own.getBottom(), other.getBottom());
            guideRects[0] = { (float) snappedEdge[0] - 1.0f, (float) top, 2.0f, (float) (bottom - top) };
        }
        else
        {
            const auto left = std::min (own.getX(), other.getX());
            const auto right = std::max (own.getRight(), other.getRight());
            guideRects[1] = { (float) left, (float) snappedEdge[1] - 1.0f, (float) (right - left), 2.0f };
        }
    }

    return { size[0], size[1] };
}

// An axis with a guide lands exactly on guideEdges, the other takes the given size. The guides are
// read before they are cleared, and cleared even on an early return, so none reaches the next
// resize.
void CardLayout::finishCardResize (int card, int width, int height)
{
    const auto rightGuide = guideVisible[0];
    const auto bottomGuide = guideVisible[1];
    guideVisible = { false, false };

    if (! isIndex (card) || ! cards[(size_t) card].exists || cards[(size_t) card].groupIndex < 0)
        return;

    auto& c = cards[(size_t) card];
    const auto w = rightGuide ? guideEdges[0] - c.bounds.getX() : width;
    const auto h = bottomGuide ? guideEdges[1] - c.bounds.getY() : height;

    if (w != width || h != height)
    {
        c.userContentHeight = h - 88;
        c.bounds.setSize (w, h);
    }

    settleLayout (card);

    // settleLayout may have split the group, so groupIndex is read again here.
    if (c.groupIndex >= 0)
        captureGroupOffsets (c.groupIndex);
}

} // namespace veldranix::app
