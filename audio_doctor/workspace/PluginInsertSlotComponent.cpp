#include "audio_doctor/workspace/PluginInsertSlotComponent.h"

#include "style/ColourContrast.h"
#include "style/FontFallback.h"

namespace veldranix::audio_doctor
{

PluginInsertSlotComponent::PluginInsertSlotComponent (juce::String slotLetter)
    : letter (std::move (slotLetter))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PluginInsertSlotComponent::setSlotState (const juce::String& displayName, bool isLoaded, bool isLightTheme)
{
    pluginName = displayName;
    loaded = isLoaded;
    light = isLightTheme;
    repaint();
}

juce::Colour PluginInsertSlotComponent::accentColour (const juce::String& slotLetter)
{
    if (slotLetter == "B") return juce::Colour (0xFFE6335Fu);
    if (slotLetter == "C") return juce::Colour (0xFF22D3EEu);
    return juce::Colour (0xFFFFD166u);
}

juce::String PluginInsertSlotComponent::elideTextToWidth (const juce::Graphics& g, const juce::String& text, float width)
{
    if (text.isEmpty())
        return "Loaded";

    const auto font = g.getCurrentFont();
    auto shortened = text;
    bool dropped = false;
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

    const juce::Colour shadow (light ? 0x269AA5B4u : 0x3D000000u);
    const juce::Colour body (light ? 0xEBFFFFFFu : 0xDB0B1017u);
    const juce::Colour outline (light ? 0x3817202Du : 0x21FFFFFFu);
    const juce::Colour nameText (light ? 0xFF17202Du : 0xFFF3EEE4u);
    const juce::Colour emptyText (light ? 0xFF596272u : 0xADEAF0F8u);

    g.setColour (shadow);
    g.fillRoundedRectangle (r.withY (2.0f), 10.0f);
    g.setColour (body);
    g.fillRoundedRectangle (r, 10.0f);

    if (loaded)
    {
        g.setColour (accent.withAlpha (light ? 0.17f : 0.18f));
        g.fillRoundedRectangle (3.5f, 3.5f, juce::jmax (0.0f, w - 7.0f), juce::jmax (0.0f, h - 7.0f), 8.0f);
        g.setColour (accent.withAlpha (light ? 0.72f : 0.92f));
        g.fillRoundedRectangle (0.5f, 0.5f, 5.0f, juce::jmax (0.0f, h - 1.0f), 2.5f);
    }

    g.setColour (outline);
    g.drawRoundedRectangle (r, 10.0f, 1.0f);

    const auto tw = juce::jmax (0.0f, w - 20.0f);
    const auto th = juce::jmax (0.0f, h - 10.0f);
    const auto line1Height = juce::jmin (th, 18.0f);
    const auto line2Height = juce::jmin (th - line1Height, 15.0f);
    const juce::Rectangle<float> line1 (10.0f, 5.0f, tw, line1Height);
    const juce::Rectangle<float> line2 (10.0f, 5.0f + th - line2Height, tw, line2Height);

    const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold);
    const auto title = loaded ? pluginName : juce::String ("Load");
    g.setFont (fontWithCjkFallback (mono, title));
    const auto shown = loaded ? elideTextToWidth (g, pluginName, tw) : title;
    g.setColour (loaded ? nameText : emptyText);
    g.drawText (shown, line1, juce::Justification::centredLeft, true);

    // the slot's letter line in its accent, darkened or lightened as far as it needs to read on the tile
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
    g.setColour (loaded ? veldranix::withContrastAgainst (accent, body.overlaidWith (accent.withAlpha (light ? 0.17f : 0.18f)), 3.5f)
                        : emptyText);
    g.drawText ("INSERT " + letter, line2, juce::Justification::centredLeft, true);
}

void PluginInsertSlotComponent::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

} // namespace veldranix::audio_doctor
