#pragma once

#include "app/state/DockGroup.h"
#include "app/state/LayoutCard.h"
#include "app/state/MeterCardCount.h"
#include "app/state/SnapCandidate.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace veldranix::app
{

/** The geometry of the editor's free layout, on plain rectangles: dragging cards alone or with
    their dock group, magnetic snapping, docking and refused drops, undocking and splitting
    groups, the size rules of docked cards with their guides, settling after a size change
    (linked cards follow, overlapping cards are pushed apart, links that no longer line up break)
    and gathering cards back into the column.

    Every rule works on a card's body: its bounds without the 8 px shadow strip at the left and
    at the top. Bodies that only touch do not overlap. After every completed operation each group
    has at least two members and each card's groupIndex names the group that lists it.

    The class has no UI and no clock: the editor forwards mouse events and timer ticks, then
    copies the card rectangles back to its components. */
class CardLayout
{
public:
    static constexpr int numCards = numMeterCards;
    static constexpr int shadowInset = 8;
    static constexpr int snapDistance = 8;
    static constexpr int minimumSharedLength = 20;
    static constexpr int resizeSnapZone = 24;
    static constexpr int minimumDockedWidth = 180;
    static constexpr int minimumDockedHeight = 136;
    static constexpr int linkBreakDistance = 3;
    static constexpr int undockShift = 20;
    static constexpr int gatherTicks = 30;
    static constexpr int dropFlashTicks = 30;
    static constexpr int collapsedHeight = 56;

    std::array<LayoutCard, numCards> cards;
    std::vector<DockGroup> dockGroups;
    int nextGroupKey = 0;

    /** True while the editor is in its free layout; some rules only apply there. */
    bool freeLayoutActive = true;

    // The running drag, its snap preview and a refused drop's flash.
    int dragCardIndex = -1;
    juce::Point<int> dragGrabOffset;
    SnapCandidate snapPreview;
    bool dropFlashActive = false;
    float dropFlashLevel = 0.0f;
    juce::Rectangle<float> dropFlashBounds;

    // Resize guides: index 0 the right edge, index 1 the bottom edge.
    std::array<bool, 2> guideVisible { false, false };
    std::array<juce::Rectangle<float>, 2> guideRects;
    std::array<int, 2> guideEdges { 0, 0 };

    // Gathering.
    std::array<bool, numCards> gatherMoving {};
    std::array<float, numCards> gatherProgress {};
    std::array<juce::Point<float>, numCards> gatherStart {};
    juce::Point<float> gatherOrigin;

    /** Called when a card leaves the stacked column, so that the editor closes the gap. */
    std::function<void()> onColumnChanged;

    //==============================================================================
    static juce::Rectangle<int> bodyOf (juce::Rectangle<int> bounds);
    static bool isValidBody (juce::Rectangle<int> body) noexcept;
    static bool overlap (juce::Rectangle<int> a, juce::Rectangle<int> b) noexcept;

    juce::Rectangle<int> body (int card) const;
    bool isIndex (int card) const noexcept { return card >= 0 && card < numCards; }
    bool isEligibleNeighbour (int card) const;

    const DockGroup* groupWithKey (int key) const;
    DockGroup* groupWithKey (int key);
    const DockGroup* groupOf (int card) const;

    //==============================================================================
    // Dragging, snapping and docking.

    /** Starts a drag of a card in the free layout at a pointer position (editor coordinates). */
    void beginCardDrag (int card, juce::Point<int> pointer);

    /** Moves the dragged card (or its group) to the pointer and snaps it when a join is in reach. */
    void dragCard (juce::Point<int> pointer);

    /** Ends the drag: docks when the snap preview is active and the dock fits, else flashes the
        refused area. */
    void dropCard();

    SnapCandidate findSnapCandidate (int dragged, bool allowSameGroup) const;
    bool wouldOverlapOthers (int card, int ignoredCard, juce::Point<int> offset) const;

    /** The first overlap a dock would cause with the joined cards expanded, empty when it fits.
        alreadyMoved: the dragged cards already stand where the candidate's offset puts them. */
    juce::Rectangle<int> predictDockConflict (const SnapCandidate& candidate, bool alreadyMoved) const;

    void dockCards (const SnapCandidate& candidate, bool alreadyMoved);
    void captureGroupOffsets (int key);
    void updateDockedFlags (int key);
    bool areLinked (int a, int b) const;

    //==============================================================================
    // Undocking, settling and resizing.

    /** Takes a card out of its group (which splits along its remaining links) and moves it 20 px to the right;
        a card it would then cover is pushed apart from it. */
    void undockCard (int card);
    void splitGroup (int key);
    void pruneBrokenLinks();
    /** Pushes overlapping free cards apart in at most three passes; true when the last pass
        moved nothing (no overlap is left between cards that are not linked). */
    bool separateOverlaps();
    void fitCardAboveNeighbours (int card);
    void propagateLinks (int card, std::array<bool, numCards>& visited);
    void settleLayout (int card);

    /** The size a docked card may take while its corner grip is dragged (held 17 to 24 px off a
        member's edge inside the snap zone, never below the docked minimum); sets the guides. */
    juce::Point<int> constrainCardSize (int card, int width, int height);

    /** Lands the released edge exactly on a visible guide, then settles the layout. */
    void finishCardResize (int card, int width, int height);

    //==============================================================================
    // Gathering the cards back into the column.

    /** Picks the cards that glide into the column, collapses them and dissolves their groups. */
    void startGathering (juce::Point<int> freeMascotPosition);

    /** One timer tick of gathering; true once every moving card has arrived (the cards are then
        back in the column). */
    bool stepGathering();

    //==============================================================================
    /** The column beside the mascot in the free layout: every card that is neither free nor
        stowed, in index order, 220 x 56 at 240 px left of the mascot's top-left, 60 px apart,
        centred on the mascot's middle. Free and stowed cards are not touched. */
    void layoutStackedColumn (juce::Point<int> mascotPosition);

    /** One timer tick of a refused drop's red flash (it fades in 30 ticks); true while it was
        showing, so that the editor repaints. */
    bool fadeDropFlash();

    /** Whether every group lists at least two cards, each card's groupIndex names the group
        that lists it, and every group's links join two of its members. */
    bool groupsAreConsistent() const;

private:
    void moveCardOrGroup (int card, juce::Point<int> delta);
    std::vector<int> movingSet (int card) const;
    void leaveGroup (int card);
    void removeGroup (int key);
    int predictedHeight (int card) const;

    /** The rectangle two rectangles share, or an empty one when they share no area. */
    static juce::Rectangle<int> sharedArea (juce::Rectangle<int> a, juce::Rectangle<int> b);
    static bool contains (const std::vector<int>& list, int value);

    /** A group's connected parts over its links, in member order, each in the order of discovery. */
    static std::vector<std::vector<int>> connectedParts (const DockGroup& group);

    /** The links that join two cards of the part. */
    static std::vector<DockLink> linksWithin (const std::vector<DockLink>& links, const std::vector<int>& part);
};

} // namespace veldranix::app
