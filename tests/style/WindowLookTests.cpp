// Popup menus, title bars, window frames and the title-bar close button of the look and feel, drawn into images:
// the paper look, the Audio Doctor window's dark and light frame, and the Audio Lab's night look.
#include <gtest/gtest.h>

#include "style/AudioLabFlags.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

namespace
{
/** Sets the Audio Lab's flags for the life of the object and clears them after. */
struct LabFlags
{
    LabFlags (bool holo, bool spectro, bool ready)
    {
        audioLabHoloView = holo;
        audioLabSpectroView = spectro;
        audioLabResultReady = ready;
    }
    ~LabFlags() { audioLabHoloView = audioLabSpectroView = audioLabResultReady = false; }
};

template <typename Draw>
juce::Image draw (int w, int h, Draw&& paint)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** The most opaque pixel of an image. */
juce::Colour strongestPixel (const juce::Image& image)
{
    juce::Colour best (0x00000000);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

struct TestWindow : juce::DocumentWindow
{
    explicit TestWindow (const juce::String& name)
        : juce::DocumentWindow (name, juce::Colours::white, juce::DocumentWindow::allButtons, false)
    {
    }
};
} // namespace

TEST (WindowLook, PaperPopupMenu)
{
    VeldranixLookAndFeel laf;
    const auto background = draw (120, 80, [&] (juce::Graphics& g) { laf.drawPopupMenuBackground (g, 120, 80); });
    // The top edge: the paper's two grid rows (alpha 12 and 24) under the ink outline at alpha 51.
    const auto edge = ThemeColours::cream.colour()
                          .overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 12))
                          .overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 24))
                          .overlaidWith (ThemeColours::ink.withAlpha ((juce::uint8) 51));
    EXPECT_TRUE (near (background.getPixelAt (60, 0), edge, 4))
        << background.getPixelAt (60, 0).toString() << " " << edge.toString();
    EXPECT_TRUE (near (background.getPixelAt (5, 5), ThemeColours::cream)) << background.getPixelAt (5, 5).toString();

    // An active highlighted item: the ink pill at alpha 20 with its 8 px corners (not in the corner itself).
    const auto item = draw (200, 24,
                            [&] (juce::Graphics& g) {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, true, false, false, "", {}, nullptr, nullptr);
    });
    EXPECT_TRUE (near (item.getPixelAt (100, 12), ThemeColours::ink.withAlpha ((juce::uint8) 20), 4))
        << item.getPixelAt (100, 12).toString();
    EXPECT_EQ (item.getPixelAt (5, 2).getAlpha(), 0);

    // A separator: one short ink line across the middle.
    const auto separator = draw (200, 10,
                                 [&] (juce::Graphics& g) {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, "", {}, nullptr, nullptr);
    });
    EXPECT_GT (separator.getPixelAt (100, 5).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (6, 5).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (100, 2).getAlpha(), 0);

    // A ticked item has its dot; the text is ink.
    const auto ticked = draw (200, 24,
                              [&] (juce::Graphics& g)
                              {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, true, false, "Rack In 1-2", {}, nullptr,
                               nullptr);
    });
    EXPECT_TRUE (near (ticked.getPixelAt (9, 12), ThemeColours::ink, 40)) << ticked.getPixelAt (9, 12).toString();
    EXPECT_TRUE (near (strongestPixel (ticked), ThemeColours::ink, 2));
}

