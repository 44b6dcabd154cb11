/*
 * Lets the user set trims and fades on a source while looking at its waveform, then hands them on
 * as a request; the audio itself is only read. Buttons, keys and mouse change a few times in
 * seconds and fade lengths in milliseconds, and send packs these for the callback. A background
 * reader reduces the source to low and high pairs per block and raises a flag when they are
 * complete. Only then does paint, on the message thread, turn the blocks into one column per
 * pixel. The preview is a timer that moves the cursor by elapsed time.
 */
#include "audio_doctor/workspace/AudioEditComponent.h"

#include "audio_doctor/engine/SourceSlot.h"
#include "style/FontFallback.h"
#include "style/VeldranixLookAndFeel.h"

#include <limits>
#include <system_error>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr float edgeMarginPx = 14.0f; // the panel's first and last 14 px map to the start and the end
    constexpr int titleBandHeight = 34;
    constexpr int statusBandHeight = 24;
    // About 60 updates a second. Each step is measured on the clock, so this value sets how smooth
    // the cursor moves and not how fast.
    constexpr int previewIntervalMs = 16;

    // A slot outside the known range is titled as dryA, which keeps the label lookup in range.
    // Only the title is affected: send passes slotIndex on unchanged.
    juce::String slotTitle (int slot)
    {
        return sourceSlotLabel (slot >= 0 && slot < numSourceSlots ? slot : (int) dryA);
    }

    // One watch is shared by all editors. It is atomic because the background reader loads it
    // while another thread may be setting it.
    std::atomic<AudioEditComponent::WaveformWatch> waveformWatch { nullptr };
} // namespace

// The watch is called on the reading thread before the first block is read, so it must not touch
// components. A null watch turns it off.
void AudioEditComponent::setWaveformWatch (WaveformWatch watch) noexcept { waveformWatch.store (watch); }

AudioEditComponent::AudioEditComponent (int slot, Asset asset, SendCallback sendCallback,
                                        const WorkspacePalette& themePalette)
    : AudioEditComponent (slot, std::make_shared<const Asset> (std::move (asset)), std::move (sendCallback),
                          themePalette)
{
}

// A null source is replaced by an empty asset, so the rest of the class can use source without
// testing it.
AudioEditComponent::AudioEditComponent (int slot, std::shared_ptr<const Asset> sourceToEdit, SendCallback sendCallback,
                                        const WorkspacePalette& themePalette)
    : onSend (std::move (sendCallback)), slotIndex (slot), palette (themePalette),
      source (sourceToEdit != nullptr ? std::move (sourceToEdit) : std::make_shared<const Asset>())
{
    // A buffer may report samples while it has no channels. Counting that as zero frames means no
    // reader is started and no waveform is drawn.
    frames = source->buffer.getNumChannels() > 0 ? source->buffer.getNumSamples() : 0;
    durationSeconds = source->stats.durationSeconds;
    // Written as a negated comparison so that NaN is caught too, which a test for <= 0 would let
    // through. The length then comes from the buffer, such as 96000 samples at 48000 Hz giving 2
    // s, and the floor of 1 prevents a division by zero.
    if (! (durationSeconds > 0.0))
        durationSeconds = (double) source->buffer.getNumSamples() / juce::jmax (source->sampleRate, 1.0);
    trimEnd = durationSeconds;

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &playButton, "playButton" },         { &startButton, "startButton" },   { &trimHeadButton, "trimHeadButton" },
        { &trimTailButton, "trimTailButton" }, { &fadeInButton, "fadeInButton" }, { &fadeOutButton, "fadeOutButton" },
        { &sendButton, "sendButton" },
    };
    for (const auto& [button, id] : buttons)
    {
        button->setComponentID (id);
        // The buttons leave the keyboard focus alone, so clicking one does not take the A, S, D
        // and F keys away from this component.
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
    // setSize calls resized, which gives waveformArea its first bounds. Reading starts last
    // because it needs the source and the frame count set above.
    setSize (900, 420);
    startReadingWaveform();
}

AudioEditComponent::~AudioEditComponent()
{
    // The flag goes up before the reader is stopped, so a running read leaves at its next block
    // instead of going through the rest of the source.
    waveform->stop = true;
    waveformReader.stop (0);
    stopTimer();
    // The buttons only point at buttonLookAndFeel. They must let go of it before it is destroyed.
    for (auto* button :
         { &playButton, &startButton, &trimHeadButton, &trimTailButton, &fadeInButton, &fadeOutButton, &sendButton })
        button->setLookAndFeel (nullptr);
}

