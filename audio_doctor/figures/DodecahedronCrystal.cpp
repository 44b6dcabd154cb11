/*
 * Draws a solid whose faces are raised by the levels of critical band pairs, in three panels:
 * stems, derived interaction and bounce. Each draw builds the unit faces, turns them into extruded
 * triangles already projected to screen coordinates, sorts these by depth and paints them back to
 * front, with labels last. Because the pieces hold finished screen positions, a change of body,
 * yaw or pitch means building them again; the panel does so when its first attempt does not fit.
 * The frame's bands and the decibel range are computed once per figure and shared by the three
 * panels.
 */
#include "audio_doctor/figures/DodecahedronCrystal.h"

#include "audio_doctor/figures/CriticalBandCrystal.h"
#include "audio_doctor/figures/CriticalBandTerrain.h"
#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "audio_doctor/figures/LayerFitSupport.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veldranix::audio_doctor
{

using namespace figure3d;

namespace
{
    using Vec = std::array<float, 3>;

    Vec add (Vec a, Vec b) noexcept { return { a[0] + b[0], a[1] + b[1], a[2] + b[2] }; }
    Vec scaled (Vec a, float k) noexcept { return { a[0] * k, a[1] * k, a[2] * k }; }
    float dot (Vec a, Vec b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    Vec cross (Vec a, Vec b) noexcept
    {
        return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
    }

    // The floor under the squared length keeps a zero vector at zero instead of dividing by zero.
    // Vectors shorter than 0.001 therefore do not come out at unit length.
    Vec normalise (Vec a) noexcept { return scaled (a, 1.0f / std::sqrt (std::max (dot (a, a), 1.0e-6f))); }

    // Maps a density to 0..1 within the range, clamped at both ends. A span below 1 dB counts as 1
    // dB, so equal limits cannot divide by zero. The exponent lifts the middle a little: -34.5 dB
    // in a range of -72 to 3 is 0.5 before the power and about 0.55 after it.
    float normalisedLevel (float db, float lowDb, float highDb) noexcept
    {
        return std::pow (clamp01 ((db - lowDb) / std::max (highDb - lowDb, 1.0f)), 0.86f);
    }

    juce::Point<float> screen (const DodecahedronPoint& p) noexcept { return { p.x, p.y }; }
} // namespace

// Gets each pentagon from the icosahedron: a vertex gives the face normal, and the normalised
// centres of the five triangles meeting at that vertex give the corners.
std::vector<DodecahedronFace> buildDodecahedronFaces()
{
    constexpr float phi = 1.618034f;
    // These vertices are about 1.9 long, not unit length; only their directions matter, since both
    // the normals and the corners are normalised later.
    static const Vec vertices[12] = { { -1, phi, 0 }, { 1, phi, 0 }, { -1, -phi, 0 }, { 1, -phi, 0 },
                                      { 0, -1, phi }, { 0, 1, phi }, { 0, -1, -phi }, { 0, 1, -phi },
                                      { phi, 0, -1 }, { phi, 0, 1 }, { -phi, 0, -1 }, { -phi, 0, 1 } };
    // Only membership and the centroid of each triangle are used, so the winding of the indices is
    // free. Each vertex index must appear in exactly five rows.
    static const int triangles[20][3] = { { 0, 11, 5 }, { 0, 5, 1 },  { 0, 1, 7 },   { 0, 7, 10 }, { 0, 10, 11 },
                                          { 1, 5, 9 },  { 5, 11, 4 }, { 11, 10, 2 }, { 10, 7, 6 }, { 7, 1, 8 },
                                          { 3, 9, 4 },  { 3, 4, 2 },  { 3, 2, 6 },   { 3, 6, 8 },  { 3, 8, 9 },
                                          { 4, 9, 5 },  { 2, 4, 11 }, { 6, 2, 10 },  { 8, 6, 7 },  { 9, 8, 1 } };

    std::array<Vec, 20> corners {};

    for (int t = 0; t < 20; ++t)
        corners[(size_t) t] = normalise (scaled (
            add (add (vertices[triangles[t][0]], vertices[triangles[t][1]]), vertices[triangles[t][2]]), 1.0f / 3.0f));

    std::vector<DodecahedronFace> faces;

    for (int i = 0; i < 12; ++i)
    {
        const auto n = normalise (vertices[i]);
        std::vector<Vec> found;

        for (int t = 0; t < 20; ++t)
            if (triangles[t][0] == i || triangles[t][1] == i || triangles[t][2] == i)
                found.push_back (corners[(size_t) t]);

        // With these tables each vertex finds five triangles, so twelve faces result and a face's
        // position in the vector equals its faceIndex. Callers index the vector by face number and
        // rely on that; a skipped face would shift the later ones.
        if (found.size() != 5)
            continue;

        // The helper axis must not be nearly parallel to the normal, or the cross product would
        // vanish. Vertices 4 to 7 have a normalised z of about 0.8507, just over the limit, so
        // they take the y axis.
        const Vec axis = std::abs (n[2]) < 0.85f ? Vec { 0, 0, 1 } : Vec { 0, 1, 0 };
        const auto u = normalise (cross (axis, n));
        const auto v = cross (n, u);
        // u, v and n form a right-handed frame, so sorting by the angle in the u-v plane puts the
        // corners counter-clockwise as seen from outside. Neighbours in the array then share a
        // pentagon edge, which the triangles built from corners k and k + 1 need.
        std::stable_sort (found.begin(), found.end(),
                          [&] (const Vec& a, const Vec& b)
                          { return std::atan2 (dot (a, v), dot (a, u)) < std::atan2 (dot (b, v), dot (b, u)); });

        DodecahedronFace face;
        face.faceIndex = i;
        face.normal = n;

        for (size_t k = 0; k < 5; ++k)
            face.corners[k] = found[k];

        faces.push_back (face);
    }

    return faces;
}

// Turns the point by yaw about the z axis, then by pitch about the x axis, both in radians, and
// flattens it without perspective. One unit is 0.34 of the area's shorter side, times scale.
DodecahedronPoint projectDodecahedronPoint (juce::Rectangle<float> area, const std::array<float, 3>& p, float yaw,
                                            float pitch, float scale) noexcept
{
    const auto x1 = p[0] * std::cos (yaw) - p[1] * std::sin (yaw);
    const auto y1 = p[1] * std::cos (yaw) + p[0] * std::sin (yaw);
    const auto u = y1 * std::cos (pitch) - p[2] * std::sin (pitch);
    const auto z1 = y1 * std::sin (pitch) + p[2] * std::cos (pitch);
    const auto r = std::min (area.getWidth(), area.getHeight()) * 0.34f * scale;

    DodecahedronPoint result;
    result.x = area.getX() + area.getWidth() / 2.0f + r * x1;
    // Screen y grows downwards, so a larger z1 moves the point up and a larger u moves it down.
    result.y = area.getY() + area.getHeight() / 2.0f + r * (0.72f * u - 0.82f * z1);
    // A sorting key, not a distance: pieces with a larger value are painted earlier and end up
    // behind.
    result.depth = 0.26f * z1 + u;
    // Points turned upwards are brighter: z1 = 1 gives 1, z1 = 0 gives 0.4, and anything below
    // about -0.67 gives 0.
    result.shade = clamp01 (0.6f * z1 + 0.4f);
    return result;
}

// Picks three neighbouring triangles of the five, starting at a place that moves with the face
// index. Adding 5 before the second modulo is needed because % keeps the sign in C++: face 3 with
// triangle 0 gives -3, then 2, so it belongs; face 3 has triangles 3, 4 and 0.
bool isFirstGroupTriangle (int faceIndex, int triangle) noexcept { return (((triangle - faceIndex) % 5) + 5) % 5 < 3; }

// Builds one prism: a triangle from the face's hub to two neighbouring corners, placed at
// innerOffset and again at a height set by the level, both along the face normal. Geometry,
// colours and opacities are all fixed here, so painting needs only the piece.
void addDodecahedronPiece (std::vector<DodecahedronPiece>& pieces, const DodecahedronContext& context,
                           const DodecahedronFace& face, const CrystalBand& band, int faceIndex, int triangle,
                           bool withLabel, float level, juce::Colour colour, float alphaValue, float outerScale,
                           float innerOffset)
{
    // out of focus only when a highlight with an active band is on and no active band overlaps
    bool inFocus = true;

    if (context.bands != nullptr && context.bands->hasActiveBand())
        inFocus = std::any_of (context.bands->bands.begin(), context.bands->bands.end(),
                               [&] (const auto& b)
                               { return b.active && band.bandHighHz > b.minHz && b.maxHz > band.bandLowHz; });

    // inactiveAlpha is read only when inFocus is false, which requires a non-null bands pointer.
    // The lower limit of 0.1 keeps bands outside the highlight from vanishing.
    const auto focus = inFocus ? 1.0f : std::clamp (context.bands->inactiveAlpha, 0.1f, 1.0f);
    const auto f = clamp01 (level);
    const auto s = 0.8f * outerScale;
    const auto m = innerOffset;
    // The square root spreads out low levels, and the constant leaves a thin slab at level 0. With
    // m = 0, level 0 gives 0.035, level 0.25 gives 0.295 and level 1 gives 0.555.
    const auto lift = m + 0.035f + 0.52f * std::sqrt (f);
    const auto& n = face.normal;
    // The hub is the unit normal itself, which lies farther out than the plane through the five
    // corners, so a face is a shallow pyramid rather than flat. The modulo closes the ring:
    // triangle 4 uses corners 4 and 0.
    const Vec base[3] = { n, face.corners[(size_t) (triangle % 5)], face.corners[(size_t) ((triangle + 1) % 5)] };

    DodecahedronPiece piece;
    DodecahedronPoint innerPoints[3], outerPoints[3];
    float depthSum = 0.0f;

    for (int j = 0; j < 3; ++j)
    {
        innerPoints[j] = projectDodecahedronPoint (context.body, add (scaled (base[j], s), scaled (n, m)), context.yaw,
                                                   context.pitch, 1.0f);
        outerPoints[j] = projectDodecahedronPoint (context.body, add (scaled (base[j], s), scaled (n, lift)),
                                                   context.yaw, context.pitch, 1.0f);
        piece.inner[(size_t) j] = screen (innerPoints[j]);
        piece.outer[(size_t) j] = screen (outerPoints[j]);
        // Sums the mean depth of each inner and outer pair; divided by 3 below, it becomes the
        // mean of all six corners, the single key by which the whole prism is sorted.
        depthSum += (innerPoints[j].depth + outerPoints[j].depth) / 2.0f;
    }

    // One shade for the whole piece, taken at the raised hub, so triangles of a face with the same
    // level are lit alike.
    const auto shade =
        projectDodecahedronPoint (context.body, add (scaled (n, s), scaled (n, lift)), context.yaw, context.pitch, 1.0f)
            .shade;

    piece.topPath.startNewSubPath (piece.outer[0]);
    piece.topPath.lineTo (piece.outer[1]);
    piece.topPath.lineTo (piece.outer[2]);
    piece.topPath.closeSubPath();

    for (size_t j = 0; j < 3; ++j)
    {
        const auto next = (j + 1) % 3;
        piece.sidePaths[j] = quadPath (piece.inner[j], piece.inner[next], piece.outer[next], piece.outer[j]);
    }

    piece.centroid = (piece.outer[0] + piece.outer[1] + piece.outer[2]) / 3.0f;
    piece.depth = depthSum / 3.0f;

    const auto& look = context.look;
    const auto white = argb (0xFFFFFFFF), black = argb (0xFF000000), ink = argb (0xFF111827);
    // On dark looks a high shade lightens the colour towards white; on light looks a low shade
    // darkens it towards ink. The sides below follow the same scheme from a darker start.
    piece.topColour = look.isDark() ? towards (towards (colour, white, 0.1f), white, 0.18f * shade)
                                    : towards (towards (colour, white, 0.05f), ink, 0.06f * (1.0f - shade));
    piece.sideColour = look.isDark() ? towards (towards (colour, black, 0.2f), white, 0.1f * shade)
                                     : towards (towards (colour, black, 0.08f), ink, 0.04f * (1.0f - shade));
    piece.edgeColour = towards (colour, white, look.isDark() ? 0.55f : 0.2f);
    piece.highlightColour = towards (colour, white, look.isDark() ? 0.8f : 0.35f);
    piece.glowColour = towards (colour, black, look.isDark() ? 0.08f : 0.16f);

    // Higher levels are more opaque. With alphaValue 0.64 and full focus, level 0 gives about 0.22
    // and level 1 about 0.60.
    piece.fillAlpha = (0.58f * f + 0.35f) * alphaValue * focus;
    // The lower limits apply after the focus factor, so edges and spokes stay visible even where
    // the fill has almost faded out.
    piece.edgeAlpha = std::clamp ((0.34f * f + alphaValue) * focus, 0.16f, 0.88f);
    piece.spokeAlpha = std::clamp ((0.58f * f + 0.28f) * focus, 0.12f, 0.94f);
    // Also decides whether a label can appear: it is 0 for the stems and for bands out of focus,
    // and at least 0.18 otherwise, which is above the label threshold of 0.05.
    piece.glow = (context.mode == 1 || context.mode == 2) && inFocus
                     ? std::clamp ((0.44f * f + 0.32f) * focus, 0.18f, 0.9f)
                     : 0.0f;
    piece.spokeWidthEven = 2.0f * f + 0.9f;
    piece.spokeWidthOdd = 1.8f * f + 0.8f;

    if (withLabel)
        piece.label = juce::String::formatted ("B%02d+B%02d", 2 * faceIndex + 1, 2 * faceIndex + 2);

    pieces.push_back (std::move (piece));
}

// Splits the face between its two bands: the higher level takes the three triangles of the first
// group, the lower one the remaining two. On a tie, band A takes the three.
void addDodecahedronFace (std::vector<DodecahedronPiece>& pieces, const DodecahedronContext& context,
                          const DodecahedronFace& face, int faceIndex, const CrystalBand& bandA,
                          const CrystalBand& bandB, float levelA, float levelB, juce::Colour colourA,
                          juce::Colour colourB, float alphaValue, float outerScale, float innerOffset)
{
    const auto aFirst = levelA >= levelB;
    bool labelled = false;

    for (int k = 0; k < 5; ++k)
    {
        const auto first = isFirstGroupTriangle (faceIndex, k);
        // True when the triangle's group and band A's group agree. With levelA 0.3 and levelB 0.7,
        // aFirst is false, so first-group triangles get band B and the others band A.
        const auto useA = first == aFirst;
        // At most one label per face, on the first triangle of the larger group met in the loop.
        // It thus sits on a piece of the higher band and depends on that band's focus.
        const auto withLabel = first && ! labelled && (context.mode == 1 || context.mode == 2);

        if (first)
            labelled = true;

        addDodecahedronPiece (pieces, context, face, useA ? bandA : bandB, faceIndex, k, withLabel,
                              useA ? levelA : levelB, useA ? colourA : colourB, alphaValue, outerScale, innerOffset);
    }
}

namespace
{
    /** The faces' two bands and the levels they are raised by: each stem's (mode 0), the bands' derived
        interaction (mode 1) or the bounce's (mode 2). Pieces come in the order they are built, unsorted. */
    std::vector<DodecahedronPiece> buildDodecahedronPieces (const DodecahedronContext& context,
                                                            const CrystalFrame& frame,
                                                            const std::vector<FigureSeries>& series, float lowDb,
                                                            float highDb)
    {
        const auto& look = context.look;
        const auto mode = context.mode;
        const auto faces = buildDodecahedronFaces();
        const auto n = (int) frame.bands.size();
        // Two bands share a face and an odd last band still gets one: 5 bands fill 3 faces. No
        // bands give no pieces, and bands past the 24th are not drawn.
        const auto faceCount = std::min ({ 12, (n + 1) / 2, (int) faces.size() });
        std::vector<DodecahedronPiece> pieces;

        // Returns references into the frame, so no band is copied. When the last face has only one
        // band, it stands for both: with 5 bands, face 2 yields index 4 twice.
        auto bandsOf = [&] (int i) -> std::pair<const CrystalBand&, const CrystalBand&>
        {
            const auto a = 2 * i, b = 2 * i + 1 < n ? 2 * i + 1 : 2 * i;
            return { frame.bands[(size_t) a], frame.bands[(size_t) b] };
        };

        if (mode == 0)
        {
            for (const auto& s : series)
            {
                // Treats seriesIndex as starting at 1 and gives each following stem a slightly
                // larger and higher shell, so that equal levels do not coincide: index 1 has scale
                // 0.96 and offset 0, index 3 has 1.03 and 0.07.
                const auto m = (float) (s.seriesIndex - 1) * 0.035f;

                for (int i = 0; i < faceCount; ++i)
                {
                    const auto [a, b] = bandsOf (i);
                    addDodecahedronFace (pieces, context, faces[(size_t) i], i, a, b,
                                         normalisedLevel (crystalStemDensityDb (a, s.seriesIndex), lowDb, highDb),
                                         normalisedLevel (crystalStemDensityDb (b, s.seriesIndex), lowDb, highDb),
                                         s.colour, s.colour, look.isDark() ? 0.46f : 0.36f, 0.96f + m, m);
                }
            }
        }
        else
        {
            for (int i = 0; i < faceCount; ++i)
            {
                const auto [a, b] = bandsOf (i);

                // The derived interaction brings its own levels and colours per band; lowDb and
                // highDb play no part in this mode.
                if (mode == 1)
                    addDodecahedronFace (pieces, context, faces[(size_t) i], i, a, b, derivedInteractionLevel (a),
                                         derivedInteractionLevel (b), derivedInteractionColour (a, look),
                                         derivedInteractionColour (b, look), look.isDark() ? 0.64f : 0.52f, 1.0f, 0.0f);
                else
                    addDodecahedronFace (
                        pieces, context, faces[(size_t) i], i, a, b, normalisedLevel (a.bounceDensityDb, lowDb, highDb),
                        normalisedLevel (b.bounceDensityDb, lowDb, highDb), layerFitBounceColour (look),
                        layerFitBounceColour (look), look.isDark() ? 0.64f : 0.52f, 1.0f, 0.0f);
            }
        }

        return pieces;
    }

    /** The area the pieces' sides and tops cover, their outlines' half width included. */
    juce::Rectangle<float> drawnArea (const std::vector<DodecahedronPiece>& pieces)
    {
        // Starts empty, and a union with an empty rectangle returns the other one, so the origin
        // is not drawn into the result. Without pieces it stays empty.
        juce::Rectangle<float> drawn;

        for (const auto& piece : pieces)
            for (const auto* shape : { &piece.sidePaths[0], &piece.sidePaths[1], &piece.sidePaths[2], &piece.topPath })
                drawn = drawn.getUnion (shape->getBounds().expanded (0.6f));

        return drawn;
    }

    /** One piece: its sides, its top, their edges and the spokes from its centre. */
    void drawDodecahedronPiece (juce::Graphics& g, const DodecahedronPiece& piece)
    {
        for (size_t j = 0; j < 3; ++j)
        {
            // The three sides get brightness factors of 0.72, 0.78 and 0.84, which sets
            // neighbouring walls apart.
            g.setColour (alpha (piece.sideColour.withMultipliedBrightness (std::min (1.0f, 0.72f + 0.06f * (float) j)),
                                0.72f * piece.fillAlpha));
            fillSmallPath (g, piece.sidePaths[j]);
        }

        g.setColour (alpha (piece.topColour, piece.fillAlpha));
        fillSmallPath (g, piece.topPath);

        for (const auto* shape : { &piece.sidePaths[0], &piece.sidePaths[1], &piece.sidePaths[2], &piece.topPath })
            FigureTextLog::noteCover (*shape);

        g.setColour (alpha (piece.edgeColour, piece.edgeAlpha));

        for (size_t j = 0; j < 3; ++j)
            strokeSmallPath (g, piece.sidePaths[j], juce::PathStrokeType (0.72f));

        strokeSmallPath (g, piece.topPath, juce::PathStrokeType (1.05f));

        for (size_t j = 0; j < 3; ++j)
        {
            // Spokes 0 and 2 use the highlight colour and spoke 1 the glow colour. Spoke 0 runs to
            // the raised hub of the face, the other two to its outer corners.
            const auto even = j % 2 == 0;
            g.setColour (alpha (even ? piece.highlightColour : piece.glowColour, piece.spokeAlpha));
            drawSmallLine (g, piece.centroid, piece.outer[j], even ? piece.spokeWidthEven : piece.spokeWidthOdd);
        }
    }

    /** The band pairs' names on plates. Pieces come back to front; the labels are placed front first, and a
        label that would print over a nearer one is left out. */
    void drawDodecahedronBandLabels (juce::Graphics& g, const std::vector<DodecahedronPiece>& pieces,
                                     const FigureLook& look)
    {
        constexpr float bandLabelHeight = 18.0f;
        const auto plate = look.isDark() ? argb (0x9402060A) : argb (0xC7FFFFFF);
        const auto textColour = argb (look.isDark() ? 0xFFFFFFFF : 0xFF111827);
        std::vector<juce::Rectangle<float>> placed;

        // Walks backwards because the pieces must arrive sorted back to front; the nearest label
        // then claims its place first.
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        {
            const auto& piece = *it;

            if (piece.label.isEmpty() || piece.glow <= 0.05f)
                continue;

            const auto box =
                juce::Rectangle<float> (FigureText::width (piece.label, bandLabelHeight, true) + 12.0f, 24.0f)
                    .withCentre (piece.centroid);

            if (std::any_of (placed.begin(), placed.end(), [&] (const auto& other) { return other.intersects (box); }))
                continue;

            placed.push_back (box);
            g.setColour (plate.withMultipliedAlpha (juce::jmax (0.8f, piece.glow)));
            g.fillRoundedRectangle (box, 4.0f);
            // the plate fades with the band's glow; the label on it stays readable
            g.setColour (textColour.withMultipliedAlpha (juce::jmax (0.9f, piece.glow)));
            text (g, piece.label, box, bandLabelHeight, true, juce::Justification::centred);
        }
    }
} // namespace

namespace
{
    /** The pieces back to front, then (for the derived interaction and the bounce) the band pairs' labels. */
    void drawDodecahedronPieces (juce::Graphics& g, std::vector<DodecahedronPiece> pieces, const FigureLook& look,
                                 int mode)
    {
        // Stable, so pieces of equal depth keep their build order and the picture does not change
        // between draws.
        std::stable_sort (pieces.begin(), pieces.end(),
                          [] (const auto& a, const auto& b) { return a.depth > b.depth; });

        for (const auto& piece : pieces)
            drawDodecahedronPiece (g, piece);

        if (mode == 1 || mode == 2)
            drawDodecahedronBandLabels (g, pieces, look);
    }
} // namespace

// Draws the solid alone in the given body, with no card, title, guide circle or fitting, so high
// pieces may reach outside the body. The context borrows bands only for the length of the call.
void drawDodecahedronBody (juce::Graphics& g, juce::Rectangle<float> body, const CrystalFrame& frame,
                           const std::vector<FigureSeries>& series, const FigureLook& look, float yaw, float pitch,
                           float lowDb, float highDb, int mode, const BandHighlightSettings& bands)
{
    const DodecahedronContext context { body, yaw, pitch, look, mode, &bands };
    drawDodecahedronPieces (g, buildDodecahedronPieces (context, frame, series, lowDb, highDb), look, mode);
}

void drawDodecahedronPanel (juce::Graphics& g, juce::Rectangle<float> area, const CrystalFrame& frame,
                            const std::vector<FigureSeries>& series, const FigureLook& look, float yaw, float pitch,
                            float lowDb, float highDb, int mode, const BandHighlightSettings& bands,
                            const juce::String& title)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    drawFigurePanelCard (g, area, look);

    const auto th = drawCrystalPanelTitle (g, area, title, look, 52.0f);

    // in print the solid keeps its size under a name on two lines: it takes the panel's margins below the name
    const auto body =
        look.print ? rect (x + 8, y + th, w - 16, h - th - 4) : rect (x + 16, y + th + 8, w - 32, h - th - 16);
    // in print the solid's guide circle fills the body instead of 78 % of it
    const auto fit = 0.97f / 0.78f;
    auto solid =
        look.print
            ? juce::Rectangle<float> (body.getWidth() * fit, body.getHeight() * fit).withCentre (body.getCentre())
            : body;
    auto centre = body.getCentre();
    // This first build also serves as the measurement: the reach of the pieces depends on levels
    // and angles, so it is known only after projection.
    auto pieces = buildDodecahedronPieces ({ solid, yaw, pitch, look, mode, &bands }, frame, series, lowDb, highDb);

    // pieces raised far, or turned towards the top, can reach out of the body, up over the panel's name: the solid and
    // its guide circle are then drawn smaller, in the panel below its name
    const auto guide = std::min (solid.getWidth(), solid.getHeight()) * 0.78f;
    // Including the guide circle means the fit holds for it too, even when the pieces are low or
    // there are none.
    const auto drawn = drawnArea (pieces).getUnion (juce::Rectangle<float> (guide, guide).withCentre (centre));

    if (const auto within = crystalBodyWithin (solid, drawn, rect (x, y + th, w, h - th)); within != solid)
    {
        solid = within;
        centre = within.getCentre();
        // The old pieces hold positions for the previous solid, so they are built anew; the centre
        // moves along so that the circle stays around them.
        pieces = buildDodecahedronPieces ({ solid, yaw, pitch, look, mode, &bands }, frame, series, lowDb, highDb);
    }

    // Computed again because the solid may have shrunk since guide was measured. The circle is
    // drawn before the pieces and so lies behind them.
    const auto c = std::min (solid.getWidth(), solid.getHeight()) * 0.78f;
    FigureTextLog::noteScene (juce::Rectangle<float> (c, c).withCentre (centre));
    g.setColour (argb (look.isDark() ? 0x1AFFFFFF : 0x21334155));
    g.drawEllipse (juce::Rectangle<float> (c, c).withCentre (centre), 1.0f);

    drawDodecahedronPieces (g, std::move (pieces), look, mode);
}

void drawDodecahedronCrystal (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                              const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot,
                              const FigureLook& look)
{
    const auto frame = buildCrystalFrame (result, snapshot);
    // The range includes the mix, and both the stems and the bounce panel use it, so equal heights
    // in these two mean equal densities.
    const auto [lowDb, highDb] = layerFitDbRange (result, series, true);
    const auto panels = drawCrystalCaption (g, area, frame, crystalCaptionDetails (frame, true), look);
    const auto titles = crystalPanelTitles();

    // The loop counter is at once the panel's position, its title's index and the drawing mode, so
    // panels and titles must keep the order stems, interaction, bounce.
    for (int mode = 0; mode < 3; ++mode)
        drawDodecahedronPanel (g, panels[(size_t) mode], frame, series, look, snapshot.yaw, snapshot.pitch, lowDb,
                               highDb, mode, snapshot.bandHighlight, titles[(size_t) mode]);
}

} // namespace veldranix::audio_doctor
