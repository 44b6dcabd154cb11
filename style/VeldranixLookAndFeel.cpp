/*
 * Draws the program's standard controls flat and holds the free helpers that mark components
 * through their property sets. The constructor puts the palette into the look and feel's colour
 * table; most draw methods read it back with findColour, so a colour set on a single component
 * wins, while the group, scroll bar and tab methods take palette entries directly. Text mostly
 * takes one path: the component's marker and the text choose a font, fontWithCjkFallback adapts it
 * to that text, and then it is drawn. No drawing state is kept between calls, so the order of
 * painting inside each method is what makes the picture.
 */
#include "style/VeldranixLookAndFeel.h"

#include "style/FontFallback.h"
#include "style/TextFitting.h"
#include "style/ThemeColours.h"

//==============================================================================
const juce::Identifier& englishMonoPropertyId()
{
    // Writer and reader of the marker both take the name from here, so the two cannot drift apart.
    static const juce::Identifier id ("veldranix_ios_english_mono");
    return id;
}

void setUseEnglishMonoFont (juce::Component& component)
{
    // Setting a property does not repaint anything, so a component already on screen shows the
    // change at its next paint.
    component.getProperties().set (englishMonoPropertyId(), true);
}

bool usesEnglishMonoFont (const juce::Component& component)
{
    // The default covers components that were never marked.
    return (bool) component.getProperties().getWithDefault (englishMonoPropertyId(), false);
}

void setFramedButton (juce::Component& button)
{
    // The same name is written out again in isFramedButton; change both together, or marks set
    // here are no longer found.
    static const juce::Identifier framed ("veldranix_framed_button");
    button.getProperties().set (framed, true);
}

bool isFramedButton (const juce::Component& button)
{
    static const juce::Identifier framed ("veldranix_framed_button");
    if ((bool) button.getProperties().getWithDefault (framed, false))
        return true;
    // Looks at the direct parent alone: a button nested deeper inside an alert does not count.
    // Without a parent the cast yields null and the answer is false.
    return dynamic_cast<const juce::AlertWindow*> (button.getParentComponent()) != nullptr;
}

bool isLatinOnlyText (const juce::String& text)
{
    // A text of punctuation or spaces, or an empty one, is not Latin by this rule, so it keeps the
    // default font.
    bool hasLetterOrDigit = false;

    // Walks whole code points, not bytes; getAndAdvance moves the pointer, which is why the loop
    // header has no step.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();

        // One such character decides for the whole text, wherever it stands. Characters between
        // ASCII and this limit neither qualify a text nor rule it out: "é" alone gives false, "é1"
        // gives true.
        if (c >= 0x4E00u)
            return false;

        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            hasLetterOrDigit = true;
    }

    return hasLetterOrDigit;
}

void drawPaperGrid (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Lines start at the area's own left and top edges, so the grid moves with the area and is not
    // tied to the window.
    auto drawLines = [&] (float step, juce::uint8 alpha)
    {
        g.setColour (juce::Colours::black.withAlpha (alpha));

        // The cast drops the fraction so that a vertical line fills one whole pixel column instead
        // of being smeared over two.
        for (float x = area.getX(); x < area.getRight(); x += step)
            g.fillRect (juce::Rectangle<float> ((float) (int) x, area.getY(), 1.0f, area.getHeight()));

        for (float y = area.getY(); y < area.getBottom(); y += step)
            g.fillRect (juce::Rectangle<float> (area.getX(), (float) (int) y, area.getWidth(), 1.0f));
    };

    // 80 is five times 16, so every fifth fine line is painted over again by the coarse pass. The
    // alphas add up there to about 35: 12, plus 24 on what the first pass left uncovered.
    drawLines (16.0f, 12);
    drawLines (80.0f, 24);
}

