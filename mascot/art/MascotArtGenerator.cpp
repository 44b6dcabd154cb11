// Draws the Tobik pictures ("tobik.png", 2048 x 2048, and "tobik_nose.png", 1024 x 1024, both with alpha) and
// writes them, plus a C++ source that embeds them, into the folder named on the command line. The build runs it
// once; the mascot compiles the generated source in.
//
// Tobik: a small character in a lemon-yellow hoodie with bear ears on the hood, kangaroo pocket, drawstrings,
// navy trousers and white trainers. The face inside the hood is left plain: the mascot draws the face plate,
// the eyes and the reactions over it at run time. Geometry is in the mascot's unit length u (512 px here), with
// the head centre at (1024, 0.405 * 2048), the same frame the mascot draws the picture into.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "mascot/FacePath.h"

#include <cmath>
#include <iostream>
#include <string>

namespace
{
const juce::Colour ink (0xFF2A2A35u);
const juce::Colour lemon (0xFFF9E353u);
const juce::Colour lemonLight (0xFFFFF4A6u);
const juce::Colour lemonShade (0xFFE3C43Au);
const juce::Colour lemonDeep (0xFFC9A52Au);
const juce::Colour earInner (0xFFFFB38Au);
const juce::Colour skin (0xFFFFFEFAu);
const juce::Colour trousers (0xFF3A4660u);
const juce::Colour trousersShade (0xFF2C364Bu);
const juce::Colour shoe (0xFFFAFAFCu);
const juce::Colour sole (0xFFD0D0D8u);
const juce::Colour accent (0xFFFF2A7Fu);

/** A rounded box shape (superellipse with exponent n) centred on (cx, cy). */
juce::Path superellipse (float cx, float cy, float rx, float ry, float n)
{
    juce::Path p;
    for (int i = 0; i <= 360; ++i)
    {
        const float t = juce::MathConstants<float>::twoPi * (float) i / 360.0f;
        const float c = std::cos (t), s = std::sin (t);
        // The power is taken of the absolute value and the sign put back afterwards, since a
        // negative base with a fractional exponent gives NaN. With n = 2 this is a plain ellipse,
        // and a larger n fills the corners: at 45 degrees n = 2.6 reaches about 0.77 of each
        // radius instead of 0.71.
        const float x = cx + rx * std::copysign (std::pow (std::abs (c), 2.0f / n), c);
        const float y = cy + ry * std::copysign (std::pow (std::abs (s), 2.0f / n), s);
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    p.closeSubPath();
    return p;
}

juce::PathStrokeType line (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// The stroke is centred on the edge, so half of the outline lies over the fill and half outside
// the shape. The graphics context is left set to ink, so a caller has to choose its own colour
// before it draws on.
void fillAndOutline (juce::Graphics& g, const juce::Path& p, const juce::FillType& fill, float outline)
{
    g.setFillType (fill);
    g.fillPath (p);
    g.setColour (ink);
    g.strokePath (p, line (outline));
}

juce::ColourGradient vertical (juce::Colour top, float y0, juce::Colour bottom, float y1)
{
    // Both ends have x = 0, so the colour changes with y alone; above y0 and below y1 the end
    // colours carry on.
    return juce::ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false);
}

/** Legs and trainers. */
void drawLegsAndTrainers (juce::Graphics& g, float ol)
{
    for (int side = -1; side <= 1; side += 2)
    {
        const float x = 0.27f * (float) side;
        juce::Path leg;
        // The top of the leg lies behind the torso, which is drawn later and reaches down to 1.04,
        // and the shoe covers the lower end from 1.12 on. Neither end of the leg shows.
        leg.addRoundedRectangle (x - 0.15f, 0.88f, 0.3f, 0.34f, 0.08f);
        fillAndOutline (g, leg, juce::FillType (vertical (trousers, 0.9f, trousersShade, 1.2f)), ol);

        juce::Path shoePath;
        // Each shoe is moved 0.05 outwards from its leg: the right one spans x 0.10 to 0.54, the
        // left one -0.54 to -0.10.
        shoePath.addRoundedRectangle (x - 0.22f + 0.05f * (float) side, 1.12f, 0.44f, 0.17f, 0.085f);
        fillAndOutline (g, shoePath, juce::FillType (vertical (shoe, 1.12f, juce::Colour (0xFFE6E6EEu), 1.29f)), ol);
        g.setColour (sole);
        g.fillRect (juce::Rectangle<float> (x - 0.2f + 0.05f * (float) side, 1.235f, 0.40f, 0.035f));
        g.setColour (accent);
        juce::Path stripe;
        stripe.startNewSubPath (x - 0.08f + 0.05f * (float) side, 1.17f);
        stripe.quadraticTo (x + 0.02f + 0.05f * (float) side, 1.21f, x + 0.12f + 0.05f * (float) side, 1.165f);
        g.strokePath (stripe, line (0.03f));
    }
}

/** Arms (sleeves) behind the body, hands at the ends. */
void drawArms (juce::Graphics& g, float ol)
{
    for (int side = -1; side <= 1; side += 2)
    {
        const float sd = (float) side;
        juce::Path sleeve;
        // Only x is multiplied by sd, which mirrors the arm. The shoulder edge at 0.5 lies inside
        // the torso, so the torso drawn later hides it.
        sleeve.startNewSubPath (0.5f * sd, 0.46f);
        sleeve.quadraticTo (0.86f * sd, 0.5f, 0.98f * sd, 0.84f);
        sleeve.lineTo (0.74f * sd, 0.9f);
        sleeve.quadraticTo (0.68f * sd, 0.72f, 0.5f * sd, 0.7f);
        sleeve.closeSubPath();
        fillAndOutline (g, sleeve, juce::FillType (vertical (lemon, 0.45f, lemonShade, 0.9f)), ol);

        juce::Path cuff;
        cuff.startNewSubPath (0.97f * sd, 0.83f);
        cuff.lineTo (0.75f * sd, 0.89f);
        {
            juce::Graphics::ScopedSaveState save (g);
            // The cuff is a thick stroke that sticks out past the sleeve, so it is clipped to the
            // sleeve. The clip has to end with this block, or the hand below would be cut off as
            // well.
            g.reduceClipRegion (sleeve);
            g.setColour (lemonDeep);
            g.strokePath (cuff, line (0.1f));
        }
        g.setColour (ink);
        // The cuff has painted over the inner half of the sleeve's outline, so the outline is
        // drawn once more.
        g.strokePath (sleeve, line (ol));

        juce::Path hand;
        hand.addEllipse (0.87f * sd - 0.12f, 0.86f, 0.24f, 0.22f);
        fillAndOutline (g, hand, juce::FillType (vertical (skin, 0.86f, juce::Colour (0xFFF4E6DAu), 1.08f)), ol);
    }
}

/** Torso of the hoodie. */
void drawTorso (juce::Graphics& g, float ol)
{
    juce::Path torso;
    // The straight top edge needs no finish: the hood is drawn later and reaches down to about
    // 0.54 at these corners.
    torso.startNewSubPath (-0.62f, 0.4f);
    torso.lineTo (0.62f, 0.4f);
    torso.quadraticTo (0.78f, 0.7f, 0.8f, 0.98f);
    torso.quadraticTo (0.8f, 1.04f, 0.72f, 1.04f);
    torso.lineTo (-0.72f, 1.04f);
    torso.quadraticTo (-0.8f, 1.04f, -0.8f, 0.98f);
    torso.quadraticTo (-0.78f, 0.7f, -0.62f, 0.4f);
    torso.closeSubPath();
    fillAndOutline (g, torso, juce::FillType (vertical (lemon, 0.4f, lemonShade, 1.04f)), ol);

    // Ribbed hem.
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (torso);
        g.setColour (lemonShade);
        // The band is wider than the torso on purpose of the clip: the torso's own sides give the
        // hem its ends.
        g.fillRect (juce::Rectangle<float> (-0.9f, 0.95f, 1.8f, 0.1f));
        g.setColour (lemonDeep.withAlpha (0.6f));
        // Draws 29 ribs, the last near x = 0.78; the clip trims those that pass the torso's side.
        for (float x = -0.76f; x < 0.8f; x += 0.055f)
            g.fillRect (juce::Rectangle<float> (x, 0.965f, 0.012f, 0.07f));
        g.setColour (ink.withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (-0.9f, 0.945f, 1.8f, 0.014f));
    }

    // Kangaroo pocket with a stitched pink waveform.
    juce::Path pocket;
    pocket.startNewSubPath (-0.4f, 0.68f);
    pocket.lineTo (0.4f, 0.68f);
    pocket.quadraticTo (0.5f, 0.8f, 0.52f, 0.92f);
    pocket.lineTo (-0.52f, 0.92f);
    pocket.quadraticTo (-0.5f, 0.8f, -0.4f, 0.68f);
    pocket.closeSubPath();
    g.setColour (lemonShade.withAlpha (0.55f));
    g.fillPath (pocket);
    g.setColour (ink.withAlpha (0.85f));
    g.strokePath (pocket, line (0.022f));
    {
        juce::Path wave;
        for (int i = 0; i <= 60; ++i)
        {
            const float x = -0.26f + 0.52f * (float) i / 60.0f;
            // The envelope is half a sine, 0 at both ends and 1 in the middle, so the three cycles
            // swell and die away on the line y = 0.8. At i = 5 the envelope is 0.26 and the first
            // crest reaches about 0.784; at i = 25 it is 0.97 and the crest reaches about 0.742.
            const float env = std::sin (juce::MathConstants<float>::pi * (float) i / 60.0f);
            const float y =
                0.8f - 0.06f * env * std::sin (juce::MathConstants<float>::twoPi * 3.0f * (float) i / 60.0f);
            if (i == 0)
                wave.startNewSubPath (x, y);
            else
                wave.lineTo (x, y);
        }
        g.setColour (accent);
        g.strokePath (wave, line (0.028f));
    }
}

/** Ears on the hood, behind it. */
void drawEars (juce::Graphics& g, float ol)
{
    for (int side = -1; side <= 1; side += 2)
    {
        // The ear's centre is near the corner of the hood, which is drawn afterwards and covers
        // the ear's lower inner part.
        const float x = 1.02f * (float) side, y = -1.12f;
        juce::Path ear;
        ear.addEllipse (x - 0.36f, y - 0.36f, 0.72f, 0.72f);
        fillAndOutline (g, ear,
                        juce::FillType (juce::ColourGradient (lemonLight, x - 0.15f, y - 0.2f, lemonShade, x + 0.3f,
                                                              y + 0.3f, true)),
                        ol);
        g.setColour (earInner);
        g.fillEllipse (x - 0.19f + 0.04f * (float) side, y - 0.17f, 0.38f, 0.36f);
        g.setColour (earInner.darker (0.25f));
        g.drawEllipse (x - 0.19f + 0.04f * (float) side, y - 0.17f, 0.38f, 0.36f, 0.018f);
    }
}

/** The hood. */
void drawHood (juce::Graphics& g, float ol)
{
    const auto hood = superellipse (0.0f, -0.31f, 1.28f, 0.9f, 2.6f);
    {
        // A radial gradient: the first point is its centre, up on the left, and the distance to
        // the second point is its radius. Plain lemon is reached at 45 % of that radius.
        juce::ColourGradient fill (lemonLight, -0.55f, -0.95f, lemonShade, 0.9f, 0.7f, true);
        fill.addColour (0.45, lemon);
        fillAndOutline (g, hood, juce::FillType (fill), ol);

        juce::Graphics::ScopedSaveState save (g);
        // The outline is already drawn, and the clip stays on to the end of this block, so the
        // shade, the highlight and the seam cannot spill past the hood.
        g.reduceClipRegion (hood);
        // Soft shade along the lower edge of the hood.
        g.setGradientFill (juce::ColourGradient (lemonDeep.withAlpha (0.0f), 0.0f, 0.25f, lemonDeep.withAlpha (0.55f),
                                                 0.0f, 0.72f, false));
        // The shade is clear at y = 0.25 and would be at its strongest at 0.72, but the hood ends
        // at 0.59, where the alpha is about 0.4.
        g.fillRect (juce::Rectangle<float> (-1.4f, 0.2f, 2.8f, 0.6f));
        // Highlight on the crown.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.55f), -0.55f, -0.95f,
                                                 juce::Colours::white.withAlpha (0.0f), -0.1f, -0.55f, true));
        g.fillEllipse (-1.0f, -1.18f, 0.95f, 0.55f);
        // Seam over the top of the hood.
        juce::Path seam;
        // Starts just above the hood's top edge at -1.21; the clip trims it there, so no gap is
        // left.
        seam.startNewSubPath (0.0f, -1.22f);
        seam.quadraticTo (0.02f, -0.95f, 0.0f, -0.7f);
        g.setColour (lemonDeep.withAlpha (0.7f));
        g.strokePath (seam, line (0.018f));
    }
}

