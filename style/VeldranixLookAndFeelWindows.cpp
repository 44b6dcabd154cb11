// The look and feel's popup menus, window frames, title bars and the title-bar close button.
#include "style/AudioLabFlags.h"
#include "style/FontFallback.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

#include <cmath>

namespace
{
// These are opaque ARGB values. Where a fainter tone is wanted, the drawing code calls withAlpha,
// which returns a changed copy and leaves the constant alone.
const juce::Colour audioDoctorDark (0xFF05070B);
const juce::Colour audioDoctorLight (0xFFF2F4F7);
const juce::Colour scanlineInk (0xFF1A1A24);
const juce::Colour scanlineLight (0xFFD5D3DE);
const juce::Colour nightBackground (0xFF0A0A18);
const juce::Colour closeRed (0xFFE6335F);
const juce::Colour resizerGrey (0xFF9AA5B4);
const juce::Colour scanlineInactive (0xFF8A8A9D);

enum class Look
{
    paper,
    scanline,
    night
};

/** The scanline look wins when both Audio Lab views are flagged. */
Look currentLook() noexcept
{
    if (audioLabHoloView)
        return Look::scanline;
    if (audioLabSpectroView)
        return Look::night;
    return Look::paper;
}

// Amber once a result is ready, blue until then. These are the two colours of the night title
// bar's streaks, so menus and title bar change together.
juce::Colour nightAccent() noexcept { return juce::Colour (audioLabResultReady ? 0xFFFFB840u : 0xFF4A9EFFu); }

juce::Font boldFont (float height, const juce::String& text)
{
    // The text goes along with the font because the fallback is chosen for it, so callers pass the
    // exact string they are about to draw.
    return fontWithCjkFallback (juce::Font (height, juce::Font::bold), text);
}

// Paints one-pixel rows every 2 px and one-pixel columns every 3 px. With a translucent colour,
// pixels where a row and a column cross are painted twice and come out denser.
void drawScanlines (juce::Graphics& g, int w, int h, juce::Colour colour)
{
    g.setColour (colour);
    for (int y = 0; y < h; y += 2)
        g.fillRect (0, y, w, 1);
    for (int x = 0; x < w; x += 3)
        g.fillRect (x, 0, 1, h);
}

// The window is recognised by its component name alone, so renaming it takes away its special
// background, border and close button.
bool isAudioDoctorWindow (const juce::Component& window)
{
    return window.getName() == VeldranixLookAndFeel::audioDoctorWindowName();
}

/** The window named "AUDIO DOCTOR" among the component and its parents, or null. */
const juce::Component* audioDoctorAncestor (const juce::Component& c)
{
    // The search starts at the component itself, so passing the window directly works as well as
    // passing a button nested inside it.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (isAudioDoctorWindow (*p))
            return p;
    return nullptr;
}

// Draws six fixed streaks between the horizontal positions a and b, each a bright head with a tail
// that fades out. Mirrored turns the tails to the left.
void drawCometStreaks (juce::Graphics& g, float a, float b, float h, juce::Colour c, bool mirrored)
{
    struct Streak
    {
        // Here x is a fraction of the span from a to b and y a fraction of the height, while
        // length is in pixels and angle in degrees.
        float x, y, length, angle, strength;
    };
    static constexpr Streak streaks[] = {
        { 0.32f, 0.58f, 17.0f, 5.0f, 0.45f }, { 0.52f, 0.20f, 30.0f, 12.0f, 0.65f },
        { 0.78f, 0.68f, 19.0f, 7.0f, 0.38f }, { 0.22f, 0.76f, 22.0f, 10.0f, 0.55f },
        { 0.68f, 0.40f, 15.0f, 4.0f, 0.30f }, { 0.45f, 0.84f, 26.0f, 9.0f, 0.50f },
    };

    for (const auto& s : streaks)
    {
        // With a = 8, b = 190 and h = 30, the first streak's head lands at x = 8 + 182 * 0.32 =
        // 66.24 and y = 30 * 0.58 = 17.4.
        const auto x0 = a + (b - a) * s.x, y0 = h * s.y;
        const auto theta = juce::degreesToRadians (s.angle);
        // The absolute value keeps every tail running downwards; mirroring flips only the
        // horizontal direction.
        auto dx = std::cos (theta), dy = std::abs (std::sin (theta));
        if (mirrored)
            dx = -dx;
        const auto step = s.length / 6.0f;

        for (int i = 0; i < 6; ++i)
        {
            // Fade drops from 1 at the head to 1/6 in the last segment. It is squared for the
            // alpha, so a strength of 0.45 ends at 0.0125, while the line thins from 2.1 px to 0.6
            // px.
            const auto fade = 1.0f - (float) i / 6.0f;
            g.setColour (c.withAlpha (juce::jlimit (0.0f, 1.0f, s.strength * fade * fade)));
            g.drawLine (x0 + dx * step * (float) i, y0 + dy * step * (float) i, x0 + dx * step * (float) (i + 1),
                        y0 + dy * step * (float) (i + 1), fade * 1.8f + 0.3f);
        }

        // The head is a 3 px dot slightly stronger than the tail, with a faint 7 px halo on the
        // same centre. Both go on after the tail so they cover its start.
        g.setColour (c.withAlpha (juce::jmin (1.0f, s.strength + 0.15f)));
        g.fillEllipse (x0 - 1.5f, y0 - 1.5f, 3.0f, 3.0f);
        g.setColour (c.withAlpha (s.strength * 0.25f));
        g.fillEllipse (x0 - 3.5f, y0 - 3.5f, 7.0f, 7.0f);
    }
}

void drawFittedTitle (juce::Graphics& g, const juce::String& title, int w, int h, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (boldFont (14.0f, title));
    // One line is allowed, so a title too long for the bar is squeezed and then shortened rather
    // than wrapped.
    g.drawFittedText (title, 0, 0, w, h, juce::Justification::centred, 1);
}

void drawNightTitleBar (juce::Graphics& g, const juce::String& title, int w, int h)
{
    g.fillAll (nightBackground);
    // A ready result moves the streaks from the left end to the right as well as changing their
    // colour. On a 500 px bar they start within 310 to 492 when ready and within 8 to 190
    // otherwise, leaving the middle to the title.
    if (audioLabResultReady)
        drawCometStreaks (g, 0.62f * (float) w, (float) w - 8.0f, (float) h, juce::Colour (0xFFFFB840), true);
    else
        drawCometStreaks (g, 8.0f, 0.38f * (float) w, (float) h, juce::Colour (0xFF4A9EFF), false);
    drawFittedTitle (g, title, w, h, juce::Colours::white);
}

void drawScanlineTitleBar (juce::Graphics& g, const juce::String& title, int w, int h)
{
    g.fillAll (scanlineInk);
    drawScanlines (g, w, h, scanlineLight.withAlpha ((juce::uint8) 15));

    g.setColour (scanlineLight.withAlpha ((juce::uint8) 64));
    // Fills the bar with small dots from the top down to a wavy lower edge, one column every 3 px.
    // The wave depends only on x and the bar height, so each repaint gives the same picture.
    for (int x = 0; x < w; x += 3)
    {
        const auto fx = (double) x;
        const auto s =
            2.0 * std::sin (0.025 * fx) + 1.2 * std::sin (0.0675 * fx + 1.3) + 0.6 * std::sin (0.1275 * fx + 0.7);
        // The three sines sum to between -3.8 and 3.8, and the result is rounded down to an even
        // row. For h = 32 and x = 0 the sum is about 1.54, giving v = 26, so the last dot row
        // starts at 24. On a very low bar v is zero or negative and the loop draws nothing.
        const auto v = 2 * (int) std::floor ((s + h - 6) / 2.0);
        for (int y = 0; y < v; y += 2)
            g.fillRect (juce::Rectangle<float> ((float) x, (float) y, 2.5f, 1.5f));
    }

    // This second, stronger grid goes over the dots but stops 10 px above the bottom, leaving the
    // wave's lower edge lighter. The clamp keeps the height from going negative on a low bar.
    drawScanlines (g, w, juce::jmax (0, h - 10), scanlineLight.withAlpha ((juce::uint8) 26));

    g.setColour (scanlineLight);
    g.setFont (boldFont (14.0f, title));
    // The text area is 8 px shorter than the bar, which lifts the title 4 px above the true
    // centre, away from the wave's edge.
    g.drawText (title, 0, 0, w, juce::jmax (0, h - 8), juce::Justification::centred, true);
}

/** The title-bar close button: a cross on paper (or the Audio Lab's dark looks), or in a circle inside the
    Audio Doctor window. */
class PaperCloseButton : public juce::Button
{
public:
    PaperCloseButton() : juce::Button ("close") {}

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        // Taking 2 px off each dimension leaves a 1 px margin around the drawing, and clamping at
        // zero keeps a tiny button from producing negative sizes.
        const auto W = (float) juce::jmax (0, getWidth() - 2), H = (float) juce::jmax (0, getHeight() - 2);

