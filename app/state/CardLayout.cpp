#include "app/state/CardLayout.h"

#include "app/state/EditorLayoutState.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace veldranix::app
{

namespace
{
    // The rectangle two rectangles share, or an empty one when they share no area.
    juce::Rectangle<int> sharedArea (juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        const auto shared = a.getIntersection (b);
        return shared.getWidth() > 0 && shared.getHeight() > 0 ? shared : juce::Rectangle<int>();
    }

    int roundHalfAway (double value)
    {
        return static_cast<int> (value < 0.0 ? -std::floor (-value + 0.5) : std::floor (value + 0.5));
    }

    bool contains (const std::vector<int>& list, int value)
    {
        return std::find (list.begin(), list.end(), value) != list.end();
    }
} // namespace

bool DockGroup::contains (int card) const
{
    return std::find (members.begin(), members.end(), card) != members.end();
}

//==============================================================================
juce::Rectangle<int> CardLayout::bodyOf (juce::Rectangle<int> bounds)
{
    return { bounds.getX() + shadowInset, bounds.getY() + shadowInset,
             bounds.getWidth() - shadowInset, bounds.getHeight() - shadowInset };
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

void CardLayout::leaveGroup (int card)
{
    cards[(size_t) card].groupIndex = -1;
    cards[(size_t) card].docked = false;
}

void CardLayout::removeGroup (int key)
{
    dockGroups.erase (std::remove_if (dockGroups.begin(), dockGroups.end(),
                                      [key] (const DockGroup& g) { return g.key == key; }),
                      dockGroups.end());
}

//==============================================================================
void CardLayout::beginCardDrag (int card, juce::Point<int> pointer)
{
    if (! isIndex (card) || ! cards[(size_t) card].exists)
        return;

    auto& c = cards[(size_t) card];
    dragGrabOffset = pointer - c.bounds.getPosition();
    dragCardIndex = card;

    if (! c.isFree)
    {
        c.stacked = false;
        c.isFree = true;

        if (onColumnChanged)
            onColumnChanged();
    }
}

void CardLayout::dragCard (juce::Point<int> pointer)
{
    const auto i = dragCardIndex;

    if (! isIndex (i) || ! cards[(size_t) i].exists)
        return;

    const auto p = pointer - dragGrabOffset;

    if (const auto* group = groupOf (i))
    {
        const auto own = group->offsets.find (i);
        const auto ownOffset = own != group->offsets.end() ? own->second : juce::Point<int>();

        for (const auto m : group->members)
            if (const auto entry = group->offsets.find (m); entry != group->offsets.end() && isIndex (m))
                cards[(size_t) m].bounds.setPosition (p + entry->second - ownOffset);
    }
    else
    {
        cards[(size_t) i].bounds.setPosition (p);
    }

    snapPreview = findSnapCandidate (i, false);

    if (snapPreview.active)
        moveCardOrGroup (i, snapPreview.offset);
}

void CardLayout::dropCard()
{
    const auto dragged = dragCardIndex;

    if (snapPreview.active && isIndex (dragged))
    {
        // The drag already put the card flush against its target, so the prediction starts from
        // where the card stands now.
        const auto conflict = predictDockConflict (snapPreview, true);

        if (! conflict.isEmpty())
        {
            dropFlashActive = true;
            dropFlashLevel = 1.0f;
            dropFlashBounds = conflict.toFloat();
            snapPreview.active = false;
        }
        else
        {
            dockCards (snapPreview, true);

            // A second join closes a corner with a further card of the same or another group.
            const auto second = findSnapCandidate (dragged, true);

            if (second.active && predictDockConflict (second, false).isEmpty())
                dockCards (second, false);
        }
    }

    if (isIndex (dragged) && cards[(size_t) dragged].groupIndex >= 0)
        captureGroupOffsets (cards[(size_t) dragged].groupIndex);

    pruneBrokenLinks();
    snapPreview.active = false;
    dragCardIndex = -1;
}

SnapCandidate CardLayout::findSnapCandidate (int dragged, bool allowSameGroup) const
{
    SnapCandidate result;

    if (! isIndex (dragged) || ! cards[(size_t) dragged].exists)
        return result;

    const auto d = body (dragged);

    if (! isValidBody (d))
        return result;

    const auto* group = groupOf (dragged);
    int best = snapDistance + 1;

    for (int o = 0; o < numCards; ++o)
    {
        const auto& other = cards[(size_t) o];

        if (o == dragged || ! other.isFree || ! other.exists || ! other.visible)
            continue;

        if (group != nullptr && group->contains (o))
            if (! allowSameGroup || areLinked (dragged, o))
                continue;

        const auto t = body (o);

        if (! isValidBody (t))
            continue;

        const auto verticalShared = std::min (d.getBottom(), t.getBottom()) - std::max (d.getY(), t.getY());
        const auto horizontalShared = std::min (d.getRight(), t.getRight()) - std::max (d.getX(), t.getX());
        const auto tallest = (float) std::max (d.getHeight(), t.getHeight());
        const auto widest = (float) std::max (d.getWidth(), t.getWidth());

        struct Join
        {
            int gap;
            int shared;
            juce::Point<int> offset;
            bool vertical;
            juce::Rectangle<float> bar;
        };

        const Join joins[] = {
            // The dragged card left of the target, right of it, above it, below it.
            { t.getX() - d.getRight(), verticalShared, { t.getX() - d.getRight(), t.getY() - d.getY() }, false,
              { (float) t.getX() - 1.0f, (float) t.getY(), 2.0f, tallest } },
            { d.getX() - t.getRight(), verticalShared, { t.getRight() - d.getX(), t.getY() - d.getY() }, false,
              { (float) t.getRight() - 1.0f, (float) t.getY(), 2.0f, tallest } },
            { t.getY() - d.getBottom(), horizontalShared, { t.getX() - d.getX(), t.getY() - d.getBottom() }, true,
              { (float) t.getX(), (float) t.getY() - 1.0f, widest, 2.0f } },
            { d.getY() - t.getBottom(), horizontalShared, { t.getX() - d.getX(), t.getBottom() - d.getY() }, true,
              { (float) t.getX(), (float) t.getBottom() - 1.0f, widest, 2.0f } },
        };

        for (const auto& join : joins)
        {
            const auto distance = std::abs (join.gap);

            if (distance > snapDistance || join.shared < minimumSharedLength || distance >= best)
                continue;

            if (wouldOverlapOthers (dragged, o, join.offset))
                continue;

            best = distance;
            result.active = true;
            result.sourceCard = dragged;
            result.targetCard = o;
            result.offset = join.offset;
            result.vertical = join.vertical;
            result.previewRects = { join.bar, join.bar };
        }
    }

    return result;
}

bool CardLayout::wouldOverlapOthers (int card, int ignoredCard, juce::Point<int> offset) const
{
    const auto moving = movingSet (card);

    for (const auto m : moving)
    {
        if (! isIndex (m))
            continue;

        const auto moved = body (m) + offset;

        if (! isValidBody (moved))
            continue;

        for (int k = 0; k < numCards; ++k)
        {
            const auto& other = cards[(size_t) k];

            if (contains (moving, k) || k == ignoredCard || ! other.exists || ! other.visible || other.stowed)
                continue;

            if (freeLayoutActive && ! other.isFree)
                continue;

            const auto kBody = body (k);

            if (isValidBody (kBody) && overlap (moved, kBody))
                return true;
        }
    }

    return false;
}

int CardLayout::predictedHeight (int card) const
{
    const auto& c = cards[(size_t) card];
    const auto content = c.userContentHeight >= 1 ? c.userContentHeight
                       : c.defaultContentHeight > 0 ? c.defaultContentHeight
                                                    : 150;
    return content + 80;
}

juce::Rectangle<int> CardLayout::predictDockConflict (const SnapCandidate& candidate, bool alreadyMoved) const
{
    const auto source = candidate.sourceCard;
    const auto target = candidate.targetCard;

    if (! isIndex (source) || ! isIndex (target))
        return {};

    const auto moving = movingSet (source);
    auto joined = moving;

    if (const auto* targetGroup = groupOf (target); targetGroup != nullptr && ! targetGroup->contains (source))
    {
        for (const auto m : targetGroup->members)
            if (! contains (joined, m))
                joined.push_back (m);
    }
    else if (! contains (joined, target))
    {
        joined.push_back (target);
    }

    // Each joined card as it would stand expanded.
    std::vector<juce::Rectangle<int>> predicted;

    for (const auto m : joined)
    {
        const auto& b = cards[(size_t) m].bounds;
        juce::Rectangle<int> r (b.getX() + shadowInset, b.getY() + shadowInset, b.getWidth() - shadowInset, predictedHeight (m));

        if (! alreadyMoved && contains (moving, m))
            r += candidate.offset;

        predicted.push_back (r);
    }

    // The joined cards push each other down as they would when expanded.
    const auto n = predicted.size();

    for (size_t pass = 0; pass < n; ++pass)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
            {
                const auto shared = sharedArea (predicted[i], predicted[j]);

                if (shared.isEmpty())
                    continue;

                auto& lower = predicted[i].getY() > predicted[j].getY() ? predicted[i] : predicted[j];
                lower.translate (0, shared.getHeight());
            }

    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (const auto shared = sharedArea (predicted[i], predicted[j]); ! shared.isEmpty())
                return shared;

    juce::Rectangle<int> all;

    for (const auto& r : predicted)
        if (isValidBody (r))
            all = all.isEmpty() ? r : all.getUnion (r);

    for (int k = 0; k < numCards; ++k)
    {
        if (contains (joined, k) || ! isEligibleNeighbour (k))
            continue;

        const auto kBody = body (k);

        if (! isValidBody (kBody))
            continue;

        if (const auto shared = sharedArea (all, kBody); ! shared.isEmpty())
            return shared;
    }

    return {};
}

void CardLayout::dockCards (const SnapCandidate& candidate, bool alreadyMoved)
{
    const auto s = candidate.sourceCard;
    const auto t = candidate.targetCard;

    if (! isIndex (s) || ! isIndex (t) || s == t)
        return;

    if (! alreadyMoved)
        moveCardOrGroup (s, candidate.offset);

    auto& sc = cards[(size_t) s];
    auto& tc = cards[(size_t) t];

    if (sc.groupIndex < 0 && tc.groupIndex < 0)
    {
        DockGroup group;
        group.key = nextGroupKey++;
        group.members = { t, s };
        dockGroups.push_back (group);
        sc.groupIndex = tc.groupIndex = group.key;
        updateDockedFlags (group.key);
    }
    else if (sc.groupIndex < 0)
    {
        groupWithKey (tc.groupIndex)->members.push_back (s);
        sc.groupIndex = tc.groupIndex;
        updateDockedFlags (tc.groupIndex);
    }
    else if (tc.groupIndex < 0)
    {
        groupWithKey (sc.groupIndex)->members.push_back (t);
        tc.groupIndex = sc.groupIndex;
        updateDockedFlags (sc.groupIndex);
    }
    else if (sc.groupIndex != tc.groupIndex)
    {
        const auto mergedKey = tc.groupIndex;
        const auto merged = *groupWithKey (mergedKey);
        auto* into = groupWithKey (sc.groupIndex);

        for (const auto m : merged.members)
        {
            into->members.push_back (m);
            cards[(size_t) m].groupIndex = into->key;
        }

        into->links.insert (into->links.end(), merged.links.begin(), merged.links.end());
        removeGroup (mergedKey);
        updateDockedFlags (sc.groupIndex);
    }

    auto* group = groupWithKey (sc.groupIndex);

    if (group == nullptr)
        return;

    DockLink link;
    link.vertical = candidate.vertical;
    const auto sPos = candidate.vertical ? sc.bounds.getY() : sc.bounds.getX();
    const auto tPos = candidate.vertical ? tc.bounds.getY() : tc.bounds.getX();
    link.first = sPos < tPos ? s : t;
    link.second = link.first == s ? t : s;
    group->links.push_back (link);

    // Stacked expanded cards share one width: the narrower takes the wider card's width.
    if (candidate.vertical && sc.expanded && tc.expanded && sc.bounds.getWidth() != tc.bounds.getWidth())
    {
        auto& narrower = sc.bounds.getWidth() < tc.bounds.getWidth() ? sc : tc;
        const auto& wider = &narrower == &sc ? tc : sc;
        narrower.bounds.setWidth (wider.bounds.getWidth());
    }

    captureGroupOffsets (sc.groupIndex);
}

void CardLayout::captureGroupOffsets (int key)
{
    auto* group = groupWithKey (key);

    if (group == nullptr || group->members.empty() || ! isIndex (group->members.front())
        || ! cards[(size_t) group->members.front()].exists)
        return;

    const auto anchor = cards[(size_t) group->members.front()].bounds.getPosition();
    group->offsets.clear();

    for (const auto m : group->members)
        if (isIndex (m) && cards[(size_t) m].exists)
            group->offsets[m] = cards[(size_t) m].bounds.getPosition() - anchor;
}

void CardLayout::updateDockedFlags (int key)
{
    if (const auto* group = groupWithKey (key))
        for (const auto m : group->members)
            if (isIndex (m))
                cards[(size_t) m].docked = group->members.size() > 1;
}

bool CardLayout::areLinked (int a, int b) const
{
    if (! isIndex (a) || ! isIndex (b))
        return false;

    const auto key = cards[(size_t) a].groupIndex;

    if (key < 0 || key != cards[(size_t) b].groupIndex)
        return false;

    if (const auto* group = groupWithKey (key))
        for (const auto& link : group->links)
            if ((link.first == a && link.second == b) || (link.first == b && link.second == a))
                return true;

    return false;
}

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

void CardLayout::splitGroup (int key)
{
    auto* group = groupWithKey (key);

    if (group == nullptr)
        return;

    // Connected parts over the links, in member order, each in the order of discovery.
    std::vector<std::vector<int>> parts;
    std::vector<int> placed;

    for (const auto start : group->members)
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

            for (const auto& link : group->links)
            {
                if (! link.names (c))
                    continue;

                const auto other = link.first == c ? link.second : link.first;

                if (group->contains (other) && ! contains (placed, other))
                {
                    placed.push_back (other);
                    queue.push_back (other);
                }
            }
        }

        parts.push_back (part);
    }

    const auto linksBefore = group->links;
    auto linksWithin = [&linksBefore] (const std::vector<int>& part)
    {
        std::vector<DockLink> kept;

        for (const auto& link : linksBefore)
            if (contains (part, link.first) && contains (part, link.second))
                kept.push_back (link);

        return kept;
    };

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
        group->links = linksWithin (parts.front());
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
        split.links = linksWithin (part);
        dockGroups.push_back (split);

        for (const auto m : part)
            cards[(size_t) m].groupIndex = split.key;

        updateDockedFlags (split.key);
        captureGroupOffsets (split.key);
    }
}