//==============================================================================
void AudioEditComponent::togglePlay()
{
    playing = ! playing;
    playButton.setButtonText (playing ? "Pause" : "Play");
    // Restarting the clock here keeps the time spent paused from being added to the cursor at the
    // first tick.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    if (playing)
        startTimer (previewIntervalMs);
    else
        stopTimer();
    repaint();
}

// The cursor stays where it is and nothing is repainted here; advancePreview repaints after
// calling this.
void AudioEditComponent::stopPreview()
{
    playing = false;
    playButton.setButtonText ("Play");
    stopTimer();
}

void AudioEditComponent::trimHead()
{
    // The head is held between 0 and trimEnd: with the tail at 4 s and the cursor at 5 s it
    // becomes 4 s, leaving an empty range but not a reversed one.
    trimStart = cursor < 0.0 ? 0.0 : juce::jmin (trimEnd, cursor);
    repaint();
}

void AudioEditComponent::trimTail()
{
    // The tail cannot come before the head: with the head at 3 s and the cursor at 1 s it becomes
    // 3 s. Otherwise it follows the cursor up to the end of the source.
    trimEnd = trimStart > cursor ? trimStart : juce::jmin (juce::jmax (durationSeconds, 0.001), cursor);
    repaint();
}

void AudioEditComponent::setFadeIn()
{
    // The length is a preset and does not depend on the cursor, so pressing the button again
    // changes nothing.
    fadeInMs = fadeInPresetMs;
    repaint();
}

void AudioEditComponent::setFadeOut()
{
    fadeOutMs = fadeOutPresetMs;
    repaint();
}

// The property names and units are what the receiver of the request relies on: trims in seconds
// from the start of the untrimmed source, fades in milliseconds. The selection is not part of it.
juce::var AudioEditComponent::buildEditRequest() const
{
    auto edit = std::make_unique<juce::DynamicObject>();
    edit->setProperty ("trimStartS", trimStart);
    edit->setProperty ("trimEndS", trimEnd);
    edit->setProperty ("fadeInMs", fadeInMs);
    edit->setProperty ("fadeOutMs", fadeOutMs);
    edit->setProperty ("snapToZeroCrossing", true);
    // The unique_ptr owns the object while it is filled; release hands it to the var, which keeps
    // it alive by reference counting.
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
    // A tick that comes late moves the cursor further: 16 ms adds 0.016 s and 40 ms adds 0.040 s.
    cursor += (nowMs - lastTickMs) / 1000.0;
    lastTickMs = nowMs;
    // The preview does not loop: at the tail it returns to the head and stops. Started with the
    // cursor already at or past the tail, it does so on its first tick.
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
    // Example: a panel 864 px wide has a span of 836, so a point 432 px from its left edge gives
    // (432 - 14) / 836 = 0.5, or 5 s of a 10 s source. Points in the margins or outside the panel
    // clamp to the start or end, and a panel too narrow for a span gives 0.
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
    // The key list is written out by hand and has to be kept in step with the cases in keyPressed.
    return "trim " + juce::String (trimStart, 3) + "s -> " + juce::String (trimEnd, 3) + "s | fade "
           + juce::String (fadeInMs, 0) + " / " + juce::String (fadeOutMs, 0)
           + " ms | A trim head, S trim tail, D fade in, F fade out";
}

void AudioEditComponent::mouseDown (const juce::MouseEvent& e)
{
    // A press outside the panel leaves dragging false, so the moves that follow it are ignored
    // too.
    if (! waveformArea.contains (e.position))
        return;

    grabKeyboardFocus();
    dragging = true;
    // A press moves the cursor and shrinks the selection to that one point, which clears the
    // earlier one.
    cursor = selectionStart = selectionEnd = timeAtX (e.position.x);
    repaint();
}

void AudioEditComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // The drag may leave the panel, since timeAtX clamps. Dragging left puts selectionEnd before
    // selectionStart until mouseUp, which is why paint orders the two itself.
    selectionEnd = cursor = timeAtX (e.position.x);
    repaint();
}

void AudioEditComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    // Only the selection is put in order. The cursor stays where the mouse was released, and that
    // is the time the trims use.
    if (selectionEnd < selectionStart)
        std::swap (selectionStart, selectionEnd);
    repaint();
}

