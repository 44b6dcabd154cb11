/*
 * Shows a plug-in's editor above a bar that holds the output gain field and the Render button.
 * Sizes travel both ways: resized gives the space above the bar to the editor, and
 * childBoundsChanged refits the content when the editor changes its own size, with layingOut
 * keeping the two apart. Typed gain goes through gainTextChanged, which parses it, rewrites the
 * field and tells the owner, while setGainDb rewrites the field silently. The caption and the
 * field's frame are painted from rectangles that resized has set.
 */
#include "audio_doctor/workspace/PluginEditorChromeComponent.h"

#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/workspace/state/OutputGainText.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

namespace
{
    /** Between the end of the "Gain" caption and the gain field. */
    constexpr int captionGap = 8;
} // namespace

PluginEditorChromeComponent::PluginEditorChromeComponent (std::unique_ptr<juce::AudioProcessorEditor> pluginEditor,
                                                          const WorkspacePalette& themePalette, double gain,
                                                          std::function<void (double)> gainChanged,
                                                          std::function<void()> render)
    : editor (std::move (pluginEditor)), palette (themePalette), gainDb (clampOutputGainDb (gain)),
      onGainChanged (std::move (gainChanged)), onRender (std::move (render))
{
    if (editor != nullptr)
        addAndMakeVisible (*editor);

    const auto text = palette.text;
    const auto editing = palette.editorFieldBody;

    gainField.setComponentID ("gainField");
    gainField.setEditable (true, true, false);
    gainField.setJustificationType (juce::Justification::centred);
    gainField.setText (formatOutputGain (gainDb), juce::dontSendNotification);
    gainField.setColour (juce::Label::textColourId, text);
    // Transparent, because paint draws the rounded body and outline underneath; a filled label
    // background would cover them.
    gainField.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    gainField.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    gainField.setColour (juce::Label::textWhenEditingColourId, text);
    gainField.setColour (juce::Label::backgroundWhenEditingColourId, editing);
    gainField.setColour (juce::Label::outlineWhenEditingColourId,
                         juce::Colour (0xFF22D3EEu).withAlpha ((juce::uint8) 140));
    setUseEnglishMonoFont (gainField);
    gainField.onTextChange = [this] { gainTextChanged(); };
    addAndMakeVisible (gainField);

    renderButton.setComponentID ("renderButton");
    renderButton.setColour (juce::TextButton::textColourOffId, text);
    renderButton.setColour (juce::TextButton::textColourOnId, text);
    renderButton.setColour (juce::TextButton::buttonColourId, palette.editorButtonBody);
    renderButton.setColour (juce::TextButton::buttonOnColourId, palette.editorButtonOn);
    setUseEnglishMonoFont (renderButton);
    renderButton.onClick = [this]
    {
        if (onRender)
            onRender();
    };
    addAndMakeVisible (renderButton);

    const auto editorWidth = editor != nullptr ? editor->getWidth() : 0;
    const auto editorHeight = editor != nullptr ? editor->getHeight() : 0;
    // Comes last, since setSize runs resized, which lays out the children added above. An editor
    // of 400 by 300 gives 620 by 366 (320 + 46), and resized then stretches that editor to 620 by
    // 320.
    setSize (juce::jmax (minimumWidth, editorWidth), juce::jmax (320, editorHeight) + barHeight);
}

PluginEditorChromeComponent::~PluginEditorChromeComponent()
{
    // The callbacks are dropped first, so that nothing set off by the teardown reaches the owner.
    // The editor then leaves the child list before its unique_ptr deletes it.
    onGainChanged = nullptr;
    onRender = nullptr;
    gainField.onTextChange = nullptr;
    renderButton.onClick = nullptr;
    if (editor != nullptr)
        removeChildComponent (editor.get());
}

void PluginEditorChromeComponent::setGainDb (double newGainDb)
{
    gainDb = clampOutputGainDb (newGainDb);
    gainField.setText (formatOutputGain (gainDb), juce::dontSendNotification);
}

void PluginEditorChromeComponent::gainTextChanged()
{
    // Stops re-entry: if the owner's callback changes the field's text with a notification, that
    // lands here again and would report a second time.
    if (updating)
        return;

    // The present gain is passed as the fallback for text that holds no number; the owner is
    // called in that case too, with the fallback value.
    gainDb = parseOutputGainText (gainField.getText(), gainDb);
    updating = true;
    gainField.setText (formatOutputGain (gainDb), juce::dontSendNotification);
    if (onGainChanged)
        onGainChanged (gainDb);
    updating = false;
}

void PluginEditorChromeComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bar = juce::jmin (h, barHeight);

    if (editor != nullptr)
    {
        // setBounds makes JUCE call childBoundsChanged, which would otherwise take this layout for
        // a resize wanted by the editor. The setter restores the old value at the end of the
        // block.
        const juce::ScopedValueSetter<bool> laying (layingOut, true);
        editor->setBounds (0, 0, w, h - bar);
    }

    // At 620 by 366 the controls are 32 high at y 327, the gain field spans x 58 to 176 and the
    // Render button x 512 to 610.
    const auto controlHeight = juce::jmax (0, bar - 14);
    const auto y = h - bar + 7;
    const auto left = juce::jmin (w, 210);
    const auto room = juce::jmax (0, left - 20);
    const auto caption = juce::jmin (room, 48);
    // The caption ends a little before the field, so that the field's edge never touches its last letter.
    captionArea = juce::Rectangle<int> (10, y, juce::jmax (0, caption - captionGap), controlHeight).toFloat();
    gainField.setBounds (caption + 10, y, juce::jmin (room - caption, 118), controlHeight);

    // The left group has first claim on the width: at 210 pixels or less nothing remains for the
    // button and its width becomes 0.
    const auto right = juce::jmin (w - left, 118);
    renderButton.setBounds (w + 10 - right, y, juce::jmax (0, right - 20), controlHeight);
}

void PluginEditorChromeComponent::childBoundsChanged (juce::Component* child)
{
    // An editor that resizes itself takes the window along; the bar stays below it.
    if (child != editor.get() || layingOut || editor == nullptr)
        return;
    // An editor that makes itself 800 by 500 asks for 800 by 546; one of 300 by 400 asks for 620
    // by 446.
    const auto wanted =
        juce::Rectangle<int> (juce::jmax (minimumWidth, editor->getWidth()), editor->getHeight() + barHeight);
    // An editor without height is ignored, and one that only moved asks for the present size, so
    // nothing happens.
    if (wanted.getWidth() > 0 && wanted.getHeight() > barHeight && wanted != getLocalBounds())
        setSize (wanted.getWidth(), wanted.getHeight());
}

void PluginEditorChromeComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bar = juce::jmin (h, barHeight);

    g.setColour (palette.editorBar);
    g.fillRect (0, h - bar, w, bar);
    if (w > 0)
    {
        g.setColour (palette.editorBarRule);
        g.fillRect (0, h - bar, w, 1);
    }

    g.setColour (palette.editorCaption);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
    g.drawText ("Gain", captionArea, juce::Justification::centredRight, true);

    const auto field = gainField.getBounds().toFloat();
    g.setColour (palette.editorFieldBody);
    g.fillRoundedRectangle (field, 6.0f);
    g.setColour (palette.editorFieldOutline);
    // The half-pixel inset keeps the one-pixel stroke inside the field's bounds.
    g.drawRoundedRectangle (field.getX() + 0.5f, field.getY() + 0.5f, field.getWidth() - 1.0f, field.getHeight() - 1.0f,
                            6.0f, 1.0f);
}

} // namespace veldranix::audio_doctor