/** The opening of the hood: a thick rolled rim around the face. */
void drawHoodOpening (juce::Graphics& g, float ol)
{
    const auto face = makeFacePath (0.0f, -0.06f, 1.0f, 1.0f); // the face plate the mascot draws over it
    {
        // A corner radius of 0 leaves the shape as it is, so the rim runs exactly along the edge
        // of the face.
        const auto rim = face.createPathWithRoundedCorners (0.0f);
        g.setColour (ink);
        // The ink goes down first, 0.268 wide with ol = 0.034, and the 0.2 wide rim over it leaves
        // 0.034 of ink showing on either side.
        g.strokePath (rim, line (0.2f + 2.0f * ol));
        g.setGradientFill (juce::ColourGradient (lemonShade, 0.0f, -0.7f, lemonDeep, 0.0f, 0.5f, false));
        g.strokePath (rim, line (0.2f));
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        juce::Path glint;
        // Angles run clockwise from the top in radians, so -1.25 to -0.45 puts the glint on the
        // upper left of the rim.
        glint.addCentredArc (0.0f, -0.06f, 0.93f, 0.66f, 0.0f, -1.25f, -0.45f, true);
        g.strokePath (glint, line (0.035f));
        g.setColour (skin);
        // Has to follow the rim strokes: they are centred on the face's edge, and this fill covers
        // their inner half, which leaves about 0.1 of the coloured rim in view.
        g.fillPath (face);
        g.setColour (ink.withAlpha (0.9f));
        g.strokePath (face, line (0.022f));
    }
}

