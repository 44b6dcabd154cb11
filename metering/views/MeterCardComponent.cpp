/*
 * Draws a collapsible card and turns mouse input into toggling, dragging, undocking and resizing.
 * The mouse handlers and setExpanded only set flags and a target height; timerCallback eases
 * currentHeight and lift towards their targets, and each change of size reaches the content
 * through resized. Painting also feeds input: it stores undockArea and resizeGripArea, which the
 * mouse handlers test later, and places the header control. The header's title and arrow or dots
 * come from an image that is rendered again only when its key changes. A new content sets the
 * height at once, without animation.
 */
#include "metering/views/MeterCardComponent.h"
#include "metering/views/MeterLayerImages.h"

#include "style/TextFitting.h"
#include "style/VeldranixLookAndFeel.h"
#include "style/ThemeColours.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Colour cardShadowColour { 0xFF1A1A24u };

// Tolerates rounding noise in the display scale, so the header image is not rendered again for it:
// 1.5 against 1.505 counts as equal, 1.0 against 1.25 does not.
bool differsInScale (float a, float b) noexcept { return std::abs (a - b) > 0.01f; }
} // namespace

MeterCardComponent::MeterCardComponent (const juce::String& titleText, juce::Colour accentColour, bool isExpanded)
    : title (titleText), accent (accentColour), expanded (isExpanded)
{
    // The height of 48 equals the initial currentHeight and targetHeight, so a timer started by
    // hovering before setContent finds the height already settled.
    setSize (500, 48);
}

MeterCardComponent::~MeterCardComponent()
{
    stopTimer();

    // The control is not owned, so it is only detached here. The safe pointer is null if the
    // control has already been deleted.
    if (auto* control = headerComponent.getComponent())
        removeChildComponent (control);

    // Cleared before the content goes, because the control may belong to the content and be
    // deleted with it.
    headerComponent = nullptr;
    content.reset();
}

void MeterCardComponent::setContent (std::unique_ptr<juce::Component> newContent)
{
    if (content != nullptr)
    {
        // Detached while it still exists; the reset below then deletes it.
        removeChildComponent (content.get());
        content.reset();
    }

    content = std::move (newContent);

    if (content != nullptr)
    {
        addChildComponent (content.get());
        content->setVisible (expanded);
    }

    // The height is applied at once: current and target are set to the same value, so a running
    // timer has nothing left to animate. Content 150 high gives 150 + 48 + 40 = 238 when expanded;
    // a null content gives 56.
    const int h = computeCardHeight();
    currentHeight = targetHeight = (float) h;
    setSize (getWidth(), h);
    // setSize does not call resized when the size stays the same, yet a new content still needs
    // its bounds, hence the direct call.
    resized();

    if (onLayoutChanged)
        onLayoutChanged();
}

void MeterCardComponent::setHeaderComponent (juce::Component* control)
{
    // Setting the same control again skips the removal; passing null only detaches the previous
    // one.
    if (auto* previous = headerComponent.getComponent(); previous != nullptr && previous != control)
        removeChildComponent (previous);

    headerComponent = control;

    if (headerComponent != nullptr)
    {
        headerComponent->setVisible (true);
        addAndMakeVisible (control);
    }

    // The control gets its bounds in paint, so without this repaint it would keep its old ones.
    repaint();
}

// The first positive height wins: the one the user dragged, the default, then the content's own.
// The -1 that both settings start with means unset.
int MeterCardComponent::contentHeightForLayout() const
{
    if (userContentHeight > 0)
        return userContentHeight;

    if (defaultContentHeight > 0)
        return defaultContentHeight;

    if (content != nullptr && content->getHeight() > 0)
        return content->getHeight();

    return 150;
}

int MeterCardComponent::computeCardHeight() const
{
    if (expanded && content != nullptr)
        return contentHeightForLayout() + headerHeight + 40;

    return collapsedHeight;
}

