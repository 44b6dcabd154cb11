/*
 * Draws the critical bands around one moment as three crystals of radial petals: the stems, how
 * they interact, and the bounce. buildCrystalFrame reduces the analysis cells to one record per
 * band, and that frame with a single dB range feeds all three panels. In each panel, bands become
 * levels, levels become petals projected to the screen, and the petals are shrunk if they leave
 * the panel's room, sorted by depth and painted back to front. Title and caption are laid out
 * before the crystal, since their heights decide the space left for it.
 */
#include "audio_doctor/figures/CriticalBandCrystal.h"

#include "audio_doctor/figures/CriticalBandTerrain.h"
#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureProgress.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "audio_doctor/figures/LayerFitSupport.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

using namespace figure3d;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // yaw turns the ground plane in radians, squash flattens it vertically (a smaller value looks
    // from lower down), and zoom scales the whole crystal.
    struct CrystalCamera
    {
        float yaw, squash, zoom;
    };

    CrystalCamera crystalCamera (int camera) noexcept
    {
        switch (camera)
        {
            case frontHigh:
                return { 0.0f, 0.58f, 1.04f };
            case frontLow:
                return { 0.0f, 0.32f, 1.08f };
            case sideLow:
                return { pi / 2.0f, 0.34f, 1.08f };
            case sideHigh:
                return { pi / 2.0f, 0.62f, 1.04f };
            // The oblique view serves the remaining camera values. addCrystalPetal repeats the
            // yaws for its depth, so a yaw changed here must change there too, or the petals would
            // be painted in the wrong order.
            default:
                return { -0.68f, 0.54f, 1.0f };
        }
    }

    // Maps a density to 0..1 within the range. The span counts as at least 1 dB, which avoids a
    // division by zero, and clamping comes before the power so that its base is not negative. The
    // exponent below 1 lifts the middle: -30 dB in -60..0 gives 0.5, then about 0.55.
    float normalisedLevel (float db, float lowDb, float highDb) noexcept
    {
        return std::pow (clamp01 ((db - lowDb) / std::max (highDb - lowDb, 1.0f)), 0.86f);
    }

    // Compares sizes but returns the signed value, so a loss of -9 beats -4 and stays negative; a
    // tie keeps the current value.
    float largestMagnitude (float current, float candidate) noexcept
    {
        return std::abs (candidate) > std::abs (current) ? candidate : current;
    }
} // namespace

namespace
{
    // The focus time (the time position, else the strongest risk, else the start) and the window around it, as
    // wide as 1.6 integration times and at least 80 ms, inside the analysis.
    void placeCrystalFocus (CrystalFrame& frame, const LayerFitResult& result, const FigureSnapshot& snapshot)
    {
        const auto d = layerFitDuration (result);
        float t = 0.0f;

        // A negative time counts as not set, and a time past the end is pulled back to the
        // duration.
        if (snapshot.timePositionSeconds >= 0.0f)
            t = std::min (d, snapshot.timePositionSeconds);
        else if (result.summary.strongestRiskTimeSeconds >= 0.0f)
            t = std::min (d, result.summary.strongestRiskTimeSeconds);

        // An integration time of 200 ms gives a window of 0.32 s, so 0.16 s on each side; 20 ms
        // would give 0.032 s and is raised to 0.08 s.
        const auto half = std::max (1.6f * result.settings.integrationTimeMs / 1000.0f, 0.08f) / 2.0f;
        frame.timeSeconds = t;
        // At the ends of the analysis the window is cut off, not shifted: a focus at 0 with a half
        // width of 0.16 covers 0 to 0.16 s.
        frame.windowStartSeconds = t - half < 0.0f ? 0.0f : std::min (d, t - half);
        frame.windowEndSeconds = std::max (frame.windowStartSeconds, std::min (d, t + half));
    }

