/*
 * Paints one window in three modes: waveform lanes, mirrored peak bars or a spectrogram. The draw
 * methods share no changing state: they read the session, the peaks and the image as they find
 * them, and most choose colours by viewMode. paintBackground fills the whole clip region, so it
 * has to run before the rest, and the progress overlay and playhead go on top of what drawView
 * drew. Some geometry is worked out twice and must stay equal in both places: lanes and bar
 * columns in the view and its overlay, text widths and fonts in drawStatusBar and
 * statusShownWhole.
 */
#include "audio_lab/AudioLabViewPainter.h"

#include "style/ColourContrast.h"
#include "style/ThemeColours.h"

#include <cmath>

namespace veldranix::audio_lab
{
namespace
{
    // Several draws below write these hues as literals with their own alpha, such as 0x994A9EFF
    // for the blue, so a change of hue here has to be repeated there.
    const juce::Colour blueAccent { 0xFF4A9EFF };
    const juce::Colour warmAccent { 0xFFFFB840 };
    const juce::Colour playheadColour { 0xFFFF8C00 };

    /** minutes:seconds in two digits (whole seconds). */
    juce::String minutesSeconds (juce::int64 seconds)
    {
        // Minutes are not carried into hours: 3725 seconds gives 62:05.
        return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
    }