void MeterCardComponent::setExpanded (bool shouldBeExpanded, bool animate)
{
    if (shouldBeExpanded == expanded)
        return;

    // A collapsed card forgets its user height and reopens at its default height.
    if (! shouldBeExpanded && userContentHeight > 0 && defaultContentHeight > 0)
        userContentHeight = -1;

    expanded = shouldBeExpanded;

    // Adds up to the same height as computeCardHeight, by another split: 56 + 150 + 32 = 238, as
    // 150 + 48 + 40. The two sums must stay equal, or a card would change height between toggling
    // and setContent.
    if (expanded && content != nullptr)
        targetHeight = (float) (collapsedHeight + contentHeightForLayout() + 32);
    else
        targetHeight = (float) collapsedHeight;

    if (animate)
    {
        expandAnimating = true;

        if (! isTimerRunning())
            startTimer (16);

        // An opening card shows its content from the first step. A closing one keeps it visible
        // until timerCallback has reached the final height, which expandAnimating tells resized.
        if (expanded && content != nullptr)
            content->setVisible (true);
    }
    else
    {
        currentHeight = targetHeight;
        setSize (getWidth(), (int) targetHeight);

        if (content != nullptr)
            content->setVisible (expanded);

        if (onLayoutChanged)
            onLayoutChanged();
    }

    repaint();
}

// Height and lift move independently, each by a fixed share of the remaining distance, so both
// slow down towards the end. The timer stops only in a step that finds both at their targets.
void MeterCardComponent::timerCallback()
{
    bool heightSettled = false;

    // Easing alone would never quite arrive, so the last half pixel is jumped.
    if (std::abs (targetHeight - currentHeight) < 0.5f)
    {
        currentHeight = targetHeight;

        if (getHeight() != (int) targetHeight)
        {
            setSize (getWidth(), (int) targetHeight);

            if (onLayoutChanged)
                onLayoutChanged();
        }

        if (expandAnimating)
        {
            expandAnimating = false;

            // Hidden only now, so that the content stays in view while the card shrinks.
            if (! expanded && content != nullptr)
                content->setVisible (false);
        }

        heightSettled = true;
    }
    else
    {
        // A fifth of the remaining way per step: opening from 56 to 238 first adds 36.4, giving
        // 92.4 and a height of 92.
        currentHeight += (targetHeight - currentHeight) * 0.2f;
        const int newHeight = juce::roundToInt (currentHeight);

        // Near the end several steps can round to the same pixel; they trigger neither a layout
        // nor onLayoutChanged.
        if (newHeight != getHeight())
        {
            setSize (getWidth(), newHeight);

            if (onLayoutChanged)
                onLayoutChanged();
        }
    }

    const float liftTarget = hovered ? 8.0f : 4.0f;

    if (std::abs (liftTarget - lift) > 0.1f)
    {
        // Entering with the pointer raises the lift from 4 to 5.2 in the first step, then on
        // towards 8. Only a repaint is needed, as the lift does not alter the component's size.
        lift += (liftTarget - lift) * 0.3f;
        repaint();
    }
    else
    {
        lift = liftTarget;
        repaint();

        // With the height still moving the timer runs on, even though the lift has arrived.
        if (heightSettled)
            stopTimer();
    }
}

void MeterCardComponent::resized()
{
    if (content == nullptr)
        return;

    // At the resting lift of 4, a card of 500 x 238 puts the content at (20, 52), 460 wide and 150
    // high. A card lower than 88 would give a negative height, which is held at 0.
    const int d = (int) (8.0f - lift);
    content->setBounds (d + 16, d + headerHeight, (int) ((float) getWidth() - 8.0f) - 32,
                        juce::jmax (0, (int) ((float) getHeight() - 8.0f) - 80));
    content->setVisible (expanded || expandAnimating);
}

juce::Font MeterCardComponent::getTitleFont() const { return juce::Font (15.0f, juce::Font::bold); }

juce::Rectangle<float> MeterCardComponent::getBodyBounds() const
{
    // At lift 4 a 500 px wide card has its body from 4 to 496. The lift moves the body but leaves
    // its size alone.
    const float i = 8.0f - lift;
    return { i, i, (float) getWidth() - 8.0f, (float) getHeight() - 8.0f };
}

