/*
 * Paints the skill tree and turns mouse events into drags of skills. The mouse handlers pass
 * positions to pressed(), dragged() and released(), and repaint while a drag is on; paint() then
 * reads the loadout and the drag state afresh. It works from back to front: grid, emblem,
 * connecting lines, slots, available skills and last the dragged skill, which has to lie on top.
 * The tile and icon functions are free functions that depend only on their arguments.
 */
#include "app/SkillTreeComponent.h"

#include "app/SkillArt.h"
#include "app/state/SkillInfo.h"
#include "style/ThemeColours.h"

SkillTreeComponent::SkillTreeComponent() { loadPictures(); }

// Holding the image here keeps it in use, so painting does not have to fetch or draw the large
// emblem again.
void SkillTreeComponent::loadPictures() { centrePicture = SkillArt::emblem(); }

void SkillTreeComponent::mouseDown (const juce::MouseEvent& e)
{
    // The width goes along because the places of the tiles depend on it. A press that starts no
    // drag changes nothing on screen and needs no repaint.
    pressed (e.getPosition(), getWidth());
    if (dragging)
        repaint();
}

void SkillTreeComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    dragged (e.position);
    repaint();
}

void SkillTreeComponent::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    released (e.position, getWidth());
    repaint();
}

void SkillTreeComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.fillAll (juce::Colour (0xFFE8E4DD));
    g.setColour (juce::Colour (0x0C000000));
    for (int x = 0; x < w; x += 16)
        g.fillRect (x, 0, 1, h);
    for (int y = 0; y < h; y += 16)
        g.fillRect (0, y, w, 1);
    // 80 is five times 16, so these lines fall on every fifth fine line and darken it.
    g.setColour (juce::Colour (0x18000000));
    for (int x = 0; x < w; x += 80)
        g.fillRect (x, 0, 1, h);
    for (int y = 0; y < h; y += 80)
        g.fillRect (0, y, w, 1);

    g.setColour (juce::Colour (0x30000000));
    g.drawRect (getLocalBounds().reduced (4), 1);

    if (centrePicture.isValid())
    {
        g.setOpacity (0.9f);
        g.drawImageWithin (centrePicture, w / 2 - 100, 50, 200, 200, juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
    }

    drawTreeLines (g);

    // The tile a drag started from stays in place, dimmed, until the drag ends.
    for (int i = 0; i < 5; ++i)
        drawSkillTile (g, slotBounds (i, w).toFloat(), (int) loadout[(size_t) i], i, dragging && i == dragSourceSlot,
                       false);

    // With 16 px left free on both sides, a width of 32 or less leaves nothing to draw.
    if (w > 32)
    {
        g.setColour (juce::Colour (0x30000000));
        g.fillRect (16, (int) separatorY, w - 32, 1);
    }

    g.setColour (juce::Colour (0x80000000));
    g.setFont (juce::Font (12.0f));
    g.drawFittedText ("AVAILABLE SKILLS", 0, 314, w, 20, juce::Justification::centred, 1, 1.0f);

    const auto available = getAvailableSkills();
    for (int k = 0; k < (int) available.size(); ++k)
        drawSkillTile (g, availableTileBounds (k, w).toFloat(), (int) available[(size_t) k], -1,
                       dragging && k == dragSourceAvailable, true);

    // The settings skill gets no ghost, even while dragging is set.
    if (dragging && draggedSkill != SkillID::settings)
        drawDragGhost (g);
}

// Joins each slot to the emblem: 16 px straight out from the tile's side, then slanting towards
// the centre. Slots 0 to 2 are on the left, 3 and 4 on the right. The centre at y = 150 is the
// middle of the picture that paint() puts at y = 50 with a height of 200; the two have to move
// together.
void SkillTreeComponent::drawTreeLines (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const juce::Point<float> centre { w / 2.0f, 150.0f };
    g.setColour (juce::Colour (0x60000000));

    for (int i = 0; i < 5; ++i)
    {
        const auto slot = slotBounds (i, getWidth()).toFloat();
        const bool left = i < 3;
        const juce::Point<float> start { left ? 113.0f : w - 113.0f, slot.getCentreY() };
        const juce::Point<float> elbow { left ? 129.0f : w - 129.0f, slot.getCentreY() };
        const auto direction = elbow - centre;
        const auto length = direction.getDistanceFromOrigin();
        // The line stops 75 px from the centre. At a width of 600, an elbow at (129, 150) is 171
        // px from (300, 150), so the end is at x = 225. The test avoids a division by zero when
        // the elbow is on the centre, as at a width of 258.
        const auto end = length > 0.0f ? centre + direction * (75.0f / length) : centre;

        g.drawLine ({ start, elbow }, 1.2f);
        g.drawLine ({ elbow, end }, 1.2f);
        g.fillEllipse (start.x - 2.0f, start.y - 2.0f, 4.0f, 4.0f);
        g.fillEllipse (end.x - 2.5f, end.y - 2.5f, 5.0f, 5.0f);
    }
}

