/*
 * Checks how spectrogram images are recoloured for the light and academic styles, which display
 * slots get a panel, and where panels, frequency lines and stage markers land. The tests build
 * tiny synthetic images and assets, call the drawing functions on an in-memory image and compare
 * single pixels. The probe positions are worked out by hand from the plot rectangle, the longest
 * duration or the sample rate, so a change to a panel gap, colour constant or axis rule needs the
 * numbers here recomputed. Snapshots refer to local assets by address, so those assets must
 * outlive the drawing call.
 */
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/SpectrogramPanels.h"

#include "FigureTestAssets.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
// Red equals the column index and is the largest component throughout (green is half of it, blue
// is 0), so the pixel at x shows how a source brightness of x / 255 is mapped. That lets the tests
// probe a threshold by column number.
juce::Image greyRamp()
{
    juce::Image image (juce::Image::ARGB, 256, 1, true);

    for (int x = 0; x < 256; ++x)
        image.setPixelAt (x, 0, juce::Colour ((juce::uint8) x, (juce::uint8) (x / 2), (juce::uint8) 0));

    return image;
}

juce::Image solidImage (int w, int h, juce::Colour c)
{
    // The pixels start uncleared because the clear below overwrites the whole image.
    juce::Image image (juce::Image::RGB, w, h, false);
    image.clear (image.getBounds(), c);
    return image;
}
} // namespace

TEST (SpectrogramImages, LightRemap)
{
    const juce::Colour series (0xFF006D9C);
    const auto out = makeLightSpectrogramImage (greyRamp(), series);
    ASSERT_TRUE (out.isValid());
    EXPECT_EQ (out.getFormat(), juce::Image::RGB);
    EXPECT_EQ (out.getWidth(), 256);

    const juce::Colour paper (0xFFFBFCFE);
    // the brightest component below 0.11012 x 255 (28.08) gives pure paper
    EXPECT_EQ (out.getPixelAt (0, 0), paper);
    // Columns 28 and 29 straddle the threshold of 28.08, so even a shift of one brightness step
    // fails one of the two checks.
    EXPECT_EQ (out.getPixelAt (28, 0), paper);
    EXPECT_NE (out.getPixelAt (29, 0), paper);

    // full brightness: paper moved 86 % toward the tint (the colour x 1/1.18, truncated)
    const juce::Colour tint ((juce::uint8) 0, (juce::uint8) (int) (0x6D * 0.847458f),
                             (juce::uint8) (int) (0x9C * 0.847458f));
    // With this series colour the tint is (0, 92, 132): 109 x 0.847458 = 92.4 and 156 x 0.847458 =
    // 132.2, both cut to whole numbers.
    EXPECT_EQ (out.getPixelAt (255, 0), paper.interpolatedWith (tint, 0.86f));

    // a translucent source pixel counts with its own (unpremultiplied) brightness
    juce::Image translucent (juce::Image::ARGB, 2, 1, true);
    // An ARGB image stores its colours premultiplied, so this white is held as about 128 per
    // channel. Reading the raw bytes would map it as half brightness instead of like the opaque
    // white beside it.
    translucent.setPixelAt (0, 0,
                            juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 128));
    translucent.setPixelAt (1, 0, juce::Colour (0xFFFFFFFF));
    const auto mapped = makeLightSpectrogramImage (translucent, series);
    EXPECT_EQ (mapped.getPixelAt (0, 0), mapped.getPixelAt (1, 0));
}

TEST (SpectrogramImages, AcademicRemap)
{
    const juce::Colour series (0xFF0077A3);
    const auto out = makeAcademicSpectrogramImage (greyRamp(), series);
    ASSERT_TRUE (out.isValid());

    // u = (v - 0.075) / 0.86 < 0.016 gives white: v < 0.08876 (22.6 of 255)
    EXPECT_EQ (out.getPixelAt (22, 0), juce::Colour (0xFFFFFFFF));
    EXPECT_NE (out.getPixelAt (23, 0), juce::Colour (0xFFFFFFFF));

    const auto tint1 =
        juce::Colour ((juce::uint8) 0, (juce::uint8) (int) (0x77 * 0.909091f), (juce::uint8) (int) (0xA3 * 0.909091f));
    const auto tint2 =
        juce::Colour ((juce::uint8) 0, (juce::uint8) (int) (0x77 * 0.78125f), (juce::uint8) (int) (0xA3 * 0.78125f));
    // Two mixes in sequence, and their order matters: 82 % toward the lighter tint (0, 108, 148),
    // then (1 - 0.82) x 0.75 = 13.5 % toward the darker (0, 92, 127). The darker green is 119 x
    // 0.78125 = 92.97, so rounding instead of truncating would give 93.
    const auto c = juce::Colour (0xFFEEF2F7).interpolatedWith (tint1, 0.82f);
    EXPECT_EQ (out.getPixelAt (255, 0), c.interpolatedWith (tint2, (1.0f - 0.82f) * 0.75f));
}