int MeterCardComponent::getHeaderComponentWidth (juce::Rectangle<float> body) const
{
    if (auto* combo = dynamic_cast<juce::ComboBox*> (headerComponent.getComponent()))
    {
        const auto font = combo->getLookAndFeel().getComboBoxFont (*combo);
        float widest = 0.0f;

        for (int i = 0; i < combo->getNumItems(); ++i)
            widest = juce::jmax (widest, font.getStringWidthFloat (combo->getItemText (i)));

        // Room for the longest item plus 42 px, at least 108, capped at 46% of the body but never
        // below 108. In a body 492 wide, a longest item of 100 px gives 142, while one of 250 px
        // is capped at 226.
        const int wanted = juce::jmax (108, (int) std::ceil (widest + 42.0f));
        return juce::jmin (wanted, juce::jmax (108, (int) (0.46f * body.getWidth())));
    }

    // Controls other than combo boxes get 38% of the body within 90 to 168; a body 492 wide would
    // give 186 and so gets 168.
    return juce::jlimit (90, 168, (int) (0.38f * body.getWidth()));
}

int MeterCardComponent::getHeaderComponentShortestWidth (juce::ComboBox& combo)
{
    // the look and feel draws the selected item, or else the first of its short forms (lines of the
    // "shortText<item id>" property) that fits, at down to 10 px and narrowed to 0.85, 8 px from the left with 6 px
    // kept free on the right; the widest of the items' shortest forms sets the width every item can show
    float widest = 0.0f;

    for (int i = 0; i < combo.getNumItems(); ++i)
    {
        const auto id = combo.getItemId (i);
        auto forms = juce::StringArray::fromLines (combo.getProperties()["shortText" + juce::String (id)].toString());
        forms.insert (0, combo.getItemText (i));
        forms.removeEmptyStrings();
        float shortest = std::numeric_limits<float>::max();

        for (const auto& form : forms)
            shortest = juce::jmin (
                shortest,
                VeldranixLookAndFeel::getComboTextFont (combo, form).withHeight (10.0f).getStringWidthFloat (form)
                    * 0.85f);

        // An item without any text has no forms and would leave shortest at the largest float, so
        // it is left out.
        if (! forms.isEmpty())
            widest = juce::jmax (widest, shortest);
    }

    const auto arrowShown = combo.findColour (juce::ComboBox::arrowColourId).getAlpha() > 0;
    // Without an arrow, 14 is the 8 px on the left plus the 6 px on the right; a shown arrow takes
    // 20 more. A widest form of 41.6 with the arrow gives 42 + 34 + 1 = 77.
    return (int) std::ceil (widest) + (arrowShown ? 34 : 14) + 1;
}

// Works from the right edge inwards: 44 px stay free for the arrow or undock mark, and the title
// starts 42 px into the body with an 8 px gap before the control. With the body from 4 to 496 and
// a title 80 wide, right is 452 and room is 452 - 90 - 42 - 4 - 8 = 308, so a 142 px selector
// lands at x = 310.
juce::Rectangle<int> MeterCardComponent::getHeaderComponentBounds (juce::Rectangle<float> body) const
{
    const auto titleWidth = getTitleFont().getStringWidthFloat (title.toUpperCase());
    const int t = (int) std::ceil (titleWidth + 10.0f);
    const int right = (int) body.getRight() - 44;
    const int room = right - t - 42 - (int) body.getX() - 8;
    int width = juce::jmin (getHeaderComponentWidth (body), room);

    // A selector with too little room for even its items' shortest forms takes what they need from the title,
    // which is then set smaller (down to 11 px and narrowed, as the header draws it) rather than the selector
    // showing nothing.
    if (auto* combo = dynamic_cast<juce::ComboBox*> (headerComponent.getComponent()))
    {
        if (const int needed = getHeaderComponentShortestWidth (*combo); width < needed)
        {
            // The narrowest title that renderHeaderImage still draws: 11 px instead of 15,
            // squeezed to 0.8. A title 80 wide shrinks to about 47, so 57 with its 10 px margin.
            // Both places must use the same limits.
            const int smallestTitle = (int) std::ceil (titleWidth * 11.0f / getTitleFont().getHeight() * 0.8f + 10.0f);
            width = juce::jmin (needed, right - smallestTitle - 42 - (int) body.getX() - 8);
        }
    }

    // An empty rectangle tells paint that no control is shown, and the title then gets the full
    // room.
    if (width <= 0)
        return {};

    width = juce::jmax (1, width);
    // 11 px above and below the 26 px control centre it in the 48 px header.
    return { right - width, (int) body.getY() + 11, width, 26 };
}