void SkillTreeComponent::drawDragGhost (juce::Graphics& g)
{
    const juce::Rectangle<float> ghost { dragPosition.x - 28.0f, dragPosition.y - 28.0f, 56.0f, 56.0f };
    const auto info = skillInfo (draggedSkill);

    g.setColour (juce::Colours::black.withAlpha (0.2f));
    g.fillRoundedRectangle (ghost.translated (2.0f, 2.0f), 6.0f);
    g.setColour (info.colour.withAlpha (0.9f));
    g.fillRoundedRectangle (ghost, 6.0f);
    drawSkillIcon (g, ghost.reduced (8.0f), (int) draggedSkill, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawRoundedRectangle (ghost, 6.0f, 2.0f);
}

void drawSkillTile (juce::Graphics& g, juce::Rectangle<float> tile, int skill, int slotIndex, bool dimmed, bool framed)
{
    // Each colour's alpha below is multiplied by this, so a dimmed tile fades as a whole.
    const auto a = dimmed ? 0.3f : 1.0f;
    const auto info = skillInfo (skill);

    if (framed)
    {
        g.setColour (info.colour.withAlpha (0.15f * a));
        g.fillRoundedRectangle (tile, 6.0f);
    }

    drawSkillIcon (g, tile.reduced (framed ? 8.0f : 4.0f), skill, a);

    if (framed)
    {
        g.setColour (info.colour.withAlpha (0.4f * a));
        g.drawRoundedRectangle (tile, 6.0f, 1.5f);
    }

    if (! framed && slotIndex == 0)
    {
        // The label sits on the icon: a small ink pill keeps the gold text readable on any badge colour.
        const auto strip = tile.withTrimmedTop (tile.getHeight() - 12.0f);
        g.setFont (juce::Font (9.0f));
        // The font has to be set before this measurement; the 8 px give the text 4 on each side.
        const auto pillWidth = (float) g.getCurrentFont().getStringWidth ("LOCK") + 8.0f;
        g.setColour (ThemeColours::ink.withAlpha (0.8f * a));
        g.fillRoundedRectangle (strip.withSizeKeepingCentre (pillWidth, 11.0f), 5.5f);
        g.setColour (juce::Colour (0xFFFFD700).withAlpha (a));
        g.drawText ("LOCK", strip, juce::Justification::centred, false);
    }

    g.setColour (ThemeColours::ink.withAlpha (0.65f * a));
    g.setFont (juce::Font (10.0f));
    // The name lies below the tile, from 2 to 16 px under it and 10 px wider on each side, so the
    // layout has to leave that room.
    g.drawText (info.name,
                juce::Rectangle<float> (tile.getX() - 10.0f, tile.getBottom() + 2.0f, tile.getWidth() + 20.0f, 14.0f),
                juce::Justification::centred, true);
}

void drawSkillIcon (juce::Graphics& g, juce::Rectangle<float> area, int skill, float alpha)
{
    const auto image = SkillArt::icon (skill);
    if (image.isValid())
    {
        g.setOpacity (alpha * 0.9f);
        // The icon is only ever made smaller to fit, and is centred if the area is larger than the
        // image.
        g.drawImage (image, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setOpacity (1.0f);
        return;
    }

    // Without an image, as for an unknown id, the short label stands in for the icon.
    const auto info = skillInfo (skill);
    g.setColour (info.colour.withAlpha (alpha * 0.85f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (info.shortLabel, area, juce::Justification::centred, false);
}
