/*
 * Turns a camera preset into its text token and back, so that a token written by the first
 * function parses to the preset it came from, with the diagonal view as the fallback in both
 * directions.
 */
#include "audio_doctor/figures/TerrainCamera.h"

namespace veldranix::audio_doctor
{

juce::String terrainCameraToken (int camera)
{
    switch (camera)
    {
        case frontHigh:
            return "front_high";
        case frontLow:
            return "front_low";
        case sideLow:
            return "side_low";
        case sideHigh:
            return "side_high";
        default:
            return "diagonal";
    }
}

TerrainCamera parseTerrainCamera (const juce::String& text)
{
    auto token = text.trim().toLowerCase();
    juce::String normalised;

    // Replacement is character by character: "Front-High" becomes "front_high", but two blanks
    // inside give two underscores and so diagonal.
    for (auto c : token)
        normalised << ((c == '-' || juce::CharacterFunctions::isWhitespace (c)) ? juce::juce_wchar ('_') : c);

    if (normalised == "front_high")
        return frontHigh;
    if (normalised == "front_low")
        return frontLow;
    if (normalised == "side_low")
        return sideLow;
    if (normalised == "side_high")
        return sideHigh;
    return diagonal;
}

} // namespace veldranix::audio_doctor