bool AudioEditComponent::keyPressed (const juce::KeyPress& key)
{
    // Lower case makes the keys work with Shift or Caps Lock as well. Returning false for other
    // keys lets JUCE offer them to the parent components.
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

    // Strips are cut from the remaining area in turn, so the order decides the layout. Each cut is
    // limited to what is left, so in a small window the later parts shrink to nothing.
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
    // At 900 x 420 the panel runs from y 60 to 326, the status line from 330 to 354, and the
    // buttons start at 360.
    area.removeFromBottom (juce::jmin (6 + statusBandHeight + 4, area.getHeight()));
    waveformArea = area.toFloat();
}

// Runs on the reader's thread and touches only its two arguments. The result is built in a local
// vector and handed over at the end, so a stopped read publishes nothing.
void AudioEditComponent::readWaveform (const Asset& audio, WaveformBlocks& waveform)
{
    const auto channels = audio.buffer.getNumChannels();
    const auto samples = channels > 0 ? audio.buffer.getNumSamples() : 0;
    // Rounding up keeps the number of blocks within maxBlocks. With 65536 blocks, 10,000,000
    // samples give 153 per block and 65360 blocks, while 1000 samples give one block each.
    const auto perBlock = juce::jmax (1, (samples + WaveformBlocks::maxBlocks - 1) / WaveformBlocks::maxBlocks);
    const auto count = (samples + perBlock - 1) / perBlock;
    std::vector<std::pair<float, float>> blocks ((size_t) count, { 0.0f, 0.0f });

    // The stop request is looked at every block: a block is at most an hour's 1/65536th, a few thousand frames.
    const auto scale = channels > 0 ? 1.0f / (float) channels : 0.0f;
    for (int block = 0; block < count; ++block)
    {
        if (waveform.stop.load (std::memory_order_relaxed))
            return;

        const auto first = block * perBlock;
        const auto last = juce::jmin (samples, first + perBlock);
        // Starting from the extremes makes the first frame set both values, so a block wholly
        // above zero keeps its true low. No block is empty, because count is rounded up from the
        // samples.
        auto low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
        for (int i = first; i < last; ++i)
        {
            // The channels are averaged into one trace, so 0.5 and -0.5 in the same frame show as
            // 0.
            float mean = 0.0f;
            for (int channel = 0; channel < channels; ++channel)
                mean += audio.buffer.getSample (channel, i);
            mean *= scale;
            low = juce::jmin (low, mean);
            high = juce::jmax (high, mean);
        }
        blocks[(size_t) block] = { low, high };
    }

    waveform.framesPerBlock = perBlock;
    waveform.blocks = std::move (blocks);
    // This store must stay last: its release order ensures that a thread which sees the flag
    // through an acquiring load also sees the finished blocks and their size.
    waveform.read.store (true, std::memory_order_release);
}

void AudioEditComponent::startReadingWaveform()
{
    if (frames <= 0)
    {
        waveform->read = true;
        return;
    }

    try
    {
        // The reader shares ownership of the source, so the audio stays valid even if the
        // component goes first. The component itself is reached only through safeThis, and only in
        // the message posted back to the message thread.
        waveformReader.start (
            [audio = source, blocks = waveform, safeThis = juce::Component::SafePointer<AudioEditComponent> (this)]
            {
            if (auto* watch = waveformWatch.load())
                watch();
            readWaveform (*audio, *blocks);
            if (blocks->read.load())
                juce::MessageManager::callAsync (
                    [safeThis]
                    {
                    if (safeThis != nullptr)
                        safeThis->repaint();
                });
        });
    }
    catch (const std::system_error& e)
    {
        // If the thread cannot be started, paint shows this text in place of the waveform. The
        // flag stays down, while trims, fades and send still work.
        waveformProblem = "The waveform could not be read: " + juce::String (e.what());
    }
}