// Renders in physical pixels but draws in the body's logical coordinates through the scale
// transform. The image stays transparent outside the title and marks, so the hover tint and
// divider show through. A controlLeftInBody of -1 means there is no control.
void MeterCardComponent::renderHeaderImage (const HeaderImageKey& key, int controlLeftInBody)
{
    const float bodyW = (float) key.bodyWidth;
    headerImage = MeterLayerImages::make (juce::jmax (1, juce::roundToInt (bodyW * key.scale)),
                                          juce::jmax (1, juce::roundToInt ((float) headerHeight * key.scale)));
    headerImageKey = key;
    ++headerRenderCount;

    juce::Graphics g (headerImage);
    g.addTransform (juce::AffineTransform::scale (key.scale));

    // Title
    float titleRight = bodyW - 44.0f;

    // In a body 492 wide the title may run to 448; a control starting at 306 stops it at 298,
    // which leaves 256 px from its start at 42.
    if (controlLeftInBody >= 0)
        titleRight = juce::jmin (titleRight, (float) controlLeftInBody - 8.0f);

    // a title wider than its room is set smaller, down to 11 px, and then narrowed a little; it is never cut
    g.setColour (key.stacked ? ThemeColours::mutedText : ThemeColours::ink);
    const auto titleText = title.toUpperCase();
    const auto room = juce::jmax (0.0f, titleRight - 42.0f);
    auto titleFont = getTitleFont();
    veldranix::fitFontToWidth (titleFont, titleText, room, 11.0f, 0.8f);
    g.setFont (titleFont);
    g.drawFittedText (titleText, juce::Rectangle<float> (42.0f, 0.0f, room, (float) headerHeight).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.8f);

    // The undock cross takes the same corner, so the arrow gives way while it is shown.
    if (! key.stacked && ! key.undockShown)
    {
        const float x0 = bodyW - 24.0f, x1 = bodyW - 16.0f;
        const float y0 = 0.36f * (float) headerHeight, y1 = 0.64f * (float) headerHeight;
        juce::Path arrow;

        // Points down when expanded and right when collapsed.
        if (key.expanded)
            arrow.addTriangle (x0, y0, x1, y0, (x0 + x1) * 0.5f, y1);
        else
            arrow.addTriangle (x0, y0, x0, y1, x1, (y0 + y1) * 0.5f);

        g.setColour (ThemeColours::ink);
        g.fillPath (arrow);
    }

    // A stacked card cannot be toggled by a click, so six grip dots in two columns take the
    // arrow's place.
    if (key.stacked)
    {
        g.setColour (ThemeColours::mutedText);

        for (float cx : { bodyW - 23.0f, bodyW - 17.0f })
            for (float cy : { 19.0f, 24.0f, 29.0f })
                g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);
    }
}

void MeterCardComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // The body is 8 px smaller than the component, so at this size nothing of it is left to draw.
    if (w <= 8.0f || h <= 8.0f)
        return;

    const auto body = getBodyBounds();
    // A body lower than the header gets a shorter band, into which the header image is squeezed.
    // At the collapsed height of 56 the body is exactly 48 high.
    const float headerBand = juce::jmin (h - 8.0f, (float) headerHeight);
    const bool undockShown = undockHovered && docked && ! stacked;
    juce::Rectangle<int> controlBounds;

    if (headerComponent != nullptr)
        controlBounds = getHeaderComponentBounds (body);

    paintShadowAndBody (g, body);
    paintHeader (g, body, headerBand, undockShown, controlBounds);
    paintUndockMark (g, body, undockShown);
    paintResizeGrip (g, body);

    // 9. Header control
    if (headerComponent != nullptr)
        headerComponent->setBounds (controlBounds);
}