TEST (SpectrogramPanelsTest, CollectsValidImagesOnly)
{
    Asset a, b, c;
    a.spectrograms[0] = solidImage (10, 10, juce::Colours::white);
    b.spectrograms[0] = solidImage (10, 10, juce::Colours::white); // source 2 needs image 1
    c.spectrograms[2] = solidImage (10, 10, juce::Colours::white);

    FigureSnapshot s;
    s.displayAssets = { &a, &b, &c };
    const auto entries = collectSpectrogramPanels (s, FigureLook { FigureStyle::dark });
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].asset, &a);
    // The skipped second slot must not shift the third: its entry moves up to index 1 but keeps
    // the label and colour of its own slot.
    EXPECT_EQ (entries[1].asset, &c);
    EXPECT_EQ (entries[1].label, "Wet B");
    EXPECT_EQ (entries[1].colour, juce::Colour (0xFFE6335F));
}

TEST (SpectrogramPanelsTest, ShorterSourcesUseTheirShareOfTheTimeScaleAndMarkersAlign)
{
    const auto look = FigureLook { FigureStyle::dark };

    Asset a, b;
    a.sampleRate = b.sampleRate = 48000.0;
    a.stats.durationSeconds = 1.0;
    b.stats.durationSeconds = 2.0;
    // Each asset fills only the image index that matches its slot, 0 for the first and 1 for the
    // second. The flat red makes the drawn width easy to probe.
    a.spectrograms[0] = solidImage (50, 20, juce::Colour (0xFFFF0000));
    b.spectrograms[1] = solidImage (50, 20, juce::Colour (0xFFFF0000));
    a.stageMarkers = { { "Shot", 0.5, 0.6 } };
    b.stageMarkers = { { "Shot", 0.5, 0.6 } };

    FigureSnapshot s;
    // The null third slot takes no panel, so the height is shared by two.
    s.displayAssets = { &a, &b, nullptr };

    juce::Image image (juce::Image::RGB, 420, 232, true);
    {
        juce::Graphics g (image);
        drawSpectrogramPanels (g, { 10.0f, 10.0f, 400.0f, 212.0f }, s, look, true);
    }

    // panels of (212 - 12) / 2 = 100 px: the first from y 10, the second from y 122
    const auto isRed = [&] (int x, int y)
    { return image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 90; };
    EXPECT_TRUE (isRed (150, 90)); // 1 s source fills half of its panel (x 10..210)
    EXPECT_FALSE (isRed (260, 90));
    EXPECT_TRUE (isRed (380, 200)); // 2 s source fills its whole panel

    // a marker at 0.5 s lies a quarter across both panels: x = 10 + 100 = 110
    const auto markerLine = [&] (int y)
    {
        // Both probes lie on the same row inside the flat red image, so a difference in colour can
        // only come from the marker.
        const auto c = image.getPixelAt (110, y);
        const auto left = image.getPixelAt (105, y);
        return c != left;
    };
    EXPECT_TRUE (markerLine (60));
    EXPECT_TRUE (markerLine (190));
}

TEST (SpectrogramPanelsTest, NoDataText)
{
    const auto look = FigureLook { FigureStyle::light };
    FigureSnapshot s;
    Asset noImages;
    s.displayAssets = { &noImages, nullptr, nullptr };

    juce::Image image (juce::Image::RGB, 400, 100, true);
    {
        juce::Graphics g (image);
        // The image starts black, so it is painted white first to keep the bare background from
        // being mistaken for dark text.
        g.fillAll (juce::Colours::white);
        drawSpectrogramPanels (g, { 0.0f, 0.0f, 400.0f, 100.0f }, s, look, true);
    }

    const auto ink = look.palette().ink;
    EXPECT_GT (test::countPixelsNear (image, { 100, 30, 200, 40 }, ink, 60), 30);
}

