/*
 * Turns queued magnitude frames into coloured pixel columns on a data thread and shows them as a
 * scrolling picture on the message thread. The history image is a ring: writeColumn is the next
 * column to overwrite, so nothing is shifted when a frame arrives, and paint unrolls the ring with
 * the newest column at the right. Both threads reach the image and writeColumn under imageLock.
 * The atomic repaintAwaited limits repaint requests to one between two paints. The frequency
 * labels come from a separate cached layer drawn on top.
 */
#include "metering/views/SpectrogramComponent.h"

#include "style/ThemeColours.h"
#include "metering/VELDRANIXAudioProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
const juce::Colour coldColour (0xFFFFFFFF);
const juce::Colour middleColour (0xFFE6335F);
const juce::Colour hotColour (0xFF6E0F28);

const float log30 = std::log10 (30.0f);
const float labelLogSpan = std::log10 (20000.0f) - std::log10 (30.0f);
} // namespace

SpectrogramComponent::SpectrogramComponent (VELDRANIXAudioProcessor& processorToShow, bool startDataThread)
    : juce::Thread ("SpectroDataThread"), processor (processorToShow)
{
    std::memset (latestFrame, 0, sizeof (latestFrame));
    std::memset (smoothedFrame, 0, sizeof (smoothedFrame));
    // The size and both frame buffers are set before the thread starts, since its first pass may
    // run at once.
    setSize (100, 300);

    // Where the system refuses the raised priority, the thread still runs at the normal one.
    if (startDataThread && ! isThreadRunning() && ! startThread (juce::Thread::Priority::high))
        startThread();
}

SpectrogramComponent::~SpectrogramComponent()
{
    cancelPendingUpdate();
    // The thread draws into this component's image from the processor's queue, so it is joined, never let go; it
    // ends in time by design: the request wakes its wait, and a pass looks at it after every frame (a column of
    // 512 pixels, microseconds of work).
    stopThread (-1);

    // A pass that finished between the first cancel and the stop may have asked for one more repaint.
    cancelPendingUpdate();

    const juce::ScopedLock sl (imageLock);
    labelOverlay.reset();
    historyImage = {};
}

float SpectrogramComponent::frequencyOfRow (int row) noexcept
{
    // Equal steps in rows are equal ratios in frequency: row 0 gives 20000 Hz, row 256 about 775
    // Hz and row 511 about 30.4 Hz, just above the 30 Hz end.
    return 30.0f * std::pow (20000.0f / 30.0f, 1.0f - (float) row / (float) historyRows);
}

juce::Colour SpectrogramComponent::colourForLevel (float levelDb) noexcept
{
    // The 70 dB from -80 to -10 map to 0..1 and levels outside are clamped. For example, -62.5 dB
    // gives t = 0.25, halfway from cold to middle.
    const float t = juce::jlimit (0.0f, 1.0f, (levelDb + 80.0f) / 70.0f);

    if (t < 0.5f)
        return coldColour.interpolatedWith (middleColour, 2.0f * t);

    return middleColour.interpolatedWith (hotColour, 2.0f * (t - 0.5f));
}

float SpectrogramComponent::levelOfRow (const float* frame, int row, float fs) noexcept
{
    // Fractional bin position for a 4096-point transform: row 0 at 48 kHz gives 20000 * 4096 /
    // 48000 = 1706.67, so bins 1706 and 1707 are mixed with weights 0.33 and 0.67.
    const float p = fs > 0.0f ? frequencyOfRow (row) * 4096.0f / fs : 0.0f;
    float v;

    // The negated comparisons also catch NaN. Past this test i + 1 is at most 2047, so the
    // interpolation stays inside the frame.
    if (! (fs > 0.0f) || ! (p < (float) (frameSize - 1)))
    {
        // Beyond the last bin (or no usable rate): the last bin, not interpolated.
        v = frame[frameSize - 1];
    }
    else
    {
        const int i = (int) p;

        if (i < 0)
            v = frame[0];
        else
            v = frame[i] + (frame[i + 1] - frame[i]) * (p - (float) i);
    }

    const float m = v / 4096.0f;

    // Zero and NaN both end here, before the logarithm. A magnitude of 4096 reads as 0 dB and
    // 409.6 as -20 dB.
    if (! (m > 0.0f))
        return -100.0f;

    return juce::jmax (20.0f * std::log10 (m), -100.0f);
}

