/*
 * Asks whether a plug-in bundle should be loaded into a slot and reports the answer once through
 * onResult. Both buttons lead to deliverResult, which gives up the callback and posts it to the
 * message loop. Painting goes from back to front: the backdrop picture or a gradient under a veil,
 * then the frame, then a text column that shrinks with the height. Apart from the veil's strength,
 * which comes from the palette, the colours are fixed.
 */
#include "audio_doctor/workspace/PluginLoadConfirmComponent.h"

#include "audio_doctor/workspace/WorkspacePalette.h"
#include "style/FontFallback.h"
#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

namespace
{
    const juce::Colour cyan (0xFF22D3EEu);

    // Keeps the inset rectangles below from getting negative sizes when the component is smaller
    // than its margins.
    float nonNegative (float v) noexcept { return juce::jmax (0.0f, v); }
} // namespace

PluginLoadConfirmComponent::PluginLoadConfirmComponent (juce::String slotLetter, juce::String bundlePath,
                                                        juce::Image picture, const WorkspacePalette& themePalette)
    : letter (std::move (slotLetter)), path (std::move (bundlePath)), backdrop (std::move (picture)),
      palette (themePalette)
{
    loadButton.setComponentID ("loadButton");
    loadButton.setColour (juce::TextButton::buttonColourId, cyan.withAlpha ((juce::uint8) 107));
    loadButton.setColour (juce::TextButton::buttonOnColourId, cyan);
    loadButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFF4F8FBu));
    loadButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFFu));
    cancelButton.setComponentID ("cancelButton");
    cancelButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xEB111A24u));
    cancelButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF182332u));
    cancelButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFE8EEF6u));
    cancelButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFFu));

    for (auto* button : { &loadButton, &cancelButton })
    {
        setUseEnglishMonoFont (*button);
        addAndMakeVisible (*button);
    }
    loadButton.onClick = [this] { deliverResult (true); };
    cancelButton.onClick = [this] { deliverResult (false); };
}

void PluginLoadConfirmComponent::deliverResult (bool load)
{
    // A second click, on either button, finds the callback gone and ends here.
    if (! onResult)
        return;

    // Cleared explicitly as well, because a moved-from std::function is not guaranteed to be
    // empty, and the check above depends on it.
    auto callback = std::move (onResult);
    onResult = nullptr;
    // The posted lambda owns the callback and does not capture this, so the receiver may delete
    // the component while handling the answer, and the button's click handler has returned by
    // then.
    juce::MessageManager::callAsync ([callback = std::move (callback), load] { callback (load); });
}

juce::String PluginLoadConfirmComponent::noticeText (const juce::String& slotLetter)
{
    // The Chinese parts need fromUTF8, since a plain char literal given to juce::String is
    // expected to be ASCII. The line break separates the two languages.
    return juce::String::fromUTF8 ("Audio Doctor 将把这个插件载入当前槽位；已有插件会被替换，WET ") + slotLetter
           + juce::String::fromUTF8 (" 已渲染的音频会被清除。\n")
           + "Loading replaces the slot's plug-in and clears WET " + slotLetter + "'s rendered audio.";
}

juce::String PluginLoadConfirmComponent::bundleFileName (const juce::String& fullPath)
{
    // Accepts both separators whatever the platform. Without one the index is -1, so the substring
    // starts at 0 and the whole text is returned; "/VST3/Echo.vst3" gives "Echo.vst3".
    const auto slash = juce::jmax (fullPath.lastIndexOfChar ('/'), fullPath.lastIndexOfChar ('\\'));
    return fullPath.substring (slash + 1);
}

void PluginLoadConfirmComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At 600 by 400 the band is 48, so the buttons are 40 high at y 322, with Load at x 450 and
    // Cancel at x 324, both 116 wide. At a height of 76 or less the button height is 0.
    const auto band = juce::jmin (h - 68, 48);
    const auto buttonHeight = juce::jmax (0, band - 8);
    const auto y = (h - 68) - band + 38;
    const auto loadWidth = juce::jmin (116, juce::jmax (0, w - 68));
    const auto loadX = w - 34 - loadWidth;
    loadButton.setBounds (loadX, y, loadWidth, buttonHeight);
    // Cancel is never wider than Load and gives way first: at a width of 100 Load gets 32 pixels
    // and Cancel 24.
    const auto cancelWidth = juce::jmin (loadWidth, juce::jmax (0, loadX - 10));
    cancelButton.setBounds (loadX - 10 - cancelWidth, y, cancelWidth, buttonHeight);
}

void PluginLoadConfirmComponent::paint (juce::Graphics& g)
{
    paintBackdrop (g);
    paintFrame (g);
    paintTexts (g);
}

