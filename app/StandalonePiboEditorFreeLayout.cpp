// The free layout's glue: the cards copied into cardLayout and back, the drag of a card, the way into the free
// layout and the gathering back into the column beside the mascot.
#include "app/StandalonePiboEditor.h"

#include "mascot/HoloPiboComponent.h"
#include "metering/views/MeterCardComponent.h"

//==============================================================================
bool StandalonePiboEditor::sizeCallbacksLive() const noexcept
{
    // False during the intro and the gathering, and also in the free layout while
    // applyLayoutToCards moves the cards, so a size the layout sets is not taken for a resize by
    // the user.
    return layout.layoutState == EditorLayoutState::freeLayout && ! suppressCardCallbacks;
}

// Every operation on cardLayout starts from this copy, so it works on where the cards are now.
// isFree and docked are not copied, because cardLayout holds the only lasting record of free
// placement.
void StandalonePiboEditor::readCardsIntoLayout()
{
    cardLayout.freeLayoutActive = layout.layoutState == EditorLayoutState::freeLayout;

    for (int i = 0; i < numCards; ++i)
    {
        auto& placed = cardLayout.cards[(size_t) i];
        const auto* card = cardAt (i);
        placed.exists = card != nullptr;
        placed.stowed = stow.stowed[(size_t) i];
        // A missing card has its exists and stowed flags refreshed, while its geometry keeps the
        // values of an earlier copy.
        if (card == nullptr)
            continue;

        placed.visible = card->isVisible();
        placed.stacked = card->stacked;
        placed.expanded = card->expanded;
        placed.userContentHeight = card->userContentHeight;
        placed.defaultContentHeight = card->defaultContentHeight;
        placed.bounds = card->getBounds();
    }
}

void StandalonePiboEditor::applyLayoutToCards()
{
    const juce::ScopedValueSetter<bool> hold (suppressCardCallbacks, true);

    for (int i = 0; i < numCards; ++i)
    {
        auto* card = cardAt (i);
        if (card == nullptr)
            continue;

        auto& placed = cardLayout.cards[(size_t) i];
        // Only closing is passed on; a card is not opened from here. It comes before the height
        // check below, which reads the card's own expanded flag.
        if (card->expanded && ! placed.expanded)
            card->setExpanded (false, false);

        // A collapsed card is as high as its header, whatever height the layout kept from when it was open (a
        // card returned to the column by Stow, or collapsed on its way to the column): a taller place would
        // become its target height and show an empty body under a closed header.
        if (! card->expanded && placed.bounds.getHeight() > MeterCardComponent::collapsedHeight)
            placed.bounds.setHeight (MeterCardComponent::collapsedHeight);

        if (card->stacked != placed.stacked || card->docked != placed.docked)
        {
            card->stacked = placed.stacked;
            card->docked = placed.docked;
            card->repaint();
        }
        card->userContentHeight = placed.userContentHeight;

        if (card->getBounds() != placed.bounds)
        {
            // A height the layout chose ends any height animation there.
            if (card->getHeight() != placed.bounds.getHeight())
                card->currentHeight = card->targetHeight = (float) placed.bounds.getHeight();
            card->setBounds (placed.bounds);
        }
    }

    publishHitAreasIfChanged(); // the window takes clicks where the cards are now
}

void StandalonePiboEditor::beginCardDrag (MeterCardComponent& card, const juce::MouseEvent& e)
{
    const auto index = cardIndexOf (&card);
    if (index < 0)
        return;

    // The first drag out of the ring around the mascot changes the layout as well.
    // enterFreeLayoutForDrag sets up the drag itself, so the ordinary start below is skipped.
    if (layout.layoutState == EditorLayoutState::aroundMascot)
    {
        enterFreeLayoutForDrag (index, e);
        return;
    }
    if (layout.layoutState != EditorLayoutState::freeLayout)
        return;

    readCardsIntoLayout();
    // The event arrives relative to the card, while the layout works in editor coordinates, hence
    // the conversion here and in dragCard.
    cardLayout.beginCardDrag (index, e.getEventRelativeTo (this).getPosition());
    applyLayoutToCards();
}

void StandalonePiboEditor::dragCard (MeterCardComponent& card, const juce::MouseEvent& e)
{
    // A negative index means no drag was begun, for instance because the press came during the
    // intro or the gathering.
    if (cardLayout.dragCardIndex < 0 || cardIndexOf (&card) < 0)
        return;

    readCardsIntoLayout();
    cardLayout.dragCard (e.getEventRelativeTo (this).getPosition());
    applyLayoutToCards();
    repaint();
}

void StandalonePiboEditor::dropCard()
{
    readCardsIntoLayout();
    cardLayout.dropCard();
    applyLayoutToCards();
    repaint();
}

void StandalonePiboEditor::undockCard (int index)
{
    readCardsIntoLayout();
    cardLayout.undockCard (index);
    applyLayoutToCards();
    repaint();
}

