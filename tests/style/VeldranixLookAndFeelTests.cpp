/*
 * Checks how the look and feel chooses fonts and colours and what it puts on the screen, by
 * calling its font methods directly and by painting controls into off-screen images. Images start
 * fully transparent, so alpha tells painted pixels from untouched ones and sampled coordinates
 * tell where the paint landed. The small helpers paint a component, count painted pixels and
 * compare colours with a tolerance for blending. The marker set by setUseEnglishMonoFont lives in
 * a component's properties, so the order of calls within a test matters: sizes are read before and
 * after marking. The last test writes a picture of the controls to disk to be looked at.
 */
#include <gtest/gtest.h>

#include "style/FontFallback.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Lends the look and feel to the component for one paint only. The software image type keeps the
// pixels in plain memory, where getPixelAt can read them on any platform.
juce::Image paintWith (juce::Component& c, juce::LookAndFeel& lnf)
{
    c.setLookAndFeel (&lnf);
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    {
        // The inner scope destroys the graphics context before the image is handed back, so
        // drawing has finished by the time pixels are read.
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }
    // Detaches the look and feel again: JUCE asserts when one is destroyed while a component still
    // refers to it.
    c.setLookAndFeel (nullptr);
    return image;
}

// Counts pixels whose alpha reaches minAlpha. The default of 1 counts even the faintest paint, so
// a result of 0 means the area was left untouched; higher values leave out soft antialiased edges.
int countOpaque (const juce::Image& image, juce::Rectangle<int> r, int minAlpha = 1)
{
    int n = 0;
    // Clipping keeps the loops inside the image; an area wholly outside gives an empty rectangle
    // and a count of 0.
    r = r.getIntersection (image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            n += image.getPixelAt (x, y).getAlpha() >= minAlpha ? 1 : 0;
    return n;
}

// Compares red, green and blue separately and ignores alpha, so a faint pixel can match an opaque
// colour. Callers that need solid paint check alpha as well.
bool sameRgb (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

// Compares typeface names, not glyph widths: a fixed-width face under another name does not count.
bool isMonospaced (const juce::Font& f) { return f.getTypefaceName() == juce::Font::getDefaultMonospacedFontName(); }
} // namespace

TEST (VeldranixLookAndFeel, LatinOnlyText)
{
    struct Case
    {
        // Non-ASCII text is spelt as escaped UTF-8 bytes, so the table does not depend on the
        // encoding the compiler assumes for the source.
        const char* utf8;
        bool latinOnly;
    } cases[] = {
        { "Spectrum", true },
        { "7", true },
        { "", false },
        { "--- / ...", false },
        { "Layer Fit \xe7\x9e\xac", false },    // a CJK ideograph
        { "\xc3\xa9t\xc3\xa9 2", true },        // accented Latin with a digit
        { "\xe3\x81\x8b\xe3\x81\xaa 1", true }, // kana (below U+4E00) with a digit
        { "\xea\xb0\x80 A", false },            // a Hangul syllable lies above U+4E00
        { "\xd0\x9f\xd1\x80\xd0\xb8", false },  // Cyrillic only: no ASCII letter or digit
    };

    // The CharPointer_UTF8 wrapper is needed because juce::String expects plain ASCII from a bare
    // char pointer.
    for (const auto& c : cases)
        EXPECT_EQ (isLatinOnlyText (juce::String (juce::CharPointer_UTF8 (c.utf8))), c.latinOnly) << c.utf8;
}

TEST (VeldranixLookAndFeel, EnglishMonoMarker)
{
    EXPECT_EQ (englishMonoPropertyId().toString(), "veldranix_ios_english_mono");
    // Equal addresses show that one shared identifier is returned by reference, not a new one for
    // each call.
    EXPECT_EQ (&englishMonoPropertyId(), &englishMonoPropertyId());

    juce::ComboBox box;
    EXPECT_FALSE (usesEnglishMonoFont (box));
    // A property that is present but false still counts as unmarked: the value decides, not its
    // presence.
    box.getProperties().set (englishMonoPropertyId(), false);
    EXPECT_FALSE (usesEnglishMonoFont (box));
    setUseEnglishMonoFont (box);
    EXPECT_TRUE (usesEnglishMonoFont (box));

    // marked combo box: a Latin slot label in 14.5 pt bold monospace, a CJK label in 13 pt bold default text
    auto latin = VeldranixLookAndFeel::getComboTextFont (box, "DRY A");
    EXPECT_TRUE (isMonospaced (latin));
    EXPECT_FLOAT_EQ (latin.getHeight(), 14.5f);
    EXPECT_TRUE (latin.isBold());
    auto cjk = VeldranixLookAndFeel::getComboTextFont (box, juce::String (juce::CharPointer_UTF8 ("\xe5\xb9\xb2 A")));
    EXPECT_FALSE (isMonospaced (cjk));
    EXPECT_FLOAT_EQ (cjk.getHeight(), 13.0f);
    EXPECT_TRUE (cjk.isBold());

    // unmarked components never use the monospace face
    juce::TextButton button ("Render");
    EXPECT_FALSE (isMonospaced (VeldranixLookAndFeel::getButtonTextFont (button, "Render")));
    EXPECT_FLOAT_EQ (VeldranixLookAndFeel::getButtonTextFont (button, "Render").getHeight(), 14.0f);
    // Marking the same button lifts its Latin text from 14 to 15.5, while the toggle font below
    // stays at 14 even on a marked component.
    setUseEnglishMonoFont (button);
    EXPECT_FLOAT_EQ (VeldranixLookAndFeel::getButtonTextFont (button, "Render").getHeight(), 15.5f);
    EXPECT_FLOAT_EQ (VeldranixLookAndFeel::getToggleTextFont (button, "Loop").getHeight(), 14.0f);
}

TEST (VeldranixLookAndFeel, FontSizesFromControlHeights)
{
    VeldranixLookAndFeel lnf;
    juce::TextButton button ("Play");

    // The heights straddle the cap: 26 gives 0.6 * 26 = 15.6, just under 16, while 27 would give
    // 16.2 and is held at 16.
    for (int h : { 10, 20, 26, 27, 40, 200 })
    {
        const auto f = lnf.getTextButtonFont (button, h);
        EXPECT_LE (f.getHeight(), 16.0f) << h;
        EXPECT_FLOAT_EQ (f.getHeight(), juce::jmin (0.6f * (float) h, 16.0f)) << h;
        EXPECT_FALSE (f.isBold());
    }

    setUseEnglishMonoFont (button);
    // Marked, a 20 px button gets 9.6 where the unmarked rule gives 12; the cap of 16 still holds
    // at 100 px.
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 20).getHeight(), 9.6f);
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 100).getHeight(), 16.0f);
    EXPECT_TRUE (lnf.getTextButtonFont (button, 100).isBold());

    juce::ComboBox box;
    box.setSize (100, 30);
    // 0.85 * 30 = 25.5 is capped at 16, whereas the 12 px box below stays under the cap with 10.2.
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 16.0f);
    box.setSize (100, 12);
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 0.85f * 12.0f);
    setUseEnglishMonoFont (box);
    box.addItem ("WET B", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    // The box is still 12 px high, yet the marked font is larger than the 10.2 it had before, so
    // the unmarked height rule no longer applies.
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 13.0f);

    juce::Label label ("l", "Level");
    label.setFont (juce::Font (17.0f, juce::Font::italic | juce::Font::underlined));
    const auto plain = lnf.getLabelFont (label);
    EXPECT_TRUE (plain.isBold());
    EXPECT_FALSE (plain.isItalic());
    EXPECT_FALSE (plain.isUnderlined());
    EXPECT_FLOAT_EQ (plain.getHeight(), 17.0f);
    // The marker changes what happens to the label's own style: unmarked, italic and underline are
    // dropped; marked, italic survives and bold is added.
    setUseEnglishMonoFont (label);
    const auto mono = lnf.getLabelFont (label);
    EXPECT_TRUE (isMonospaced (mono));
    EXPECT_TRUE (mono.isBold());
    EXPECT_TRUE (mono.isItalic());
}