void MeterCardComponent::paintShadowAndBody (juce::Graphics& g, juce::Rectangle<float> body)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // 1. The hard shadow stays put; the body moves up and left by the lift. The opaque body covers the shadow
    //    except along its right and bottom edges, so its inside (away from the rounded, antialiased rim) is left
    //    out of the shadow fill.
    {
        // The saved state ends with this block; otherwise the excluded region would also keep the
        // body fill out of the middle.
        juce::Graphics::ScopedSaveState state (g);
        const auto inner = body.reduced (4.0f);
        // Rounded inwards, so the excluded whole-pixel area never reaches beyond the inset body,
        // even at a fractional lift.
        const auto bodyInside = juce::Rectangle<int>::leftTopRightBottom (
            (int) std::ceil (inner.getX()), (int) std::ceil (inner.getY()), (int) std::floor (inner.getRight()),
            (int) std::floor (inner.getBottom()));

        if (! bodyInside.isEmpty())
            g.excludeClipRegion (bodyInside);

        g.setColour (cardShadowColour);
        // Same size as the body but fixed at 8, so the visible strip is as wide as the lift: 4 px
        // at rest, 8 px when fully raised.
        g.fillRoundedRectangle (8.0f, 8.0f, w - 8.0f, h - 8.0f, 2.0f);
    }

    // 2. Body
    g.setColour (ThemeColours::white);
    g.fillRoundedRectangle (body, 2.0f);
    g.setColour (cardShadowColour);
    g.drawRoundedRectangle (body, 2.0f, 2.5f);
}

void MeterCardComponent::paintHeader (juce::Graphics& g, juce::Rectangle<float> body, float headerBand,
                                      bool undockShown, juce::Rectangle<int> controlBounds)
{
    const float i = 8.0f - lift;

    // 3. Header hover
    if (headerHovered)
    {
        g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 31));
        g.fillRect (juce::Rectangle<float> (body.getX(), body.getY(), body.getWidth(), headerBand));
    }

    // 4. Divider under the header
    if (expanded)
    {
        g.setColour (cardShadowColour);
        // At lift 4 the line covers y from 49 to 51, just above the content, which starts at 52.
        g.fillRect (juce::Rectangle<float> (body.getX(), (float) ((int) (headerBand + i) - 3), body.getWidth(), 2.0f));
    }

    // 5. Accent dot
    const juce::Rectangle<float> dot (i + 16.0f, i + headerBand / 2.0f - 7.0f, 14.0f, 14.0f);
    g.setColour (accent);
    g.fillEllipse (dot);
    g.setColour (accent.darker (0.3f));
    g.drawEllipse (dot, 1.0f);

    // 6. Cached header text and arrow
    HeaderImageKey key;
    key.bodyWidth = (int) body.getWidth();
    key.scale = (float) juce::Component::getApproximateScaleFactorForComponent (this);
    key.expanded = expanded;
    key.stacked = stacked;
    key.undockShown = undockShown;
    // Measured from the body's left edge, so the value does not change while the card lifts and
    // hovering alone causes no new rendering. Without a control both values are 0.
    key.controlX = controlBounds.isEmpty() ? 0 : controlBounds.getX() - (int) body.getX();
    key.controlWidth = controlBounds.isEmpty() ? 0 : controlBounds.getWidth();

    const auto& k = headerImageKey;

    // Anything further that renderHeaderImage comes to depend on has to join the key and this
    // comparison, or an outdated image would stay on screen.
    if (! headerImage.isValid() || k.bodyWidth != key.bodyWidth || k.expanded != key.expanded
        || k.stacked != key.stacked || k.undockShown != key.undockShown || k.controlX != key.controlX
        || k.controlWidth != key.controlWidth || differsInScale (k.scale, key.scale))
    {
        renderHeaderImage (key, controlBounds.isEmpty() ? -1 : key.controlX);
    }

    g.setOpacity (1.0f); // images take the current colour's opacity
    g.drawImage (headerImage, juce::Rectangle<float> (body.getX(), body.getY(), body.getWidth(), headerBand));
}

