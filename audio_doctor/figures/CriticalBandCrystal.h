#pragma once

#include "audio_doctor/engine/LayerFitResult.h"
#include "audio_doctor/figures/CrystalFrame.h"
#include "audio_doctor/figures/CrystalPetal.h"
#include "audio_doctor/figures/CrystalPetalContext.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSeries.h"
#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** The critical band crystal: every band of the layer-fit analysis at the focus time as one
    petal of a radial crystal, in three panels (stems, derived interaction, bounce). */
namespace veldranix::audio_doctor
{

/** The bands at the focus time: the time position, else the strongest-risk time, else 0. */
CrystalFrame buildCrystalFrame (const LayerFitResult& result, const FigureSnapshot& snapshot);

/** Colour of a band's strongest interaction: masking, fusion, mix gain, mix loss or neutral. */
juce::Colour derivedInteractionColour (const CrystalBand& band, const FigureLook& look) noexcept;

/** max of the clamped masking risk, fusion, mix gain / 12 and mix loss / -18, in 0..1. */
float derivedInteractionLevel (const CrystalBand& band) noexcept;

/** Screen point of a crystal-plane point (outer ring at radius 0.80) at a height. */
juce::Point<float> projectCrystalPoint (juce::Rectangle<float> area, float px, float py, float height,
                                        int camera) noexcept;

void addCrystalPetal (std::vector<CrystalPetal>& petals, int band, float level, juce::Colour colour, float alpha,
                      float radialOffset, const CrystalPetalContext& context);

/** Mode 0 selected stems, 1 derived interaction, 2 bounce. A crystal that would reach out of `room` (its panel below the
    panel's name) is drawn smaller, inside it. */
void drawCrystalBody (juce::Graphics& g, juce::Rectangle<float> body, juce::Rectangle<float> room,
                      const CrystalFrame& frame, const std::vector<FigureSeries>& series, const FigureLook& look,
                      int camera, float lowDb, float highDb, int mode);

/** The rectangle a crystal's projection is drawn in (it scales with the rectangle, about its centre), made smaller and
    moved so that `drawn`, what it drew in `body`, lies inside `room`; `body` itself when it does. */
juce::Rectangle<float> crystalBodyWithin (juce::Rectangle<float> body, juce::Rectangle<float> drawn,
                                          juce::Rectangle<float> room) noexcept;

/** The name of a crystal panel along its top, left-aligned; returns the height it takes: screenHeight on screen, a
    line in print, or two lines in print when a panel's name in two languages is too long for one (the Chinese name
    above the English one). */
float drawCrystalPanelTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                             const FigureLook& look, float screenHeight);

void drawCrystalPanel (juce::Graphics& g, juce::Rectangle<float> area, const CrystalFrame& frame,
                       const std::vector<FigureSeries>& series, const FigureLook& look, int camera, float lowDb,
                       float highDb, int mode, const juce::String& title);

void drawCriticalBandCrystal (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                              const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot,
                              const FigureLook& look);

/** Stem density of a crystal band for stem slot 0, 1 or 2. */
float crystalStemDensityDb (const CrystalBand& band, int stemIndex) noexcept;

/** The three panel rectangles of the crystal figures below their caption row. */
std::array<juce::Rectangle<float>, 3> crystalPanelAreas (juce::Rectangle<float> panels) noexcept;

/** Draws the caption row of a crystal figure (the focus time, its window, then `details`) right-aligned at the top
    of the area and returns the three panel rectangles below it. */
/** "Time 0.50s | window 0.42-0.58s | " and the details: the caption of a crystal figure. */
juce::String crystalCaptionText (const CrystalFrame& frame, const juce::String& details);

/** The details of the caption: the faces of the dodecahedron, or the count of bands of the critical band crystal. */
juce::String crystalCaptionDetails (const CrystalFrame& frame, bool dodecahedron);

std::array<juce::Rectangle<float>, 3> drawCrystalCaption (juce::Graphics& g, juce::Rectangle<float> area,
                                                          const CrystalFrame& frame, const juce::String& details,
                                                          const FigureLook& look);

/** Titles of the three crystal panels: selected stems, derived interaction, auto bounce. */
std::array<juce::String, 3> crystalPanelTitles();

} // namespace veldranix::audio_doctor
