/*
 * Draws the animated screens that fill the face: a level display while recording, and the rewind
 * and video displays. Each one clips to the face's outline first, then paints a grid, a baseline,
 * columns of small blocks, a moving scan line and a blinking sign. The recording figure has its
 * own helpers; the other three entries differ only in the kind they pass to drawScreen, which
 * picks outline, colours, bar list and scan direction. Blocks look random but are drawn from each
 * bar's seed, so a bar keeps its pattern from frame to frame. Motion comes from the state's
 * millisecond clock, and for the rewind also from its tick counter.
 */
#include "mascot/HoloPiboPainter.h"

#include "mascot/FacePath.h"

#include <cmath>

// The screens inside the face: the recording figure, the rewind screens of both characters and the video
// screen.

namespace
{
/** The recording screen inside the face: its edges as the figure computes them. */
struct RecordingScreen
{
    // bottom is stored beside top and height for convenience, so the three must agree.
    float left, top, width, bottom, height;
};

/** The screen's paper: a light gradient under a fine red grid of 4 px. */
void drawRecordingPaper (juce::Graphics& g, const RecordingScreen& r)
{
    juce::ColourGradient background (juce::Colour (0xF2F2F2F5u), r.left, r.top, juce::Colour (0xF2D5D5DCu), r.left,
                                     r.bottom, false);
    background.addColour (0.35, juce::Colour (0xF2E8E8ECu));
    g.setGradientFill (background);
    g.fillRect (r.left, r.top, r.width, r.height);

    g.setColour (juce::Colour (0x1AE82030u));
    // The lines repeat every 4 px, the same pitch as the bars' cells, which are 3 px wide with a 1
    // px gap.
    for (float x = r.left; x <= r.left + r.width; x += 4.0f)
        g.fillRect (x, r.top, 0.5f, r.height);
    for (float y = r.top; y <= r.bottom; y += 4.0f)
        g.fillRect (r.left, y, r.width, 0.5f);
}

/** One bar of the recorded level at x: a column of 3 px cells up from the baseline y0 (solid red, a few dark ones,
    the top quarter fainter), and now and then a stray cell above it. The bar's seed keeps its look frame to frame. */
void drawRecordingBar (juce::Graphics& g, const HoloPiboState::WaveformBar& bar, float x, float y0, int cellsMax)
{
    // Rounded down: 17 cells at level 0.5 give 8. A negative level gives no cells.
    const int n = std::max (0, (int) ((float) cellsMax * bar.level));

    for (int j = 0; j < n; ++j)
    {
        // A fresh generator for each cell, seeded from its row and the bar, makes the same choices
        // on every paint. One generator kept across frames would make the cells flicker. The
        // product is 64 bit, so it cannot overflow an int.
        juce::Random random ((juce::int64) j * 7919 + bar.seed);
        // The order of the draws is part of the look: the first decides dark or red, the second
        // the rounding, and the upper cells take a third for their alpha.
        const float r1 = random.nextFloat(), r2 = random.nextFloat();
        const juce::Rectangle<float> cell (x, y0 - 4.0f * (float) (j + 1), 3.0f, 3.0f);
        const bool rounded = r2 < 0.35f;

        // With n = 8, rows 0 to 6 are solid (6 / 8 is exactly 0.75) and row 7 is faint.
        if ((float) j / (float) n <= 0.75f)
        {
            if (r1 >= 0.12f)
            {
                g.setColour (juce::Colour (0xD9E82030u));
                g.fillRect (cell);
                // Solid red cells stay square; rounding applies to the dark and the faint ones.
                continue;
            }
            g.setColour (juce::Colour (0xD90A0A14u));
        }
        else
        {
            const float a = random.nextFloat() > 0.5f ? 0.5f : 0.3f;
            g.setColour (r1 >= 0.12f ? juce::Colour (0xFFE82030u).withAlpha (a)
                                     : juce::Colour (0xFF0A0A14u).withAlpha (0.9f * a));
        }

        if (rounded)
            g.fillRoundedRectangle (cell, 0.8f);
        else
            g.fillRect (cell);
    }

    // A separate generator, so the stray cell does not depend on the column's height. It can also
    // appear over a bar with no cells.
    juce::Random above ((juce::int64) bar.seed + 99991);
    if (above.nextFloat() < 0.12f)
    {
        const int gap = above.nextInt (4);
        g.setColour (above.nextFloat() >= 0.25f ? juce::Colour (0x33E82030u) : juce::Colour (0x4C0A0A14u));
        // At least one slot stays empty below the stray cell: with n = 8 and gap = 0 it sits at y0
        // - 40, while the top cell is at y0 - 32.
        g.fillRoundedRectangle (x, y0 - 4.0f * (float) (n + 2 + gap), 3.0f, 3.0f, 0.8f);
    }
}

/** The scan line running down the screen and the blinking record dot at its top left, at time t (ms). */
void drawRecordingScanAndDot (juce::Graphics& g, const RecordingScreen& r, float t)
{
    // The line moves 60 px a second, from 4 px above the screen to 4 px below it, so it enters and
    // leaves out of sight. A height of 100 takes 1.8 s.
    const float ys = std::fmod (0.06f * t, r.height + 8.0f) + r.top - 4.0f;
    g.setColour (juce::Colour (0x14E82030u));
    g.fillRect (r.left, ys, r.width, 2.0f);
    g.setColour (juce::Colour (0x0A0A0A14u));
    g.fillRect (r.left, ys + 2.0f, r.width, 1.0f);

    // The sine is shifted into 0 to 1, one blink about every 785 ms.
    g.setColour (juce::Colour (0xFFFF0030u).withAlpha (0.5f * std::sin (0.008f * t) + 0.5f));
    g.fillEllipse (r.left + 8.0f, r.top + 8.0f, 4.0f, 4.0f);
}
} // namespace

