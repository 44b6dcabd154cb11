/*
 * Turns a pointer drag into card positions and, on release, into dock groups. beginCardDrag stores
 * the grab offset, dragCard places the card or its group and applies the nearest snap at once, and
 * dropCard either docks at that spot or flashes the area in conflict. Snapping compares the bodies
 * at their current size, while the dock test compares them as if expanded, so a snap that shows a
 * preview can still be refused. Group moves rely on the stored offsets, which have to be captured
 * again after a change of members or positions within the group.
 */
#include "app/state/CardLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace veldranix::app
{

namespace
{
    /** One way the dragged card can join a target: its gap to the target, the length the two share along the
        joined edges, the move that closes the gap and lines the cards up, and the preview bar on the edge. */
    struct Join
    {
        // Signed: negative when the dragged body already reaches past the target's edge. The
        // search compares its absolute value, so a slight overlap snaps as well as a slight gap.
        int gap;
        // Negative when the two bodies do not face each other along that edge, which then fails
        // the minimum length.
        int shared;
        juce::Point<int> offset;
        // True when one card stands above the other, false when they stand side by side.
        bool vertical;
        juce::Rectangle<float> bar;
    };

    /** The four joins of dragged body d with target body t: d left of t, right of it, above it, below it. */
    std::array<Join, 4> joinsBeside (juce::Rectangle<int> d, juce::Rectangle<int> t)
    {
        const auto verticalShared = std::min (d.getBottom(), t.getBottom()) - std::max (d.getY(), t.getY());
        const auto horizontalShared = std::min (d.getRight(), t.getRight()) - std::max (d.getX(), t.getX());
        const auto tallest = (float) std::max (d.getHeight(), t.getHeight());
        const auto widest = (float) std::max (d.getWidth(), t.getWidth());

        // Side joins line up the tops, and stacked joins line up the left edges. With d at (100,
        // 100) and t at (318, 110), both 212 x 48, the first join has gap 318 - 312 = 6, shared
        // length 148 - 110 = 38 and offset (6, 10), so it is within the snap limits.
        return { {
            { t.getX() - d.getRight(),
              verticalShared,
              { t.getX() - d.getRight(), t.getY() - d.getY() },
              false,
              { (float) t.getX() - 1.0f, (float) t.getY(), 2.0f, tallest } },
            { d.getX() - t.getRight(),
              verticalShared,
              { t.getRight() - d.getX(), t.getY() - d.getY() },
              false,
              { (float) t.getRight() - 1.0f, (float) t.getY(), 2.0f, tallest } },
            { t.getY() - d.getBottom(),
              horizontalShared,
              { t.getX() - d.getX(), t.getY() - d.getBottom() },
              true,
              { (float) t.getX(), (float) t.getY() - 1.0f, widest, 2.0f } },
            { d.getY() - t.getBottom(),
              horizontalShared,
              { t.getX() - d.getX(), t.getBottom() - d.getY() },
              true,
              { (float) t.getX(), (float) t.getBottom() - 1.0f, widest, 2.0f } },
        } };
    }
} // namespace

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
        // The flags change before the callback, because layoutStackedColumn skips free cards: the
        // column can then close up without moving the card being dragged.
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

    // The position is worked out afresh from the pointer on each move, so an earlier snap offset
    // does not add up and the card comes loose once the pointer is far enough away.
    const auto p = pointer - dragGrabOffset;

    if (const auto* group = groupOf (i))
    {
        const auto own = group->offsets.find (i);
        const auto ownOffset = own != group->offsets.end() ? own->second : juce::Point<int>();

        // Places the group so that the dragged card lands on p. If its own offset is (212, 0) and
        // p is (500, 300), the anchor member with offset (0, 0) goes to (288, 300). A member
        // without a stored offset stays where it is.
        for (const auto m : group->members)
            if (const auto entry = group->offsets.find (m); entry != group->offsets.end() && isIndex (m))
                cards[(size_t) m].bounds.setPosition (p + entry->second - ownOffset);
    }
    else
    {
        cards[(size_t) i].bounds.setPosition (p);
    }

    snapPreview = findSnapCandidate (i, false);

    // The snap moves the real bounds, not just a preview, so dropCard must pass alreadyMoved as
    // true or the offset would be applied twice.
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
            // A refused card stays where the snap left it; no group or link is changed here.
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

            // This candidate was found after the drag ended, so its offset has not been applied
            // yet; hence false for both the test and the dock.
            if (second.active && predictDockConflict (second, false).isEmpty())
                dockCards (second, false);
        }
    }

    // The offsets are captured after docking, so that the next drag of this group starts from the
    // positions the cards have now.
    if (isIndex (dragged) && cards[(size_t) dragged].groupIndex >= 0)
        captureGroupOffsets (cards[(size_t) dragged].groupIndex);

    pruneBrokenLinks();
    snapPreview.active = false;
    // Without a dragged index, further dragCard calls return at once until the next beginCardDrag.
    dragCardIndex = -1;
}