/** Drawstrings with aglets. */
void drawDrawstrings (juce::Graphics& g)
{
    for (int side = -1; side <= 1; side += 2)
    {
        const float sd = (float) side;
        juce::Path cord;
        cord.startNewSubPath (0.2f * sd, 0.44f);
        cord.quadraticTo (0.24f * sd, 0.56f, 0.2f * sd, 0.7f);
        g.setColour (ink);
        // The wider ink stroke under the white one leaves an edge of 0.012 on each side; the aglet
        // below gets its border of 0.015 the same way, from two boxes.
        g.strokePath (cord, line (0.05f));
        g.setColour (juce::Colours::white);
        g.strokePath (cord, line (0.026f));
        g.setColour (ink);
        g.fillRoundedRectangle (0.2f * sd - 0.035f, 0.68f, 0.07f, 0.11f, 0.025f);
        g.setColour (sole);
        g.fillRoundedRectangle (0.2f * sd - 0.02f, 0.695f, 0.04f, 0.08f, 0.015f);
    }
}

juce::Image drawTobik()
{
    constexpr int size = 2048;
    // The last argument clears the image to transparent, so whatever is not painted keeps an alpha
    // of 0.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Scales first and moves second, so the offsets are in pixels: (0, 0) lands on (1024, 829.44)
    // and (1, 1) on (1536, 1341.44). Everything drawn after this, line widths included, is in
    // units of u.
    g.addTransform (juce::AffineTransform::scale (512.0f).translated (1024.0f, 0.405f * size));

    const float ol = 0.034f; // outline width

    // The order is the depth, back to front. The torso hides the tops of the legs and the
    // shoulders, the hood hides the torso's top edge and part of the ears, and the cords come last
    // because they start on the lower part of the hood.
    drawLegsAndTrainers (g, ol);
    drawArms (g, ol);
    drawTorso (g, ol);
    drawEars (g, ol);
    drawHood (g, ol);
    drawHoodOpening (g, ol);
    drawDrawstrings (g);

    return image;
}