    /** minutes:seconds.milliseconds, e.g. 1:05.250. */
    juce::String playheadTime (double seconds)
    {
        // Rounds down to whole milliseconds once, then splits with integers, so no field can round
        // up by itself: 59.9996 s gives 0:59.999 and not a seconds field of 60.
        const auto ms = (juce::int64) std::floor (seconds * 1000.0);
        return juce::String (ms / 60000) + ":" + juce::String ((ms / 1000) % 60).paddedLeft ('0', 2) + "."
               + juce::String (ms % 1000).paddedLeft ('0', 3);
    }
} // namespace

// The six colours repeat, so channel 6 looks like channel 0. Taking the absolute value keeps the
// index in range for a negative channel such as -1, which gets the colour of channel 1.
juce::Colour AudioLabViewPainter::channelColour (int channel) noexcept
{
    static const juce::uint32 colours[] = { 0xFF1A1A1A, 0xFF8B2252, 0xFF2244AA, 0xFF228B44, 0xFFCC6600, 0xFF6633AA };
    return juce::Colour (colours[(size_t) (std::abs (channel) % 6)]);
}

// The session, peaks, image and status text are kept as references, so they must outlive the
// painter. A temporary string passed as the status would be gone by the time drawStatusBar reads
// it.
AudioLabViewPainter::AudioLabViewPainter (const AudioLabSession& labSession, AudioLabView mode,
                                          juce::AudioThumbnail& thumbnailToDraw, const std::vector<float>& peaks,
                                          const juce::Image& spectrogram, const juce::String& status, bool statusError,
                                          bool playheadVisible)
    : session (labSession), viewMode (mode), thumbnail (&thumbnailToDraw), waveformPeaks (peaks),
      spectrogramImage (spectrogram), statusMessage (status), statusIsError (statusError),
      playheadShown (playheadVisible)
{
}

// The fill ignores bounds, and the grid lines start at 0, 0 and take just the width and height
// from it, so bounds is expected to have its origin at zero.
void AudioLabViewPainter::paintBackground (juce::Graphics& g, juce::Rectangle<int> bounds) const
{
    switch (viewMode)
    {
        case AudioLabView::waveform:
        {
            g.fillAll (ThemeColours::cream);
            g.setColour (juce::Colour (0x0C000000));
            for (int x = 0; x < bounds.getWidth(); x += 16)
                g.fillRect (x, 0, 1, bounds.getHeight());
            for (int y = 0; y < bounds.getHeight(); y += 16)
                g.fillRect (0, y, bounds.getWidth(), 1);
            // Each fifth line of the 16-pixel grid (80 = 5 * 16) is painted a second time. The
            // translucent blacks add up, which makes these the stronger lines.
            g.setColour (juce::Colour (0x18000000));
            for (int x = 0; x < bounds.getWidth(); x += 80)
                g.fillRect (x, 0, 1, bounds.getHeight());
            for (int y = 0; y < bounds.getHeight(); y += 80)
                g.fillRect (0, y, bounds.getWidth(), 1);
            g.setColour (juce::Colour (0x30000000));
            g.drawRect (bounds, 1);
            break;
        }
        case AudioLabView::holoPsr:
        {
            g.fillAll (holoBackground);
            g.setColour (juce::Colour (0x0FD5D3DE));
            for (int y = 0; y < bounds.getHeight(); y += 2)
                g.fillRect (0, y, bounds.getWidth(), 1);
            for (int x = 0; x < bounds.getWidth(); x += 3)
                g.fillRect (x, 0, 1, bounds.getHeight());
            break;
        }
        case AudioLabView::spectro:
            // drawPlayhead repeats this colour as the background it measures contrast against;
            // change both together.
            g.fillAll (juce::Colour (0xFF0A0A18));
            break;
    }
}

// A mode added to AudioLabView needs a case here and in paintBackground, as there is no default:
// without one nothing is drawn.
void AudioLabViewPainter::drawView (juce::Graphics& g, juce::Rectangle<int> area) const
{
    switch (viewMode)
    {
        case AudioLabView::waveform:
            drawWaveformView (g, area);
            break;
        case AudioLabView::holoPsr:
            drawHoloView (g, area);
            break;
        case AudioLabView::spectro:
            drawSpectroView (g, area);
            break;
    }
}

void AudioLabViewPainter::drawEmptyViewMessage (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setColour (viewMode == AudioLabView::waveform ? ThemeColours::mutedText.colour() : juce::Colour (0x4CD5D3DE));
    g.setFont (juce::Font (16.0f));
    g.drawText ("Import an audio file to begin", area, juce::Justification::centred, false);
}

// Splits the area into one lane per thumbnail channel, stacked from the top, and draws each over
// the file's full length. A negative selected channel means that no single lane is picked out.
void AudioLabViewPainter::drawWaveformView (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setColour (juce::Colour (0x30000000));
    g.drawRect (area, 1);

    const auto channels = thumbnail->getNumChannels();
    if (channels <= 0)
    {
        drawEmptyViewMessage (g, area);
        return;
    }

    const auto total = thumbnail->getTotalLength();
    // Integer division leaves the remainder as an empty strip at the bottom: 200 pixels for 3
    // channels gives lanes of 66 and 2 pixels over. The early return above keeps the divisor from
    // being zero.
    const auto laneHeight = area.getHeight() / channels;
    const auto selected = session.getSelectedChannel();
    const bool ready = session.isResultReady();
    auto lane = [&] (int i)
    { return juce::Rectangle<int> (area.getX(), area.getY() + laneHeight * i, area.getWidth(), laneHeight); };

    // A finished result turns blue what it applies to: every lane when none is selected, otherwise
    // the selected lane alone, while the others keep their channel colours.
    if (ready && selected < 0)
    {
        g.setColour (juce::Colour (0x994A9EFF));
        thumbnail->drawChannels (g, area, 0.0, total, 1.0f);
    }
    else
    {
        for (int i = 0; i < channels; ++i)
        {
            // The cast picks withAlpha's 0 to 255 overload; the other one takes a float from 0 to
            // 1.
            g.setColour (ready && i == selected ? juce::Colour (0x994A9EFF)
                                                : channelColour (i).withAlpha ((juce::uint8) 0xBF));
            thumbnail->drawChannel (g, lane (i), 0.0, total, i, 1.0f);
        }
    }

    // The upper check matters because the selection comes from the session and the lane count from
    // the thumbnail; an index past the last lane gets no frame or label.
    if (selected >= 0 && selected < channels)
    {
        const auto r = lane (selected);
        const auto colour = channelColour (selected);
        g.setColour (colour.withAlpha ((juce::uint8) 0x1F));
        g.fillRect (r);
        g.setColour (colour.withAlpha ((juce::uint8) 0x99));
        g.drawRect (r.toFloat(), 1.5f);
        g.setColour (veldranix::withContrastAgainst (colour, ThemeColours::cream, 4.5f)); // its channel's hue, readable
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText ("Ch " + juce::String (selected + 1) + " Solo", r.getX() + 6, r.getY() + 2, r.getWidth() - 12,
                    r.getHeight() - 4, juce::Justification::topLeft, true);
    }
}

// Draws one bar per 3 pixels, built from small segments mirrored about the centre line, with a
// brighter row at both tips.
void AudioLabViewPainter::drawHoloView (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (waveformPeaks.empty())
    {
        drawEmptyViewMessage (g, area);
        return;
    }

    const auto n = (int) waveformPeaks.size();
    const auto half = (float) area.getHeight() / 2.0f;
    const auto centre = (float) area.getY() + half;
    // Each column is 2.5 pixels of bar and half a pixel of gap. An area narrower than 3 pixels has
    // no columns, so the loop and its division by columns are skipped.
    const auto columns = area.getWidth() / 3;

    for (int i = 0; i < columns; ++i)
    {
        const auto x = (float) (area.getX() + 3 * i);
        // Picks one peak for the column by its share of the width: with 1000 peaks and 100
        // columns, column 7 shows peak 70. The product is 64-bit because i * n can pass the int
        // range for long peak lists, and the min keeps the index on the last peak.
        const auto peak = waveformPeaks[(size_t) std::min ((int) ((juce::int64) i * n / columns), n - 1)];
        // Segments are 2 pixels apart, hence the factor 0.5: a half height of 100 and a peak of
        // 0.5 give 1 + 25 = 26. The added 1 leaves a visible mark where the peak is zero.
        const auto segments = 1 + (int) (half * peak * 0.5f);

        for (int j = 0; j < segments; ++j)
        {
            // Fades from the centre to the tips, down to a little over half: with 26 segments the
            // alpha goes from 64 at j = 0 to 34 at j = 25.
            const auto alpha =
                (juce::uint8) juce::roundToInt (255.0f * 0.25f * (1.0f - 0.5f * (float) j / (float) (segments + 1)));
            g.setColour (holoInk.withAlpha (alpha));
            // The upper rows start one step above the centre and the lower rows on it, so the two
            // halves do not overlap.
            g.fillRect (x, centre - 2.0f * (float) (j + 1), 2.5f, 1.5f);
            g.fillRect (x, centre + 2.0f * (float) j, 2.5f, 1.5f);
        }

        g.setColour (juce::Colour (0xB2D5D3DE));
        g.fillRect (x, centre - 2.0f * (float) segments, 2.5f, 1.5f);
        g.fillRect (x, centre + 2.0f * (float) segments, 2.5f, 1.5f);
    }

    g.setColour (juce::Colour (0x4CD5D3DE));
    g.fillRect ((float) area.getX(), centre, (float) area.getWidth(), 1.0f);
}

// Stretches the image over the area and lays frequency lines on it, on a linear scale from 0 Hz at
// the bottom to half the sample rate at the top.
void AudioLabViewPainter::drawSpectroView (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (! spectrogramImage.isValid())
    {
        drawEmptyViewMessage (g, area);
        return;
    }

    g.drawImage (spectrogramImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);

    const auto rate = session.getSampleRate();
    if (rate > 0.0)
    {
        // Highest first; a label that would overprint the one above it (low frequencies crowd together at the
        // bottom of a linear scale) is left out, its line stays.
        auto labelsFreeFrom = (float) area.getY();
        for (auto f : { 20000, 10000, 5000, 2000, 1000, 500, 100 })
        {
            // Frequencies above half the sample rate would land above the area: at 16000 Hz the
            // limit is 8000, so 20000 and 10000 are left out.
            if ((double) f > rate / 2.0)
                continue;
            const auto y =
                (float) area.getY() + (float) area.getHeight() * (1.0f - (float) ((double) f / (rate / 2.0)));
            g.setColour (juce::Colour (0x1FD5D3DE));
            g.fillRect ((float) area.getX(), y, (float) area.getWidth(), 1.0f);

            // Centres the 12-pixel label on its line but keeps it inside the bottom edge. At 44100
            // Hz in an area 400 high starting at 0, the 1000 label takes 375.9 to 387.9, so 500
            // (from 384.9) is dropped, while 100 is held at 388 and still fits.
            const auto labelTop = std::min (y - 6.0f, (float) area.getBottom() - 12.0f);
            if (labelTop < labelsFreeFrom)
                continue;
            labelsFreeFrom = labelTop + 12.0f;
            g.setColour (juce::Colour (0xD9D5D3DE));
            g.setFont (juce::Font (11.0f));
            // The integer division is exact because the listed values from 1000 up are whole
            // thousands; 1500 would read 1k.
            g.drawText (f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f),
                        juce::Rectangle<float> ((float) area.getRight() - 32.0f, labelTop, 28.0f, 12.0f),
                        juce::Justification::centredRight, false);
        }
    }

