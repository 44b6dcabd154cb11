/*
 * Shows how far the peak level lies above the short-term loudness, as a scrolling band mirrored
 * about a centre line with a held figure in the header. A timer tick reads the processor's
 * published levels, smooths the result for the header and writes the unsmoothed value and a
 * recording mark into two ring buffers that share historyIndex. It asks for a repaint when the
 * header, the history or the pulsing dot needs one, and paint draws from that stored state and
 * cached images. Ticks skipped while a mouse button is held leave early, so the history then also
 * advances at half rate.
 */
#include "metering/views/PsrMeterComponent.h"

#include "metering/DisplayPace.h"

#include "style/ColourContrast.h"
#include "style/ThemeColours.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MouseHeldTickSkip.h"
#include "metering/views/PublishedValue.h"

#include <cmath>

unsigned int PsrMeterComponent::mouseHeldTicks = 0;

namespace
{
const juce::Colour shadowInk (0xFF1A1A24);

// 24 px for a height of 200. timerCallback renders the header at this height and paint places it
// with the same function, so the two agree.
float headerHeightFor (float height) noexcept { return juce::jlimit (18.0f, 32.0f, height * 0.12f); }
} // namespace

// Both buffers start at full length with zeros and unset marks, so readers need no fill count and
// a new meter draws a flat line.
PsrMeterComponent::PsrMeterComponent (VELDRANIXAudioProcessor& processorToShow)
    : processor (processorToShow), psrHistory ((size_t) historyLength, 0.0f),
      recordingMarks ((size_t) historyLength, false)
{
    setSize (100, 200);
    DisplayPace::getInstance().add (*this);
}

PsrMeterComponent::~PsrMeterComponent()
{
    // Deregistered before anything is released, so that DisplayPace is done with this meter while
    // it is still whole.
    DisplayPace::getInstance().remove (*this);
    gridCache.reset();
    headerCache.reset();
    psrHistory.clear();
    recordingMarks.clear();
}

float PsrMeterComponent::computePsr (float peakDb, float shortTermLufs) noexcept
{
    // A peak of -6 and a loudness of -18 give 12, capped at maximumPsr. A level at or below -60,
    // or a peak under the loudness, gives 0. A NaN fails these comparisons and also gives 0, so it
    // cannot get into the smoothed value or the history.
    if (peakDb > -60.0f && shortTermLufs > -60.0f && peakDb - shortTermLufs >= 0.0f)
        return juce::jmin (peakDb - shortTermLufs, maximumPsr);

    return 0.0f;
}

juce::String PsrMeterComponent::formatValue (float shownPsr)
{
    if (shownPsr < 0.1f)
        return "---";

    return juce::String (shownPsr, 1) + " dB";
}

juce::Colour PsrMeterComponent::valueColour (float shownPsr) noexcept
{
    // Values up to 0.1 stay teal: a silent meter is not a warning, although 0 lies below the
    // threshold.
    return (shownPsr > 0.1f && shownPsr < dangerThresholdDb) ? ThemeColours::red : ThemeColours::teal;
}

bool PsrMeterComponent::isRecorderRunning() const noexcept { return readPublished (processor.recorder.isRecording); }

float PsrMeterComponent::getHistoryValue (int position) const noexcept
{
    // Position 0 is the oldest value and historyLength - 1 the newest, because historyIndex is the
    // slot written next and so holds the oldest. With a length of 5 and an index of 2, position 0
    // reads slot 2 and position 4 reads slot 1. Positions outside the range are limited to its
    // ends.
    return psrHistory[(size_t) ((juce::jlimit (0, historyLength - 1, position) + historyIndex) % historyLength)];
}

bool PsrMeterComponent::getRecordingMark (int position) const noexcept
{
    // Must map positions exactly as getHistoryValue does, or marks would belong to other values.
    return recordingMarks[(size_t) ((juce::jlimit (0, historyLength - 1, position) + historyIndex) % historyLength)];
}