    // The band keeps the strongest of each value over its cells; the names follow the riskiest cell.
    void foldCellIntoBand (CrystalBand& band, const LayerFitCell& cell)
    {
        const auto riskBefore = band.maskingRisk;
        band.bandLowHz = cell.frequencyLowHz;
        band.bandHighHz = cell.frequencyHighHz;
        band.stem1DensityDb = std::max (band.stem1DensityDb, cell.energyDensityStem1Db);
        band.stem2DensityDb = std::max (band.stem2DensityDb, cell.energyDensityStem2Db);
        band.stem3DensityDb = std::max (band.stem3DensityDb, cell.energyDensityStem3Db);
        band.bounceDensityDb = std::max (band.bounceDensityDb, cell.mixDensityDb);
        band.maskingRisk = std::max (band.maskingRisk, cell.maskingRiskIndex);
        band.fusionTendency = std::max (band.fusionTendency, cell.fusionTendency);
        band.dominanceDb = std::max (band.dominanceDb, cell.dominanceDb);
        band.mixGainDb = largestMagnitude (band.mixGainDb, cell.mixGainDb);
        band.mixLossDb = largestMagnitude (band.mixLossDb, cell.mixLossDb);

        // Among equally risky cells the later one gives the name. A band still named "None" takes
        // the cell's name whatever its risk.
        if (band.dominantStem == "None" || cell.maskingRiskIndex >= riskBefore)
            band.dominantStem = cell.dominantSource;

        if (band.maskedCandidate == "None" || cell.maskingRiskIndex >= riskBefore)
            band.maskedCandidate = cell.maskedCandidate;
    }
} // namespace

CrystalFrame buildCrystalFrame (const LayerFitResult& result, const FigureSnapshot& snapshot)
{
    CrystalFrame frame;
    placeCrystalFocus (frame, result, snapshot);

    const auto n = layerFitBandCount (result);
    // One entry per band, in band order, so an index is a band number throughout. A band without
    // cells keeps its default values and still has its place in the ring.
    frame.bands.resize ((size_t) n);

    // Each band takes its cells centred in the frame's window, else the one centred nearest the focus time: in one
    // pass over the cells, which keeps only each band's nearest cell beside what it has taken.
    struct Nearest
    {
        // taken means that a cell of the window has been folded into the band; seen means that
        // cell and distance hold a fallback candidate.
        bool seen = false, taken = false;
        float distance = 0.0f;
        LayerFitCell cell;
    };
    std::vector<Nearest> nearest ((size_t) n);
    size_t read = 0;

    for (const auto& cell : result.cells)
    {
        // Asks for a stop once per 4096 cells to keep the loop cheap. The frame returned then is
        // partial, without the fallback cells, but its bands are already at full size, so indexing
        // them still works.
        if (++read % 4096 == 0 && FigureProgress::stopRequested())
            return frame;

        if (cell.bandIndex < 0 || cell.bandIndex >= n)
            continue;

        auto& band = nearest[(size_t) cell.bandIndex];
        const auto centre = (cell.timeStartSeconds + cell.timeEndSeconds) / 2.0f;

        if (centre >= frame.windowStartSeconds && centre <= frame.windowEndSeconds)
        {
            foldCellIntoBand (frame.bands[(size_t) cell.bandIndex], cell);
            band.taken = true;
        }

        // Once a cell of the window has been taken the fallback can't be used, so the search for a
        // nearest cell ends for this band.
        if (band.taken)
            continue;

        const auto distance = std::abs (centre - frame.timeSeconds);

        // The strict comparison keeps the earlier cell on a tie. With a focus at 1.0 s, a window
        // of 0.96 to 1.04 and cells centred at 0.75 and 1.25, neither is inside, both are 0.25
        // away, and the one read first stays.
        if (! band.seen || distance < band.distance)
        {
            band.seen = true;
            band.distance = distance;
            band.cell = cell;
        }
    }

    // The fallback has to wait until the cells are all read, since a cell inside the window may
    // come after the nearest one outside it.
    for (int b = 0; b < n; ++b)
        if (const auto& band = nearest[(size_t) b]; band.seen && ! band.taken)
            foldCellIntoBand (frame.bands[(size_t) b], band.cell);

    return frame;
}

// Takes the strongest of four measures, each scaled to 0..1: a mix gain is full at 12 dB and a
// loss at -18 dB. A gain of 6 dB and a loss of -9 dB both count 0.5. Losses are expected as
// negative values; a positive one counts as 0.
float derivedInteractionLevel (const CrystalBand& band) noexcept
{
    const auto r = clamp01 (band.maskingRisk), f = clamp01 (band.fusionTendency);
    const auto g = clamp01 (band.mixGainDb / 12.0f), l = clamp01 (-band.mixLossDb / 18.0f);
    return clamp01 (std::max ({ r, f, g, l }));
}