        // The parent window is looked up on every paint, so the button follows the theme its
        // window has at that moment. This case comes before the Audio Lab flags are read.
        if (const auto* doctor = audioDoctorAncestor (*this))
        {
            const bool light = VeldranixLookAndFeel::usesAudioDoctorLightTheme (*doctor);
            // The circle is fitted to the shorter side and centred. For a 24 px button W and H are
            // 22, so S = 22, c = 19 and cx = cy = 2.5, which leaves 2.5 px free on each side.
            const auto S = juce::jmin (W, H);
            const auto c = juce::jmax (0.0f, S - 3.0f);
            const auto cx = (W - (S - 1.0f)) / 2.0f + 2.0f, cy = (H - (S - 1.0f)) / 2.0f + 2.0f;
            if (down)
            {
                g.setColour (closeRed.withAlpha ((juce::uint8) 235));
                g.fillEllipse (cx, cy, c, c);
            }
            else if (over)
            {
                g.setColour (juce::Colour (light ? 0xFFE2E6ECu : 0xFF151B21u).withAlpha ((juce::uint8) 209));
                g.fillEllipse (cx, cy, c, c);
            }

            // The inset grows with the button but never goes below 3.4 px. With S = 22 it is 6.16,
            // so L = 19 - 12.32 = 6.68 and the cross spans 8.66 to 15.34, centred on 12.
            const auto inset = juce::jmax (3.4f, 0.28f * S);
            const auto L = juce::jmax (0.0f, c - 2.0f * inset);
            juce::Path cross;
            cross.startNewSubPath (cx + inset, cy + inset);
            cross.lineTo (cx + inset + L, cy + inset + L);
            cross.startNewSubPath (cx + inset + L, cy + inset);
            cross.lineTo (cx + inset, cy + inset + L);
            // Pressed wins over hover, giving a near-opaque white cross on the red disc. Otherwise
            // the theme's ink is used, stronger under the mouse than at rest.
            const auto colour =
                down ? juce::Colours::white.withAlpha ((juce::uint8) 250)
                     : juce::Colour (light ? 0xFF151B25u : 0xFFF3F7FBu).withAlpha ((juce::uint8) (over ? 235 : 184));
            g.setColour (colour);
            // The stroke scales with the size within limits: at S = 22 the computed 2.64 is held
            // to 2.35.
            g.strokePath (cross, juce::PathStrokeType (juce::jlimit (1.65f, 2.35f, 0.12f * S),
                                                       juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            return;
        }

        const bool flagged = audioLabHoloView || audioLabSpectroView;
        // Both Audio Lab looks share the light ink, and their resting cross is also more opaque
        // than the one on paper.
        const juce::Colour K = flagged ? scanlineLight : ThemeColours::ink.colour();
        const auto box = juce::Rectangle<float> (1.0f, 1.0f, W, H);
        if (down)
        {
            g.setColour (closeRed);
            g.fillRect (box);
        }
        else if (over)
        {
            g.setColour (K.withAlpha ((juce::uint8) 26));
            g.fillRect (box);
            g.setColour (K.withAlpha ((juce::uint8) 128));
            g.drawRect (box, 1.5f);
        }

        // The cross starts 6 px in from the top left. On a 24 px button mx and my are 12, so it
        // runs from 6 to 18 and sits in the centre.
        const auto mx = juce::jmax (0.0f, W - 10.0f), my = juce::jmax (0.0f, H - 10.0f);
        g.setColour (down ? juce::Colours::white : over ? K : K.withAlpha ((juce::uint8) (flagged ? 153 : 102)));
        g.drawLine (6.0f, 6.0f, 6.0f + mx, 6.0f + my, 2.0f);
        g.drawLine (6.0f + mx, 6.0f, 6.0f, 6.0f + my, 2.0f);
    }
};
} // namespace

const juce::String& VeldranixLookAndFeel::audioDoctorWindowName()
{
    // The string is built on the first call and lives until the program ends, so the returned
    // reference stays valid for callers.
    static const juce::String name ("AUDIO DOCTOR");
    return name;
}

bool VeldranixLookAndFeel::usesAudioDoctorLightTheme (const juce::Component& window)
{
    // A window of another name is never light, even if it carries the property, and a missing
    // property means dark. Setting the property does not itself repaint anything, so whoever
    // changes it must also repaint the window.
    return isAudioDoctorWindow (window)
           && (bool) window.getProperties().getWithDefault ("audioDoctorLightTheme", false);
}

void VeldranixLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int w, int h)
{
    // Each case fills the background and then leaves its own border colour set on the graphics
    // context. The shared drawRect after the switch relies on that, so a new look must set its
    // colour last.
    switch (currentLook())
    {
        case Look::scanline:
            g.fillAll (scanlineInk);
            drawScanlines (g, w, h, scanlineLight.withAlpha ((juce::uint8) 15));
            g.setColour (scanlineLight.withAlpha ((juce::uint8) 51));
            break;
        case Look::night:
            g.fillAll (nightBackground);
            g.setColour (scanlineLight.withAlpha ((juce::uint8) 38));
            break;
        case Look::paper:
            g.fillAll (ThemeColours::cream);
            drawPaperGrid (g, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h));
            g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 51));
            break;
    }
    g.drawRect (0, 0, w, h, 1);
}

