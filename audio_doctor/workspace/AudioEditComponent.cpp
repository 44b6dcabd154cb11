#include "audio_doctor/workspace/AudioEditComponent.h"

#include "audio_doctor/engine/SourceSlot.h"
#include "style/FontFallback.h"
#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

namespace
{
    constexpr float edgeMarginPx = 14.0f; // the panel's first and last 14 px map to the start and the end
    constexpr int titleBandHeight = 34;
    constexpr int statusBandHeight = 24;
    constexpr int previewIntervalMs = 16;

    juce::String slotTitle (int slot)
    {
        return sourceSlotLabel (slot >= 0 && slot < numSourceSlots ? slot : (int) dryA);
    }
} // namespace

AudioEditComponent::AudioEditComponent (int slot, Asset source, SendCallback sendCallback,
                                        const WorkspacePalette& themePalette)
    : onSend (std::move (sendCallback)), slotIndex (slot), palette (themePalette), asset (std::move (source))
{
    durationSeconds = asset.stats.durationSeconds;
    if (! (durationSeconds > 0.0))
        durationSeconds = (double) asset.buffer.getNumSamples() / juce::jmax (asset.sampleRate, 1.0);
    trimEnd = durationSeconds;

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &playButton, "playButton" },         { &startButton, "startButton" },   { &trimHeadButton, "trimHeadButton" },
        { &trimTailButton, "trimTailButton" }, { &fadeInButton, "fadeInButton" }, { &fadeOutButton, "fadeOutButton" },
        { &sendButton, "sendButton" },
    };
    for (const auto& [button, id] : buttons)
    {
        button->setComponentID (id);
        button->setWantsKeyboardFocus (false);
        button->setColour (juce::TextButton::buttonColourId, palette.editDialog.button);
        button->setColour (juce::TextButton::textColourOffId, palette.editDialog.buttonText);
        button->setColour (juce::TextButton::textColourOnId, palette.editDialog.buttonText);
        button->setLookAndFeel (&buttonLookAndFeel);
        setUseEnglishMonoFont (*button);
        addAndMakeVisible (*button);
    }

    playButton.onClick = [this] { togglePlay(); };
    startButton.onClick = [this] { moveCursorToStart(); };
    trimHeadButton.onClick = [this] { trimHead(); };
    trimTailButton.onClick = [this] { trimTail(); };
    fadeInButton.onClick = [this] { setFadeIn(); };
    fadeOutButton.onClick = [this] { setFadeOut(); };
    sendButton.onClick = [this] { send(); };

    setWantsKeyboardFocus (true);
    setSize (900, 420);
}

AudioEditComponent::~AudioEditComponent()
{
    stopTimer();
    for (auto* button :
         { &playButton, &startButton, &trimHeadButton, &trimTailButton, &fadeInButton, &fadeOutButton, &sendButton })
        button->setLookAndFeel (nullptr);
}

//==============================================================================
void AudioEditComponent::togglePlay()
{
    playing = ! playing;
    playButton.setButtonText (playing ? "Pause" : "Play");
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    if (playing)
        startTimer (previewIntervalMs);
    else
        stopTimer();
    repaint();
}

void AudioEditComponent::stopPreview()
{
    playing = false;
    playButton.setButtonText ("Play");
    stopTimer();
}

void AudioEditComponent::trimHead()
{
    trimStart = cursor < 0.0 ? 0.0 : juce::jmin (trimEnd, cursor);
    repaint();
}

void AudioEditComponent::trimTail()
{
    trimEnd = trimStart > cursor ? trimStart : juce::jmin (juce::jmax (durationSeconds, 0.001), cursor);
    repaint();
}

void AudioEditComponent::setFadeIn()
{
    fadeInMs = fadeInPresetMs;
    repaint();
}

void AudioEditComponent::setFadeOut()
{
    fadeOutMs = fadeOutPresetMs;
    repaint();
}