// Measures from the dragged card's own body, although its whole group would move. The smallest
// distance wins; on a tie the first one found stays, which means the lower card index, then left,
// right, above, below.
SnapCandidate CardLayout::findSnapCandidate (int dragged, bool allowSameGroup) const
{
    SnapCandidate result;

    if (! isIndex (dragged) || ! cards[(size_t) dragged].exists)
        return result;

    const auto d = body (dragged);

    if (! isValidBody (d))
        return result;

    const auto* group = groupOf (dragged);
    // One more than the limit, so that a join exactly 8 px away is still accepted.
    int best = snapDistance + 1;

    for (int o = 0; o < numCards; ++o)
    {
        const auto& other = cards[(size_t) o];

        if (o == dragged || ! other.isFree || ! other.exists || ! other.visible)
            continue;

        // Members of the same group are skipped during a drag because they move along. For the
        // second join they are allowed unless already linked, which keeps the pair from getting a
        // duplicate link.
        if (group != nullptr && group->contains (o))
            if (! allowSameGroup || areLinked (dragged, o))
                continue;

        const auto t = body (o);

        if (! isValidBody (t))
            continue;

        const auto joins = joinsBeside (d, t);

        for (const auto& join : joins)
        {
            const auto distance = std::abs (join.gap);

            if (distance > snapDistance || join.shared < minimumSharedLength || distance >= best)
                continue;

            // Tested before best is updated, so a close join that is blocked by a third card does
            // not hide a free one farther away.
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

// Tests the whole moving set at its current size. Its members are not tested against each other,
// as they keep their relative places, and the join target is ignored because the offset brings the
// dragged card flush with it.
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

            // In the free layout the cards still in the column do not block a snap.
            if (freeLayoutActive && ! other.isFree)
                continue;

            const auto kBody = body (k);

            if (isValidBody (kBody) && overlap (moved, kBody))
                return true;
        }
    }

    return false;
}

// A user height below 1, such as the -1 set by gathering, counts as unset and falls back to the
// default, then to 150; with neither set the result is 230. The caller uses it as the height of
// the body, without taking off the shadow strip.
int CardLayout::predictedHeight (int card) const
{
    const auto& c = cards[(size_t) card];
    const auto content = c.userContentHeight >= 1     ? c.userContentHeight
                         : c.defaultContentHeight > 0 ? c.defaultContentHeight
                                                      : 150;
    return content + 80;
}

// Predicts the layout in three steps: expand the joined cards, let them push each other down, then
// look for overlaps among them and with outside cards. Invalid indices give an empty result, which
// reads as a fit, so dockCards checks them again.
juce::Rectangle<int> CardLayout::predictDockConflict (const SnapCandidate& candidate, bool alreadyMoved) const
{
    const auto source = candidate.sourceCard;
    const auto target = candidate.targetCard;

    if (! isIndex (source) || ! isIndex (target))
        return {};

    const auto moving = movingSet (source);
    auto joined = moving;

    // Docking to one member joins its whole group, so the other members have to fit as well.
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
        juce::Rectangle<int> r (b.getX() + shadowInset, b.getY() + shadowInset, b.getWidth() - shadowInset,
                                predictedHeight (m));

        // The target's side stays put; shifting it too would cancel the move that closes the gap.
        if (! alreadyMoved && contains (moving, m))
            r += candidate.offset;

        predicted.push_back (r);
    }

    // The joined cards push each other down as they would when expanded.
    const auto n = predicted.size();

    // The passes are bounded by the number of cards, since one push can cause a new overlap
    // farther down.
    for (size_t pass = 0; pass < n; ++pass)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
            {
                const auto shared = sharedArea (predicted[i], predicted[j]);

                if (shared.isEmpty())
                    continue;

                // The lower card gives way by the shared height. Two collapsed bodies at y 100 and
                // 148 that both expand to 230 share 330 - 148 = 182, so the second moves to 330
                // and just touches the first. With equal tops the later one in the list moves.
                auto& lower = predicted[i].getY() > predicted[j].getY() ? predicted[i] : predicted[j];
                lower.translate (0, shared.getHeight());
            }

    // An overlap that outlasts the passes counts as a conflict.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (const auto shared = sharedArea (predicted[i], predicted[j]); ! shared.isEmpty())
                return shared;

    // Outside cards are tested against one rectangle around the joined cards, so a card standing
    // in the empty corner of an L-shaped group is a conflict too.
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

// Brings both cards into one group, then records the link between them. Cards that already share a
// group just gain the link. It does not test for conflicts; dropCard does that first.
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
        // The target comes first, which makes it the anchor that captureGroupOffsets measures
        // from.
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
        // The key is saved because the loop below overwrites tc.groupIndex, and the group is
        // copied so that its members and links can be read independently of the vector.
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

    // Looked up again, since adding or erasing a group can move the others in memory.
    auto* group = groupWithKey (sc.groupIndex);

    if (group == nullptr)
        return;

    DockLink link;
    link.vertical = candidate.vertical;
    // Read after the move, so that first is the left or upper card as docked; with equal positions
    // it is the target.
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
        // The left edge stays in place, and the vertical join has lined up the left edges, so the
        // right edges now match as well.
        narrower.bounds.setWidth (wider.bounds.getWidth());
    }

    captureGroupOffsets (sc.groupIndex);
}

// Stores positions relative to the first member, so moving the whole group by one delta leaves
// them valid. An unknown key, an empty group or a missing first card keeps the old offsets.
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

// Looks for a direct link, in either order. If A is linked to B and B to C, then A and C are not
// linked, which lets the second join in dropCard close that corner.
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

} // namespace veldranix::app