// The unnamed arguments are the submenu flag, shortcut text, icon and custom text colour. None of
// them affects the drawing.
void VeldranixLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                              bool isActive, bool isHighlighted, bool isTicked, bool,
                                              const juce::String& text, const juce::String&, const juce::Drawable*,
                                              const juce::Colour*)
{
    juce::Colour active, inactive, highlight;
    switch (currentLook())
    {
        case Look::scanline:
            active = scanlineLight;
            inactive = scanlineInactive;
            highlight = scanlineLight.withAlpha ((juce::uint8) 26);
            break;
        case Look::night:
            active = nightAccent();
            // The night look dims a disabled item by using the accent at 40 percent alpha, where
            // the other looks have a separate colour for it.
            inactive = active.withAlpha ((juce::uint8) 102);
            highlight = active.withAlpha ((juce::uint8) 26);
            break;
        case Look::paper:
            active = ThemeColours::ink;
            inactive = ThemeColours::mutedText;
            highlight = ThemeColours::ink.withAlpha ((juce::uint8) 20);
            break;
    }

    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // A separator is a one-pixel line at mid height, inset 12 px at both ends. It returns early
    // because it has no text, highlight or tick.
    if (isSeparator)
    {
        g.setColour (active.withAlpha ((juce::uint8) 38));
        g.fillRect (x + 12, y + h / 2, w - 24, 1);
        return;
    }

    // A disabled item gets no highlight under the mouse, so it does not look clickable.
    if (isActive && isHighlighted)
    {
        g.setColour (highlight);
        g.fillRoundedRectangle ((float) x + 5.0f, (float) y + 1.5f, (float) juce::jmax (0, w - 10),
                                juce::jmax (0.0f, (float) h - 3.0f), 8.0f);
    }

    g.setColour (isActive ? active : inactive);
    g.setFont (boldFont (13.0f, text));
    // The 20 px on the left leave room for the tick dot, which occupies 7 to 12, and the same
    // space is kept on the right. A row narrower than 40 px gets an empty text area.
    g.drawText (text, x + 20, y, juce::jmax (0, w - 40), juce::jmax (0, h), juce::Justification::centredLeft, true);

    if (isTicked)
    {
        // The dot takes the active colour even on a disabled item, so its ticked state stays easy
        // to see.
        g.setColour (active);
        g.fillEllipse ((float) x + 7.0f, (float) y + (float) h / 2.0f - 2.5f, 5.0f, 5.0f);
    }
}

void VeldranixLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                       const juce::String& name)
{
    juce::Colour colour;
    switch (currentLook())
    {
        case Look::scanline:
            colour = scanlineInactive;
            break;
        case Look::night:
            colour = nightAccent().withAlpha ((juce::uint8) 128);
            break;
        case Look::paper:
            colour = ThemeColours::mutedText;
            break;
    }

    // Upper-casing comes before the font is chosen, so the fallback sees the same characters that
    // are drawn.
    const auto text = name.toUpperCase();
    g.setColour (colour);
    g.setFont (boldFont (11.0f, text));
    g.drawText (text, area.getX() + 20, area.getY(), juce::jmax (0, area.getWidth() - 40),
                juce::jmax (0, area.getHeight()), juce::Justification::centredLeft, true);
    g.setColour (colour.withAlpha ((juce::uint8) 64));
    // The bottom coordinate lies just past the area, so subtracting 1 puts the rule on the
    // header's last pixel row.
    g.fillRect (area.getX() + 12, area.getBottom() - 1, area.getWidth() - 24, 1);
}

void VeldranixLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&,
                                                          juce::ResizableWindow& window)
{
    // Ordinary windows use the background colour set on them or their look and feel; only the
    // Audio Doctor window gets a rounded body.
    if (! isAudioDoctorWindow (window))
    {
        g.fillAll (window.findColour (juce::ResizableWindow::backgroundColourId));
        return;
    }

    g.setColour (usesAudioDoctorLightTheme (window) ? audioDoctorLight : audioDoctorDark);
    // The half-pixel inset and 24 px radius match the outline in drawResizableWindowBorder, so a
    // change to one needs the same change in the other. The corners outside the curve are left
    // unpainted.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, 24.0f);
}

void VeldranixLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&,
                                                      juce::ResizableWindow& window)
{
    if (! isAudioDoctorWindow (window))
    {
        g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 64));
        g.drawRect (0, 0, w, h, 1);
        return;
    }

    const bool light = usesAudioDoctorLightTheme (window);
    g.setColour (light ? juce::Colour (0xFF1B2430).withAlpha ((juce::uint8) 36)
                       : juce::Colour (0xFFE7EEF7).withAlpha ((juce::uint8) 31));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, 24.0f, 1.15f);
}

void VeldranixLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Dragging is tested before hovering because both can be true at once, and the grip should
    // then show its strongest shade.
    g.setColour (resizerGrey.withAlpha ((juce::uint8) (isMouseDragging ? 178 : isMouseOver ? 143 : 97)));
    const auto cx = (float) w - 2.0f, cy = (float) h - 2.0f;
    const float radii[] = { 28.0f, 19.0f, 10.0f };
    const float widths[] = { 1.9f, 1.65f, 1.4f };
    for (int i = 0; i < 3; ++i)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radii[i], radii[i], 0.0f, juce::MathConstants<float>::pi,
                           1.5f * juce::MathConstants<float>::pi, true);
        g.strokePath (arc,
                      juce::PathStrokeType (widths[i], juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void VeldranixLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                       int, int, const juce::Image*, bool)
{
    const auto title = window.getName();

    if (audioLabSpectroView)
    {
        drawNightTitleBar (g, title, w, h);
        return;
    }
    if (audioLabHoloView)
    {
        drawScanlineTitleBar (g, title, w, h);
        return;
    }

    if (isAudioDoctorWindow (window))
    {
        const bool light = usesAudioDoctorLightTheme (window);
        juce::Path bar;
        // Only the top corners are curved, with the same 24 px radius as the window body. The path
        // runs 28 px past the bar's height, so the fill reaches the bar's lower edge at full
        // width.
        bar.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h + 28.0f, 24.0f, 24.0f, true, true, false, false);
        g.setColour (light ? audioDoctorLight : audioDoctorDark);
        g.fillPath (bar);
        g.setColour (light ? juce::Colour (0xFF1B2430).withAlpha ((juce::uint8) 26)
                           : juce::Colour (0xFFE7EEF7).withAlpha ((juce::uint8) 20));
        // The half-pixel offset centres the divider on the bar's last pixel row, and the 18 px
        // insets keep it clear of the window's sides.
        g.drawLine (18.0f, (float) h - 0.5f, (float) w - 18.0f, (float) h - 0.5f, 1.0f);
        drawFittedTitle (g, title, w, h,
                         light ? juce::Colour (0xFF171D27).withAlpha ((juce::uint8) 235)
                               : juce::Colour (0xFFF6F8FB).withAlpha ((juce::uint8) 240));
        return;
    }

    g.fillAll (ThemeColours::cream);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 12));
    // Faint vertical rules every 16 px give the bar its paper look; on a 500 px bar the last one
    // is at 496.
    for (int x = 0; x < w; x += 16)
        g.fillRect (x, 0, 1, h);
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 38));
    g.fillRect (0, h - 1, w, 1);
    drawFittedTitle (g, title, w, h, ThemeColours::ink);
}

juce::Button* VeldranixLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The caller takes ownership of the returned button. The other button types keep the base
    // class's design, though positionDocumentWindowButtons hides them.
    if (buttonType == juce::DocumentWindow::closeButton)
        return new PaperCloseButton();
    return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);
}

void VeldranixLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                          int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                          juce::Button* maximiseButton, juce::Button* closeButton, bool)
{
    // A window without a given button passes null for it, so each pointer is checked before use.
    if (closeButton != nullptr)
    {
        // The button is a square with 4 px above and below and 6 px to its right. A 500 by 32 bar
        // at the origin gives s = 24 and places it at x = 470, y = 4. The unnamed flag for buttons
        // on the left is ignored.
        const auto s = titleBarH - 8;
        closeButton->setBounds (titleBarX + titleBarW - s - 6, titleBarY + 4, s, s);
    }
    for (auto* b : { minimiseButton, maximiseButton })
        if (b != nullptr)
            b->setVisible (false);
}

//==============================================================================
// Alert windows. The framework lays an alert out for an 80 px icon column at its left with the text (title first)
// beside it from the top; the icon is drawn whole inside that column, level with the title, and the text starts
// where the column ends.

void VeldranixLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                         juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    const auto ink = ThemeColours::ink.colour();

    g.setColour (ThemeColours::cream.colour());
    g.fillRect (bounds);
    drawPaperGrid (g, bounds);
    g.setColour (ink.withAlpha ((juce::uint8) 0x99));
    g.drawRect (bounds, 1.0f);

    const auto type = alert.getAlertType();
    // This starting point leaves space for the icon column, and the branch without an icon
    // replaces its x below.
    auto origin = alertTextOrigin();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const auto icon = alertIconArea();
        juce::Path shape;
        juce::Colour face;
        juce::String mark;
        // A warning gets a yellow triangle with an exclamation mark. Every other icon type gets a
        // cyan circle, marked "i" for information and "?" for the rest.
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            shape.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(),
                               icon.getBottom());
            shape = shape.createPathWithRoundedCorners (3.0f);
            face = ThemeColours::yellow.colour();
            mark = "!";
        }
        else
        {
            shape.addEllipse (icon);
            face = ThemeColours::cyan.colour();
            mark = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        }

        g.setColour (face);
        g.fillPath (shape);
        g.setColour (ink);
        g.strokePath (shape, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The mark sits in the triangle's lower, wider part; in the middle of a circle.
        const auto markArea =
            type == juce::MessageBoxIconType::WarningIcon ? icon.withTrimmedTop (icon.getHeight() * 0.3f) : icon;
        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 22.0f, juce::Font::bold));
        g.drawText (mark, markArea, juce::Justification::centred, false);
    }
    else
    {
        // Without an icon the text block is centred across the window and only its height position
        // is kept. A 300 px block in a 400 px alert starts at x = 50.
        origin.setX ((bounds.getWidth() - textLayout.getWidth()) * 0.5f);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text area ends 20 px before the right edge, and the clamps keep it from turning negative
    // when the alert is smaller than its margins.
    textLayout.draw (g, { origin.x, origin.y, juce::jmax (0.0f, bounds.getWidth() - origin.x - 20.0f),
                          juce::jmax (0.0f, bounds.getHeight() - origin.y) });
}

// Recreates the native window of an alert that is already laid out. Call it after the content is
// complete and before the alert is shown; createAlertWindow and showWholeText both do so.
void giveAlertOneWindowSize (juce::AlertWindow& alert)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (! alert.isVisible());
    // An alert that is not on the desktop has no native window to recreate, so it is left as it
    // is.
    if (! alert.isOnDesktop())
        return;
    // Removing it destroys the native window, so a peer or handle obtained earlier must not be
    // used afterwards.
    alert.removeFromDesktop();
    alert.addToDesktop(); // made at the alert's bounds: one size asked for, the one laid out
}

juce::AlertWindow* VeldranixLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                            const juce::String& button1, const juce::String& button2,
                                                            const juce::String& button3,
                                                            juce::MessageBoxIconType iconType, int numButtons,
                                                            juce::Component* associatedComponent)
{
    auto* alert = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                     associatedComponent);
    // The base class has added the text and buttons by now, so the bounds used here are the
    // laid-out ones. The caller receives the alert and is responsible for it.
    giveAlertOneWindowSize (*alert);
    return alert;
}

int VeldranixLookAndFeel::getAlertWindowButtonHeight() { return 32; }

juce::Font VeldranixLookAndFeel::getAlertWindowTitleFont() { return makeDefaultFont (17.0f, juce::Font::bold); }

// WholeTextAlert also uses this font for its text box, so a change here affects the width and
// height it measures there.
juce::Font VeldranixLookAndFeel::getAlertWindowMessageFont() { return makeDefaultFont (14.0f, juce::Font::plain); }