TEST (SpectrogramPanelsTest, FrequencyScaleStopsAtNyquist)
{
    const auto look = FigureLook { FigureStyle::dark };

    const auto drawPanel = [&look] (double rate)
    {
        juce::Image image (juce::Image::RGB, 300, 400, true);
        juce::Graphics g (image);
        // An empty image is passed so that only the panel's fill and its grid lines show at the
        // probed column.
        drawSpectrogramPanel (g, { 0.0f, 0.0f, 300.0f, 400.0f }, {}, rate, 1.0f, 1.0f, "", juce::Colours::red, look,
                              nullptr);
        return image;
    };

    // 44.1 kHz (N = 22050) shows the lines up to 20k; 32 kHz (N = 16000) stops at 10k
    const auto gridRow = [] (double nyquist, float f) { return (int) (400.0f - 400.0f * (float) (f / nyquist)); };
    // With 400 rows, the 10 kHz line falls on row 218 at 44.1 kHz (400 - 181.4) but on row 150 at
    // 32 kHz (400 - 250).
    const auto at44 = drawPanel (44100.0);
    const auto at32 = drawPanel (32000.0);
    const juce::Colour fill (0xFF060A10);

    EXPECT_NE (at44.getPixelAt (100, gridRow (22050.0, 10000.0f)), fill);
    EXPECT_NE (at44.getPixelAt (100, gridRow (22050.0, 20000.0f)), fill);
    EXPECT_NE (at32.getPixelAt (100, gridRow (16000.0, 10000.0f)), fill);
    // Three rows below the line the plain fill is back, which shows that the check above hit a
    // thin line and not a differently coloured background.
    EXPECT_EQ (at32.getPixelAt (100, gridRow (16000.0, 10000.0f) + 3), fill);

    // Rows 0 to 139 must be bare: a 20 kHz line would need row -100 here, so it must be dropped
    // and not clamped to the top edge.
    for (int y = 0; y < gridRow (16000.0, 10000.0f) - 10; ++y)
        ASSERT_EQ (at32.getPixelAt (100, y), fill) << "row " << y;

    // a sample rate of 0 uses N = 24000
    const auto at0 = drawPanel (0.0);
    EXPECT_NE (at0.getPixelAt (100, gridRow (24000.0, 20000.0f)), fill);
}

TEST (StageMarkers, EmptyLabelReadsStageAndLateMarkersSitAtTheRightEdge)
{
    const auto look = FigureLook { FigureStyle::dark };
    const juce::Rectangle<float> plot (20.0f, 10.0f, 400.0f, 120.0f);

    const auto drawMarkers = [&] (std::vector<StageMarker> markers)
    {
        Asset a;
        a.stageMarkers = std::move (markers);
        juce::Image image (juce::Image::RGB, 440, 140, true);
        juce::Graphics g (image);
        // With 2 s across 400 px, one second is 200 px: a marker from 0.5 to 1.0 s spans x 120 to
        // 220.
        drawStageMarkers (g, plot, &a, look, 2.0f, juce::Colour (0xFF22D3EE), true);
        return image;
    };

    EXPECT_TRUE (test::samePixels (drawMarkers ({ { "", 0.5, 1.0 } }), drawMarkers ({ { "stage", 0.5, 1.0 } })));
    // Guards the check above, which would also pass if label text were not drawn at all.
    EXPECT_FALSE (test::samePixels (drawMarkers ({ { "", 0.5, 1.0 } }), drawMarkers ({ { "Shot", 0.5, 1.0 } })));

    // starting after maxTime: a 1-px band and line at the right edge (x = 420), nothing left of it
    const auto late = drawMarkers ({ { "Tail", 3.0, 4.0 } });
    EXPECT_NE (late.getPixelAt (420, 120), juce::Colour (0xFF000000));
    EXPECT_EQ (late.getPixelAt (410, 120), juce::Colour (0xFF000000));

    // no asset or no markers: nothing
    juce::Image empty (juce::Image::RGB, 440, 140, true);
    {
        juce::Graphics g (empty);
        drawStageMarkers (g, plot, nullptr, look, 2.0f, juce::Colours::white, true);
    }
    // A tolerance of 0 over the whole area means that not one pixel of the cleared image may
    // change.
    EXPECT_EQ (test::countPixelsNear (empty, empty.getBounds(), juce::Colours::black, 0), 440 * 140);
}