    g.setColour (juce::Colour (0x26D5D3DE));
    g.drawRect (area, 1);
}

// Tints the part of the view that the job has covered and redraws its content there in blue. In
// the waveform view with a channel selected, it is confined to that channel's lane.
void AudioLabViewPainter::drawProgressOverlay (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto progress = session.getProgress();
    const bool ready = session.isResultReady();
    if (! session.hasFile() || (progress <= 0.0f && ! ready))
        return;

    // A ready result counts as complete whatever the progress value says, so the overlay stays
    // full after the job.
    const auto p = ready ? 1.0f : juce::jlimit (0.0f, 1.0f, progress);
    const auto channels = session.getNumChannels();
    const auto selected = session.getSelectedChannel();
    const bool spectro = viewMode == AudioLabView::spectro;
    const auto accent = spectro ? warmAccent : blueAccent;

    auto region = area;
    const bool laneRegion = viewMode == AudioLabView::waveform && selected >= 0 && selected < std::max (1, channels);
    if (laneRegion)
    {
        // Has to give the same lane as drawWaveformView, which divides by the thumbnail's channel
        // count; the two line up as long as session and thumbnail agree on it. The max avoids
        // dividing by zero.
        const auto laneHeight = area.getHeight() / std::max (1, channels);
        region = { area.getX(), area.getY() + laneHeight * selected, area.getWidth(), laneHeight };
    }

    const auto sweep = (float) region.getX() + (float) region.getWidth() * p;
    const auto tinted = region.toFloat().withRight (sweep);
    g.setColour (accent.withAlpha ((juce::uint8) 0x0F));
    g.fillRect (tinted);

    if (viewMode == AudioLabView::holoPsr && ! waveformPeaks.empty())
    {
        const auto n = (int) waveformPeaks.size();
        const auto half = (float) area.getHeight() / 2.0f;
        const auto centre = (float) area.getY() + half;
        const auto columns = area.getWidth() / 3;
        // Counts the whole columns left of the sweep: 100 pixels lights 33. The region is the full
        // area in this mode, so columns and peaks map as in drawHoloView.
        const auto lit = std::min (region.getWidth() / 3, (int) ((sweep - (float) region.getX()) / 3.0f));

        for (int i = 0; i < lit; ++i)
        {
            const auto x = (float) (area.getX() + 3 * i);
            const auto peak =
                waveformPeaks[(size_t) std::min ((int) ((juce::int64) i * n / std::max (1, columns)), n - 1)];
            const auto s = 1 + (int) (half * peak * 0.5f);
            g.setColour (juce::Colour (0xE64A9EFF));
            // With s as drawHoloView's segment count, these are the outermost segments: the upper
            // half starts one step off the centre, so its last row is at s and the lower half's at
            // s - 1.
            g.fillRect (x, centre - 2.0f * (float) s, 2.5f, 2.0f);
            g.fillRect (x, centre + 2.0f * (float) (s - 1), 2.5f, 2.0f);
            // With one segment there is no second row: s - 2 would be -1 and put the lower row
            // above the centre.
            if (s > 1)
            {
                g.setColour (juce::Colour (0x4C4A9EFF));
                g.fillRect (x, centre - 2.0f * (float) (s - 1), 2.5f, 1.5f);
                g.fillRect (x, centre + 2.0f * (float) (s - 2), 2.5f, 1.5f);
            }
        }
    }
    else if (viewMode == AudioLabView::waveform && thumbnail->getNumChannels() > 0)
    {
        // Draws the waveform at its full width and lets the clip cut it at the sweep, so the blue
        // part lies exactly over the shape below. The saved state brings the clip back before the
        // sweep line is drawn, which reaches past it.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (tinted.toNearestInt());
        g.setColour (juce::Colour (0x804A9EFF));
        if (laneRegion)
            thumbnail->drawChannel (g, region, 0.0, thumbnail->getTotalLength(), selected, 1.0f);
        else
            thumbnail->drawChannels (g, area, 0.0, thumbnail->getTotalLength(), 1.0f);
    }

    // The moving edge is shown while the job is unfinished. Left of the sweep the gradient holds
    // its starting colour; on the right the 6 visible pixels fade to half of it.
    if (p < 1.0f)
    {
        const auto top = (float) region.getY();
        const auto height = (float) region.getHeight();
        g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0x40), sweep, top,
                                                 accent.withAlpha ((juce::uint8) 0), sweep + 12.0f, top, false));
        g.fillRect (sweep - 6.0f, top, 12.0f, height);
        g.setColour (accent.withAlpha ((juce::uint8) 0xE6));
        g.fillRect (sweep - 1.0f, top, 2.0f, height);
    }
}