void CardLayout::pruneBrokenLinks()
{
    if (! freeLayoutActive)
        return;

    auto isBroken = [this] (const DockLink& link)
    {
        const auto a = body (link.first);
        const auto b = body (link.second);

        if (! isValidBody (a) || ! isValidBody (b))
            return false;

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
            splitGroup (group.key);   // may change dockGroups: scan again from the start
            found = true;
            break;
        }
    }
}

bool CardLayout::separateOverlaps()
{
    if (! freeLayoutActive)
        return true;

    auto takesPart = [this] (int card)
    {
        return isEligibleNeighbour (card) && isValidBody (body (card));
    };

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

        if (link.vertical)
            to.setY (from.getY() + from.getHeight() - shadowInset);
        else
            to.setX (from.getX() + from.getWidth() - shadowInset);

        propagateLinks (s, visited);
    }

    captureGroupOffsets (key);
}

void CardLayout::settleLayout (int card)
{
    std::array<bool, numCards> visited {};
    propagateLinks (card, visited);
    separateOverlaps();
    pruneBrokenLinks();
}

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

    if (c.groupIndex >= 0)
        captureGroupOffsets (c.groupIndex);
}

//==============================================================================
void CardLayout::startGathering (juce::Point<int> freeMascotPosition)
{
    int notStowed = 0;

    for (int i = 0; i < numCards; ++i)
    {
        auto& c = cards[(size_t) i];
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

        for (const auto m : members)
            if (isIndex (m))
                leaveGroup (m);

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
        progress = std::min (1.0f, progress + 1.0f / (float) gatherTicks);
        const auto e = EditorLayoutState::easeInOutCubic (progress);
        const auto start = gatherStart[(size_t) i];

        cards[(size_t) i].bounds = { (int) (start.x + (gatherOrigin.x - start.x) * e),
                                     (int) (start.y + (gatherOrigin.y + 60.0f * (float) i - start.y) * e),
                                     220, collapsedHeight };

        if (progress < 1.0f)
            allArrived = false;
    }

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

//==============================================================================
void CardLayout::layoutStackedColumn (juce::Point<int> mascotPosition)
{
    auto inColumn = [this] (int i) { return ! cards[(size_t) i].isFree && ! cards[(size_t) i].stowed; };
    int n = 0;

    for (int i = 0; i < numCards; ++i)
        if (inColumn (i))
            ++n;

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

    for (int i = 0; i < numCards; ++i)
    {
        const auto key = cards[(size_t) i].groupIndex;

        if (key >= 0 && (groupWithKey (key) == nullptr || ! groupWithKey (key)->contains (i)))
            return false;
    }

    return true;
}

} // namespace veldranix::app