//==============================================================================
void HoloPiboPainter::drawRecordingFigure (juce::Graphics& g, float cx, float cy, float s, float m) const
{
    // m scales the width, and below 0.3 the face is too narrow to hold a screen.
    if (m < 0.3f)
        return;

    const float yf = cy - 0.06f * s;
    // The box in which paper, grid and bars are laid out. For s = 100 it reaches 56.2 above yf and
    // 41.8 below, so it is 98 high.
    const float hw = 0.8094f * s * m;
    const float left = cx - hw, width = 2.0f * hw;
    const float top = yf - 0.8713f * 0.6448f * s, bottom = yf + 0.8713f * 0.48f * s;
    const float height = bottom - top;
    const auto t = (float) state.hiResMilliseconds();

    // Restores the clip on return; without it, whatever is painted next would be cut to the face
    // as well.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (makeFacePath (cx, yf, s, m));

    const RecordingScreen screen { left, top, width, bottom, height };
    drawRecordingPaper (g, screen);

    // For a height of 98 the baseline stands 19.84 px above the bottom edge, leaving about 78 px
    // for the bars.
    const float y0 = bottom - 0.08f * height - 12.0f;
    g.setColour (juce::Colour (0x59E82030u));
    g.fillRect (left, y0 - 0.5f, width, 1.0f);

    const int columns = (int) (width / 4.0f);
    // Seven tenths of the height in 4 px steps: 98 gives 17 cells, or 68 px, which fits over the
    // baseline.
    const int cellsMax = (int) (0.7f * height / 4.0f);
    const int bars = (int) state.recordingWaveform.size();

    // the newest bar at the right edge, older ones to its left
    for (int col = 0; col < columns && col < bars; ++col)
        drawRecordingBar (g, state.recordingWaveform[(size_t) (bars - 1 - col)],
                          left + width - 4.0f * (float) (col + 1), y0, cellsMax);

    // Painted last, so the scan line passes over the bars.
    drawRecordingScanAndDot (g, screen, t);
}

//==============================================================================
void HoloPiboPainter::drawTobikRewindScreen (juce::Graphics& g, float cx, float y0, float u, float k) const
{
    drawScreen (g, ScreenKind::tobikRewind, cx, y0, u, k);
}

void HoloPiboPainter::drawPiboRewindScreen (juce::Graphics& g, float cx, float y0, float u, float k) const
{
    drawScreen (g, ScreenKind::piboRewind, cx, y0, u, k);
}

void HoloPiboPainter::drawVideoScreen (juce::Graphics& g, float cx, float y0, float u, float k) const
{
    drawScreen (g, ScreenKind::video, cx, y0, u, k);
}

