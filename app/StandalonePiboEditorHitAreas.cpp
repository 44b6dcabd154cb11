// Where the editor takes the mouse (the head disc, the side handle, the open ring and the visible cards' bodies) and
// where it draws anything, both told to the window when they change.
#include "app/StandalonePiboEditor.h"

#include "mascot/HoloPiboComponent.h"
#include "metering/views/MeterCardComponent.h"

namespace
{
/** The disc around the mascot's head that takes clicks: 1.5 times the head radius. */
bool insideHeadDisc (const SkillRingState::HeadCircle& head, juce::Point<float> point) noexcept
{
    const auto dx = point.x - head.cx, dy = point.y - head.cy;
    return dx * dx + dy * dy <= (1.5f * head.r) * (1.5f * head.r);
}

/** The handle at the head's side; its edges belong to it. */
juce::Rectangle<float> sideHandleArea (const SkillRingState::HeadCircle& head) noexcept
{
    const auto sideX = head.cx + 1.7f * head.r, sideY = head.cy - 0.1f * head.r;
    return juce::Rectangle<float>::leftTopRightBottom (sideX - 0.25f * head.r, sideY - 0.65f * head.r,
                                                       sideX + 0.25f * head.r, sideY + 0.65f * head.r);
}

/** A card takes clicks on its body, not on the 8 px strips along its left and top edges. */
juce::Rectangle<int> cardHitArea (juce::Rectangle<int> card) noexcept
{
    return card.withTrimmedLeft (juce::jmin (8, card.getWidth())).withTrimmedTop (juce::jmin (8, card.getHeight()));
}

/** The pixels (x, y) that Rectangle<float>::contains takes: left and top inclusive, right and bottom exclusive. */
juce::Rectangle<int> pixelsInside (juce::Rectangle<float> r) noexcept
{
    const auto left = (int) std::ceil (r.getX()), top = (int) std::ceil (r.getY());
    const auto right = (int) std::ceil (r.getRight()), bottom = (int) std::ceil (r.getBottom());
    return juce::Rectangle<int>::leftTopRightBottom (left, top, juce::jmax (left, right), juce::jmax (top, bottom));
}

/** The pixels inside r with its edges included, as the side handle's test takes them. */
juce::Rectangle<int> pixelsInsideClosed (juce::Rectangle<float> r) noexcept
{
    const auto left = (int) std::ceil (r.getX()), top = (int) std::ceil (r.getY());
    const auto right = (int) std::floor (r.getRight()) + 1, bottom = (int) std::floor (r.getBottom()) + 1;
    return juce::Rectangle<int>::leftTopRightBottom (left, top, juce::jmax (left, right), juce::jmax (top, bottom));
}

/** The head disc as one rectangle per pixel row. Each row's ends start from the exact circle and are then moved
    until insideHeadDisc agrees, so the rows hold exactly the pixels the hit test takes. */
void addHeadDiscRows (const SkillRingState::HeadCircle& head, juce::RectangleList<int>& areas)
{
    const auto radius = 1.5f * head.r;
    if (! (radius > 0.0f))
        return;

    const auto hit = [&head] (int x, int y) { return insideHeadDisc (head, { (float) x, (float) y }); };
    for (auto y = (int) std::floor (head.cy - radius) - 1; y <= (int) std::ceil (head.cy + radius) + 1; ++y)
    {
        const auto dy = (float) y - head.cy;
        const auto halfWidth = std::sqrt (juce::jmax (0.0f, radius * radius - dy * dy));
        auto left = (int) std::ceil (head.cx - halfWidth);
        auto right = (int) std::floor (head.cx + halfWidth);
        while (hit (left - 1, y))
            --left;
        while (left <= right && ! hit (left, y))
            ++left;
        while (hit (right + 1, y))
            ++right;
        while (right >= left && ! hit (right, y))
            --right;
        if (left <= right)
            areas.add ({ left, y, right - left + 1, 1 });
    }
}

bool sameAreas (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    if (a.getNumRectangles() != b.getNumRectangles())
        return false;
    for (int i = 0; i < a.getNumRectangles(); ++i)
        if (a.getRectangle (i) != b.getRectangle (i))
            return false;
    return true;
}
} // namespace

//==============================================================================
bool StandalonePiboEditor::hitTest (int x, int y)
{
    const auto point = juce::Point<float> ((float) x, (float) y);

    if (ring.ringState == SkillRingState::ringOpen && mascot != nullptr
        && SkillRingState::slotAt (mascot->getBounds().toFloat(), point) >= 0)
        return true;

    if (mascot != nullptr && mascot->isVisible())
    {
        const auto head = SkillRingState::headCircle (mascot->getBounds().toFloat());
        if (insideHeadDisc (head, point) || sideHandleArea (head).contains (point))
            return true;
    }

    for (const auto& card : cards)
        if (card != nullptr && card->isVisible() && cardHitArea (card->getBounds()).contains (x, y))
            return true;

    return false;
}

juce::RectangleList<int> StandalonePiboEditor::getHitAreas() const
{
    juce::RectangleList<int> areas;

    if (ring.ringState == SkillRingState::ringOpen && mascot != nullptr)
        for (int i = 0; i < SkillRingState::numSlots; ++i)
            areas.add (pixelsInside (SkillRingState::slotBounds (mascot->getBounds().toFloat(), i)));

    if (mascot != nullptr && mascot->isVisible())
    {
        const auto head = SkillRingState::headCircle (mascot->getBounds().toFloat());
        addHeadDiscRows (head, areas);
        areas.add (pixelsInsideClosed (sideHandleArea (head)));
    }

    for (const auto& card : cards)
        if (card != nullptr && card->isVisible())
            areas.add (cardHitArea (card->getBounds()));

    areas.clipTo (getLocalBounds());
    areas.consolidate();
    return areas;
}

StandalonePiboEditor::HitAreaInputs StandalonePiboEditor::currentHitAreaInputs() const noexcept
{
    HitAreaInputs inputs;
    inputs.bounds = getLocalBounds();
    inputs.ringOpen = ring.ringState == SkillRingState::ringOpen;
    if (mascot != nullptr)
    {
        inputs.mascot = mascot->getBounds();
        inputs.mascotVisible = mascot->isVisible();
    }
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i] != nullptr)
        {
            inputs.cardBounds[i] = cards[i]->getBounds();
            inputs.cardVisible[i] = cards[i]->isVisible();
        }
    return inputs;
}

void StandalonePiboEditor::publishHitAreasIfChanged()
{
    if (! onHitAreasChanged)
        return;

    const auto inputs = currentHitAreaInputs();
    if (hitAreasPublished && inputs == publishedHitAreaInputs)
        return;
    publishedHitAreaInputs = inputs;

    auto areas = getHitAreas();
    if (hitAreasPublished && sameAreas (areas, publishedHitAreas))
        return;

    publishedHitAreas = areas;
    hitAreasPublished = true;
    onHitAreasChanged (areas);
}
