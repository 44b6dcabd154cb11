/*
 * Paints combo boxes, popup menus, toggle bodies and the progress bar in flat rounded shapes. JUCE
 * calls each method during a repaint, and nothing is kept between calls. Combo boxes and menus
 * take their colours from the shown palette, while button bodies and the progress bar use colours
 * set on the component itself. A combo box is painted whole by drawComboBox, body, text and
 * chevron, and the two other combo box overrides keep JUCE from drawing the text a second time.
 * Sizes are clamped at zero, so a very small component gives an empty shape instead of a negative
 * one.
 */
#include "audio_doctor/workspace/AudioDoctorPopupLookAndFeel.h"

#include "audio_doctor/workspace/WorkspacePalette.h"
#include "style/FontFallback.h"
#include "style/TextFitting.h"
#include "style/ThemeColours.h"

namespace veldranix::audio_doctor
{

namespace
{
    // The string goes in with the font because the fallback is worked out for that string: ask
    // again for each text rather than keeping one font for several.
    juce::Font boldFont (const juce::String& text)
    {
        return fontWithCjkFallback (juce::Font (13.0f, juce::Font::bold), text);
    }
} // namespace

void AudioDoctorPopupLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                        const juce::Colour& backgroundColour,
                                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The half pixel inset keeps the thin outline, which straddles the path, inside the component:
    // a 100 x 24 button gives a 99 x 23 rectangle.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                    juce::jmax (0.0f, (float) button.getHeight() - 1.0f));
    // Half the height is the upper limit of the radius: at 16 px high the rectangle is 15 px, so
    // the radius is 7.5 instead of 10.
    const auto radius = juce::jmin (10.0f, r.getHeight() / 2.0f);

    auto body = backgroundColour;
    // Pressed is tested first because a pressed button is usually under the mouse as well.
    // Contrasting moves a dark body lighter and a light one darker, so the same amounts serve dark
    // and light themes.
    if (shouldDrawButtonAsDown)
        body = body.contrasting (0.12f);
    else if (shouldDrawButtonAsHighlighted)
        body = body.contrasting (0.06f);
    g.setColour (body);
    g.fillRoundedRectangle (r, radius);

    g.setColour (WorkspacePalette::shown().controlOutline);
    // A toggle that is on also gets the thicker outline, so its state does not rest on the body
    // colour alone.
    g.drawRoundedRectangle (r, radius, button.getToggleState() ? 1.4f : 0.95f);
}

void AudioDoctorPopupLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int,
                                                int, int, juce::ComboBox& box)
{
    // The radius below is a fixed 14 px. JUCE limits it to half the side, so a body under 28 px
    // high gets fully round ends.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                    juce::jmax (0.0f, (float) height - 1.0f));
    const auto& palette = WorkspacePalette::shown();

    g.setColour (isButtonDown ? palette.comboBodyDown : palette.comboBody);
    g.fillRoundedRectangle (r, 14.0f);

    g.setColour (palette.controlOutline);
    g.drawRoundedRectangle (r, 14.0f, 0.95f);

    // the text keeps clear of the chevron; one too wide is set smaller (down to 10.5 px) and narrowed a little
    // before it is cut
    const auto textColour = palette.comboText;
    const auto text = box.getText().isNotEmpty() ? box.getText() : box.getTextWhenNothingSelected();
    // Of the 40 px held back, 12 lie left of the text and 28 right of it. A 160 px box has 120 px
    // of room: the text ends at 132 and the chevron starts at 138.
    const auto room = juce::jmax (0, width - 40);
    auto font = boldFont (text);
    // This adjusts the font in place, so it has to run before setFont hands the font to the
    // graphics context.
    fitFontToWidth (font, text, (float) room, 10.5f, 0.85f);
    g.setColour (textColour);
    g.setFont (font);
    g.drawFittedText (text, juce::Rectangle<int> (12, 0, room, height), juce::Justification::centredLeft, 1, 0.85f);

    juce::Path arrow;
    const auto cy = (float) height / 2.0f;
    // The chevron is 10 px wide and 6 px deep around width - 17. In a 30 px high box it runs from
    // y 13 down to 19 and back.
    arrow.startNewSubPath ((float) width - 22.0f, cy - 2.0f);
    arrow.lineTo ((float) width - 17.0f, cy + 4.0f);
    arrow.lineTo ((float) width - 12.0f, cy - 2.0f);
    g.setColour (textColour.withAlpha ((juce::uint8) 0xE0));
    g.strokePath (arrow, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void AudioDoctorPopupLookAndFeel::positionComboBoxText (juce::ComboBox&, juce::Label& label)
{
    // drawComboBox draws the text itself: the box's own label stays out of sight.
    label.setBounds ({});
}

void AudioDoctorPopupLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&)
{
    // drawComboBox has drawn it already.
}

void AudioDoctorPopupLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& palette = WorkspacePalette::shown();
    // The whole rectangle is filled first because the rounded body leaves the four corners
    // uncovered.
    g.fillAll (palette.menuBackground);

    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                    juce::jmax (0.0f, (float) height - 1.0f));
    g.setColour (palette.menuBody);
    g.fillRoundedRectangle (r, 12.0f);

    g.setColour (palette.menuOutline);
    g.drawRoundedRectangle (r, 12.0f, 1.0f);
}