//==============================================================================
VeldranixLookAndFeel::VeldranixLookAndFeel()
{
    using TC = juce::Colour;
    const auto transparent = juce::Colours::transparentBlack;
    const TC white = ThemeColours::white, ink = ThemeColours::ink, cream = ThemeColours::cream;

    // These are defaults for the framework's own drawing as well, which is why it lists controls
    // that have no draw method in this class, such as the file browser. Foreground and background
    // belong together: the almost solid ink of a highlighted file row needs the white highlighted
    // text.
    const std::pair<int, juce::Colour> table[] = {
        { juce::ResizableWindow::backgroundColourId, white },
        { juce::TextButton::buttonColourId, white },
        { juce::TextButton::buttonOnColourId, ink },
        { juce::TextButton::textColourOffId, ink },
        { juce::TextButton::textColourOnId, white },
        { juce::ComboBox::backgroundColourId, cream },
        { juce::ComboBox::textColourId, ink },
        { juce::ComboBox::outlineColourId, ink },
        { juce::ComboBox::arrowColourId, ink },
        { juce::Label::textColourId, ink },
        { juce::Label::backgroundColourId, transparent },
        { juce::TextEditor::backgroundColourId, cream },
        { juce::TextEditor::textColourId, ink },
        { juce::TextEditor::outlineColourId, ink },
        { juce::TextEditor::focusedOutlineColourId, ink },
        { juce::TextEditor::highlightColourId, ink.withAlpha ((juce::uint8) 38) },
        { juce::ListBox::backgroundColourId, transparent },
        { juce::ListBox::textColourId, ink },
        { juce::ListBox::outlineColourId, ink.withAlpha ((juce::uint8) 76) },
        { juce::ToggleButton::textColourId, ink },
        { juce::ToggleButton::tickColourId, ink },
        { juce::ToggleButton::tickDisabledColourId, ThemeColours::mutedText },
        { juce::Slider::thumbColourId, ink },
        { juce::Slider::trackColourId, ink.withAlpha ((juce::uint8) 51) },
        { juce::Slider::backgroundColourId, white },
        { juce::ScrollBar::thumbColourId, ink.withAlpha ((juce::uint8) 89) },
        { juce::ScrollBar::trackColourId, ThemeColours::paper },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, ink.withAlpha ((juce::uint8) 235) },
        { juce::DirectoryContentsDisplayComponent::textColourId, ink },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, white },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, white },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, ink },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId, ink },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, white },
        { juce::FileBrowserComponent::filenameBoxTextColourId, ink },
        { juce::FileChooserDialogBox::titleTextColourId, ink }, // on the dialogs' cream
        { juce::GroupComponent::outlineColourId, ink },
        { juce::GroupComponent::textColourId, ink },
        { juce::AlertWindow::backgroundColourId, white },
        { juce::AlertWindow::textColourId, ink },
        { juce::AlertWindow::outlineColourId, ink },
        { juce::PopupMenu::backgroundColourId, cream },
        { juce::PopupMenu::textColourId, ink },
        { juce::PopupMenu::highlightedBackgroundColourId, ink.withAlpha ((juce::uint8) 20) },
        { juce::PopupMenu::highlightedTextColourId, ink },
    };

    // Runs after the base constructor has set its own scheme, so ids missing from the table keep
    // the framework's colours.
    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

bool VeldranixLookAndFeel::shouldUseEnglishMono (const juce::Component& component, const juce::String& text)
{
    // The marker belongs to the component but the text is tested at each call, so a marked button
    // changes face by itself when its text is translated.
    return usesEnglishMonoFont (component) && isLatinOnlyText (text);
}

juce::Font VeldranixLookAndFeel::makeEnglishMonoFont (float height)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::bold);
}

juce::Font VeldranixLookAndFeel::makeDefaultFont (float height, int styleFlags)
{
    return juce::Font (height, styleFlags);
}

