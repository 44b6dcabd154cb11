#pragma once

#include <juce_graphics/juce_graphics.h>

#include "app/state/SkillID.h"

/** What the program shows for one skill: its name, its short label and its colour. */
struct SkillInfo
{
    SkillID id = SkillID::settings; ///< settings for an id outside 0..6
    juce::String name;              ///< "Settings", "Record", ... or "Unknown"
    juce::String shortLabel;        ///< "GEAR", "REC", ... or "???"
    juce::Colour colour;
    bool fixed = false; ///< only Settings: it never leaves slot 0
};

/** The entry of one skill id; any id outside 0..6 gives "Unknown", "???", grey. */
SkillInfo skillInfo (int id);
inline SkillInfo skillInfo (SkillID id) { return skillInfo ((int) id); }
