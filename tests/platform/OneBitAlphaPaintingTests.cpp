// One-bit alpha, pixel by pixel: what a compositing manager would show in some measure shows opaque without one,
// in the colour it was drawn in (blended onto what the component draws below it, or at full opacity over the
// desktop); only the faint reaches of glows and faint dark pixels (shadows) are left out. The colours are
// those the program draws translucent: the skill ring's icons at 0.85, a burst's particles, the trails of the
// intro's orbs, the glass of the mascot's vial, a glow's edge and the mascot's shadow.
#include <gtest/gtest.h>

#include "platform/OneBitAlphaPainting.h"

namespace
{
using veldranix::platform::OneBitAlphaPainting;

/** One pixel drawn on a transparent image, and optionally over an opaque pixel drawn first. */
juce::PixelARGB drawnPixel (juce::Colour colour, juce::Colour below = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (below);
        g.fillRect (0, 0, 1, 1);
        g.setColour (colour);
        g.fillRect (0, 0, 1, 1);
    }
    OneBitAlphaPainting::makeOneBit (image, image.getBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (0, 0));
}
} // namespace

TEST (OneBitAlphaPainting, WhatIsDrawnTranslucentShowsOpaqueInItsColourAndOnlyFaintTintsAndShadowsAreLeftOut)
{
    struct Case
    {
        const char* what;
        juce::uint32 argb, below, expected; // expected 0: left out
        int tolerance;
    };
    const Case cases[] = {
        { "opaque paint", 0xFFE6335F, 0, 0xFFE6335F, 0 },
        { "opaque black paint", 0xFF111111, 0, 0xFF111111, 0 },
        { "a ring icon at 0.85", 0xD92DD4BF, 0, 0xFF2DD4BF, 2 },
        { "a burst particle at 0.6", 0x998B5CF6, 0, 0xFF8B5CF6, 2 },
        { "an orb's trail at 0.3", 0x4DFACC15, 0, 0xFFFACC15, 4 },
        { "the vial's silver stroke at 0.65", 0xA6C0C6D0, 0, 0xFFC0C6D0, 2 },
        { "a quarter, the least that shows", 0x40FFFFFF, 0, 0xFFFFFFFF, 4 },
        { "a glow's faint edge at 0.2", 0x33FACC15, 0, 0, 0 },
        { "a shadow at 0.3", 0x4D000000, 0, 0, 0 },
        { "dark paint's outer soft edge at 0.6", 0x99111111, 0, 0, 0 },
        { "dark paint's inner soft edge at 0.9", 0xE6202020, 0, 0xFF202020, 2 },
        { "an icon at 0.85 over a white card", 0xD92DD4BF, 0xFFFFFFFF, 0xFF4DDAC7, 3 },
        { "a shadow over a card", 0x4D000000, 0xFFFFFFFF, 0xFFB2B2B2, 2 },
        { "a glow's faint edge over a card", 0x33FACC15, 0xFF000000, 0xFF322904, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto pixel = drawnPixel (juce::Colour (c.argb), juce::Colour (c.below));
        if (c.expected == 0)
        {
            EXPECT_EQ (pixel.getAlpha(), 0);
            EXPECT_EQ (pixel.getRed() + pixel.getGreen() + pixel.getBlue(), 0);
            continue;
        }
        const juce::Colour expected (c.expected);
        EXPECT_EQ (pixel.getAlpha(), 255);
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), c.tolerance);
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), c.tolerance);
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), c.tolerance);
    }
}

TEST (OneBitAlphaPainting, WindowsDrawnAsTheyAreKeepOnlyTheirSolidPixels)
{
    // A window that is not turned into one-bit alpha (its translucent pixels would show darkened) exists only where
    // it is solid: a rounded frame's corner keeps its inner half.
    juce::Image image (juce::Image::ARGB, 4, 1, true, juce::SoftwareImageType());
    image.setPixelAt (0, 0, juce::Colour (0xFFF2F4F7));
    image.setPixelAt (1, 0, juce::Colour (0xE8F2F4F7));
    image.setPixelAt (2, 0, juce::Colour (0x80F2F4F7));
    image.setPixelAt (3, 0, juce::Colour (0x40F2F4F7));
    const auto solid = OneBitAlphaPainting::solidPixels (image);
    EXPECT_TRUE (solid.containsRectangle ({ 0, 0, 2, 1 }));
    EXPECT_FALSE (solid.intersectsRectangle ({ 2, 0, 2, 1 }));
}

// A component that repaints all of itself for a change of a few pixels (the mascot's eyes follow a live input's
// level by fractions of a pixel, 60 times a second) hands on as painted only the pixels that changed: the rest of
// the frame is on the display already, and sending it again on every frame would keep the display and the program
// busy. A repaint that changes nothing hands on nothing; the frame itself holds everything drawn.
TEST (OneBitAlphaPainting, AWholeRepaintHandsOnOnlyThePixelsThatChanged)
{
    struct Face : juce::Component
    {
        float eyeHeight = 10.0f;
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colour (0xFFFACC15));
            g.fillEllipse (10.0f, 10.0f, 180.0f, 180.0f);
            g.setColour (juce::Colour (0xFF2060C0));
            g.fillRect (juce::Rectangle<float> (60.0f, 80.0f, 20.0f, eyeHeight));
        }
    };
    Face face;
    face.setSize (200, 200);

    std::vector<juce::RectangleList<int>> handedOn;
    juce::Image lastFrame;
    OneBitAlphaPainting painting (
        face,
        [&] (const juce::Image& frame, const juce::RectangleList<int>& painted, const juce::RectangleList<int>*)
        {
        handedOn.push_back (painted);
        lastFrame = frame.createCopy();
        });

    painting.shapeNow (1.0f);
    ASSERT_EQ (handedOn.size(), 1u);
    EXPECT_EQ (handedOn[0].getBounds(), juce::Rectangle<int> (10, 10, 180, 180)) << "the first frame: all drawn";

    struct Case
    {
        const char* what;
        float eyeHeight;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { "the eye a fraction of a pixel taller", 10.4f, { 60, 90, 20, 1 } },
        { "the same again", 10.4f, {} },
        { "the eye five pixels shorter", 5.4f, { 60, 85, 20, 6 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        face.eyeHeight = c.eyeHeight;
        painting.shapeNow (1.0f); // the whole component repainted
        EXPECT_EQ (handedOn.back().getBounds(), c.expected);
        EXPECT_EQ (lastFrame.getPixelAt (70, 84).getARGB(), 0xFF2060C0u);
        EXPECT_EQ (lastFrame.getPixelAt (30, 100).getARGB(), 0xFFFACC15u);
    }
}
