#pragma once

#include "audio_doctor/engine/LayerFitResult.h"
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/CrystalBand.h"
#include "audio_doctor/figures/CrystalFrame.h"
#include "audio_doctor/figures/DodecahedronContext.h"
#include "audio_doctor/figures/DodecahedronFace.h"
#include "audio_doctor/figures/DodecahedronPiece.h"
#include "audio_doctor/figures/DodecahedronPoint.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSeries.h"
#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The dodecahedron crystal: twelve pentagonal faces, each carrying a pair of adjacent critical
    bands at the focus time, cut into five triangles that are extruded by their band's level. */
namespace veldranix::audio_doctor
{

/** The twelve faces of the dodecahedron (dual of the icosahedron) in faceIndex order. */
std::vector<DodecahedronFace> buildDodecahedronFaces();

DodecahedronPoint projectDodecahedronPoint (juce::Rectangle<float> area, const std::array<float, 3>& point, float yaw,
                                            float pitch, float scale) noexcept;

void addDodecahedronPiece (std::vector<DodecahedronPiece>& pieces, const DodecahedronContext& context,
                           const DodecahedronFace& face, const CrystalBand& band, int faceIndex, int triangle,
                           bool withLabel, float level, juce::Colour colour, float alpha, float outerScale,
                           float innerOffset);

void addDodecahedronFace (std::vector<DodecahedronPiece>& pieces, const DodecahedronContext& context,
                          const DodecahedronFace& face, int faceIndex, const CrystalBand& bandA,
                          const CrystalBand& bandB, float levelA, float levelB, juce::Colour colourA,
                          juce::Colour colourB, float alpha, float outerScale, float innerOffset);

/** True when triangle k of face i belongs to the face's first group ((k - i) mod 5 < 3). */
bool isFirstGroupTriangle (int faceIndex, int triangle) noexcept;

void drawDodecahedronBody (juce::Graphics& g, juce::Rectangle<float> body, const CrystalFrame& frame,
                           const std::vector<FigureSeries>& series, const FigureLook& look, float yaw, float pitch,
                           float lowDb, float highDb, int mode, const BandHighlightSettings& bands);

void drawDodecahedronPanel (juce::Graphics& g, juce::Rectangle<float> area, const CrystalFrame& frame,
                            const std::vector<FigureSeries>& series, const FigureLook& look, float yaw, float pitch,
                            float lowDb, float highDb, int mode, const BandHighlightSettings& bands,
                            const juce::String& title);

void drawDodecahedronCrystal (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                              const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot,
                              const FigureLook& look);

} // namespace veldranix::audio_doctor