// Picks the colour by priority, not by size: the first measure over its threshold wins. A risk of
// 0.4 with a fusion of 0.9 gets the risk colour, although derivedInteractionLevel returns 0.9. The
// gain has to exceed 2.16 dB and the loss 3.24 dB; when nothing passes, a grey chosen by theme is
// used.
juce::Colour derivedInteractionColour (const CrystalBand& band, const FigureLook& look) noexcept
{
    const auto r = clamp01 (band.maskingRisk), f = clamp01 (band.fusionTendency);
    const auto g = clamp01 (band.mixGainDb / 12.0f), l = clamp01 (-band.mixLossDb / 18.0f);

    if (r > 0.38f)
        return towards (argb (0xFFFF2D78), argb (0xFFFF6B6B), 0.45f * r);
    if (f > 0.3f)
        return towards (argb (0xFF7C5CFF), argb (0xFF22D3EE), 0.34f * f);
    if (g > 0.18f)
        return towards (argb (0xFFFFD166), argb (0xFFFFFFFF), 0.44f * g);
    if (l > 0.18f)
        return towards (argb (0xFF8A2648), argb (0xFFFF2D78), 0.25f * l);
    return argb (look.isDark() ? 0xFF6B7280 : 0xFF94A3B8);
}

// Turns the ground point by the yaw, flattens its vertical part and lifts it by its height, which
// is subtracted because screen y grows downwards. Radius 1 spans 0.44 of the shorter side times
// the zoom. In a 100 by 100 area seen from frontHigh, the point (0, 1) at height 0 lands at y = 50
// + 45.76 * 0.58, about 76.5. Everything scales with the area about its centre, which
// crystalBodyWithin and the print fit in drawCrystalPanel rely on.
juce::Point<float> projectCrystalPoint (juce::Rectangle<float> area, float px, float py, float height,
                                        int camera) noexcept
{
    const auto c = crystalCamera (camera);
    const auto r = std::min (area.getWidth(), area.getHeight()) * 0.44f * c.zoom;
    const auto cs = std::cos (c.yaw), sn = std::sin (c.yaw);

    return { area.getX() + area.getWidth() / 2.0f + (cs * px - sn * py) * r,
             area.getY() + area.getHeight() / 2.0f + (sn * px + cs * py) * r * c.squash
                 - (0.36f * c.squash + 0.62f) * r * height };
}

// Adds one band's quad, a tile that rises from an inner edge to a higher outer edge. The bands
// share the circle equally from angle -pi/2, so with 24 bands each takes 15 degrees and band 0
// starts at the back when the yaw is 0. Petals are appended in call order; sorting is left to
// drawCrystalBody.
void addCrystalPetal (std::vector<CrystalPetal>& petals, int band, float level, juce::Colour colour, float alphaValue,
                      float radialOffset, const CrystalPetalContext& context)
{
    const auto n = (float) std::max (context.bandCount, 1);
    const auto a0 = (float) band * 2.0f * pi / n - pi / 2.0f;
    const auto a1 = (float) (band + 1) * 2.0f * pi / n - pi / 2.0f;
    const auto f = clamp01 (level);
    const auto o = radialOffset;
    // Level 0 still leaves a short, low petal, so quiet bands stay visible. The square root
    // lengthens low levels: 0.25 gives an outer radius of 0.44 + 0.27 = 0.71 and an outer height
    // of 0.31. Level 1 gives 0.98 and 0.82, the extent that the print fit in drawCrystalPanel
    // assumes.
    const auto ri = 0.18f + o, ro = 0.44f + o + 0.54f * std::sqrt (f);
    const auto hi = 0.08f * f + 0.04f, ho = 0.68f * f + 0.14f;

    auto at = [&] (float radius, float angle, float height)
    {
        return projectCrystalPoint (context.body, radius * std::cos (angle), radius * std::sin (angle), height,
                                    context.camera);
    };

    CrystalPetal petal;
    petal.path = quadPath (at (ri, a0, hi), at (ri, a1, hi), at (ro, a1, ho), at (ro, a0, ho));

    // The shading follows the petal's angle before the yaw is applied, so light and dark sides
    // turn with the crystal. q runs from 0.22 to 0.70; in the dark theme the brightest side gets a
    // white share of 0.14 and a black share of about 0.05.
    const auto mid = (a0 + a1) / 2.0f;
    const auto s = clamp01 ((std::sin (mid - 0.72f) + 1.0f) / 2.0f);
    const auto q = 0.48f * s + 0.22f;
    const auto& look = context.look;
    petal.fillColour = towards (towards (colour, argb (0xFFFFFFFF), q * (look.isDark() ? 0.2f : 0.1f)),
                                argb (0xFF000000), (1.0f - q) * (look.isDark() ? 0.18f : 0.06f));
    petal.strokeColour = towards (colour, argb (0xFFFFFFFF), look.isDark() ? 0.28f : 0.12f);
    petal.fillAlpha = (0.52f * f + 0.42f) * alphaValue;
    petal.strokeAlpha = std::clamp (0.38f * f + alphaValue, 0.2f, 0.92f);

    // depth is the petal's reach towards the viewer after the yaw, the same rotated direction that
    // projectCrystalPoint places lower on the screen. Larger values are nearer and must be painted
    // later.
    const auto psi = isFrontCamera (context.camera) ? 0.0f : (isSideCamera (context.camera) ? pi / 2.0f : -0.68f);
    petal.depth = (ro + o) * std::sin (psi + mid);
    petals.push_back (std::move (petal));
}

