#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Camera preset of the 2.5D terrains and the critical band crystal. Stored as an int in
    FigureSnapshot::terrainCamera. */
enum TerrainCamera : int
{
    frontHigh = 0,
    frontLow = 1,
    diagonal = 2,
    sideLow = 3,
    sideHigh = 4
};

/** "front_high", "front_low", "diagonal", "side_low" or "side_high"; "diagonal" for any other value. */
juce::String terrainCameraToken (int camera);

/** Reads a camera token: trimmed, lower-cased, blanks and '-' read as '_'. Unknown text gives diagonal. */
TerrainCamera parseTerrainCamera (const juce::String& text);

} // namespace veldranix::audio_doctor