juce::Colour AudioDoctorPopupLookAndFeel::menuItemTextColour (bool active)
{
    const auto& palette = WorkspacePalette::shown();
    return active ? palette.menuItemText : palette.menuItemTextDisabled;
}

// The unnamed parameters are not drawn: a submenu arrow, a shortcut, an icon or an item's own text
// colour has no effect on what appears here.
void AudioDoctorPopupLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                     bool, const juce::String& text, const juce::String&,
                                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& palette = WorkspacePalette::shown();

    if (isSeparator)
    {
        g.setColour (palette.menuSeparator);
        // The line stops 10 px short of each side: in a 200 px wide item at x 0 it runs from 10 to
        // 190. A separator carries no text, hence the early return.
        g.fillRect ((float) area.getX() + 10.0f, (float) area.getCentreY(),
                    juce::jmax (0.0f, (float) area.getWidth() - 20.0f), 1.0f);
        return;
    }

    // A disabled item gets no highlight under the mouse, so it does not look as if it could be
    // chosen.
    if (isHighlighted && isActive)
    {
        g.setColour (palette.menuHighlight);
        g.fillRoundedRectangle ((float) area.getX() + 5.0f, (float) area.getY() + 2.0f,
                                juce::jmax (0.0f, (float) area.getWidth() - 10.0f),
                                juce::jmax (0.0f, (float) area.getHeight() - 4.0f), 8.0f);
    }

    // The tick is a 5 px dot from x + 8 to x + 13, inside the 22 px kept free left of the text.
    // Ticked and unticked items therefore line up.
    if (isTicked)
    {
        g.setColour (ThemeColours::cyan);
        g.fillEllipse ((float) area.getX() + 8.0f, (float) area.getCentreY() - 2.5f, 5.0f, 5.0f);
    }

    g.setColour (menuItemTextColour (isActive));
    g.setFont (boldFont (text));
    g.drawText (
        text,
        juce::Rectangle<int> (area.getX() + 22, area.getY(), juce::jmax (0, area.getWidth() - 44), area.getHeight()),
        juce::Justification::centredLeft, true);
}

// drawComboBox reads the shown palette and not these colour ids, so changing them here does not
// change the painted body. They are stored in the box and must be set again for another palette.
void AudioDoctorPopupLookAndFeel::setComboBoxColours (juce::ComboBox& box, const WorkspacePalette& palette)
{
    box.setColour (juce::ComboBox::backgroundColourId, palette.comboBackground);
    box.setColour (juce::ComboBox::textColourId, palette.text);
    box.setColour (juce::ComboBox::outlineColourId, palette.comboOutline);
    box.setColour (juce::ComboBox::arrowColourId, palette.comboArrow);
}

void AudioDoctorPopupLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                                   double progress, const juce::String& textToShow)
{
    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
    const auto radius = (float) height * 0.5f;
    const auto track = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto fill = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.setColour (track);
    g.fillRoundedRectangle (bounds, radius);

    // JUCE uses progress outside 0 to 1 for work of unknown length. Here it is clamped: -1 shows
    // an empty track and 1.5 a full one.
    const auto done = bounds.withWidth (bounds.getWidth() * (float) juce::jlimit (0.0, 1.0, progress));
    {
        // The fill is a plain rectangle clipped to the track's outline, so even a few pixels of
        // progress follow the round end. The saved state drops the clip again at the closing
        // brace.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path outline;
        outline.addRoundedRectangle (bounds, radius);
        g.reduceClipRegion (outline);
        g.setColour (fill);
        g.fillRect (done);
    }

    if (textToShow.isEmpty())
        return;

    // The part of the text over the fill and the part over the track each take the colour that reads there.
    g.setFont (juce::Font ((float) height * 0.62f, juce::Font::bold));
    // Both text passes use this one whole-pixel rectangle, one clipped to it and the other
    // excluding it, so no pixel is painted by both. With a 200 px bar at 0.5 the colour changes at
    // x 100, even in the middle of a letter.
    const auto split = done.toNearestInt();
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (split);
        g.setColour (fill.contrasting (1.0f));
        g.drawText (textToShow, bounds, juce::Justification::centred, false);
    }
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.excludeClipRegion (split);
        g.setColour (track.contrasting (1.0f));
        g.drawText (textToShow, bounds, juce::Justification::centred, false);
    }
}

} // namespace veldranix::audio_doctor
