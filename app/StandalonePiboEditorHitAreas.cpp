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

juce::RectangleList<int> StandalonePiboEditor::getPaintedAreas() const
{
    juce::RectangleList<int> areas;
    // Anti-aliased edges reach into the next pixel: every drawn rectangle is taken one pixel wider each way.
    const auto addDrawn = [&areas] (juce::Rectangle<float> r)
    {
        if (! r.isEmpty())
            areas.add (r.getSmallestIntegerContainer().expanded (1));
    };

    // The mascot's pixels as it last painted them, a little wider for the motion of one frame.
    if (mascot != nullptr && mascot->isVisible())
        for (const auto& r : mascotSilhouette)
            areas.add (getLocalArea (mascot.get(), r));

    // A card draws its body and shadow inside its bounds; while it flies or shrinks its transform says where.
    for (const auto& card : cards)
        if (card != nullptr && card->isVisible())
            for (const auto& r : card->getPaintedArea())
                areas.add (getLocalArea (card.get(), r));

    // The ring's icons travel from the head to their slots, each with a glow of up to 0.75 of a slot around it.
    if (ring.ringState != SkillRingState::ringClosed && mascot != nullptr)
    {
        const auto mascotBounds = mascot->getBounds().toFloat();
        const auto head = SkillRingState::headCircle (mascotBounds);
        const auto start = juce::Rectangle<float> (head.cx - 26.0f, head.cy - 26.0f, SkillRingState::slotSize,
                                                   SkillRingState::slotSize);
        for (int i = 0; i < SkillRingState::numSlots; ++i)
            addDrawn (start.getUnion (SkillRingState::slotBounds (mascotBounds, i))
                          .expanded (0.5f * SkillRingState::slotSize));
    }

    // The intro's orbs: a glow of radius 40 around each, and trails of dots up to 16 across.
    if (layout.layoutState >= EditorLayoutState::introLaunch && layout.layoutState <= EditorLayoutState::introReveal)
        for (int i = 0; i < numCards; ++i)
        {
            if (! layout.orbActive[(size_t) i])
                continue;
            const auto& orb = layout.orbs[(size_t) i];
            addDrawn ({ orb.x - 40.0f, orb.y - 40.0f, 80.0f, 80.0f });
            if (layout.layoutState != EditorLayoutState::introReveal)
                for (const auto& point : layout.orbTrails[(size_t) i])
                    addDrawn ({ point.x - 8.0f, point.y - 8.0f, 16.0f, 16.0f });
        }

    for (const auto& r : bursts.paintedAreas())
        addDrawn (r);

    // The free layout's marks, with their outer glow.
    if (layout.layoutState == EditorLayoutState::freeLayout)
    {
        if (cardLayout.snapPreview.active)
            for (const auto& r : cardLayout.snapPreview.previewRects)
                addDrawn (r.expanded (4.0f));
        for (int axis = 0; axis < 2; ++axis)
            if (cardLayout.guideVisible[(size_t) axis])
                addDrawn (cardLayout.guideRects[(size_t) axis].expanded (5.0f));
    }
    if (cardLayout.dropFlashActive && cardLayout.dropFlashLevel > 0.01f)
        addDrawn (cardLayout.dropFlashBounds.expanded (6.0f));

    areas.clipTo (getLocalBounds());
    areas.consolidate();
    return areas;
}

void StandalonePiboEditor::publishWindowAreasIfChanged (bool toldAnew)
{
    if (toldAnew)
    {
        paintedAreasPublished = false;
        mascotFramesTraced = -1;
    }
    publishHitAreasIfChanged();
    publishPaintedAreasIfChanged();
}

void StandalonePiboEditor::traceMascotSilhouette()
{
    if (mascot == nullptr || ! mascot->isVisible() || mascot->getWidth() <= 0 || mascot->getHeight() <= 0)
    {
        mascotSilhouette.clear();
        return;
    }

    // Only a new frame of the mascot (or a new size) can change its pixels. Drawing it here paints it once more.
    const auto frames = mascot->getFramesPainted();
    if (frames == mascotFramesTraced && mascot->getLocalBounds() == mascotBoundsTraced)
        return;

    const auto image = mascot->createComponentSnapshot (mascot->getLocalBounds(), false, 1.0f);
    mascotFramesTraced = mascot->getFramesPainted();
    mascotBoundsTraced = mascot->getLocalBounds();

    // Every run of pixels that are not fully transparent, row by row, widened by the motion of one frame.
    constexpr int motion = 4;
    juce::RectangleList<int> silhouette;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width;)
        {
            if (pixels.getPixelColour (x, y).getAlpha() == 0)
            {
                ++x;
                continue;
            }
            const auto start = x;
            while (x < pixels.width && pixels.getPixelColour (x, y).getAlpha() != 0)
                ++x;
            silhouette.add (juce::Rectangle<int> (start, y, x - start, 1).expanded (motion));
        }
    silhouette.clipTo (mascot->getLocalBounds());
    silhouette.consolidate();
    mascotSilhouette = silhouette;
}

void StandalonePiboEditor::publishPaintedAreasIfChanged()
{
    if (! onPaintedAreasChanged)
        return;

    traceMascotSilhouette();

    auto areas = getPaintedAreas();
    if (paintedAreasPublished && sameAreas (areas, publishedPaintedAreas))
        return;

    publishedPaintedAreas = areas;
    paintedAreasPublished = true;
    onPaintedAreasChanged (areas);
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