void SpectrogramComponent::run()
{
    // With no frames for a while (no audio runs) the passes slow down; the first frame brings the full rate back.
    int emptyPasses = 0;
    while (! threadShouldExit())
    {
        // The count stops at passesBeforeRest, so it can't overflow during a long silence. Sixty
        // empty passes take about a second, after which a new frame may wait up to 200 ms.
        emptyPasses = drainPendingFrames() > 0 ? 0 : juce::jmin (emptyPasses + 1, passesBeforeRest);
        wait (emptyPasses >= passesBeforeRest ? restPassIntervalMs : passIntervalMs);
    }
}

int SpectrogramComponent::drainPendingFrames()
{
    int drawn = 0;

    {
        const juce::ScopedLock sl (imageLock);

        if (historyImage.isNull())
        {
            historyImage = juce::Image (juce::Image::ARGB, historyColumns, historyRows, true, juce::NativeImageType());
            historyImage.clear (historyImage.getBounds(), juce::Colour (0x00000000));
            writeColumn = 0;
        }

        // The limit is tested before the pop, so a frame beyond it stays queued for the next pass.
        while (drawn < maxFramesPerPass && processor.spectrogramFrames.pop (latestFrame))
        {
            // On a stop request the frame just popped is dropped and no repaint is asked for.
            if (threadShouldExit())
                return drawn;

            // The first frame seeds the smoothing; blended with the zeroed buffer it would show
            // about 0.9 dB too low.
            if (firstFrame)
            {
                std::memcpy (smoothedFrame, latestFrame, sizeof (smoothedFrame));
                firstFrame = false;
            }
            else
            {
                for (int i = 0; i < frameSize; ++i)
                    smoothedFrame[i] = 0.9f * latestFrame[i] + 0.1f * smoothedFrame[i];
            }

            drawColumn (smoothedFrame, writeColumn);
            writeColumn = (writeColumn + 1) % historyColumns;
            ++drawn;
        }
    }

    // Asked for after the lock is released. If the flag was already set, a request is still
    // outstanding and its paint will show these columns too.
    if (drawn > 0 && ! repaintAwaited.exchange (true))
        triggerAsyncUpdate();

    return drawn;
}

// The caller holds imageLock. The sample rate is read for each column, so columns already drawn
// keep the mapping they were made with.
void SpectrogramComponent::drawColumn (const float* frame, int column)
{
    const float fs = (float) processor.getSampleRate();
    // The mapping covers this one column, hence x is 0 in the loop below.
    const juce::Image::BitmapData pixels (historyImage, column, 0, 1, historyRows, juce::Image::BitmapData::writeOnly);

    for (int r = 0; r < historyRows; ++r)
        pixels.setPixelColour (0, r, colourForLevel (levelOfRow (frame, r, fs)));
}

void SpectrogramComponent::handleAsyncUpdate()
{
    ++deliveredUpdates;
    repaint();
}

int SpectrogramComponent::getWriteColumn() const
{
    const juce::ScopedLock sl (imageLock);
    return writeColumn;
}

juce::Image SpectrogramComponent::getHistoryImageCopy() const
{
    const juce::ScopedLock sl (imageLock);
    // A juce::Image is a shared handle, so returning historyImage itself would let the caller see
    // pixels the data thread is still writing.
    return historyImage.isValid() ? historyImage.createCopy() : juce::Image();
}

