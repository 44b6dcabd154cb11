#include "audio_doctor/figures/CriticalBandCrystal.h"
#include "audio_doctor/figures/DodecahedronCrystal.h"
#include "audio_doctor/figures/TerrainCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veldranix::audio_doctor
{
namespace
{

    using Vec = std::array<float, 3>;

    float dot (const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    float length (const Vec& a) { return std::sqrt (dot (a, a)); }
    Vec minus (const Vec& a, const Vec& b) { return { a[0] - b[0], a[1] - b[1], a[2] - b[2] }; }
    Vec cross (const Vec& a, const Vec& b)
    {
        return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
    }

    TEST (DodecahedronGeometry, TwelveRegularPentagonsWithUnitNormals)
    {
        const auto faces = buildDodecahedronFaces();
        ASSERT_EQ (faces.size(), 12u);

        // a regular dodecahedron inscribed in the unit sphere: edge 4 / (sqrt 3 (1 + sqrt 5)), and every
        // face centre direction makes the same angle with its five corners
        const auto edge = 4.0f / (std::sqrt (3.0f) * (1.0f + std::sqrt (5.0f)));
        const auto cornerCosine = std::sqrt ((5.0f + 2.0f * std::sqrt (5.0f)) / 15.0f);

        for (size_t i = 0; i < faces.size(); ++i)
        {
            const auto& face = faces[i];
            EXPECT_EQ (face.faceIndex, (int) i);
            EXPECT_NEAR (length (face.normal), 1.0f, 1.0e-5f);

            for (size_t k = 0; k < 5; ++k)
            {
                const auto& c = face.corners[k];
                const auto& next = face.corners[(k + 1) % 5];
                EXPECT_NEAR (length (c), 1.0f, 1.0e-5f);
                EXPECT_NEAR (dot (c, face.normal), cornerCosine, 1.0e-4f) << "face " << i;
                EXPECT_NEAR (length (minus (next, c)), edge, 1.0e-4f) << "face " << i << " corner " << k;
                // counter-clockwise seen from outside
                EXPECT_GT (dot (cross (minus (c, face.normal), minus (next, face.normal)), face.normal), 0.0f);
            }
        }

        // the first face is the normalised first icosahedron vertex (-1, phi, 0)
        const auto phi = 1.618034f, n = std::sqrt (1.0f + phi * phi);
        EXPECT_NEAR (faces[0].normal[0], -1.0f / n, 1.0e-6f);
        EXPECT_NEAR (faces[0].normal[1], phi / n, 1.0e-6f);
        EXPECT_NEAR (faces[0].normal[2], 0.0f, 1.0e-6f);

        // the twenty corners are shared three times each
        int uses = 0;
        for (const auto& face : faces)
            for (const auto& c : face.corners)
                for (const auto& other : faces)
                    for (const auto& d : other.corners)
                        if (length (minus (c, d)) < 1.0e-4f)
                            ++uses;
        EXPECT_EQ (uses, 60 * 3);
    }

    TEST (DodecahedronGeometry, ProjectionAndFaceGroups)
    {
        const juce::Rectangle<float> area (100.0f, 50.0f, 800.0f, 600.0f);

        // yaw 0 and pitch 0: (0, 1, 0) lands 0.72 x 0.34 x min(w, h) below the centre
        const auto down = projectDodecahedronPoint (area, { 0.0f, 1.0f, 0.0f }, 0.0f, 0.0f, 1.0f);
        EXPECT_NEAR (down.x, 500.0f, 1.0e-3f);
        EXPECT_NEAR (down.y, 350.0f + 0.72f * 0.34f * 600.0f, 1.0e-3f);
        EXPECT_NEAR (down.depth, 1.0f, 1.0e-6f);
        EXPECT_NEAR (down.shade, 0.4f, 1.0e-6f);

        // +z rises on screen and brightens
        const auto up = projectDodecahedronPoint (area, { 0.0f, 0.0f, 1.0f }, 0.0f, 0.0f, 2.0f);
        EXPECT_NEAR (up.y, 350.0f - 0.82f * 0.34f * 600.0f * 2.0f, 1.0e-3f);
        EXPECT_NEAR (up.shade, 1.0f, 1.0e-6f);

        // a quarter turn of yaw moves +x onto +y
        const auto turned =
            projectDodecahedronPoint (area, { 1.0f, 0.0f, 0.0f }, juce::MathConstants<float>::halfPi, 0.0f, 1.0f);
        EXPECT_NEAR (turned.x, 500.0f, 1.0e-3f);
        EXPECT_NEAR (turned.y, 350.0f + 0.72f * 204.0f, 1.0e-3f);

        // face 3: the first group is triangles 3, 4 and 0
        EXPECT_TRUE (isFirstGroupTriangle (3, 3));
        EXPECT_TRUE (isFirstGroupTriangle (3, 4));
        EXPECT_TRUE (isFirstGroupTriangle (3, 0));
        EXPECT_FALSE (isFirstGroupTriangle (3, 1));
        EXPECT_FALSE (isFirstGroupTriangle (3, 2));
    }

    CrystalBand bandWithRange (float low, float high)
    {
        CrystalBand band;
        band.bandLowHz = low;
        band.bandHighHz = high;
        return band;
    }

    TEST (DodecahedronGeometry, PiecesOfAFace)
    {
        const auto faces = buildDodecahedronFaces();
        BandHighlightSettings none;
        DodecahedronContext context { { 0.0f, 0.0f, 600.0f, 600.0f },   -0.68f, 0.54f,
                                      FigureLook { FigureStyle::dark }, 1,      &none };
        const auto a = bandWithRange (700.0f, 770.0f), b = bandWithRange (770.0f, 840.0f);

        // face 3 (bands 7 and 8): the label goes with triangle 0, the louder band B takes the first group
        std::vector<DodecahedronPiece> pieces;
        addDodecahedronFace (pieces, context, faces[3], 3, a, b, 0.2f, 0.7f, juce::Colours::red, juce::Colours::blue,
                             0.64f, 1.0f, 0.0f);
        ASSERT_EQ (pieces.size(), 5u);

        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ (pieces[(size_t) k].label, juce::String (k == 0 ? "B07+B08" : "")) << k;
            const auto first = k == 3 || k == 4 || k == 0;
            EXPECT_EQ (
                pieces[(size_t) k].edgeColour,
                (first ? juce::Colours::blue : juce::Colours::red).interpolatedWith (juce::Colours::white, 0.55f))
                << k;
            EXPECT_FLOAT_EQ (pieces[(size_t) k].spokeWidthEven, 2.0f * (first ? 0.7f : 0.2f) + 0.9f) << k;
            EXPECT_GT (pieces[(size_t) k].glow, 0.05f);
        }

        // equal levels: band A (the lower band) takes the three first-group triangles
        pieces.clear();
        addDodecahedronFace (pieces, context, faces[0], 0, a, b, 0.5f, 0.5f, juce::Colours::red, juce::Colours::blue,
                             0.64f, 1.0f, 0.0f);
        EXPECT_EQ (pieces[0].glowColour, juce::Colours::red.interpolatedWith (juce::Colours::black, 0.08f));
        EXPECT_EQ (pieces[3].glowColour, juce::Colours::blue.interpolatedWith (juce::Colours::black, 0.08f));
        EXPECT_EQ (pieces[0].label, juce::String ("B01+B02"));

        // no labels in the stems panel
        pieces.clear();
        context.mode = 0;
        addDodecahedronFace (pieces, context, faces[11], 11, a, b, 0.5f, 0.5f, juce::Colours::red, juce::Colours::blue,
                             0.46f, 1.0f, 0.0f);
        for (const auto& piece : pieces)
        {
            EXPECT_TRUE (piece.label.isEmpty());
            EXPECT_EQ (piece.glow, 0.0f);
        }

        // a band outside every active highlight band fades by inactiveAlpha and loses its glow
        auto mid = defaultBandHighlight();
        mid.enabled = true;
        mid.bands[0].active = false;
        mid.bands[1].active = false;
        mid.inactiveAlpha = 0.05f; // raised to the 0.1 floor
        context.mode = 2;
        context.bands = &mid;
        pieces.clear();
        addDodecahedronPiece (pieces, context, faces[0], a, 0, 0, true, 1.0f, juce::Colours::red, 0.64f, 1.0f, 0.0f);
        EXPECT_NEAR (pieces[0].fillAlpha, (0.58f + 0.35f) * 0.64f * 0.1f, 1.0e-6f);
        EXPECT_EQ (pieces[0].glow, 0.0f);
        EXPECT_EQ (pieces[0].label, juce::String ("B01+B02")); // kept, but never drawn without glow

        const auto inside = bandWithRange (1900.0f, 2100.0f); // overlaps High (2000..20000)
        pieces.clear();
        addDodecahedronPiece (pieces, context, faces[0], inside, 0, 0, true, 1.0f, juce::Colours::red, 0.64f, 1.0f,
                              0.0f);
        EXPECT_NEAR (pieces[0].fillAlpha, 0.93f * 0.64f, 1.0e-6f);
        EXPECT_NEAR (pieces[0].glow, 0.76f, 1.0e-6f);
    }

    TEST (CrystalPlane, ProjectionPerCamera)
    {
        const juce::Rectangle<float> area (0.0f, 0.0f, 1000.0f, 500.0f);
        const auto r = 500.0f * 0.44f;

        // front_high: band 0 starts at the top, (0, -1) in the plane
        const auto top = projectCrystalPoint (area, 0.0f, -1.0f, 0.0f, frontHigh);
        EXPECT_NEAR (top.x, 500.0f, 1.0e-3f);
        EXPECT_NEAR (top.y, 250.0f - r * 1.04f * 0.58f, 1.0e-3f);

        // height lifts by (0.36 k + 0.62) r
        const auto lifted = projectCrystalPoint (area, 0.0f, 0.0f, 1.0f, frontLow);
        EXPECT_NEAR (lifted.y, 250.0f - (0.36f * 0.32f + 0.62f) * r * 1.08f, 1.0e-3f);

        // side_low: a quarter turn, (1, 0) goes to (0, squash)
        const auto side = projectCrystalPoint (area, 1.0f, 0.0f, 0.0f, sideLow);
        EXPECT_NEAR (side.x, 500.0f, 1.0e-3f);
        EXPECT_NEAR (side.y, 250.0f + r * 1.08f * 0.34f, 1.0e-3f);

        // unknown cameras are diagonal
        EXPECT_EQ (projectCrystalPoint (area, 0.3f, 0.2f, 0.1f, 9),
                   projectCrystalPoint (area, 0.3f, 0.2f, 0.1f, diagonal));
    }

    LayerFitCell crystalCell (float start, int band, float stem1, float risk, float gain, const char* dominant)
    {
        LayerFitCell c;
        c.timeStartSeconds = start;
        c.timeEndSeconds = start + 0.1f;
        c.bandIndex = band;
        c.frequencyLowHz = 100.0f * (float) (band + 1);
        c.frequencyHighHz = 100.0f * (float) (band + 2);
        c.energyDensityStem1Db = stem1;
        c.maskingRiskIndex = risk;
        c.mixGainDb = gain;
        c.dominantSource = dominant;
        return c;
    }

    TEST (CrystalFrameTest, FocusTimeWindowAndFolding)
    {
        LayerFitResult result;
        result.summary.strongestRiskTimeSeconds = 0.45f;
        // band 0 at 0.4 and 0.45 s (both near 0.45), band 1 only at 2.0 s, band 3 at 0.4 s; band 2 empty
        std::vector<LayerFitCell> cells { crystalCell (0.4f, 0, -20.0f, 0.3f, -3.0f, "Stem 1"),
                                          crystalCell (0.4f, 1, -50.0f, 0.0f, 0.0f, "Stem 2"),
                                          crystalCell (0.45f, 0, -10.0f, 0.3f, 2.0f, "Stem 2"),
                                          crystalCell (2.0f, 1, -5.0f, 0.9f, 0.0f, "Stem 3"),
                                          crystalCell (0.4f, 3, -30.0f, 0.0f, 0.0f, "Stem 1") };
        cells[1].timeStartSeconds = 1.5f; // move band 1's first cell away from the focus
        cells[1].timeEndSeconds = 1.6f;
        result.cells = cells;

        FigureSnapshot snapshot;
        auto frame = buildCrystalFrame (result, snapshot); // no time position: the strongest-risk time
        EXPECT_FLOAT_EQ (frame.timeSeconds, 0.45f);
        EXPECT_NEAR (frame.windowStartSeconds, 0.41f, 1.0e-6f);
        EXPECT_NEAR (frame.windowEndSeconds, 0.49f, 1.0e-6f);
        ASSERT_EQ (frame.bands.size(), 4u);

        // band 0: only the cell centred at 0.45 s lies in 0.41..0.49 (the other is centred at 0.50 s)
        EXPECT_FLOAT_EQ (frame.bands[0].stem1DensityDb, -20.0f);
        EXPECT_FLOAT_EQ (frame.bands[0].mixGainDb, -3.0f);
        EXPECT_FLOAT_EQ (frame.bands[3].stem1DensityDb, -30.0f);
        // band 1 has no cell in the window: the nearest in time (1.55 s) is taken
        EXPECT_FLOAT_EQ (frame.bands[1].stem1DensityDb, -50.0f);
        EXPECT_EQ (frame.bands[1].dominantStem, juce::String ("Stem 2"));
        // band 2 has no cells: defaults
        EXPECT_FLOAT_EQ (frame.bands[2].stem1DensityDb, -120.0f);
        EXPECT_FLOAT_EQ (frame.bands[2].bandLowHz, 20.0f);
        EXPECT_EQ (frame.bands[2].dominantStem, juce::String ("None"));

        // a wider window folds band 0's two cells: largest density, gain of largest magnitude (-3 over +2),
        // and the names of the riskiest cell, the later on a tie
        result.settings.integrationTimeMs = 200.0f; // half window 0.16 s
        frame = buildCrystalFrame (result, snapshot);
        EXPECT_FLOAT_EQ (frame.bands[0].stem1DensityDb, -10.0f);
        EXPECT_FLOAT_EQ (frame.bands[0].mixGainDb, -3.0f);
        EXPECT_EQ (frame.bands[0].dominantStem, juce::String ("Stem 2"));

        // a time position beyond the end is clamped to the duration (2.1 s) and the window ends there
        snapshot.timePositionSeconds = 10.0f;
        frame = buildCrystalFrame (result, snapshot);
        EXPECT_FLOAT_EQ (frame.timeSeconds, 2.1f);
        EXPECT_FLOAT_EQ (frame.windowEndSeconds, 2.1f);
        EXPECT_FLOAT_EQ (frame.bands[1].stem1DensityDb, -5.0f);

        // no cells at all: one default band, focus 0
        snapshot.timePositionSeconds = -1.0f;
        const auto empty = buildCrystalFrame (LayerFitResult(), snapshot);
        EXPECT_EQ (empty.bands.size(), 1u);
        EXPECT_EQ (empty.timeSeconds, 0.0f);
    }

    TEST (CrystalFrameTest, DerivedInteractionColours)
    {
        CrystalBand band;
        EXPECT_EQ (derivedInteractionColour (band, FigureLook { FigureStyle::dark }), juce::Colour (0xFF6B7280));
        EXPECT_EQ (derivedInteractionColour (band, FigureLook { FigureStyle::light }), juce::Colour (0xFF94A3B8));

        band.maskingRisk = 0.5f;
        band.fusionTendency = 0.9f; // risk wins
        EXPECT_EQ (derivedInteractionColour (band, FigureLook { FigureStyle::dark }),
                   juce::Colour (0xFFFF2D78).interpolatedWith (juce::Colour (0xFFFF6B6B), 0.225f));
        EXPECT_FLOAT_EQ (derivedInteractionLevel (band), 0.9f);

        band.maskingRisk = 0.2f;
        EXPECT_EQ (derivedInteractionColour (band, FigureLook { FigureStyle::dark }),
                   juce::Colour (0xFF7C5CFF).interpolatedWith (juce::Colour (0xFF22D3EE), 0.306f));

        CrystalBand gain;
        gain.mixGainDb = 6.0f; // g = 0.5
        EXPECT_EQ (derivedInteractionColour (gain, FigureLook { FigureStyle::light }),
                   juce::Colour (0xFFFFD166).interpolatedWith (juce::Colours::white, 0.22f));

        CrystalBand loss;
        loss.mixLossDb = -9.0f; // l = 0.5
        EXPECT_EQ (derivedInteractionColour (loss, FigureLook { FigureStyle::light }),
                   juce::Colour (0xFF8A2648).interpolatedWith (juce::Colour (0xFFFF2D78), 0.125f));
        EXPECT_FLOAT_EQ (derivedInteractionLevel (loss), 0.5f);
    }

    TEST (CrystalPlane, PetalsSpanTheirBand)
    {
        std::vector<CrystalPetal> petals;
        const CrystalPetalContext context {
            24, { 0.0f, 0.0f, 800.0f, 800.0f }, frontHigh, FigureLook { FigureStyle::dark }
        };

        // with 24 bands each petal spans 15 degrees; band 0 starts at the top and runs clockwise
        addCrystalPetal (petals, 0, 0.0f, juce::Colours::red, 0.5f, 0.0f, context);
        const auto bounds = petals[0].path.getBounds();
        EXPECT_LT (bounds.getCentreY(), 400.0f); // above the centre
        EXPECT_GT (bounds.getCentreX(), 400.0f); // towards the right
        EXPECT_NEAR (petals[0].fillAlpha, 0.42f * 0.5f, 1.0e-6f);
        EXPECT_NEAR (petals[0].strokeAlpha, 0.5f, 1.0e-6f);

        // louder petals reach further out
        addCrystalPetal (petals, 0, 1.0f, juce::Colours::red, 0.5f, 0.0f, context);
        EXPECT_GT (petals[1].path.getBounds().getHeight(), bounds.getHeight());

        const auto areas = crystalPanelAreas ({ 0.0f, 0.0f, 936.0f, 300.0f });
        EXPECT_FLOAT_EQ (areas[0].getWidth(), 300.0f);
        EXPECT_FLOAT_EQ (areas[1].getX(), 318.0f);
        EXPECT_FLOAT_EQ (areas[1].getWidth(), 300.0f);
        EXPECT_FLOAT_EQ (areas[2].getX(), 636.0f);
        EXPECT_FLOAT_EQ (areas[2].getWidth(), 300.0f);
    }

} // namespace
} // namespace veldranix::audio_doctor