void AudioLabViewPainter::drawPlayhead (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto length = session.getLengthInSamples();
    // The length check also protects the division below. While the session is not playing, the
    // playhead appears only if the content asked for it through playheadShown.
    if (! session.hasFile() || length <= 0 || ! (playheadShown || session.isPlaying()))
        return;

    // A position past the end is held at the right edge, and the time text uses the same held
    // value. Position 441000 of 882000 in an area 600 wide lies 300 pixels in.
    const auto position = std::min (session.getPosition(), length);
    const auto x = (float) area.getX() + (float) area.getWidth() * (float) ((double) position / (double) length);
    const auto top = (float) area.getY();

    // the playhead's orange, darkened on the cream waveform view as far as it needs to stand out
    const auto behind = viewMode == AudioLabView::waveform  ? juce::Colour (ThemeColours::cream)
                        : viewMode == AudioLabView::holoPsr ? holoBackground
                                                            : juce::Colour (0xFF0A0A18);
    const auto shownPlayhead = veldranix::withContrastAgainst (playheadColour, behind, 3.0f);

    juce::Path triangle;
    triangle.addTriangle (x - 4.0f, top, x + 4.0f, top, x, top + 7.0f);
    g.setColour (shownPlayhead);
    g.fillPath (triangle);
    g.setColour (shownPlayhead.withAlpha ((juce::uint8) 0xE6));
    g.fillRect (x - 0.5f, top + 7.0f, 1.5f, (float) area.getBottom() - (top + 7.0f));

    const auto rate = session.getSampleRate();
    if (rate > 0.0)
    {
        // The small time text gets a stronger contrast target, 4.5, than the playhead's shape with
        // 3.0, so the two can differ in shade.
        g.setColour (veldranix::withContrastAgainst (playheadColour, behind, 4.5f));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        // The time stands 3 pixels right of the playhead; near the end it is held back so that its
        // 46-pixel box stops 2 pixels inside the area and the line runs on past it.
        g.drawText (
            playheadTime ((double) position / rate),
            juce::Rectangle<float> (std::min ((float) area.getRight() - 48.0f, x + 3.0f), top + 9.0f, 46.0f, 12.0f),
            juce::Justification::centredLeft, false);
    }
}