TEST (VeldranixLookAndFeel, ColourTable)
{
    VeldranixLookAndFeel lnf;
    const juce::Colour ink = ThemeColours::ink;
    // Translucent entries are derived from ink, so they follow the palette: alpha 38 gives
    // 0x262A2A35. The cast to uint8 picks the 0 to 255 overload of withAlpha; a plain int would be
    // ambiguous with the float one.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::ResizableWindow::backgroundColourId, 0xFFFFFFFF },
        { juce::TextButton::buttonOnColourId, ink.getARGB() },
        { juce::TextButton::textColourOnId, 0xFFFFFFFF },
        { juce::ComboBox::backgroundColourId, 0xFFE8E4DD },
        { juce::Label::backgroundColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, ink.withAlpha ((juce::uint8) 38).getARGB() },
        { juce::ListBox::outlineColourId, ink.withAlpha ((juce::uint8) 76).getARGB() },
        { juce::ToggleButton::tickDisabledColourId, 0xFF8A8A9D },
        { juce::Slider::trackColourId, ink.withAlpha ((juce::uint8) 51).getARGB() },
        { juce::ScrollBar::thumbColourId, ink.withAlpha ((juce::uint8) 89).getARGB() },
        { juce::ScrollBar::trackColourId, 0xFFF4F4F6 },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, ink.withAlpha ((juce::uint8) 235).getARGB() },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, 0xFFFFFFFF },
        { juce::AlertWindow::outlineColourId, ink.getARGB() },
        { juce::PopupMenu::backgroundColourId, 0xFFE8E4DD },
        { juce::PopupMenu::highlightedBackgroundColourId, ink.withAlpha ((juce::uint8) 20).getARGB() },
    };

    // Ids are printed in hex on failure, the form in which JUCE's headers list them.
    for (auto [id, argb] : expected)
        EXPECT_EQ (lnf.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST (VeldranixLookAndFeel, IdleControlsPaintNothingBehindTheirText)
{
    VeldranixLookAndFeel lnf;

    // an idle text button without text paints nothing at all
    juce::TextButton button;
    button.setSize (80, 30);
    EXPECT_EQ (countOpaque (paintWith (button, lnf), button.getLocalBounds()), 0);

    // pressed: filled with its text colour, the text in the "on" colour (white)
    button.setButtonText ("OK");
    button.setState (juce::Button::buttonDown);
    const auto pressed = paintWith (button, lnf);
    // A point near the corner, away from the centred text, shows the fill itself. Alpha is checked
    // on the next line because sameRgb ignores it.
    EXPECT_TRUE (sameRgb (pressed.getPixelAt (3, 3), ThemeColours::ink));
    EXPECT_EQ (pressed.getPixelAt (3, 3).getAlpha(), 255);
    // Scans the middle row of the 30 px button across the centre, where the text sits. The
    // tolerance of 40 admits glyph pixels whose antialiased edges blend with the ink fill.
    int white = 0;
    for (int x = 25; x < 55; ++x)
        white += sameRgb (pressed.getPixelAt (x, 15), ThemeColours::white, 40) ? 1 : 0;
    EXPECT_GT (white, 3);

    // hover: a faint fill and an outline
    button.setState (juce::Button::buttonOver);
    const auto over = paintWith (button, lnf);
    EXPECT_EQ (over.getPixelAt (10, 10).getAlpha(), 20);

    // an idle combo box: only the arrow (no text selected)
    juce::ComboBox box;
    box.setSize (120, 26);
    const auto idleBox = paintWith (box, lnf);
    // The first 95 columns must be untouched; the arrow is then looked for in a 10 by 6 area
    // further right, where more than 10 of the 60 pixels must be nearly opaque.
    EXPECT_EQ (countOpaque (idleBox, { 0, 0, 95, 26 }), 0);
    EXPECT_GT (countOpaque (idleBox, { 99, 10, 10, 6 }, 200), 10);
}

TEST (VeldranixLookAndFeel, ScrollBarTrackAndThumb)
{
    VeldranixLookAndFeel lnf;
    juce::ScrollBar bar (true);
    juce::Image image (juce::Image::ARGB, 12, 100, true);

    {
        juce::Graphics g (image);
        // The thumb starts at 20 but has size 0, so only the track may show, sampled down the
        // middle of the bar.
        lnf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 20, 0, false, false);
    }
    for (int y = 0; y < 100; y += 7)
        EXPECT_EQ (image.getPixelAt (6, y).getARGB(), 0xFFF4F4F6u);

    {
        juce::Graphics g (image);
        // Painted over the same image, which works because the track is opaque. The thumb now
        // covers y 20 to 50, so y 10 is still track and y 35 is thumb.
        lnf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 20, 30, false, false);
    }
    EXPECT_EQ (image.getPixelAt (6, 10).getARGB(), 0xFFF4F4F6u);
    const auto thumb = image.getPixelAt (6, 35);
    // The expected thumb is ink at alpha 89 blended over the track: red goes from 244 to about
    // 173.
    EXPECT_TRUE (
        sameRgb (thumb, juce::Colour (0xFFF4F4F6u).overlaidWith (ThemeColours::ink.withAlpha ((juce::uint8) 89))));
}