void HoloPiboPainter::drawScreen (juce::Graphics& g, ScreenKind kind, float cx, float y0, float u, float k) const
{
    if (k < 0.3f)
        return;

    const bool pibos = kind == ScreenKind::piboRewind;
    const bool video = kind == ScreenKind::video;

    float left, right, top, bottom;
    if (pibos)
    {
        // Pibo's screen is an ellipse centred on the eye line, with equal reach above and below.
        left = cx - 0.85f * u * k;
        right = cx + 0.85f * u * k;
        top = y0 - 0.7f * u;
        bottom = y0 + 0.7f * u;
    }
    else
    {
        // The same proportions as the recording figure's box, with y0 as the centre of the face
        // path.
        left = cx - 0.8094f * u * k;
        right = cx + 0.8094f * u * k;
        top = y0 - 0.6448f * 0.8713f * u;
        bottom = y0 + 0.48f * 0.8713f * u;
    }

    const float wd = right - left, ht = bottom - top;
    // q colours the grid of Tobik's rewind, the baseline, plain blocks and sign; sc is the accent.
    // Pibo's rewind and the video share one accent.
    const juce::Colour q (kind == ScreenKind::tobikRewind ? 0xFF1A3AE8u : pibos ? 0xFF00FFFFu : 0xFFD2911Eu);
    const juce::Colour sc (kind == ScreenKind::tobikRewind ? 0xFF9944FFu : 0xFFFF2A3Au);
    const juce::Colour grid = kind == ScreenKind::tobikRewind ? q.withAlpha ((juce::uint8) 20)
                                                              : juce::Colours::white.withAlpha ((juce::uint8) 15);
    const auto baselineAlpha = (juce::uint8) (kind == ScreenKind::tobikRewind ? 76 : 64);
    const auto plainAlpha = (juce::uint8) (kind == ScreenKind::tobikRewind ? 217 : 204);
    const auto t = (float) state.hiResMilliseconds();

    juce::Graphics::ScopedSaveState save (g);
    if (pibos)
    {
        juce::Path ellipse;
        ellipse.addEllipse (left, top, wd, ht);
        g.reduceClipRegion (ellipse);
    }
    else
    {
        g.reduceClipRegion (makeFacePath (cx, y0, u, k));
    }

    g.setColour (grid);
    for (float x = left; x <= right; x += 4.0f)
        g.fillRect (x, top, 0.5f, ht);
    for (float y = top; y <= bottom; y += 4.0f)
        g.fillRect (left, y, wd, 0.5f);

    const float b = bottom - 0.08f * ht - 12.0f;
    g.setColour (q.withAlpha (baselineAlpha));
    g.fillRect (left, b - 0.5f, wd, 1.0f);

    const int capacity = (int) (ht * 0.7f * 0.25f);
    const int columns = (int) (0.25f * wd);
    const auto& bars = video ? state.videoWaveform : state.rewindWaveform;
    const int n = (int) bars.size();

    // drawScreenBars takes indices modulo the number of bars, so an empty list must not reach it.
    if (n > 0 && columns > 0)
        drawScreenBars (g, video, bars, right, b, capacity, columns, q, sc, plainAlpha);

    // The video's line runs down at 60 px a second, a rewind's runs up at 80. Both travel 8 px
    // more than the height, 4 beyond each edge.
    const float y =
        video ? top - 4.0f + std::fmod (0.06f * t, ht + 8.0f) : bottom - std::fmod (0.08f * t, ht + 8.0f) + 4.0f;
    const auto scanQ = (juce::uint8) (kind == ScreenKind::tobikRewind ? 26 : 20);
    const auto scanS = (juce::uint8) (kind == ScreenKind::tobikRewind ? 10 : 8);
    g.setColour (q.withAlpha (scanQ));
    g.fillRect (left, y, wd, 2.0f);
    g.setColour (sc.withAlpha (scanS));
    g.fillRect (left, y + 2.0f, wd, 1.0f);

    drawScreenIcon (g, video, left, top, q, t);
}