// Measures the label in the font already set on the graphics, so the caller must set the font
// first.
void AudioLabViewPainter::drawStepAndBar (juce::Graphics& g, juce::Rectangle<int> right, const juce::String& step,
                                          juce::Colour text, double phase)
{
    const auto label = step + " ...";
    const auto places = stepPlaces (right, g.getCurrentFont(), label);
    g.setColour (blueAccent);
    g.drawText (label, places.label, juce::Justification::centredLeft, true);

    const auto bar = places.bar;
    g.setColour (text.withAlpha ((juce::uint8) 0x1A));
    g.fillRect (bar);
    // Folds the phase into a run there and back: 0.25 gives 0.5, 0.5 gives 1, 0.75 gives 0.5
    // again. Both ends of the phase give 0, so the block does not jump when it wraps.
    const auto travel = (float) (phase < 0.5 ? phase * 2.0 : 2.0 - phase * 2.0);
    const auto blockWidth = bar.getWidth() * 0.25f;
    g.setColour (blueAccent);
    // The block's left edge covers the bar's width less the block's own, so it stays inside: in a
    // bar 100 wide the block is 25 and moves from 0 to 75.
    g.fillRect (bar.withWidth (blockWidth).withX (bar.getX() + (bar.getWidth() - blockWidth) * travel));
    g.setColour (text.withAlpha ((juce::uint8) 0x4C));
    g.drawRect (bar, 1.0f);
}