void StandalonePiboEditor::enterFreeLayoutForDrag (int index, const juce::MouseEvent& e)
{
    const auto area = workArea();
    auto* dragged = cardAt (index);
    // Checked before anything changes, so on an early return the cards stay around the mascot and
    // no drag is under way.
    if (area.getWidth() < 1 || area.getHeight() < 1 || mascot == nullptr || dragged == nullptr)
        return;

    // Screen places are read before the window moves, since afterwards the same components report
    // other ones.
    const auto mascotScreen = mascot->getScreenPosition();
    const auto cardScreen = dragged->getScreenPosition();
    const auto pointerScreen = e.getScreenPosition();

    // Screen to window coordinates: a mascot at (900, 500) with a work area starting at (100, 40)
    // gets (800, 460).
    freeMascotPos = mascotScreen - area.getPosition();
    layout.layoutState = EditorLayoutState::freeLayout;
    mascot->dragMovesComponent = true;
    // The layout pass is held back until the dragged card is marked free; otherwise it would be
    // placed in the column with the others.
    setWindowBounds (area, false);

    dragged->stacked = false;
    cardLayout.cards[(size_t) index].isFree = true;
    resized(); // the other cards close up in the column beside the mascot

    dragged->setTransform ({});
    // Set after resized() so that this place stands: the card keeps its screen position, at the
    // size of a closed header.
    dragged->setBounds (
        { cardScreen.x - area.getX(), cardScreen.y - area.getY(), 220, MeterCardComponent::collapsedHeight });
    // With the pointer at (650, 310) and the card at (600, 300) the offset is (50, 10), measured
    // from the card's top left corner. Setting dragCardIndex next lets the following dragCard
    // calls through.
    cardLayout.dragGrabOffset = pointerScreen - cardScreen;
    cardLayout.dragCardIndex = index;
}

void StandalonePiboEditor::enterFreeLayout()
{
    const auto area = workArea();
    if (area.getWidth() < 1 || area.getHeight() < 1 || mascot == nullptr)
        return;

    std::array<juce::Point<int>, numCards> cardScreen {};
    for (int i = 0; i < numCards; ++i)
        if (auto* card = cardAt (i); card != nullptr && card->isVisible())
            cardScreen[(size_t) i] = card->getScreenPosition();

    freeMascotPos = mascot->getScreenPosition() - area.getPosition();
    layout.layoutState = EditorLayoutState::freeLayout;
    mascot->dragMovesComponent = true;
    // This lays the window out at once, which may move the cards; the loop below then puts the
    // visible ones back at their saved screen places. isFree is left as it was.
    setWindowBounds (area);

    for (int i = 0; i < numCards; ++i)
        if (auto* card = cardAt (i); card != nullptr && card->isVisible())
            card->setTopLeftPosition (cardScreen[(size_t) i] - area.getPosition());
}

void StandalonePiboEditor::startGathering()
{
    if (layout.layoutState != EditorLayoutState::freeLayout)
        return;

    // Copied before the state changes, so cardLayout still sees freeLayoutActive as true when the
    // gathering starts.
    readCardsIntoLayout();
    layout.layoutState = EditorLayoutState::gathering;
    cardLayout.startGathering (freeMascotPos);
    applyLayoutToCards(); // moving cards collapse, their groups dissolve

    for (int i = 0; i < numCards; ++i)
        if (auto* card = cardAt (i); card != nullptr && cardLayout.gatherMoving[(size_t) i])
            card->setTransform ({});
    repaint();
}

// Advances the glide by one step and, once the cards have arrived, chooses the next state: back to
// the free layout if some card is stowed or still free, otherwise the end of the intro.
void StandalonePiboEditor::stepGathering()
{
    readCardsIntoLayout();
    const auto arrived = cardLayout.stepGathering();
    applyLayoutToCards();

    if (arrived)
    {
        // One stowed card is enough to stay in the free layout, even when no card is free.
        bool othersRemain = stow.anyStowed();
        for (const auto& placed : cardLayout.cards)
            othersRemain = othersRemain || (placed.isFree && ! placed.stowed);

        if (othersRemain)
        {
            // Set before layoutStackedColumn, whose copy into cardLayout derives freeLayoutActive
            // from this state.
            layout.layoutState = EditorLayoutState::freeLayout;
            layoutStackedColumn();
        }
        else
        {
            layout.layoutState = EditorLayoutState::introFinish;
            // introFinish starts counting from its first tick, whatever the intro left here.
            layout.introTick = 0;
        }
    }
    repaint();
}

void StandalonePiboEditor::layoutStackedColumn()
{
    if (mascot != nullptr)
        mascot->setBounds (freeMascotPos.x, freeMascotPos.y, EditorLayoutState::mascotWidth,
                           EditorLayoutState::mascotHeight);

    readCardsIntoLayout();
    cardLayout.layoutStackedColumn (freeMascotPos);

    // Column cards drop any transform, so that the bounds applied below are exactly where they
    // appear. Free and stowed cards keep theirs.
    for (int i = 0; i < numCards; ++i)
    {
        const auto& placed = cardLayout.cards[(size_t) i];
        if (auto* card = cardAt (i); card != nullptr && ! placed.isFree && ! placed.stowed)
            card->setTransform ({});
    }
    applyLayoutToCards();
}