TEST (VeldranixLookAndFeel, ToggleBoxFilledOnlyWhenOn)
{
    VeldranixLookAndFeel lnf;
    juce::ToggleButton toggle ("Loop");
    toggle.setSize (120, 24);
    // Samples the inside of the tick box only, leaving out its outline and the label text.
    EXPECT_EQ (countOpaque (paintWith (toggle, lnf), { 8, 8, 8, 8 }), 0);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = paintWith (toggle, lnf);
    EXPECT_TRUE (sameRgb (on.getPixelAt (12, 12), ThemeColours::ink));
    EXPECT_EQ (on.getPixelAt (12, 12).getAlpha(), 255);
}

TEST (VeldranixLookAndFeel, PaperGrid)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        // An opaque white base turns the translucent grid lines into solid colours that can be
        // compared.
        g.fillAll (juce::Colours::white);
        drawPaperGrid (g, { 0, 0, 200, 100 });
    }
    const auto white = juce::Colours::white;
    // Minor lines fall every 16 px and darken white from 255 to 243. At 80 px a major line lies
    // over the minor one, hence the blend on top of minor, about 220.
    const auto minor = white.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 12));
    const auto major = minor.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 24));
    // (the renderer blends with its own rounding: compare within 3 levels)
    EXPECT_EQ (image.getPixelAt (8, 50), white);
    EXPECT_TRUE (sameRgb (image.getPixelAt (16, 50), minor));
    EXPECT_TRUE (sameRgb (image.getPixelAt (80, 50), major));
    EXPECT_TRUE (sameRgb (image.getPixelAt (8, 16), minor));
    // Where two minor lines cross, both are blended, giving about 232 instead of 243.
    EXPECT_TRUE (
        sameRgb (image.getPixelAt (16, 16), minor.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 12))));
    // Guards the difference itself: minor and major are some 23 levels apart, well beyond the
    // tolerance.
    EXPECT_FALSE (sameRgb (image.getPixelAt (16, 50), image.getPixelAt (80, 50)));
}