AudioLabViewPainter::StepPlaces AudioLabViewPainter::stepPlaces (juce::Rectangle<int> right, const juce::Font& font,
                                                                 const juce::String& label)
{
    // The width the label's glyphs take as they are laid out to be drawn, with room to spare on both sides.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, label, 0.0f, 0.0f);
    const auto needed = (int) std::ceil (glyphs.getBoundingBox (0, -1, false).getRight()) + 8;
    // The 6 is the bar's margins below, 4 before it and 2 after. With 120 pixels and a label
    // needing 100, the label gets 74 and the bar exactly 40. Below 46 pixels the label is zero
    // wide and the bar falls under its minimum.
    const auto labelWidth = std::max (0, std::min (needed, right.getWidth() - minStepBarWidth - 6));

    StepPlaces places;
    places.label = right.withWidth (labelWidth).withTrimmedLeft (2);
    // Takes 9 pixels off above and below, so a part 24 high leaves a bar of 6; it needs more than
    // 18 to show at all.
    places.bar =
        right.toFloat().withTrimmedLeft ((float) labelWidth + 4.0f).withTrimmedRight (2.0f).reduced (0.0f, 9.0f);
    return places;
}

// Repeats drawStatusBar's inset and its two font sizes; a change to either there has to be made
// here too, or the answer no longer matches what is drawn. An empty message fits at once and gives
// true.
bool AudioLabViewPainter::statusShownWhole (const juce::String& message, juce::Rectangle<int> statusBar)
{
    const auto box = statusBar.reduced (8, 2);
    if (juce::Font (12.0f).getStringWidthFloat (message) <= (float) box.getWidth())
        return true;

    // The two smaller lines drawStatusBar wraps it onto.
    juce::GlyphArrangement lines;
    lines.addJustifiedText (juce::Font (11.0f), message, 0.0f, 0.0f, (float) box.getWidth(), juce::Justification::left);
    int count = 0;
    // A new baseline means a new line. The text starts at height 0 and runs downwards, so -1
    // matches no line and the first glyph is counted.
    float lastBaseline = -1.0f;
    for (int i = 0; i < lines.getNumGlyphs(); ++i)
        if (const auto baseline = lines.getGlyph (i).getBaselineY(); baseline != lastBaseline)
        {
            lastBaseline = baseline;
            ++count;
        }
    return count <= 2;
}