juce::Font VeldranixLookAndFeel::getButtonTextFont (const juce::Component& button, const juce::String& text)
{
    // The sizes are fixed and ignore the button's height, unlike getTextButtonFont.
    return shouldUseEnglishMono (button, text) ? makeEnglishMonoFont (15.5f)
                                               : makeDefaultFont (14.0f, juce::Font::bold);
}

juce::Font VeldranixLookAndFeel::getToggleTextFont (const juce::Component& button, const juce::String& text)
{
    return shouldUseEnglishMono (button, text) ? makeEnglishMonoFont (14.0f)
                                               : makeDefaultFont (13.0f, juce::Font::bold);
}

juce::Font VeldranixLookAndFeel::getComboTextFont (const juce::Component& box, const juce::String& text)
{
    return shouldUseEnglishMono (box, text) ? makeEnglishMonoFont (14.5f) : makeDefaultFont (13.0f, juce::Font::bold);
}

//==============================================================================
void VeldranixLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The text colour also serves as frame, hover tint and pressed fill, so giving a button
    // another text colour recolours all of them. The background colour passed in is not used.
    const auto c = button.findColour (juce::TextButton::textColourOffId);
    // The half-pixel inset centres a 1 px stroke on the outermost pixels: a button 100 wide gets a
    // frame from 0.5 to 99.5. The clamp keeps an empty button from giving a negative size.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                    juce::jmax (0.0f, (float) button.getHeight() - 1.0f));

    // Tested before the hover state because a pressed button is normally under the mouse too.
    // drawButtonText switches to the "on" text colour in the same state, otherwise the text would
    // vanish in this fill.
    if (shouldDrawButtonAsDown)
    {
        g.setColour (c);
        g.fillRoundedRectangle (r, 2.0f);
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        // The hover tint covers only about 8%, so a framed button needs its face painted first or
        // the background would show through.
        if (isFramedButton (button))
        {
            g.setColour (button.findColour (juce::TextButton::buttonColourId));
            g.fillRoundedRectangle (r, 2.0f);
        }
        g.setColour (c.withAlpha ((juce::uint8) 20));
        g.fillRoundedRectangle (r, 2.0f);
        g.setColour (c.withAlpha ((juce::uint8) 153));
        g.drawRoundedRectangle (r, 2.0f, 1.5f);
    }
    else if (isFramedButton (button))
    {
        // Idle, a framed button still shows its face and frame.
        g.setColour (button.findColour (juce::TextButton::buttonColourId));
        g.fillRoundedRectangle (r, 2.0f);
        g.setColour (c.withAlpha ((juce::uint8) 115));
        g.drawRoundedRectangle (r, 2.0f, 1.0f);
    }
}

juce::Font VeldranixLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The framework asks for this font when it measures a text button; drawButtonText uses
    // getButtonTextFont instead. At a height of 30 the monospaced font is 14.4 and the default one
    // 16, since 0.6 * 30 = 18 is capped.
    const float h = (float) buttonHeight;

    if (shouldUseEnglishMono (button, button.getButtonText()))
        return makeEnglishMonoFont (juce::jmin (0.48f * h, 16.0f));

    return makeDefaultFont (juce::jmin (0.6f * h, 16.0f), juce::Font::plain);
}

void VeldranixLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool,
                                           bool shouldDrawButtonAsDown)
{
    const auto text = button.getButtonText();
    g.setFont (fontWithCjkFallback (getButtonTextFont (button, text), text));
    g.setColour (button.findColour (shouldDrawButtonAsDown ? juce::TextButton::textColourOnId
                                                           : juce::TextButton::textColourOffId));
    // The final true ends a text that is too wide with an ellipsis.
    g.drawText (text, 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, true);
}

void VeldranixLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                             bool shouldDrawButtonAsHighlighted, bool)
{
    const float h = (float) button.getHeight();
    const auto t = button.findColour (juce::ToggleButton::tickColourId);
    // A 16 px box centred on the height: in a button 24 high it runs from y 4 to 20.
    const juce::Rectangle<float> box (4.0f, (h - 16.0f) / 2.0f, 16.0f, 16.0f);

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (t.withAlpha ((juce::uint8) 15));
        g.fillRoundedRectangle (box, 1.0f);
        g.setColour (t.withAlpha ((juce::uint8) 178));
        g.drawRoundedRectangle (box, 1.0f, 2.0f);
    }
    else
    {
        g.setColour (t.withAlpha ((juce::uint8) 102));
        g.drawRoundedRectangle (box, 1.0f, 1.5f);
    }

    if (button.getToggleState())
    {
        g.setColour (t);
        // The tick is a filled square inset 2 px on each side of the box, so its numbers must
        // follow any change of the box.
        g.fillRoundedRectangle (juce::Rectangle<float> (6.0f, (h - 16.0f) / 2.0f + 2.0f, 12.0f, 12.0f), 1.0f);
    }

    const auto text = button.getButtonText();
    g.setFont (fontWithCjkFallback (getToggleTextFont (button, text), text));
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    // The text starts 6 px right of the box, which ends at x 20; the clamp covers buttons narrower
    // than 26.
    g.drawText (text, 26, 0, juce::jmax (0, button.getWidth() - 26), button.getHeight(),
                juce::Justification::centredLeft, true);
}

void VeldranixLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int,
                                         int, juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    const auto textColour = box.findColour (juce::ComboBox::textColourId);
    const auto backgroundColour = box.findColour (juce::ComboBox::backgroundColourId);

    // An idle box paints no background or frame here, so what lies behind it shows.
    if (isButtonDown)
    {
        g.setColour (textColour);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    }
    else if (box.isMouseOver (false))
    {
        g.setColour (textColour.withAlpha ((juce::uint8) 15));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
        g.setColour (textColour.withAlpha ((juce::uint8) 153));
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 2.0f, 1.5f);
    }

    // While pressed the box is filled with the text colour, so text and arrow swap to the
    // background colour to stay readable.
    const auto drawColour = isButtonDown ? backgroundColour : textColour;

    // The text keeps clear of the arrow. One wider than its room is set smaller, down to 10 px, and narrowed a
    // little; when even that does not fit, the item's short forms (lines of the box's "shortText<item id>"
    // property) stand in for it, the first that fits; failing those the text is cut as a last resort.
    const auto arrowShown = box.findColour (juce::ComboBox::arrowColourId).getAlpha() > 0;
    // The text starts at x 8. In a box 100 wide with an arrow the room is 66, so the text ends at
    // 74, 5 px before the arrow at 79; without an arrow 6 px stay free at the right.
    const auto room = (float) juce::jmax (0, width - (arrowShown ? 34 : 14));
    // Used for both the fit test and the drawing, so that a text judged to fit is also drawn
    // uncut.
    constexpr float narrowest = 0.85f;

    // Item 3 reads the property "shortText3". A missing property gives an empty string and so adds
    // no short forms.
    auto candidates =
        juce::StringArray::fromLines (box.getProperties()["shortText" + juce::String (box.getSelectedId())].toString());
    // The full text goes first because the first fit wins; short forms should therefore be listed
    // from longest to shortest.
    candidates.insert (0, box.getText());
    // Done after the insert so that the box's own text is dropped too when it is empty; with no
    // candidates left, no text is drawn.
    candidates.removeEmptyStrings();

    juce::Font font;
    juce::String text;

    for (const auto& candidate : candidates)
    {
        // Made anew for each candidate, since a failed fit leaves the font shrunk and each
        // candidate may need another typeface.
        font = fontWithCjkFallback (getComboTextFont (box, candidate), candidate);

        // With a room of 66 and a 13 px font, a text 90 wide would need 9.5 px, so it is set at
        // 10; it is then about 69 wide, and narrowed to 0.85 about 59, which fits. One 120 wide
        // still takes about 78 and fails.
        if (veldranix::fitFontToWidth (font, candidate, room, 10.0f, narrowest))
        {
            text = candidate;
            break;
        }
    }

    if (text.isEmpty() && ! candidates.isEmpty())
    {
        // Falls back to the full text, not to the last short form tried, whose font the variable
        // still holds.
        text = candidates[0];
        font = fontWithCjkFallback (getComboTextFont (box, text), text);
        font.setHeight (10.0f);
    }

    g.setColour (drawColour);
    g.setFont (font);
    g.drawFittedText (text, 8, 0, (int) room, height, juce::Justification::centredLeft, 1, narrowest);

    // a box whose arrow colour is transparent shows no arrow (and gives its room to the text)
    if (arrowShown)
    {
        juce::Path arrow;
        // A triangle 10 wide and 6 high pointing down, in the colour set for the text: in a box of
        // 100 by 24 its corners are (79, 9), (89, 9) and (84, 15).
        arrow.addTriangle (w - 21.0f, h / 2.0f - 3.0f, w - 11.0f, h / 2.0f - 3.0f, w - 16.0f, h / 2.0f + 3.0f);
        g.fillPath (arrow);
    }
}