juce::var AudioEditComponent::buildEditRequest() const
{
    auto edit = std::make_unique<juce::DynamicObject>();
    edit->setProperty ("trimStartS", trimStart);
    edit->setProperty ("trimEndS", trimEnd);
    edit->setProperty ("fadeInMs", fadeInMs);
    edit->setProperty ("fadeOutMs", fadeOutMs);
    edit->setProperty ("snapToZeroCrossing", true);
    return juce::var (edit.release());
}

void AudioEditComponent::send()
{
    repaint();
    // The callback may end in this component's window being closed: it is the last thing done here.
    if (onSend != nullptr)
        onSend (slotIndex, buildEditRequest());
}

void AudioEditComponent::advancePreview (double nowMs)
{
    cursor += (nowMs - lastTickMs) / 1000.0;
    lastTickMs = nowMs;
    if (cursor >= trimEnd)
    {
        cursor = trimStart;
        stopPreview();
    }
    repaint();
}

void AudioEditComponent::timerCallback() { advancePreview (juce::Time::getMillisecondCounterHiRes()); }

//==============================================================================
double AudioEditComponent::timeAtX (float x) const
{
    const auto span = juce::jmax (waveformArea.getWidth() - 2.0f * edgeMarginPx, 0.0f);
    const auto position = span > 0.0f ? (x - (waveformArea.getX() + edgeMarginPx)) / span : 0.0f;
    return (double) juce::jlimit (0.0f, 1.0f, position) * juce::jmax (durationSeconds, 0.001);
}

float AudioEditComponent::xOfTime (double seconds) const
{
    const auto position = juce::jlimit (0.0, 1.0, seconds / juce::jmax (durationSeconds, 0.001));
    return waveformArea.getX() + (float) position * waveformArea.getWidth();
}

juce::String AudioEditComponent::statusText() const
{
    return "trim " + juce::String (trimStart, 3) + "s -> " + juce::String (trimEnd, 3) + "s | fade "
           + juce::String (fadeInMs, 0) + " / " + juce::String (fadeOutMs, 0)
           + " ms | A trim head, S trim tail, D fade in, F fade out";
}

void AudioEditComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! waveformArea.contains (e.position))
        return;

    grabKeyboardFocus();
    dragging = true;
    cursor = selectionStart = selectionEnd = timeAtX (e.position.x);
    repaint();
}

void AudioEditComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    selectionEnd = cursor = timeAtX (e.position.x);
    repaint();
}

void AudioEditComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    if (selectionEnd < selectionStart)
        std::swap (selectionStart, selectionEnd);
    repaint();
}

bool AudioEditComponent::keyPressed (const juce::KeyPress& key)
{
    switch (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()))
    {
        case 'a':
            trimHead();
            return true;
        case 's':
            trimTail();
            return true;
        case 'd':
            setFadeIn();
            return true;
        case 'f':
            setFadeOut();
            return true;
        default:
            return false;
    }
}

//==============================================================================
void AudioEditComponent::resized()
{
    auto area = getLocalBounds().reduced (juce::jmin (18, getWidth() / 2), juce::jmin (18, getHeight() / 2));

    auto buttonRow = area.removeFromBottom (juce::jmin (42, area.getHeight()));
    const std::pair<juce::TextButton*, int> cells[] = {
        { &playButton, 72 },     { &startButton, 72 },  { &trimHeadButton, 88 },
        { &trimTailButton, 88 }, { &fadeInButton, 82 }, { &fadeOutButton, 88 },
    };
    for (const auto& [button, width] : cells)
        button->setBounds (buttonRow.removeFromLeft (juce::jmin (width, buttonRow.getWidth())).reduced (3));
    sendButton.setBounds (buttonRow.removeFromRight (juce::jmin (92, buttonRow.getWidth())).reduced (3));

    // Below the title band: the panel, then the status line 4 px under it, then a gap to the buttons.
    area.removeFromTop (juce::jmin (titleBandHeight + 8, area.getHeight()));
    area.removeFromBottom (juce::jmin (6 + statusBandHeight + 4, area.getHeight()));
    waveformArea = area.toFloat();
}