void MeterCardComponent::paintUndockMark (juce::Graphics& g, juce::Rectangle<float> body, bool undockShown)
{
    const float i = 8.0f - lift;

    // 7. Undock mark of a docked card
    undockArea = { body.getRight() - 40.0f, i, 40.0f, (float) headerHeight };

    if (undockShown)
    {
        const auto c = undockArea.getCentre();
        const float s = 8.0f;

        auto drawCross = [&] (juce::Point<float> centre)
        {
            g.drawLine (centre.x - s, centre.y - s, centre.x + s, centre.y + s, 2.5f);
            g.drawLine (centre.x + s, centre.y - s, centre.x - s, centre.y + s, 2.5f);
        };

        // The dark copy goes first, 1.5 px down and right, so the accent cross lies on top of it.
        g.setColour (cardShadowColour);
        drawCross (c.translated (1.5f, 1.5f));
        g.setColour (accent);
        drawCross (c);
    }
}

void MeterCardComponent::paintResizeGrip (juce::Graphics& g, juce::Rectangle<float> body)
{
    // 8. Resize grip
    if (expanded && ! stacked && constrainSize)
    {
        const float gs = 14.0f;
        const juce::Rectangle<float> grip (body.getRight() - gs - 2.0f, body.getBottom() - gs - 2.0f, gs, gs);
        // The area that reacts is 4 px larger on each side than the drawn grip, 22 x 22 instead of
        // 14 x 14.
        resizeGripArea = grip.expanded (4.0f);

        g.setColour (ThemeColours::mutedText.withAlpha ((juce::uint8) (gripHovered ? 178 : 89)));

        for (int kIndex = 0; kIndex < 3; ++kIndex)
        {
            const float o = (float) kIndex * gs / 3.0f;
            g.drawLine (grip.getRight() - o, grip.getBottom(), grip.getRight(), grip.getBottom() - o, 1.5f);
        }
    }
    else
    {
        // An empty area switches the grip off for the mouse handlers, so a stale one cannot start
        // a resize after the card has collapsed.
        resizeGripArea = {};
    }
}

// Tests the height only, both edges included: y from 4 to 52 at lift 4. mouseMove adds the check
// against the body's sides.
bool MeterCardComponent::isInHeader (juce::Point<float> pos) const
{
    const float dy = pos.y - (8.0f - lift);
    return dy >= 0.0f && dy <= (float) headerHeight;
}

void MeterCardComponent::mouseMove (const juce::MouseEvent& e)
{
    if (stacked)
        return;

    const auto pos = e.position;
    const bool newHeaderHovered = isInHeader (pos) && getBodyBounds().contains (pos);
    // mouseDown relies on this flag rather than testing the area itself, so an undock needs a
    // preceding move over the mark.
    const bool newUndockHovered = docked && ! undockArea.isEmpty() && undockArea.contains (pos);
    const bool newGripHovered =
        expanded && constrainSize && ! resizeGripArea.isEmpty() && resizeGripArea.contains (pos);

    const bool changed =
        newHeaderHovered != headerHovered || newUndockHovered != undockHovered || newGripHovered != gripHovered;

    headerHovered = newHeaderHovered;
    undockHovered = newUndockHovered;
    gripHovered = newGripHovered;

    if (changed)
        repaint();
}

void MeterCardComponent::mouseEnter (const juce::MouseEvent&)
{
    if (stacked)
        return;

    hovered = true;

    if (! isTimerRunning())
        startTimer (16);
}