TEST (WindowLook, NightLookWithTheWarmAccent)
{
    VeldranixLookAndFeel laf;
    LabFlags flags (false, true, true);
    const juce::Colour orange (0xFFFFB840);

    const auto active = draw (200, 24,
                              [&] (juce::Graphics& g)
                              {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false, "More Settings...", {}, nullptr,
                               nullptr);
    });
    EXPECT_TRUE (near (strongestPixel (active), orange, 2)) << strongestPixel (active).toString();
    const auto inactive = draw (200, 24,
                                [&] (juce::Graphics& g)
                                {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, false, false, false, false, "(No audio device)", {},
                               nullptr, nullptr);
    });
    EXPECT_LE (strongestPixel (inactive).getAlpha(), 103);
    EXPECT_TRUE (near (strongestPixel (inactive).withAlpha (1.0f), orange, 3));

    // Any window's title bar: night blue-black with orange streaks on its right side only.
    TestWindow window ("AUDIO LAB");
    const auto bar =
        draw (400, 32,
              [&] (juce::Graphics& g) { laf.drawDocumentWindowTitleBar (window, g, 400, 32, 0, 400, nullptr, false); });
    EXPECT_TRUE (near (bar.getPixelAt (2, 2), juce::Colour (0xFF0A0A18)));
    auto orangeIn = [&] (int from, int to)
    {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = from; x < to; ++x)
                if (const auto p = bar.getPixelAt (x, y);
                    p.getRed() > 150 && p.getRed() > p.getBlue() + 60 && p.getGreen() > 60)
                    ++n;
        return n;
    };
    EXPECT_GT (orangeIn (240, 400), 10);
    EXPECT_EQ (orangeIn (0, 150), 0);
}

TEST (WindowLook, WindowFramesAndTitleBars)
{
    VeldranixLookAndFeel laf;

    // "AUDIO DOCTOR" without the property is dark; with it, light.
    TestWindow doctor ("AUDIO DOCTOR");
    auto titleColour = [&] (juce::DocumentWindow& w)
    {
        return draw (300, 36,
                     [&] (juce::Graphics& g)
                     { laf.drawDocumentWindowTitleBar (w, g, 300, 36, 0, 300, nullptr, false); })
            .getPixelAt (150, 4);
    };
    EXPECT_TRUE (near (titleColour (doctor), juce::Colour (0xFF05070B)));
    doctor.getProperties().set ("audioDoctorLightTheme", true);
    EXPECT_TRUE (near (titleColour (doctor), juce::Colour (0xFFF2F4F7)));
    // Rounded at the top: nothing painted in the very corner.
    EXPECT_EQ (draw (300, 36,
                     [&] (juce::Graphics& g)
                     { laf.drawDocumentWindowTitleBar (doctor, g, 300, 36, 0, 300, nullptr, false); })
                   .getPixelAt (1, 1)
                   .getAlpha(),
               0);

    // Another name, even with the property, gets the paper bar and the white background.
    TestWindow other ("VELDRANIX SETTINGS");
    other.getProperties().set ("audioDoctorLightTheme", true);
    EXPECT_TRUE (near (titleColour (other), ThemeColours::cream, 4)) << titleColour (other).toString();
    const auto background =
        draw (50, 50, [&] (juce::Graphics& g) { laf.fillResizableWindowBackground (g, 50, 50, {}, other); });
    EXPECT_TRUE (near (background.getPixelAt (0, 0), juce::Colours::white));

    // Buttons: the close button is a square of the bar's height less 8, 6 px in from the right; the others hidden.
    std::unique_ptr<juce::Button> close (laf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    std::unique_ptr<juce::Button> minimise (laf.createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    std::unique_ptr<juce::Button> maximise (laf.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    EXPECT_EQ (close->getName(), "close");
    minimise->setVisible (true);
    maximise->setVisible (true);
    laf.positionDocumentWindowButtons (other, 10, 0, 400, 36, minimise.get(), maximise.get(), close.get(), true);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (10 + 400 - 28 - 6, 4, 28, 28));
    EXPECT_FALSE (minimise->isVisible());
    EXPECT_FALSE (maximise->isVisible());

    // Inside the Audio Doctor window, a close button neither hovered nor pressed shows only its cross.
    doctor.getProperties().set ("audioDoctorLightTheme", false);
    doctor.addAndMakeVisible (*close);
    close->setBounds (0, 0, 28, 28);
    const auto idle = close->createComponentSnapshot (close->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (idle.getPixelAt (4, 14).getAlpha(), 0);    // inside the circle's edge, outside the cross
    EXPECT_GT (idle.getPixelAt (14, 14).getAlpha(), 100); // the cross's middle
    doctor.removeChildComponent (close.get());
}