juce::Font VeldranixLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // drawComboBox takes its font from getComboTextFont, so a change here does not alter the text
    // it paints.
    if (shouldUseEnglishMono (box, box.getText()))
        return makeEnglishMonoFont (13.0f);

    return makeDefaultFont (juce::jmin (0.85f * (float) box.getHeight(), 16.0f), juce::Font::plain);
}

void VeldranixLookAndFeel::positionComboBoxText (juce::ComboBox&, juce::Label& label)
{
    // drawComboBox draws the text itself.
    label.setBounds (0, 0, 0, 0);
    // A visible label would paint the same text a second time.
    label.setVisible (false);
}

void VeldranixLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (fontWithCjkFallback (getLabelFont (label), label.getText()));

    // Only the text keeps inside the border; the background above fills the whole label.
    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    // A label that allows it is set narrower, on one line, before anything is cut.
    if (const auto minimumScale = label.getMinimumHorizontalScale(); minimumScale > 0.0f && minimumScale < 1.0f)
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(), 1, minimumScale);
    else
        g.drawText (label.getText(), textArea, label.getJustificationType(), true);
}

juce::Font VeldranixLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();

    // A new font is built here, so just the height and the italic style carry over from the
    // label's own font.
    if (shouldUseEnglishMono (label, label.getText()))
        return juce::Font (juce::Font::getDefaultMonospacedFontName(), font.getHeight(),
                           juce::Font::bold | (font.isItalic() ? juce::Font::italic : 0));

    // Labels come out bold whatever style they were given, but keep their own typeface name and
    // height.
    return font.withStyle (juce::Font::bold);
}

void VeldranixLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The argument counts focus held by a child of the editor too. The constructor gives both ids
    // the same ink, so focus becomes visible only where an editor sets its own colours.
    const auto colour = editor.findColour (editor.hasKeyboardFocus (true) ? juce::TextEditor::focusedOutlineColourId
                                                                          : juce::TextEditor::outlineColourId);
    g.setColour (colour);
    // The 2.5 px stroke is centred half a pixel inside the edge, so its outer part is clipped and
    // about 1.75 px remain visible.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                            juce::jmax (0.0f, (float) height - 1.0f), 2.0f, 2.5f);
}

void VeldranixLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height,
                                                      const juce::String& text, const juce::Justification&,
                                                      juce::GroupComponent&)
{
    const auto font = makeDefaultFont (13.0f, juce::Font::bold);
    // The 12 px are a gap of 6 on each side of the title. Measured with the font it is drawn in, a
    // title 100 wide gets a patch from x 8 to 120 and stands from 14 to 114.
    const float tw = fontWithCjkFallback (font, text).getStringWidthFloat (text) + 12.0f;
    const float th = font.getHeight();

    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 64));
    // The top line runs through the middle of the title's height, and the height is reduced to
    // match so that the bottom line stays half a pixel inside the component.
    g.drawRoundedRectangle (0.5f, th / 2.0f + 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                            juce::jmax (0.0f, (float) height - th / 2.0f - 1.0f), 2.0f, 1.0f);

    g.setColour (ThemeColours::cream);
    // Interrupts the frame behind the title, so it must come after the frame and before the text.
    // It matches its surroundings where the group stands on cream.
    g.fillRect (juce::Rectangle<float> (8.0f, 0.0f, tw, th));

    g.setColour (ThemeColours::ink);
    g.setFont (fontWithCjkFallback (font, text));
    g.drawText (text, juce::Rectangle<float> (14.0f, 0.0f, tw - 12.0f, th), juce::Justification::centredLeft, true);
}

void VeldranixLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                          bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                          bool isMouseOver, bool)
{
    g.setColour (ThemeColours::paper);
    g.fillRect (x, y, width, height);

    // Without a thumb, the bare track is all that is drawn.
    if (thumbSize < 1)
        return;

    // The thumb is inset 1 px across the bar but takes its full length along it: a vertical bar 12
    // wide at x 0 gets a thumb from 1 to 11.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x + 1, thumbStartPosition, width - 2, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y + 1, thumbSize, height - 2);

    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) (isMouseOver ? 140 : 89)));
    g.fillRect (thumb);
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 153));
    g.drawRect (thumb, 1);
}

void VeldranixLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto c = slider.findColour (juce::Slider::thumbColourId);
    const float cy = (float) y + (float) height / 2.0f;

    g.setColour (c.withAlpha ((juce::uint8) 51));
    g.fillRect (juce::Rectangle<float> ((float) x, cy - 2.0f, (float) width, 4.0f));

    g.setColour (c);
    // The filled part ends at the thumb's centre: with x 10 and a position of 60 it is 50 long. A
    // position left of the track gives no fill instead of a negative width.
    g.fillRect (juce::Rectangle<float> ((float) x, cy - 2.0f, juce::jmax (0.0f, sliderPos - (float) x), 4.0f));

    const bool active = slider.isMouseOverOrDragging() || slider.isMouseButtonDown();
    g.setColour (active ? c : c.withAlpha ((juce::uint8) 217));
    // Painted last to cover the end of the fill. It is centred on the position, so at either end
    // of the track it reaches 7 px beyond.
    g.fillRect (juce::Rectangle<float> (sliderPos - 7.0f, cy - 10.0f, 14.0f, 20.0f));
}

void VeldranixLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                          bool isMouseDown)
{
    const auto area = button.getActiveArea();
    juce::Colour textColour = ThemeColours::mutedText;

    // The selected state comes first, so hovering over the current tab changes nothing.
    if (button.getToggleState())
    {
        g.setColour (ThemeColours::cream.brighter (0.05f));
        g.fillRect (area);
        g.setColour (ThemeColours::ink);
        // A 2 px underline within the tab: in one 30 high it takes the last two rows, 28 and 29.
        g.fillRect (area.getX(), area.getBottom() - 2, area.getWidth(), 2);
        textColour = ThemeColours::ink;
    }
    else if (isMouseOver || isMouseDown)
    {
        g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 15));
        g.fillRect (area);
    }

    g.setColour (textColour);
    // Tabs do not consult the monospace marker; just the CJK fallback depends on their text.
    g.setFont (fontWithCjkFallback (makeDefaultFont (13.0f, juce::Font::bold), button.getButtonText()));
    g.drawText (button.getButtonText(), area, juce::Justification::centred, true);
}

void VeldranixLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar& bar, juce::Graphics& g)
{
    const auto area = bar.getLocalBounds().toFloat();
    g.setColour (ThemeColours::cream);
    g.fillRect (area);
    // The grid lines are translucent, so the cream has to be down first.
    drawPaperGrid (g, area);
}