void AudioEditComponent::updateWaveformCache (int columns)
{
    const auto samples = asset.buffer.getNumSamples();
    const auto channels = asset.buffer.getNumChannels();
    const std::array<int, 3> key { columns, samples, channels };
    if (key == waveformKey)
        return;

    waveformKey = key;
    waveformColumns.assign ((size_t) columns, { 0.0f, 0.0f });
    if (samples <= 0 || channels <= 0)
        return;

    const auto scale = 1.0f / (float) channels;
    for (int column = 0; column < columns; ++column)
    {
        const auto first = (int) ((double) column / columns * samples);
        const auto last =
            juce::jmax (first + 1, juce::jmin (samples, (int) ((double) (column + 1) / columns * samples)));
        float low = 0.0f, high = 0.0f;
        for (int i = first; i < last; ++i)
        {
            float mean = 0.0f;
            for (int channel = 0; channel < channels; ++channel)
                mean += asset.buffer.getSample (channel, i);
            mean *= scale;
            low = juce::jmin (low, mean);
            high = juce::jmax (high, mean);
        }
        waveformColumns[(size_t) column] = { low, high };
    }
}

void AudioEditComponent::paint (juce::Graphics& g)
{
    const auto& inks = palette.editDialog;
    g.fillAll (inks.background);

    const auto width = juce::jmax (0, getWidth() - 36);
    const auto height = juce::jmax (0, getHeight() - 36);
    const auto title = slotTitle (slotIndex) + " Edit  |  " + asset.name;
    g.setColour (inks.title);
    g.setFont (fontWithCjkFallback (juce::Font (18.0f, juce::Font::bold), title));
    g.drawText (title, juce::Rectangle<int> (18, 18, width, juce::jmin (height, titleBandHeight)),
                juce::Justification::centredLeft, true);

    const auto panel = waveformArea;
    g.setColour (inks.panel);
    g.fillRoundedRectangle (panel, 12.0f);
    g.setColour (inks.panelOutline);
    g.drawRoundedRectangle (panel.reduced (0.5f), 12.0f, 1.0f);

    if (asset.buffer.getNumSamples() > 0 && panel.getWidth() >= 1.0f)
    {
        const auto columns = juce::jmax (1, (int) panel.getWidth());
        updateWaveformCache (columns);

        const auto centre = panel.getY() + panel.getHeight() / 2.0f;
        const auto scale = 0.45f * panel.getHeight();
        g.setColour (inks.waveform);
        for (int column = 0; column < columns; ++column)
        {
            const auto [low, high] = waveformColumns[(size_t) column];
            g.fillRect (juce::Rectangle<float> (panel.getX() + (float) column, centre - high * scale, 1.0f,
                                                juce::jmax (1.0f, (high - low) * scale)));
        }
        g.setColour (inks.centreLine);
        g.fillRect (juce::Rectangle<float> (panel.getX(), centre, panel.getWidth(), 1.0f));
    }

    const auto shade = [&g, &panel] (float left, float right, juce::Colour colour)
    {
        if (right > left)
        {
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (left, panel.getY(), right - left, panel.getHeight()));
        }
    };
    const auto selectionLeft = xOfTime (selectionStart), selectionRight = xOfTime (selectionEnd);
    if (std::abs (selectionRight - selectionLeft) > 2.0f)
        shade (juce::jmin (selectionLeft, selectionRight), juce::jmax (selectionLeft, selectionRight),
               inks.selectionShade);
    shade (panel.getX(), xOfTime (trimStart), inks.trimmedShade);
    shade (xOfTime (trimEnd), panel.getRight(), inks.trimmedShade);

    const auto marker = [&g, &panel] (float x, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (x, panel.getY(), 1.0f, panel.getHeight()));
    };
    marker (xOfTime (trimStart), inks.trimStart);
    marker (xOfTime (trimEnd), inks.trimEnd);
    marker (xOfTime (cursor), inks.cursor);

    g.setColour (inks.status);
    g.setFont (juce::Font (13.0f));
    g.drawText (
        statusText(),
        juce::Rectangle<float> (panel.getX(), panel.getBottom() + 4.0f, panel.getWidth(), (float) statusBandHeight),
        juce::Justification::centredLeft, true);
}

} // namespace veldranix::audio_doctor