// The right part shows one thing, in this order: the running step, the status message, the ready
// note. A step therefore hides a message, even an error, until it ends.
void AudioLabViewPainter::drawStatusBar (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto text = viewMode == AudioLabView::waveform ? ThemeColours::ink.colour() : holoInk;
    const auto box = area.reduced (8, 2);
    // The file's details get three fifths and the rest goes to the right part: 500 pixels split
    // into 300 and 200. The same fraction is worked out again for the texts below and must match,
    // or they overlap.
    const auto leftWidth = box.getWidth() * 3 / 5;
    const auto right = box.withTrimmedLeft (leftWidth);
    // A room-tone job shows its step and a bar from its first moment on: its steps take unknown shares of the
    // time (finding the quiet parts of an hour takes most of it), so the bar runs without a percentage.
    const auto step = session.hasFile() ? session.getProcessStep() : juce::String();
    const auto showsProgress = step.isNotEmpty();
    // Set before any measuring: the width checks below and drawStepAndBar both use the graphics'
    // current font.
    g.setFont (juce::Font (12.0f));

    // A message longer than its place (an export's folder) takes the whole bar over the file's details, on two
    // smaller lines when one is not enough.
    if (! showsProgress && statusMessage.isNotEmpty()
        && g.getCurrentFont().getStringWidthFloat (statusMessage) > (float) right.getWidth())
    {
        g.setColour (statusIsError ? ThemeColours::red.colour() : blueAccent);
        if (g.getCurrentFont().getStringWidthFloat (statusMessage) <= (float) box.getWidth())
        {
            g.drawText (statusMessage, box, juce::Justification::centredRight, true);
        }
        else
        {
            // Beyond two lines the end is cut; a click on the bar then shows the message whole (statusShownWhole).
            g.setFont (juce::Font (11.0f));
            // The scale of 1.0 keeps the letters from being squeezed to fit.
            g.drawFittedText (statusMessage, box, juce::Justification::centredRight, 2, 1.0f);
        }
        // Leaves here because the message has taken the space of the file's details, which would
        // be printed over it.
        return;
    }

    if (! session.hasFile())
    {
        g.setColour (text);
        // Without a message the text may use the whole bar; with one it keeps to the left part.
        g.drawText ("No file loaded", box.withWidth (statusMessage.isEmpty() ? box.getWidth() : box.getWidth() * 3 / 5),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        const auto rate = session.getSampleRate();
        // Part seconds are dropped, so 90.9 s shows as 1:30, and an unknown rate of zero gives
        // 0:00 instead of a division by zero.
        const auto seconds = rate > 0.0 ? (juce::int64) ((double) session.getLengthInSamples() / rate) : 0;
        const auto info = juce::File (session.getLoadedPath()).getFileName() + " | " + juce::String ((juce::int64) rate)
                          + " Hz | " + juce::String (session.getNumChannels()) + " ch | " + minutesSeconds (seconds);
        g.setColour (text);
        g.drawText (info, box.withWidth (box.getWidth() * 3 / 5), juce::Justification::centredLeft, true);
    }

    // The phase comes from the clock and not from a stored counter, so the bar moves when the
    // window is repainted and keeps its pace however often that is. A counter of 2000 ms gives
    // phase 0.25, the block halfway across.
    if (showsProgress)
    {
        // a block a quarter of the bar wide that runs to and fro, once in 1.6 s
        drawStepAndBar (g, right, step, text, (double) (juce::Time::getMillisecondCounter() % 1600u) / 1600.0);
    }
    else if (statusMessage.isNotEmpty())
    {
        g.setColour (statusIsError ? ThemeColours::red.colour() : blueAccent);
        g.drawText (statusMessage, right, juce::Justification::centredRight, true);
    }
    else if (session.isResultReady())
    {
        g.setColour (blueAccent);
        g.drawText ("Ready to export", right, juce::Justification::centredRight, true);
    }
}

} // namespace veldranix::audio_lab