void AudioEditComponent::updateWaveformCache (int columns)
{
    // The columns are rebuilt only when their number changes or the reading has finished, so a
    // preview repainting some 60 times a second reuses them.
    const std::array<int, 2> key { columns, isWaveformRead() ? 1 : 0 };
    if (key == waveformKey)
        return;

    waveformKey = key;
    waveformColumns.assign ((size_t) columns, { 0.0f, 0.0f });
    // The flag is tested before the blocks because the reader may still be at work until it is up.
    // Until then the columns stay at zero.
    if (! isWaveformRead() || waveform->blocks.empty())
        return;

    // Each column spans the frames [first, last) of its share of the source, read from the blocks that hold them.
    const auto& blocks = waveform->blocks;
    const auto perBlock = waveform->framesPerBlock;
    const auto count = (int) blocks.size();
    for (int column = 0; column < columns; ++column)
    {
        const auto first = (int) ((double) column / columns * frames);
        // At least one frame is taken even when there are more columns than frames: with 100
        // frames over 864 columns, column 0 covers frames 0 to 1.
        const auto last = juce::jmax (first + 1, juce::jmin (frames, (int) ((double) (column + 1) / columns * frames)));
        const auto firstBlock = juce::jmin (count - 1, first / perBlock);
        // The end is rounded up, so neighbouring columns may share a block. With 10,000,000
        // frames, 864 columns and 153 frames per block, column 0 reads blocks 0 to 75 and column 1
        // reads 75 to 151.
        const auto lastBlock = juce::jmax (firstBlock + 1, juce::jmin (count, (last + perBlock - 1) / perBlock));
        // Starting from zero makes each column reach the centre line, even where the blocks lie
        // wholly on one side of it.
        float low = 0.0f, high = 0.0f;
        for (int block = firstBlock; block < lastBlock; ++block)
        {
            low = juce::jmin (low, blocks[(size_t) block].first);
            high = juce::jmax (high, blocks[(size_t) block].second);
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
    const auto title = slotTitle (slotIndex) + " Edit  |  " + source->name;
    g.setColour (inks.title);
    g.setFont (fontWithCjkFallback (juce::Font (18.0f, juce::Font::bold), title));
    g.drawText (title, juce::Rectangle<int> (18, 18, width, juce::jmin (height, titleBandHeight)),
                juce::Justification::centredLeft, true);

    const auto panel = waveformArea;
    g.setColour (inks.panel);
    g.fillRoundedRectangle (panel, 12.0f);
    g.setColour (inks.panelOutline);
    g.drawRoundedRectangle (panel.reduced (0.5f), 12.0f, 1.0f);

    // The blocks may not be drawn before they are complete, so a notice or the reason for the
    // failure stands in. A source without frames skips both branches and shows the bare panel.
    if (frames > 0 && ! isWaveformRead() && panel.getWidth() >= 1.0f)
    {
        g.setColour (inks.status);
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (waveformProblem.isNotEmpty() ? waveformProblem : juce::String ("Reading the waveform ..."),
                          panel.reduced (16.0f).toNearestInt(), juce::Justification::centred, 2);
    }
    else if (frames > 0 && panel.getWidth() >= 1.0f)
    {
        const auto columns = juce::jmax (1, (int) panel.getWidth());
        updateWaveformCache (columns);

        const auto centre = panel.getY() + panel.getHeight() / 2.0f;
        // Full scale takes 45 % of the height on each side of the centre, about 120 px in a 266 px
        // panel, which leaves a little space above and below.
        const auto scale = 0.45f * panel.getHeight();
        g.setColour (inks.waveform);
        for (int column = 0; column < columns; ++column)
        {
            const auto [low, high] = waveformColumns[(size_t) column];
            // y grows downwards, so the bar starts at the high value. The minimum of 1 px keeps
            // silence visible as a line.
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
    // A selection of 2 px or less is not shaded, so a plain click leaves no sliver beside the
    // cursor.
    if (std::abs (selectionRight - selectionLeft) > 2.0f)
        shade (juce::jmin (selectionLeft, selectionRight), juce::jmax (selectionLeft, selectionRight),
               inks.selectionShade);
    // The shades go over the waveform and under the markers. An untrimmed end has no width, and
    // shade then draws nothing.
    shade (panel.getX(), xOfTime (trimStart), inks.trimmedShade);
    shade (xOfTime (trimEnd), panel.getRight(), inks.trimmedShade);

    const auto marker = [&g, &panel] (float x, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (x, panel.getY(), 1.0f, panel.getHeight()));
    };
    marker (xOfTime (trimStart), inks.trimStart);
    marker (xOfTime (trimEnd), inks.trimEnd);
    // The cursor is drawn last so that it stays visible where it meets a trim marker, as it does
    // right after trimming.
    marker (xOfTime (cursor), inks.cursor);

    g.setColour (inks.status);
    g.setFont (juce::Font (13.0f));
    g.drawText (
        statusText(),
        juce::Rectangle<float> (panel.getX(), panel.getBottom() + 4.0f, panel.getWidth(), (float) statusBandHeight),
        juce::Justification::centredLeft, true);
}

} // namespace veldranix::audio_doctor