// Any index other than 1 or 2 reads the first stem.
float crystalStemDensityDb (const CrystalBand& band, int stemIndex) noexcept
{
    switch (stemIndex)
    {
        case 1:
            return band.stem2DensityDb;
        case 2:
            return band.stem3DensityDb;
        default:
            return band.stem1DensityDb;
    }
}

// Returns the body to use so that what was drawn in `body` fits into `room`; it only ever shrinks.
// Drawn bounds 125 tall in a room of 100 give a scale of 0.8, so a body of 200 becomes 160. An
// empty drawing returns early, which also keeps the divisions below away from zero.
juce::Rectangle<float> crystalBodyWithin (juce::Rectangle<float> body, juce::Rectangle<float> drawn,
                                          juce::Rectangle<float> room) noexcept
{
    if (drawn.isEmpty() || room.contains (drawn))
        return body;

    // scaled about the body's centre, then moved into the room
    const auto s = std::min ({ 1.0f, room.getWidth() / drawn.getWidth(), room.getHeight() / drawn.getHeight() });
    const auto c = body.getCentre();
    const auto scaled = juce::Rectangle<float>::leftTopRightBottom (
        c.x + (drawn.getX() - c.x) * s, c.y + (drawn.getY() - c.y) * s, c.x + (drawn.getRight() - c.x) * s,
        c.y + (drawn.getBottom() - c.y) * s);
    // After scaling, the drawing is no larger than the room, so at most one side sticks out per
    // axis. A top at 40 with the room starting at 50 moves down by 10; a drawing already inside
    // moves by 0.
    const auto into = [] (float low, float high, float roomLow, float roomHigh)
    { return low < roomLow ? roomLow - low : std::min (0.0f, roomHigh - high); };

    return juce::Rectangle<float> (body.getWidth() * s, body.getHeight() * s)
        .withCentre (c.translated (into (scaled.getX(), scaled.getRight(), room.getX(), room.getRight()),
                                   into (scaled.getY(), scaled.getBottom(), room.getY(), room.getBottom())));
}

namespace
{
    // Builds the petals of one panel, unsorted: mode 0 gives up to three per band, one for each
    // stem, mode 1 the interaction and other modes the bounce. The frame must hold at least
    // context.bandCount bands.
    std::vector<CrystalPetal> crystalPetals (const CrystalPetalContext& context, const CrystalFrame& frame,
                                             const std::vector<FigureSeries>& series, float lowDb, float highDb,
                                             int mode)
    {
        const auto n = context.bandCount;
        const auto& look = context.look;
        std::vector<CrystalPetal> petals;
        petals.reserve ((size_t) (3 * n));

        if (mode == 0)
        {
            // Stems are matched by seriesIndex, not by their place in the list, and one without a
            // series is left out. Offsets of -0.018, 0 and 0.018 set the three petals of a band
            // slightly apart, so they don't lie exactly on each other.
            for (int stem = 0; stem < 3; ++stem)
            {
                const auto found = std::find_if (series.begin(), series.end(),
                                                 [stem] (const auto& s) { return s.seriesIndex == stem; });

                if (found == series.end())
                    continue;

                for (int b = 0; b < n; ++b)
                    addCrystalPetal (
                        petals, b,
                        normalisedLevel (crystalStemDensityDb (frame.bands[(size_t) b], stem), lowDb, highDb),
                        found->colour, look.isDark() ? 0.42f : 0.34f, (float) (stem - 1) * 0.018f, context);
            }
        }
        else
        {
            for (int b = 0; b < n; ++b)
            {
                const auto& band = frame.bands[(size_t) b];

                if (mode == 1)
                    addCrystalPetal (petals, b, derivedInteractionLevel (band), derivedInteractionColour (band, look),
                                     look.isDark() ? 0.62f : 0.52f, 0.0f, context);
                else
                    addCrystalPetal (petals, b, normalisedLevel (band.bounceDensityDb, lowDb, highDb),
                                     layerFitBounceColour (look), look.isDark() ? 0.62f : 0.52f, 0.0f, context);
            }
        }

        return petals;
    }
} // namespace