TEST (VeldranixLookAndFeel, CjkTextGetsAFaceWithItsGlyphs)
{
    const juce::String title (juce::CharPointer_UTF8 ("\xe7\x9e\xac\xe6\x80\x81\xe5\x8c\x85\xe7\xbb\x9c / Envelope"));
    EXPECT_TRUE (needsCjkGlyphs (title));
    EXPECT_FALSE (needsCjkGlyphs ("Envelope 2"));
    // An ASSERT, because the glyph checks below mean nothing without a CJK face and the test
    // should stop here.
    ASSERT_NE (getCjkTypeface(), nullptr) << "fonts-wqy-microhei is installed by scripts/setup";

    // each of the four ideographs, drawn alone, puts ink on the image
    auto missingGlyphs = [&] (const juce::Font& font)
    {
        int missing = 0;
        for (int i = 0; i < 4; ++i)
        {
            // A fresh image for each character keeps one glyph's ink from being counted for the
            // next.
            juce::Image image (juce::Image::ARGB, 40, 40, true);
            {
                juce::Graphics g (image);
                g.setColour (juce::Colours::black);
                g.setFont (font);
                g.drawSingleLineText (title.substring (i, i + 1), 5, 30);
            }
            // A character counts as missing when fewer than 10 pixels are at least half opaque.
            missing += countOpaque (image, image.getBounds(), 128) < 10 ? 1 : 0;
        }
        return missing;
    };

    const juce::Font plain (14.0f, juce::Font::bold);
    // The fallback must supply the glyphs yet keep the requested height, and must leave the
    // typeface alone when the text needs no CJK glyphs.
    EXPECT_EQ (missingGlyphs (fontWithCjkFallback (plain, title)), 0);
    EXPECT_FLOAT_EQ (fontWithCjkFallback (plain, title).getHeight(), 14.0f);
    EXPECT_EQ (fontWithCjkFallback (plain, "Latin").getTypefaceName(), plain.getTypefaceName());

    // drawn by the look and feel: a label with a CJK title puts ink into its first glyph cells
    VeldranixLookAndFeel lnf;
    juce::Label label ("t", title);
    label.setSize (300, 30);
    const auto image = paintWith (label, lnf);
    EXPECT_GT (countOpaque (image, { 0, 0, 60, 30 }, 128), 20);
}

