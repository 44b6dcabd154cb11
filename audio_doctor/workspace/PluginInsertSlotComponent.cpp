/*
 * Paints one plug-in slot as a tile and passes a mouse release on to onClick. The owner pushes
 * name, loaded flag and palette in through setSlotState, which repaints; paint then works from
 * those copies and the fixed slot letter. The letter picks the accent, which colours the wash, the
 * side bar and the lower text line of a loaded tile.
 */
#include "audio_doctor/workspace/PluginInsertSlotComponent.h"

#include "audio_doctor/workspace/WorkspacePalette.h"
#include "style/ColourContrast.h"
#include "style/FontFallback.h"

namespace veldranix::audio_doctor
{

// Starting with the dark palette keeps the pointer non-null, so the tile can be painted before the
// first setSlotState.
PluginInsertSlotComponent::PluginInsertSlotComponent (juce::String slotLetter)
    : letter (std::move (slotLetter)), palette (&WorkspacePalette::dark())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PluginInsertSlotComponent::setSlotState (const juce::String& displayName, bool isLoaded,
                                              const WorkspacePalette& themePalette)
{
    pluginName = displayName;
    loaded = isLoaded;
    palette = &themePalette;
    repaint();
}

juce::Colour PluginInsertSlotComponent::accentColour (const juce::String& slotLetter)
{
    // the accents of the dark theme, in both themes
    const auto& accents = WorkspacePalette::dark().pluginAccents;
    if (slotLetter == "B")
        return accents[1];
    if (slotLetter == "C")
        return accents[2];
    // Any letter other than B or C ends here, not just A.
    return accents[0];
}

juce::String PluginInsertSlotComponent::elideTextToWidth (const juce::Graphics& g, const juce::String& text,
                                                          float width)
{
    if (text.isEmpty())
        return "Loaded";

    const auto font = g.getCurrentFont();
    auto shortened = text;
    bool dropped = false;
    // The dots count towards the width: at 7 pixels a character and a width of 70, a 12-character
    // name drops to 7 characters plus the dots. The loop stops at 4 characters even if that is
    // still too wide; drawText in paint then cuts the rest.
    while (shortened.length() >= 5 && font.getStringWidthFloat (shortened + "...") > width)
    {
        shortened = shortened.dropLastCharacters (1);
        dropped = true;
    }
    return dropped ? shortened + "..." : text;
}

void PluginInsertSlotComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));
    const auto accent = accentColour (letter);

    const auto shadow = palette->tileShadow;
    const auto body = palette->tileBody;
    const auto outline = palette->tileOutline;
    const auto nameText = palette->tileNameText;
    const auto emptyText = palette->tileEmptyText;

    g.setColour (shadow);
    // Drawn first and 1.5 pixels lower than the body, so that only a strip at the bottom stays
    // visible.
    g.fillRoundedRectangle (r.withY (2.0f), 10.0f);
    g.setColour (body);
    g.fillRoundedRectangle (r, 10.0f);

    if (loaded)
    {
        g.setColour (accent.withAlpha (palette->tileAccentWash));
        g.fillRoundedRectangle (3.5f, 3.5f, juce::jmax (0.0f, w - 7.0f), juce::jmax (0.0f, h - 7.0f), 8.0f);
        g.setColour (accent.withAlpha (palette->tileAccentBar));
        g.fillRoundedRectangle (0.5f, 0.5f, 5.0f, juce::jmax (0.0f, h - 1.0f), 2.5f);
    }

    // Drawn after the wash and the bar, so that the outline lies over their edges.
    g.setColour (outline);
    g.drawRoundedRectangle (r, 10.0f, 1.0f);

    const auto tw = juce::jmax (0.0f, w - 20.0f);
    const auto th = juce::jmax (0.0f, h - 10.0f);
    // The name line is served first. A 50-pixel tile gives lines of 18 and 15 pixels; at 30 pixels
    // the lower line keeps only 2.
    const auto line1Height = juce::jmin (th, 18.0f);
    const auto line2Height = juce::jmin (th - line1Height, 15.0f);
    const juce::Rectangle<float> line1 (10.0f, 5.0f, tw, line1Height);
    const juce::Rectangle<float> line2 (10.0f, 5.0f + th - line2Height, tw, line2Height);

    const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold);
    const auto title = loaded ? pluginName : juce::String ("Load");
    // Must be set before elideTextToWidth, which measures with the context's current font.
    g.setFont (fontWithCjkFallback (mono, title));
    const auto shown = loaded ? elideTextToWidth (g, pluginName, tw) : title;
    g.setColour (loaded ? nameText : emptyText);
    g.drawText (shown, line1, juce::Justification::centredLeft, true);

    // the slot's letter line in its accent, darkened or lightened as far as it needs to read on the tile
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
    // The contrast is taken against body plus wash, the colour really behind the letters; the
    // alpha has to match the wash filled above.
    g.setColour (loaded ? veldranix::withContrastAgainst (
                     accent, body.overlaidWith (accent.withAlpha (palette->tileAccentWash)), 3.5f)
                        : emptyText);
    g.drawText ("INSERT " + letter, line2, juce::Justification::centredLeft, true);
}

void PluginInsertSlotComponent::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

} // namespace veldranix::audio_doctor