void drawCrystalBody (juce::Graphics& g, juce::Rectangle<float> body, juce::Rectangle<float> room,
                      const CrystalFrame& frame, const std::vector<FigureSeries>& series, const FigureLook& look,
                      int camera, float lowDb, float highDb, int mode)
{
    const auto n = (int) frame.bands.size();
    CrystalPetalContext context { n, body, camera, look };
    auto petals = crystalPetals (context, frame, series, lowDb, highDb, mode);

    // tall petals seen from a high camera can reach out of the body, up over the panel's name: the crystal is then
    // drawn smaller, inside its room (the petals' outlines' half width included)
    juce::Rectangle<float> drawn;

    // getUnion ignores an empty rectangle, so starting from an empty `drawn` doesn't pull the
    // origin into the bounds.
    for (const auto& petal : petals)
        drawn = drawn.getUnion (petal.path.getBounds().expanded (0.5f));

    // The petals hold projected paths, so a new body means building them again. Both copies of the
    // body must change: the petals read context.body, the rings below read body.
    if (const auto within = crystalBodyWithin (body, drawn, room); within != body)
    {
        body = within;
        context.body = within;
        petals = crystalPetals (context, frame, series, lowDb, highDb, mode);
    }

    // Farthest first, so nearer petals cover those behind. The stable sort keeps the order of
    // insertion for equal depths, which makes the overlap repeatable from one drawing to the next.
    std::stable_sort (petals.begin(), petals.end(), [] (const auto& a, const auto& b) { return a.depth < b.depth; });

    for (const auto& petal : petals)
    {
        g.setColour (alpha (petal.fillColour, petal.fillAlpha));
        fillSmallPath (g, petal.path);
        g.setColour (alpha (petal.strokeColour, petal.strokeAlpha));
        strokeSmallPath (g, petal.path, juce::PathStrokeType (0.85f));
        FigureTextLog::noteCover (petal.path);
    }

    g.setColour (argb (look.isDark() ? 0x38FFFFFF : 0x42334155));

    // The rings lie on the ground and go over the petals. Their radii are those that the outer
    // edge of a petal without offset reaches at levels 0, 1/9 and 4/9; the innermost, the base
    // radius, is drawn thicker.
    for (auto radius : { 0.44f, 0.62f, 0.80f })
    {
        juce::Path ring;

        // j runs to n inclusive to return to the first point and close the ring. Its corners fall
        // on the borders between bands. Without bands the divisor becomes 1 and the path is a
        // single point.
        for (int j = 0; j <= n; ++j)
        {
            const auto angle = (float) j * 2.0f * pi / (float) std::max (n, 1) - pi / 2.0f;
            const auto p =
                projectCrystalPoint (body, radius * std::cos (angle), radius * std::sin (angle), 0.0f, camera);

            if (j == 0)
                ring.startNewSubPath (p);
            else
                ring.lineTo (p);
        }

        g.strokePath (ring, juce::PathStrokeType (radius < 0.5f ? 1.1f : 0.55f));
    }
}