// Beyond checking that the PNG can be opened and written, nothing here compares pixels; the
// picture is for a person to judge. Setting the look and feel on the panel is enough, since
// children without their own inherit it.
TEST (VeldranixLookAndFeel, ControlGalleryPng)
{
    VeldranixLookAndFeel lnf;
    juce::Component panel;
    panel.setSize (420, 330);
    panel.setLookAndFeel (&lnf);

    juce::TextButton idle ("Idle"), over ("Hover"), down ("Pressed");
    juce::ToggleButton toggleOff ("Loop playback"), toggleOn ("Show grid");
    toggleOn.setToggleState (true, juce::dontSendNotification);
    juce::ComboBox combo, comboMono, comboCjk;
    combo.addItem ("Streaming", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    comboMono.addItem ("DRY A", 1);
    comboMono.setSelectedId (1, juce::dontSendNotification);
    setUseEnglishMonoFont (comboMono);
    comboCjk.addItem (juce::String (juce::CharPointer_UTF8 ("\xe5\xb9\xb2\xe5\xa3\xb0 A")), 1);
    comboCjk.setSelectedId (1, juce::dontSendNotification);
    setUseEnglishMonoFont (comboCjk);
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // On the slider's default range of 0 to 10, this puts the thumb at 70 percent.
    slider.setValue (7.0);
    juce::Label label ("l", juce::String (juce::CharPointer_UTF8 (
                                "\xe7\x9e\xac\xe6\x80\x81\xe5\x8c\x85\xe7\xbb\x9c / Transient Envelope")));
    juce::GroupComponent group ("g", "Output");
    juce::TextEditor editor;
    juce::TabbedButtonBar tabs (juce::TabbedButtonBar::TabsAtTop);
    // Index -1 appends, so General comes first and is the tab selected by index 0.
    tabs.addTab ("General", juce::Colours::transparentBlack, -1);
    tabs.addTab ("Audio", juce::Colours::transparentBlack, -1);
    tabs.setCurrentTabIndex (0);
    juce::ScrollBar scroll (true);
    scroll.setRangeLimits (0.0, 100.0);
    // The arguments are start and size, so the thumb spans 20 to 50 of the 0 to 100 range.
    scroll.setCurrentRange (20.0, 30.0);

    // Also the stacking order: the group comes before the editor, which lies inside its frame and
    // must be painted on top.
    juce::Component* all[] = { &idle,     &over,   &down,  &toggleOff, &toggleOn, &combo, &comboMono,
                               &comboCjk, &slider, &label, &group,     &editor,   &tabs,  &scroll };
    for (auto* c : all)
        panel.addAndMakeVisible (c);

    // states and text after joining the panel (joining resets a button's state; an editor's text takes the
    // colour in force when it is inserted)
    over.setState (juce::Button::buttonOver);
    down.setState (juce::Button::buttonDown);
    editor.setText ("Recording folder");

    tabs.setBounds (0, 0, 400, 30);
    idle.setBounds (10, 40, 90, 30);
    over.setBounds (110, 40, 90, 30);
    down.setBounds (210, 40, 90, 30);
    toggleOff.setBounds (10, 80, 180, 24);
    toggleOn.setBounds (200, 80, 180, 24);
    combo.setBounds (10, 112, 120, 26);
    comboMono.setBounds (140, 112, 120, 26);
    comboCjk.setBounds (270, 112, 120, 26);
    slider.setBounds (10, 146, 380, 30);
    label.setBounds (10, 180, 380, 26);
    group.setBounds (10, 210, 380, 70);
    editor.setBounds (24, 236, 250, 30);
    scroll.setBounds (400, 40, 12, 280);

    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (image);
        // Cream goes down first because idle controls leave their background transparent.
        g.fillAll (ThemeColours::cream);
        panel.paintEntireComponent (g, false);
    }
    panel.setLookAndFeel (nullptr);

    const juce::File dir (juce::String (VELDRANIX_TEST_OUTPUT_DIR));
    dir.createDirectory();
    const auto file = dir.getChildFile ("style_controls.png");
    // juce::FileOutputStream appends to an existing file, so a picture left from an earlier run
    // must go first or its data would stay at the front.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // Stops before writing if the stream could not be opened, for instance when the output folder
    // is not writable.
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