void PsrMeterComponent::timerCallback()
{
    if (skipTickWhileMouseHeld (mouseHeldTicks))
        return;

    const float peak = juce::jmax (readPublished (processor.peakLeftDb), readPublished (processor.peakRightDb));
    const float psr = computePsr (peak, readPublished (processor.shortTermLufs));

    // Each tick covers 4% of the distance: a jump from 0 to 10 gives 0.4, then 0.784. The history
    // takes the unsmoothed psr.
    slowPsr += (psr - slowPsr) * 0.04f;

    // The shown value holds until the smoothed one moves more than 0.3 dB away. It also follows the smoothed value
    // below the 0.1 dB at which "---" is shown: otherwise a meter falling silent would keep showing up to 0.3 dB.
    if (displayPsr < 0.0f || std::abs (slowPsr - displayPsr) > 0.3f || (slowPsr < 0.1f && displayPsr >= 0.1f))
        displayPsr = slowPsr;

    // A history that holds one value (and one mark) all along looks the same after every step: it scrolls on
    // the screen only while it holds more than one.
    const auto recording = isRecorderRunning();
    // The slot before historyIndex, read before this tick overwrites anything. Adding
    // historyLength first keeps the sum from going negative when the index is 0.
    const auto newest = (size_t) ((historyIndex + historyLength - 1) % historyLength);
    if (psr != psrHistory[newest] || recording != recordingMarks[newest])
        ticksWithSameValue = 0;
    else if (ticksWithSameValue < historyLength)
        ++ticksWithSameValue;
    // At a count of historyLength - 1 the buffer has just become uniform, and the last differing
    // entry must still be scrolled off the screen. One tick later the step changes nothing, so the
    // repaints can stop. The count halts at this limit and cannot overflow.
    const bool historyScrolls = ticksWithSameValue < historyLength;

    // Value and mark go into the same slot before the index moves on; the slot it then points to
    // is the oldest.
    psrHistory[(size_t) historyIndex] = psr;
    recordingMarks[(size_t) historyIndex] = recording;
    historyIndex = (historyIndex + 1) % historyLength;

    pulsePhase += 0.06f;

    // 628.31854 is 100 full turns of the sine, so the pulse runs on without a jump while the phase
    // stays small enough for a float to add 0.06 accurately.
    if (pulsePhase > 628.31854f)
        pulsePhase -= 628.31854f;

    // The header shows the held value: drawn again when it or the size changes.
    const auto hh = (int) headerHeightFor ((float) getHeight());
    if (getWidth() > 0 && getHeight() > 0
        && paintedHeader.changed (
            { displayPsr, (float) getWidth(), (float) hh, getApproximateScaleFactorForComponent (this) }))
    {
        updateHeader (getWidth(), hh);
        // Repaints the whole component, history and dot included, so the check further down is not
        // needed on this path.
        repaint();
        return;
    }

    // The recording mark's dot pulses.
    if (historyScrolls || recording)
        repaint();
}

void PsrMeterComponent::updateHeader (int width, int hh)
{
    if (width <= 9 || hh <= 9)
    {
        headerCache.reset(); // too small for a header: none is drawn (not a stale one from a larger size)
        return;
    }

    const float scale = getApproximateScaleFactorForComponent (this);
    headerCache.redraw (width, hh, scale, [this, width, hh] (juce::Graphics& g) { renderHeader (g, width, hh); });
}

void PsrMeterComponent::renderHeader (juce::Graphics& g, int width, int hh)
{
    const juce::Font valueFont (juce::jlimit (12.0f, 22.0f, (float) hh * 0.75f), juce::Font::bold);
    const auto valueText = formatValue (displayPsr);
    const auto valueWidth = valueFont.getStringWidthFloat (valueText);

    // the name in full where it fits beside the value, else its short form; never cut
    const juce::Font nameFont (juce::jlimit (9.0f, 12.0f, (float) hh * 0.45f), juce::Font::bold);
    // The 16 px are a 4 px margin on each side and a gap of 8 px between name and value. If not
    // even the shortest name fits, the name stays empty and the value stands alone.
    const auto nameRoom = (float) width - valueWidth - 16.0f;
    juce::String name;

    for (const auto* candidate : { "PEAK-TO-SHORT", "PEAK/SHORT", "P/S" })
    {
        if (nameFont.getStringWidthFloat (candidate) <= nameRoom)
        {
            name = candidate;
            break;
        }
    }

    g.setColour (ThemeColours::mutedText);
    g.setFont (nameFont);
    g.drawText (name, juce::Rectangle<float> (4.0f, 0.0f, juce::jmax (0.0f, nameRoom), (float) hh),
                juce::Justification::centredLeft, false);

    // the value's colour darkened as far as it needs to read on the card's white
    g.setColour (veldranix::withContrastAgainst (valueColour (displayPsr), juce::Colours::white, 3.0f));
    g.setFont (valueFont);
    g.drawText (valueText, 0, 0, width - 4, hh, juce::Justification::centredRight, false);
}