void HoloPiboPainter::drawScreenBars (juce::Graphics& g, bool video,
                                      const std::vector<HoloPiboState::WaveformBar>& bars, float right, float b,
                                      int capacity, int columns, juce::Colour q, juce::Colour sc,
                                      juce::uint8 plainAlpha) const
{
    const int n = (int) bars.size();
    auto drawBlock = [&g] (juce::Rectangle<float> r, bool outlined)
    {
        if (outlined)
            g.drawRect (r, 0.8f);
        else
            g.fillRect (r);
    };

    // The ticks count down from 90, so progress rises from 0 to 1 and the start index runs back
    // through the list three times. With n = 40 and 45 ticks left, start = 40 - 60 - 1 = -21. The
    // video does not use it.
    const float progress = juce::jlimit (0.0f, 1.0f, 1.0f - (float) state.rewindReactionTicks / 90.0f);
    const int start = n - (int) ((float) n * progress * 3.0f) - 1;

    for (int i = 0; i < columns; ++i)
    {
        int index;
        if (video)
        {
            index = n - 1 - i;
            // A video with few bars leaves the left columns empty; a rewind repeats its bars
            // instead.
            if (index < 0)
                break;
        }
        else
        {
            // The remainder of a negative number is negative in C++, so n is added before the
            // second modulo: -21 with n = 40 gives 19.
            index = ((start - i) % n + n) % n;
        }

        const auto& bar = bars[(size_t) index];
        const float x = right - 4.0f * (float) (i + 1);
        const int blocks = (int) ((float) capacity * bar.level);
        // A silent bar is skipped entirely, its stray block included.
        if (blocks <= 0)
            continue;

        const float nPrime = blocks < 2 ? 1.0f : (float) blocks;
        for (int j = 0; j < blocks; ++j)
        {
            // Unsigned arithmetic wraps around by definition, where a signed overflow would be
            // undefined.
            juce::Random random ((juce::int64) (juce::uint32) ((juce::uint32) bar.seed + 7919u * (juce::uint32) j));
            const float r1 = random.nextFloat(), r2 = random.nextFloat();
            const bool accent = r1 < 0.12f, outlined = r2 < 0.35f;
            const juce::Rectangle<float> rect (x, b - 4.0f * (float) (j + 1), 3.0f, 3.0f);

            // The top blocks are fainter, and they alone take a third random number; with 8 blocks
            // that is just row 7.
            if ((float) j / nPrime > 0.75f)
            {
                const float a = random.nextFloat() > 0.5f ? 0.5f : 0.3f;
                g.setColour (accent ? sc.withAlpha (0.8f * a) : q.withAlpha (a));
                drawBlock (rect, outlined);
            }
            else if (accent)
            {
                g.setColour (sc.withAlpha ((juce::uint8) 191));
                drawBlock (rect, outlined);
            }
            else
            {
                // Plain blocks are filled even when the outline draw came up; only accents and the
                // faint top ones can be outlined.
                g.setColour (q.withAlpha (plainAlpha));
                g.fillRect (rect);
            }
        }

        juce::Random cap ((juce::int64) (juce::uint32) ((juce::uint32) bar.seed + 99991u));
        if (cap.nextFloat() < 0.12f)
        {
            const int gap = cap.nextInt (4);
            const float a3 = cap.nextFloat();
            g.setColour (a3 < 0.25f ? sc.withAlpha ((juce::uint8) 51) : q.withAlpha ((juce::uint8) 38));
            // With 8 blocks and gap = 0 it sits at b - 40, one empty slot above the column.
            g.drawRect (juce::Rectangle<float> (x, b - 4.0f * (float) (gap + blocks + 2), 3.0f, 3.0f), 0.8f);
        }
    }
}

void HoloPiboPainter::drawScreenIcon (juce::Graphics& g, bool video, float left, float top, juce::Colour q, float t)
{
    const float x0 = left + 18.0f, y1 = top + 12.0f;
    const float blink = video ? 0.01f * t : 0.012f * t;
    // The alpha swings between 0 and 0.9, about every 628 ms for the video and 524 ms for a
    // rewind.
    g.setColour (q.withAlpha ((0.5f + 0.5f * std::sin (blink)) * 0.9f));
    if (video)
    {
        g.fillRect (x0, y1, 2.0f, 6.0f);
        g.fillRect (x0 + 4.0f, y1, 2.0f, 6.0f);
        g.fillRect (x0 + 8.0f, y1, 2.0f, 6.0f);
        g.fillRect (x0, y1 + 2.0f, 10.0f, 2.0f);
    }
    else
    {
        // Each arrow is 4.5 px wide with its tip on the left, so a step of 4.95 leaves a narrow
        // gap between them.
        for (float x : { x0, x0 + 4.95f })
        {
            juce::Path arrow;
            arrow.addTriangle (x + 4.5f, y1, x + 4.5f, y1 + 5.5f, x, y1 + 2.75f);
            g.fillPath (arrow);
        }
    }
}