void PluginLoadConfirmComponent::paintBackdrop (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Restores the clip region on return; otherwise the frame and the texts would be clipped too.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<int> (2, 2, juce::jmax (0, getWidth() - 3), juce::jmax (0, getHeight() - 3)));
    // The picture keeps its proportions and fills the whole area, so what sticks out on the longer
    // side is cropped.
    if (backdrop.isValid())
        g.drawImage (backdrop, getLocalBounds().toFloat(),
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
    else
    {
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xFF061014u), 0.0f, 0.0f, juce::Colour (0xFF0D111Bu), w, h, false));
        g.fillAll();
    }
    // Laid over the picture and the gradient alike, to keep the light texts readable.
    g.setColour (juce::Colours::black.withAlpha (palette.loadBackdropVeil));
    g.fillAll();
}

void PluginLoadConfirmComponent::paintFrame (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 31), 0.0f, 0.0f,
                                             cyan.withAlpha ((juce::uint8) 31), w, h, false));
    // Filled whole, then covered by the body 1.5 pixels further in, so that the gradient stands
    // out as a thin rim. The body is partly transparent and lets the backdrop show through.
    g.fillRoundedRectangle (1.5f, 1.5f, nonNegative (w - 3.0f), nonNegative (h - 3.0f), 22.0f);
    g.setColour (juce::Colour (0xB8071017u));
    g.fillRoundedRectangle (3.0f, 3.0f, nonNegative (w - 6.0f), nonNegative (h - 6.0f), 20.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 41));
    g.drawRoundedRectangle (2.0f, 2.0f, nonNegative (w - 4.0f), nonNegative (h - 4.0f), 22.0f, 1.1f);
    g.setColour (cyan.withAlpha ((juce::uint8) 107));
    g.drawRoundedRectangle (6.5f, 6.5f, nonNegative (w - 13.0f), nonNegative (h - 13.0f), 17.0f, 1.0f);
}

void PluginLoadConfirmComponent::paintTexts (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The text column, each item within what is left of the height.
    const float x = 33.5f;
    const float width = nonNegative (w - 67.0f);
    float top = 29.5f;
    float budget = nonNegative (h - 59.0f);
    // Hands out the next strip of the column and moves top and budget on. Once the budget is used
    // up the strips have height 0, so later items vanish instead of running past the lower margin;
    // the order of the calls is the layout.
    const auto take = [&] (float height)
    {
        const auto used = juce::jmin (height, budget);
        const juce::Rectangle<float> r (x, top, width, used);
        top += used;
        budget -= used;
        return r;
    };

    const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 15.0f, juce::Font::bold);
    g.setColour (cyan);
    g.setFont (mono);
    g.drawText ("PLUGIN " + letter, take (22.0f), juce::Justification::centredLeft, true);
    // The returned strip is dropped on purpose: the call only leaves a gap.
    take (8.0f);

    const auto heading = juce::String::fromUTF8 ("确认载入插件 / Confirm Plugin Load");
    g.setColour (juce::Colour (0xFFF4F8FBu));
    // The font is chosen for the very text it draws, here mixed Chinese and English, so a changed
    // heading has to go through both calls.
    g.setFont (fontWithCjkFallback (juce::Font (30.0f, juce::Font::bold), heading));
    g.drawFittedText (heading, take (42.0f).toNearestInt(), juce::Justification::centredLeft, 1, 0.7f);
    take (8.0f);

    const auto name = bundleFileName (path);
    g.setColour (juce::Colour (0xFFFDFBF3u));
    g.setFont (
        fontWithCjkFallback (juce::Font (juce::Font::getDefaultMonospacedFontName(), 23.0f, juce::Font::bold), name));
    g.drawFittedText (name, take (34.0f).toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);

    g.setColour (juce::Colour (0xD1D3DDE8u));
    g.setFont (fontWithCjkFallback (juce::Font (13.5f), path));
    // Two lines are allowed, as a full path is often longer than the column is wide.
    g.drawFittedText (path, take (44.0f).withX (34.0f).toNearestInt(), juce::Justification::centredLeft, 2, 0.8f);
    take (10.0f);

    const auto box = take (78.0f);
    // The items above use 168 of the budget, so at a height of 250 the box gets 23 pixels, at 227
    // or less it is skipped, and it needs 305 for its full 78.
    if (box.getHeight() > 0.0f)
    {
        g.setColour (juce::Colour (0xB80C1720u));
        g.fillRoundedRectangle (box, 12.0f);
        g.setColour (juce::Colour (0xFFFFD166u).withAlpha ((juce::uint8) 209));
        g.fillRoundedRectangle (box.withWidth (4.0f), 2.0f);

        const auto notice = noticeText (letter);
        g.setColour (juce::Colour (0xFFE8EEF6u));
        g.setFont (fontWithCjkFallback (juce::Font (14.5f, juce::Font::bold), notice));
        // Starts 18.5 pixels inside the box to clear the 4-pixel bar at its left edge; the full
        // box leaves 58 pixels of height for up to three lines.
        const juce::Rectangle<float> inside (52.0f, box.getY() + 10.0f, nonNegative (width - 36.0f),
                                             nonNegative (box.getHeight() - 20.0f));
        g.drawFittedText (notice, inside.toNearestInt(), juce::Justification::centredLeft, 3, 0.85f);
    }
}

} // namespace veldranix::audio_doctor