void PsrMeterComponent::paint (juce::Graphics& g)
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();

    if (W <= 0.0f || H <= 0.0f || H < 30.0f)
        return;

    const float hh = headerHeightFor (H);
    const float gap = juce::jmin (H - hh, 2.0f);
    const juce::Rectangle<float> plot (0.0f, hh + gap, W, H - hh - gap);
    const float centreY = plot.getY() + plot.getHeight() / 2.0f;

    // Back to front: the history covers the grid and the danger zone, while the centre line,
    // labels and recording mark come after it so that the band cannot hide them.
    drawGrid (g, plot);
    drawDangerZone (g, plot);
    drawHistory (g, plot);

    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 0x38));
    g.fillRect (0, (int) centreY, (int) W, 1);

    drawGridLabels (g, plot);
    drawRecordingIndicator (g, plot);

    if (const auto& headerImage = headerCache.getImage(); headerImage.isValid())
    {
        g.setOpacity (1.0f);
        // The full image is drawn into a rectangle in component units, whatever pixel size it was
        // rendered at for the display scale.
        g.drawImage (headerImage, 0, 0, (int) W, (int) hh, 0, 0, headerImage.getWidth(), headerImage.getHeight());
    }
}

void PsrMeterComponent::drawGrid (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const int pw = (int) plot.getWidth();
    const int ph = (int) plot.getHeight();

    if (pw < 2 || ph < 2)
        return;

    const auto& grid = gridCache.get (pw, ph, getApproximateScaleFactorForComponent (this),
                                      [&] (juce::Graphics& gg) { renderGrid (gg, pw, ph); });

    g.setOpacity (1.0f); // an image is composited at the alpha of the current colour
    g.drawImage (grid, (int) plot.getX(), (int) plot.getY(), pw, ph, 0, 0, grid.getWidth(), grid.getHeight());
}

void PsrMeterComponent::renderGrid (juce::Graphics& g, int pw, int ph)
{
    const float c = (float) ph / 2.0f;

    for (int v = 3; v <= 18; v += 3)
    {
        // The same dB-to-pixel scale as in drawHistory and drawDangerZone: plotRangeDb reaches the
        // plot's edge. Change them together, or the lines no longer match the band.
        const float m = (float) v * c / plotRangeDb;

        g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 0x24));
        g.fillRect (0, (int) (c - m), pw, 1);
        g.fillRect (0, (int) (c + m), pw, 1);
    }
}

void PsrMeterComponent::drawGridLabels (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const int pw = (int) plot.getWidth();
    const int ph = (int) plot.getHeight();

    if (pw < 2 || ph < 2)
        return;

    const auto& labels = gridLabelCache.get (pw, ph, getApproximateScaleFactorForComponent (this),
                                             [&] (juce::Graphics& gg) { renderGridLabels (gg, pw, ph); });

    g.setOpacity (1.0f);
    g.drawImage (labels, (int) plot.getX(), (int) plot.getY(), pw, ph, 0, 0, labels.getWidth(), labels.getHeight());
}

void PsrMeterComponent::renderGridLabels (juce::Graphics& g, int, int ph)
{
    const float c = (float) ph / 2.0f;
    const juce::Font font (juce::jlimit (9.0f, 11.0f, c * 0.08f));
    g.setFont (font);
    float lastLabelTop = 1.0e9f;

    for (int v = 3; v <= 18; v += 3)
    {
        const float m = (float) v * c / plotRangeDb;

        // upwards from the centre; a label closer than a line to the one below it is left out (its lines stay),
        // and each stands on a plate of the card's white above the history
        const auto top = c - m - 6.0f;

        if (top < 0.0f || top > lastLabelTop - 13.0f)
            continue;

        lastLabelTop = top;
        const juce::String label (v);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.fillRoundedRectangle (1.0f, top, font.getStringWidthFloat (label) + 4.0f, 12.0f, 2.0f);
        g.setColour (veldranix::withContrastAgainst (ThemeColours::mutedText, juce::Colours::white, 4.5f));
        g.drawText (label, 3, (int) top, 20, 12, juce::Justification::centredLeft, false);
    }
}

void PsrMeterComponent::drawDangerZone (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const float a = plot.getHeight() / 2.0f;
    const float centreY = plot.getY() + a;
    // The threshold in pixels from the centre. The band is mirrored, so the zone spans this
    // distance both ways, and a band whose edge stays inside it is below the threshold.
    const float d = dangerThresholdDb * a / plotRangeDb;
    const float dashes[2] = { 6.0f, 4.0f };

    g.setColour (ThemeColours::red.withAlpha ((juce::uint8) 0x80));

    for (const float y : { centreY - d, centreY + d })
    {
        juce::Path line;
        line.startNewSubPath (plot.getX(), y);
        line.lineTo (plot.getRight(), y);

        juce::Path dashed;
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.strokePath (dashed, juce::PathStrokeType (1.0f));
    }

    g.setColour (ThemeColours::red.withAlpha ((juce::uint8) 0x0A));
    g.fillRect (plot.getX(), centreY - d, plot.getWidth(), 2.0f * d);
}