void MeterCardComponent::mouseExit (const juce::MouseEvent&)
{
    if (stacked)
        return;

    // All hover flags fall together, and the timer then lowers the card to its resting lift.
    headerHovered = hovered = undockHovered = gripHovered = false;

    if (! isTimerRunning())
        startTimer (16);

    repaint();
}

void MeterCardComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;

    // Tested first, so that a press on the grip can never arm a drag or toggle the card.
    if (expanded && ! stacked && constrainSize && ! resizeGripArea.isEmpty() && resizeGripArea.contains (pos))
    {
        resizing = true;
        // Screen positions stay valid while the owner moves or resizes the card during the
        // gesture; positions relative to the card would shift with it.
        resizeStartScreenPos = e.getScreenPosition();
        resizeStartWidth = getWidth();
        resizeStartHeight = getHeight();
        return;
    }

    if (! isInHeader (pos))
        return;

    if (! stacked)
    {
        if (docked && undockHovered)
        {
            if (onUndockRequested)
                onUndockRequested (*this);

            return;
        }

        // Returns without arming, so a press over the control neither drags nor toggles the card.
        if (headerComponent != nullptr && headerComponent->getBounds().toFloat().contains (pos))
            return;
    }

    // Armed is not yet dragging: whether this press becomes a click or a drag is decided by how
    // far mouseDrag sees it travel.
    dragArmed = true;
    dragStarted = false;
    dragStartScreenPos = e.getScreenPosition();
}

void MeterCardComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (resizing)
    {
        const auto delta = e.getScreenPosition() - resizeStartScreenPos;
        // Measured from the size at the press, not from the last step, so rounding and limits do
        // not add up. From 500 x 238, a move by (-350, 20) gives 180 x 258, as 150 is below the
        // least width.
        int width = juce::jmax (minResizeWidth, resizeStartWidth + delta.x);
        int height = juce::jmax (minResizeHeight, resizeStartHeight + delta.y);

        if (constrainSize)
        {
            // The owner's answer is taken as it is; the minimum sizes are not applied to it again.
            const auto corrected = constrainSize (*this, width, height);
            width = corrected.x;
            height = corrected.y;
        }

        // Kept as a content height, so that later layouts reproduce it: 258 - 88 = 170. Setting
        // current and target height as well stops a running animation from pulling the card back.
        userContentHeight = height - cardChromeHeight;
        currentHeight = targetHeight = (float) height;
        setSize (width, height);

        if (content != nullptr)
            content->setVisible (true);

        resized();

        if (onResize)
            onResize (*this, width, height);

        repaint();
        return;
    }

    if (! dragArmed)
        return;

    if (! dragStarted)
    {
        const auto d = e.getScreenPosition() - dragStartScreenPos;
        // The distance is cut to a whole number and must exceed 4, so a drag starts at 5 px: (3,
        // 3) gives 4.24 and stays a click, (3, 4) gives 5 and starts it.
        const auto distance = (int) std::sqrt ((double) d.x * (double) d.x + (double) d.y * (double) d.y);

        if (distance > dragThreshold)
        {
            dragStarted = true;

            if (onDragStart)
                onDragStart (*this, e);
        }
    }

    // Also runs for the event that started the drag, so the owner gets onDragStart and onDrag in
    // turn with the same position.
    if (dragStarted && onDrag)
        onDrag (*this, e);
}

void MeterCardComponent::mouseUp (const juce::MouseEvent& e)
{
    if (resizing)
    {
        resizing = false;

        if (onResizeEnd)
            onResizeEnd (*this, getWidth(), getHeight());

        return;
    }

    if (! dragArmed)
        return;

    // Copied first, because the flags are cleared before the callback or toggle runs.
    const bool wasStarted = dragStarted;
    dragArmed = false;
    dragStarted = false;

    if (wasStarted)
    {
        if (onDragEnd)
            onDragEnd (*this, e);
    }
    else if (! stacked)
    {
        // A press released without passing the threshold counts as a click.
        setExpanded (! expanded, true);
    }
}
