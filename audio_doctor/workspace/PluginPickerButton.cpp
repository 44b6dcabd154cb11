/*
 * Paints the button entirely by itself: body and rim first, then the label over them. The palette
 * and accentColour are read afresh on each paint.
 */
#include "audio_doctor/workspace/PluginPickerButton.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Scales red, green and blue alike and clamps them to 0..255, leaving alpha alone: a channel
    // of 200 at 1 / 1.2 becomes 167.
    juce::Colour scaledChannels (juce::Colour colour, float factor)
    {
        const auto scale = [factor] (juce::uint8 channel)
        { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) channel * factor)); };
        return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()),
                             colour.getAlpha());
    }
} // namespace

void PluginPickerButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto& inks = palette->chooser;
    const auto ink = inks.buttonInk;
    const auto r = getLocalBounds().toFloat().reduced (0.5f);

    if (primary)
    {
        g.setColour (isDown ? scaledChannels (accentColour, 1.0f / 1.2f) : accentColour);
        g.fillRoundedRectangle (r, 8.0f);
        // A divisor above 1 makes the rim darker than the body; it must not be zero.
        g.setColour (scaledChannels (accentColour, 1.0f / inks.primaryRimDivisor));
        g.drawRoundedRectangle (r, 8.0f, 1.4f);
    }
    else
    {
        // Pressed is tested first, since JUCE reports a held button as highlighted too.
        if (isDown)
            g.setColour (ink.withAlpha (inks.buttonDownAlpha));
        else if (isHighlighted)
            g.setColour (ink.withAlpha (inks.buttonHoverAlpha));
        else
            g.setColour (juce::Colours::transparentBlack);
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (ink.withAlpha (inks.buttonOutlineAlpha));
        g.drawRoundedRectangle (r, 8.0f, 1.05f);
    }

    if (! isEnabled())
        g.setOpacity (0.5f);
    // Dark text on a light accent, white on a dark one (the light theme's accents are dark).
    const auto onAccent =
        accentColour.getPerceivedBrightness() > 0.5f ? juce::Colour (0xFF080A0Fu) : juce::Colours::white;
    // The cast picks the 0 to 255 overload of withAlpha: 0xEB is 235, about 92% opaque.
    g.setColour (primary ? onAccent : ink.withAlpha ((juce::uint8) 0xEB));
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText (getButtonText(), getLocalBounds().reduced (4, 0), juce::Justification::centred, true);
}

} // namespace veldranix::audio_doctor