// Returns the height the title takes, which the caller removes from the crystal's space.
// screenHeight applies outside print only.
float drawCrystalPanelTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                             const FigureLook& look, float screenHeight)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    constexpr auto textHeight = 23.0f;
    g.setColour (look.palette().ink);

    // in print the three names are set alike: at their size when the longest fits its line, else across the
    // panel's width at the size that fits it (not below the printable size), else on two lines, the Chinese name
    // above the English one, so that no name loses its English half
    const auto titles = crystalPanelTitles();
    // The longest of the three fixed names decides, not the title passed in, so separate calls for
    // panels of equal width choose the same size and number of lines.
    auto longest = 0.0f;

    for (const auto& t : titles)
        longest = std::max (longest, FigureText::width (t, textHeight, true));

    if (! look.print || longest <= w - 32.0f)
    {
        const auto th = std::min (h, look.print ? 30.0f : screenHeight);
        text (g, title, rect (x + 16, y, w - 32, th), textHeight, true, juce::Justification::centredLeft);
        return th;
    }

    // (the widths are those at the height the names are set at, which the figure's title may hold below textHeight)
    const auto fitted = 0.99f * FigureText::setHeight (textHeight) * (w - 16.0f) / longest;

    // For example, a set height of 23, a panel 300 wide and a longest name of 320 give 0.99 * 23 *
    // 284 / 320, about 20.2. The factor 0.99 leaves a little slack at the end of the line.
    if (fitted >= FigureText::minimumHeight())
    {
        const auto th = std::min (h, 30.0f);
        text (g, title, rect (x + 8, y, w - 16, th), fitted, true, juce::Justification::centredLeft);
        return th;
    }

    // the two lines are set at the printable size, closely, so the crystals lose little of their height
    const auto lineHeight = FigureText::minimumHeight();
    const auto pitch = lineHeight + 0.5f;
    const auto th = std::min (h, 2.0f * pitch + 1.0f);
    // The separator is three characters long, hence the + 3. A title without it goes whole on the
    // first line and leaves the second blank.
    const auto at = title.indexOf (" / ");
    const auto first = at < 0 ? title : title.substring (0, at);
    const auto second = at < 0 ? juce::String() : title.substring (at + 3);
    text (g, first, rect (x + 16, y + 1, w - 32, std::min (th, pitch)), lineHeight, true,
          juce::Justification::centredLeft);
    text (g, second, rect (x + 16, y + 1 + pitch, w - 32, std::max (0.0f, std::min (th - pitch, pitch))), lineHeight,
          true, juce::Justification::centredLeft);
    return th;
}

void drawCrystalPanel (juce::Graphics& g, juce::Rectangle<float> area, const CrystalFrame& frame,
                       const std::vector<FigureSeries>& series, const FigureLook& look, int camera, float lowDb,
                       float highDb, int mode, const juce::String& title)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    drawFigurePanelCard (g, area, look);

    // The title comes first because its height, which varies in print, sets the top of both the
    // body and the room.
    const auto th = drawCrystalPanelTitle (g, area, title, look, 48.0f);

    auto body =
        look.print ? rect (x + 8, y + th + 2, w - 16, h - th - 8) : rect (x + 16, y + th + 10, w - 32, h - th - 20);
    // the crystal may reach out of its body, but not over the panel's name nor out of the panel
    const auto room = rect (x, y + th, w, h - th);

    if (look.print)
    {
        // in print the crystal is as large as its panel holds: the tallest petals (radius 1, height 0.82) fill it, centred
        auto left = 1.0f, top = 1.0f, right = 0.0f, bottom = 0.0f;

        // Projects the rim in a unit square, at 32 angles on the ground and at full petal height,
        // to learn how far a crystal reaches from this camera as a fraction of the square's side.
        // The data plays no part, so the size doesn't change with the levels.
        for (int k = 0; k < 32; ++k)
            for (const auto height : { 0.0f, 0.82f })
            {
                const auto angle = (float) k * pi / 16.0f;
                const auto p = projectCrystalPoint ({ 0.0f, 0.0f, 1.0f, 1.0f }, std::cos (angle), std::sin (angle),
                                                    height, camera);
                left = std::min (left, p.x);
                top = std::min (top, p.y);
                right = std::max (right, p.x);
                bottom = std::max (bottom, p.y);
            }

        const auto reach = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);

        // A reach of 0.8 by 0.6 in a body of 400 by 240 allows sides of 500 and 400; the smaller,
        // times 0.96 for a margin, gives 384.
        const auto side = 0.96f
                          * std::min (body.getWidth() / std::max (reach.getWidth(), 0.01f),
                                      body.getHeight() / std::max (reach.getHeight(), 0.01f));
        // The height lifts the reach off the middle of its square, so the square is moved the
        // opposite way to bring the crystal itself, not the square, to the body's centre.
        const auto centre = body.getCentre() - (reach.getCentre() - juce::Point<float> (0.5f, 0.5f)) * side;
        body = juce::Rectangle<float> (side, side).withCentre (centre);
        FigureTextLog::noteScene (
            juce::Rectangle<float> (reach.getWidth() * side, reach.getHeight() * side)
                .withCentre (body.getCentre() + (reach.getCentre() - juce::Point<float> (0.5f, 0.5f)) * side));
    }
    else
    {
        FigureTextLog::noteScene (body);
    }

    drawCrystalBody (g, body, room, frame, series, look, camera, lowDb, highDb, mode);
}

