// The workspace's popup look and feel drawn into images: theme read at drawing time, disabled
// items dimmed and never highlighted, separators, combo boxes.

#include "audio_doctor/workspace/AudioDoctorPopupLookAndFeel.h"
#include "audio_doctor/workspace/WorkspacePalette.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
// Draws single menu items and combo boxes into off-screen images and checks chosen pixels, so no
// window is needed. The palette in use is state shared by the whole program: a scope object sets
// it before drawing and puts the earlier one back. Several checks compare two images that differ
// in one flag, so a changed pixel shows the effect of that flag.
struct ThemeScope
{
    explicit ThemeScope (bool light) : previous (WorkspacePalette::shown())
    {
        WorkspacePalette::show (light ? WorkspacePalette::light() : WorkspacePalette::dark());
    }
    // Runs at the end of each loop round too, so no theme leaks into the next round or test.
    ~ThemeScope() { WorkspacePalette::show (previous); }
    // A reference, so the palette it names must outlive the scope.
    const WorkspacePalette& previous;
};

juce::Image drawItem (AudioDoctorPopupLookAndFeel& lf, bool active, bool highlighted, bool separator = false,
                      bool ticked = false)
{
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (image);
    lf.drawPopupMenuBackground (g, 200, 24);
    // The flags go in the order separator, active, highlighted, ticked, which differs from the
    // parameters of drawItem.
    lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, separator, active, highlighted, ticked, false, "Export figure + data",
                          {}, nullptr, nullptr);
    return image;
}
} // namespace

TEST (PopupLookAndFeel, ThemeIsReadWhenDrawing)
{
    // Made before either theme is set, so colours stored at construction would fail one of the two
    // rounds.
    AudioDoctorPopupLookAndFeel lf;
    for (bool light : { false, true })
    {
        ThemeScope theme (light);
        const auto image = drawItem (lf, true, false);
        // A corner outside the rounded body shows the plain menu background of the theme.
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), light ? 0xFFF5F7FAu : 0xFF07080Bu);
        EXPECT_EQ (image.getPixelAt (100, 2).getBrightness() > 0.5f, light);
    }
}

TEST (PopupLookAndFeel, DisabledItemsAreDimmedAndNeverHighlighted)
{
    AudioDoctorPopupLookAndFeel lf;
    for (bool light : { false, true })
    {
        ThemeScope theme (light);
        const auto plain = drawItem (lf, true, false);
        const auto highlighted = drawItem (lf, true, true);
        const auto disabledHighlighted = drawItem (lf, false, true);

        // The highlight body shows beside the text; a disabled item has none.
        EXPECT_NE (highlighted.getPixelAt (190, 12), plain.getPixelAt (190, 12)) << light;
        // At x = 190 there is no text, so the active item can stand as the reference although its
        // text is drawn in a stronger colour.
        EXPECT_EQ (disabledHighlighted.getPixelAt (190, 12), plain.getPixelAt (190, 12)) << light;

        // Disabled text is far lighter on its background than active text.
        const auto activeText = AudioDoctorPopupLookAndFeel::menuItemTextColour (true);
        const auto disabledText = AudioDoctorPopupLookAndFeel::menuItemTextColour (false);
        // The mask drops the alpha byte: both texts share one RGB value and only the alpha dims.
        EXPECT_EQ (activeText.getARGB() & 0xFFFFFFu, disabledText.getARGB() & 0xFFFFFFu);
        EXPECT_LT (disabledText.getFloatAlpha(), 0.4f);
        EXPECT_GT (activeText.getFloatAlpha(), 0.9f);
    }
}

TEST (PopupLookAndFeel, SeparatorAndTick)
{
    AudioDoctorPopupLookAndFeel lf;
    ThemeScope theme (false);

    const auto separator = drawItem (lf, true, false, true);
    // Same column as the line but 8 px above it, the centre of a 24 px item being at 12.
    const auto background = separator.getPixelAt (100, 4);
    EXPECT_NE (separator.getPixelAt (100, 12), background); // the line at the vertical centre
    EXPECT_EQ (separator.getPixelAt (5, 12), background);   // 10 px short of each end
    EXPECT_EQ (separator.getPixelAt (195, 12), background);

    const auto ticked = drawItem (lf, true, false, false, true);
    const auto dot = ticked.getPixelAt (10, 12);
    EXPECT_GT (dot.getBlue(), 150); // the cyan dot
    EXPECT_GT (dot.getGreen(), 150);
    EXPECT_LT (dot.getRed(), 120);
}

TEST (PopupLookAndFeel, ComboBoxShowsItsTextOrTheEmptyText)
{
    AudioDoctorPopupLookAndFeel lf;

    auto draw = [&] (bool light, const juce::String& emptyText, int selectedId)
    {
        ThemeScope theme (light);
        juce::ComboBox box;
        box.addItem ("Auto", 1);
        box.setTextWhenNothingSelected (emptyText);
        // Id 0 means no selection in JUCE, which brings up the empty text.
        box.setSelectedId (selectedId, juce::dontSendNotification);
        box.setSize (120, 30);
        juce::Image image (juce::Image::ARGB, 120, 30, true);
        juce::Graphics g (image);
        lf.drawComboBox (g, 120, 30, false, 0, 0, 0, 0, box);
        return image;
    };

    auto textPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 12; x < 86; ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };

    for (bool light : { false, true })
    {
        // Nothing selected and no empty text: the frame is the same, so pixels that differ from
        // this image come from text.
        const auto blank = draw (light, {}, 0);
        EXPECT_GT (textPixels (draw (light, "Stem 3", 0), blank), 20) << light; // the empty text
        EXPECT_GT (textPixels (draw (light, {}, 1), blank), 20) << light;       // the selected item
    }
}