void SpectrogramComponent::paint (juce::Graphics& g)
{
    // Columns drawn from now on ask for the next repaint.
    repaintAwaited = false;
    const int width = getWidth();
    const int height = getHeight();

    if (width <= 0 || height <= 0)
        return;

    const juce::Rectangle<int> plot (5, 5, juce::jmax (juce::jmax (width - 5, 0) - 5, 0), juce::jmax (height - 5, 0));

    const juce::ScopedLock sl (imageLock);

    if (historyImage.isValid() && plot.getWidth() > 0 && plot.getHeight() > 0)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        const int n = juce::jmin (historyColumns, plot.getWidth());
        // The n newest columns end just before writeColumn; adding historyColumns keeps the
        // remainder non-negative. With writeColumn = 100 and n = 400, start is 1748: 300 columns
        // are drawn from there, then 100 from column 0.
        const int start = (writeColumn + historyColumns - n) % historyColumns;
        // A plot wider than the history leaves its left part empty, keeping the newest column at
        // the right edge.
        const int destX = plot.getWidth() - n + 5;

        if (start + n <= historyColumns)
        {
            g.setOpacity (1.0f); // an image is composited at the alpha of the current colour
            g.drawImage (historyImage, destX, 5, n, plot.getHeight(), start, 0, n, historyRows);
        }
        else
        {
            const int firstWidth = historyColumns - start;
            g.setOpacity (1.0f);
            g.drawImage (historyImage, destX, 5, firstWidth, plot.getHeight(), start, 0, firstWidth, historyRows);
            g.setOpacity (1.0f);
            g.drawImage (historyImage, destX + firstWidth, 5, n - firstWidth, plot.getHeight(), 0, 0, n - firstWidth,
                         historyRows);
        }
    }

    drawFrequencyOverlay (g, plot);
}

void SpectrogramComponent::drawFrequencyOverlay (juce::Graphics& g, juce::Rectangle<int> plot)
{
    // The minimum of 20 also keeps the label clamp in renderFrequencyLabels valid, which needs a
    // height of at least 12.
    if (plot.getHeight() < 20 || plot.getWidth() <= 0)
        return;

    const int w = plot.getWidth();
    const int h = plot.getHeight();
    const auto& overlay = labelOverlay.get (w, h, getApproximateScaleFactorForComponent (this),
                                            [&] (juce::Graphics& og) { renderFrequencyLabels (og, w, h); });

    g.setOpacity (1.0f);
    // The source is the whole overlay in device pixels, so at scale 2 a 290-wide plot draws from
    // 580 pixels.
    g.drawImage (overlay, plot.getX(), plot.getY(), w, h, 0, 0, overlay.getWidth(), overlay.getHeight());
}

void SpectrogramComponent::renderFrequencyLabels (juce::Graphics& g, int width, int height)
{
    const float W = (float) width;
    const float H = (float) height;

    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 0xEB));
    g.setFont (juce::Font (11.0f, juce::Font::bold));

    const int frequencies[] = { 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };

    for (const int f : frequencies)
    {
        const float t = (std::log10 ((float) f) - log30) / labelLogSpan;
        // Runs from y = 6 at 20 kHz to H - 2 at 30 Hz, leaving room for half a label above the top
        // tick. At H = 300, 1 kHz lands near 140.5.
        const float y = (1.0f - t) * (H - 8.0f) + 6.0f;

        g.drawLine (W - 4.0f, y, W, y, 1.5f);

        // each label on a plate of the card's white: the display's energy runs behind the labels
        const juce::String label = f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f);
        const auto labelWidth = g.getCurrentFont().getStringWidthFloat (label);
        const auto top = juce::jlimit (0.0f, H - 12.0f, y - 6.0f);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.fillRoundedRectangle (W - 6.0f - labelWidth - 3.0f, top, labelWidth + 6.0f, 12.0f, 2.0f);

        // Also restores the ink colour for the next tick line, which is drawn before any colour is
        // set in the loop.
        g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 0xEB));
        g.drawText (label, (int) (W - 42.0f), (int) top, 36, 12, juce::Justification::right, false);
    }
}