// Three equal columns with gaps of 18: a width of 336 gives 100, 18, 100, 18, 100. Each piece is
// limited to what is left, so when the width doesn't even cover the gaps the columns become 0
// wide: 30 splits into gaps of 18 and 12.
std::array<juce::Rectangle<float>, 3> crystalPanelAreas (juce::Rectangle<float> panels) noexcept
{
    const auto x = panels.getX(), y = panels.getY(), w = panels.getWidth(), h = panels.getHeight();
    const auto c = (w - 36.0f) / 3.0f;
    const auto first = std::max (0.0f, std::min (w, c));
    auto rest = w - first;
    const auto gap1 = std::max (0.0f, std::min (rest, 18.0f));
    rest -= gap1;
    const auto second = std::max (0.0f, std::min (rest, (rest - 18.0f) / 2.0f));
    const auto gap2 = std::max (0.0f, std::min (rest - second, 18.0f));
    const auto third = std::max (0.0f, rest - second - gap2);

    return { rect (x, y, first, h), rect (x + first + gap1, y, second, h),
             rect (x + first + gap1 + second + gap2, y, third, h) };
}

juce::String crystalCaptionText (const CrystalFrame& frame, const juce::String& details)
{
    return "Time " + formatFixed (frame.timeSeconds, 2) + "s | window " + formatFixed (frame.windowStartSeconds, 2)
           + "-" + formatFixed (frame.windowEndSeconds, 2) + "s | " + details;
}

// The dodecahedron's text is fixed and doesn't read the frame; otherwise the count comes from the
// bands, empty ones included.
juce::String crystalCaptionDetails (const CrystalFrame& frame, bool dodecahedron)
{
    return dodecahedron ? juce::String ("12 pentagonal faces / 24 bands")
                        : "Bands: " + juce::String ((int) frame.bands.size());
}

// Returns the panel areas below the caption, so callers take their layout from here in both cases.
// On screen a height of 400 leaves 362 for the panels; in print nothing is drawn and the panels
// get the whole area.
std::array<juce::Rectangle<float>, 3> drawCrystalCaption (juce::Graphics& g, juce::Rectangle<float> area,
                                                          const CrystalFrame& frame, const juce::String& details,
                                                          const FigureLook& look)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // in print the figure's title row carries the caption (crystalCaptionText), and the panels take its height
    if (look.print)
        return crystalPanelAreas (area);

    const auto ch = std::min (h, 38.0f);
    g.setColour (look.palette().secondaryText);
    text (g, crystalCaptionText (frame, details), rect (x, y, w, ch), 19.0f, true, juce::Justification::centredRight);

    return crystalPanelAreas (rect (x, y + ch, w, h - ch));
}

// The order must match the modes of crystalPetals, because drawCriticalBandCrystal uses one index
// for both. The " / " is where drawCrystalPanelTitle splits a name over two lines.
std::array<juce::String, 3> crystalPanelTitles()
{
    return { juce::String::fromUTF8 ("所选声层 / Selected Stems"),
             juce::String::fromUTF8 ("析出关系 / Derived Interaction"),
             juce::String::fromUTF8 ("合成结果 / Auto Bounce") };
}

// The three panels share one frame, one dB range and one camera, so petals at the same angle stand
// for the same band, and equal densities give equal lengths in the stem and bounce panels.
void drawCriticalBandCrystal (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                              const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot,
                              const FigureLook& look)
{
    const auto frame = buildCrystalFrame (result, snapshot);
    const auto [lowDb, highDb] = layerFitDbRange (result, series, true);
    const auto panels = drawCrystalCaption (g, area, frame, crystalCaptionDetails (frame, false), look);
    const auto titles = crystalPanelTitles();

    for (int mode = 0; mode < 3; ++mode)
        drawCrystalPanel (g, panels[(size_t) mode], frame, series, look, snapshot.terrainCamera, lowDb, highDb, mode,
                          titles[(size_t) mode]);
}

} // namespace veldranix::audio_doctor