juce::Image drawNose()
{
    constexpr int size = 1024;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);

    // A rounded bear nose in the upper half, a small mouth under it.
    juce::Path nose;
    // Plain pixels here, with no transform. The shape is symmetrical about x = 512, so its x
    // values pair up to 1024, as 180 and 844 do; a change on one side needs its partner changed
    // too.
    nose.startNewSubPath (180.0f, 190.0f);
    nose.cubicTo (180.0f, 110.0f, 844.0f, 110.0f, 844.0f, 190.0f);
    nose.cubicTo (844.0f, 300.0f, 640.0f, 470.0f, 512.0f, 480.0f);
    nose.cubicTo (384.0f, 470.0f, 180.0f, 300.0f, 180.0f, 190.0f);
    nose.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF5A4444u), 512.0f, 140.0f, juce::Colour (0xFF2A1E22u),
                                             512.0f, 480.0f, false));
    g.fillPath (nose);
    g.setColour (juce::Colour (0xFF1A1216u));
    g.strokePath (nose, juce::PathStrokeType (22.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillEllipse (330.0f, 165.0f, 190.0f, 80.0f);

    juce::Path mouth;
    // Starts on the tip of the nose. Both halves of the smile meet at (512, 590), the end of the
    // short drop, so the three strokes join. The colour is that of the lower end of the nose's
    // gradient, which lets the round cap blend into the tip.
    mouth.startNewSubPath (512.0f, 480.0f);
    mouth.lineTo (512.0f, 590.0f);
    mouth.startNewSubPath (250.0f, 600.0f);
    mouth.quadraticTo (380.0f, 720.0f, 512.0f, 590.0f);
    mouth.quadraticTo (644.0f, 720.0f, 774.0f, 600.0f);
    g.setColour (juce::Colour (0xFF2A1E22u));
    g.strokePath (mouth, juce::PathStrokeType (64.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file, juce::MemoryBlock& bytes)
{
    // The picture is encoded once, into the caller's block, and the file is written from that
    // block, so the file and the embedded array hold the same bytes. The false makes the stream
    // replace what the block held instead of adding to it.
    juce::MemoryOutputStream out (bytes, false);
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        return false;
    // The stream grows the block ahead of what it needs, and the flush cuts it to the bytes
    // written. Without it getSize() would count the spare room, both here and in appendArray.
    out.flush();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** The bytes as a C array definition; built in a std::string with its room reserved, since appending a
        few million small pieces to a juce::String copies it each time. */
void appendArray (std::string& source, const char* name, const juce::MemoryBlock& bytes)
{
    // A value takes at most four characters, as in "255,". This is an estimate and not a limit: if
    // the row breaks take the text past it, the string still grows.
    source.reserve (source.size() + bytes.getSize() * 4 + 256);
    source += "const unsigned char ";
    source += name;
    source += "[] = {";
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        // True for i = 0 as well, so the first row also starts on a line of its own, with 24
        // values to a row.
        if (i % 24 == 0)
            source += "\n    ";
        source += std::to_string ((int) data[i]);
        // The comma after the last value is allowed in an initialiser, so the end needs no special
        // case.
        source += ',';
    }
    source += "\n};\nconst int ";
    source += name;
    source += "Size = " + std::to_string (bytes.getSize()) + ";\n\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: MascotArtGenerator <output folder>\n";
        return 1;
    }

    // Keeps JUCE set up until main returns. The variable has the name of the namespace, but juce::
    // below still finds the namespace, because a lookup before :: passes over variables.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the working directory, an absolute one as it stands.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto headerFolder = folder.getChildFile ("mascot");
    // Also makes the output folder itself if it is not there, so this has to come before the
    // pictures are written into it. A folder that already exists counts as success.
    if (! headerFolder.createDirectory())
        return 1;

    juce::MemoryBlock tobikBytes, noseBytes;
    if (! writePng (drawTobik(), folder.getChildFile ("tobik.png"), tobikBytes)
        || ! writePng (drawNose(), folder.getChildFile ("tobik_nose.png"), noseBytes))
    {
        std::cerr << "could not write the mascot pictures\n";
        return 1;
    }

    juce::String header;
    // These names have to agree with the ones given to appendArray, which adds "Size" to each for
    // the length.
    header << "#pragma once\n\n// Generated by mascot/art/MascotArtGenerator.cpp: the mascot's embedded pictures.\n"
           << "namespace MascotArt\n{\n"
           << "extern const unsigned char tobikPng[];\nextern const int tobikPngSize;\n"
           << "extern const unsigned char tobikNosePng[];\nextern const int tobikNosePngSize;\n}\n";

    // The generated source has to include its header: a const at namespace scope is private to its
    // source file unless an extern declaration comes before it, and the mascot would then fail to
    // link.
    std::string source = "// Generated by mascot/art/MascotArtGenerator.cpp.\n#include "
                         "\"mascot/MascotArt.h\"\n\nnamespace MascotArt\n{\n";
    appendArray (source, "tobikPng", tobikBytes);
    appendArray (source, "tobikNosePng", noseBytes);
    source += "}\n";

    // The header goes into the mascot subfolder to match the include line in the source, so the
    // output folder has to be on the include path. If the header cannot be written, the source is
    // not tried, and the exit code of 1 reports the failure to the build.
    if (! headerFolder.getChildFile ("MascotArt.h").replaceWithText (header)
        || ! folder.getChildFile ("MascotArt.cpp").replaceWithData (source.data(), source.size()))
        return 1;

    return 0;
}