void PsrMeterComponent::drawHistory (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const float a = plot.getHeight() / 2.0f;
    const float centreY = plot.getY() + a;

    // Dividing by historyLength - 1 puts the oldest value on the left edge and the newest on the
    // right edge.
    auto xAt = [&] (int k) { return plot.getX() + (float) k * plot.getWidth() / (float) (historyLength - 1); };
    // Larger values are drawn at plotRangeDb, so the band cannot leave the plot.
    auto offsetAt = [&] (int k) { return juce::jmin (getHistoryValue (k), plotRangeDb) * a / plotRangeDb; };

    juce::Array<float> boundaries;
    int runStart = 0;

    while (runStart < historyLength)
    {
        const bool recorded = getRecordingMark (runStart);
        int runEnd = runStart + 1;

        // Extends the run while the mark stays the same, as each run is filled in one style. Marks
        // off, off, on, on, off give the runs 0-1, 2-3 and 4, with boundaries at 2 and 4.
        while (runEnd < historyLength && getRecordingMark (runEnd) == recorded)
            ++runEnd;

        juce::Path band;
        // The outline follows the upper edge from left to right and returns along the mirrored
        // lower edge. A run of one entry becomes a vertical line, which the stroke still shows.
        band.startNewSubPath (xAt (runStart), centreY - offsetAt (runStart));

        for (int k = runStart + 1; k < runEnd; ++k)
            band.lineTo (xAt (k), centreY - offsetAt (k));

        for (int k = runEnd - 1; k >= runStart; --k)
            band.lineTo (xAt (k), centreY + offsetAt (k));

        band.closeSubPath();

        if (recorded)
        {
            g.setColour (shadowInk);
            g.fillPath (band, juce::AffineTransform::translation (1.5f, 2.5f));
            g.setColour (ThemeColours::orange);
            g.fillPath (band);
            g.setColour (shadowInk);
            g.strokePath (band, juce::PathStrokeType (1.0f));
        }
        else
        {
            g.setColour (ThemeColours::teal.withAlpha ((juce::uint8) 0x40));
            g.fillPath (band);
            g.setColour (ThemeColours::teal);
            g.strokePath (band, juce::PathStrokeType (1.0f));
        }

        if (runStart > 0)
            boundaries.add (xAt (runStart));

        runStart = runEnd;
    }

    // Drawn after all bands, so that a later run cannot cover the line at its start.
    g.setColour (shadowInk);

    for (const float x : boundaries)
        g.drawLine (x, plot.getY(), x, plot.getBottom(), 1.5f);
}

void PsrMeterComponent::drawRecordingIndicator (juce::Graphics& g, juce::Rectangle<float> plot)
{
    if (! isRecorderRunning())
        return;

    // Swings between 0.1 and 1, so the dot never vanishes completely while recording.
    const float pulse = 0.55f + 0.45f * std::sin (pulsePhase);
    const float right = plot.getRight() - 5.0f;
    const float top = plot.getY() + 5.0f;

    const juce::Font font (11.0f, juce::Font::bold);
    const float textWidth = font.getStringWidthFloat ("REC");

    // the dot pulses in the recording orange; the word stays steady in ink on a plate, readable over the history
    g.setColour (juce::Colours::white.withAlpha (0.88f));
    // Laid out from the right: the dot takes the last 8 px, the word ends 12 px before that edge,
    // and the plate reaches 4 px past it, 1 px inside the plot.
    g.fillRoundedRectangle (right - textWidth - 15.0f, top - 2.0f, textWidth + 19.0f, 15.0f, 3.0f);
    g.setFont (font);
    g.setColour (ThemeColours::ink);
    g.drawText ("REC", juce::Rectangle<float> (right - textWidth - 12.0f, top, textWidth, 11.0f),
                juce::Justification::centredRight, false);

    g.setColour (ThemeColours::orange.withAlpha (0.3f * pulse));
    // The halo has the same centre as the dot and 2 px more radius, at 30% of its opacity.
    g.fillEllipse (right - 10.0f, top - 0.5f, 12.0f, 12.0f);

    g.setColour (ThemeColours::orange.withAlpha (pulse));
    g.fillEllipse (right - 8.0f, top + 1.5f, 8.0f, 8.0f);
}
