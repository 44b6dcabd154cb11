/*
 * Maps a skill id to its display entry through a single switch; ids with no case fall out to a
 * grey placeholder. A skill added to SkillID needs a case here as well as a higher numSkills.
 */
#include "app/state/SkillInfo.h"

#include "style/ThemeColours.h"

SkillInfo skillInfo (int id)
{
    switch (id)
    {
        case 0:
            return { SkillID::settings, "Settings", "GEAR", ThemeColours::green.colour(), true };
        case 1:
            return { SkillID::record, "Record", "REC", ThemeColours::red.colour(), false };
        case 2:
            return { SkillID::stow, "Stow", "STOW", ThemeColours::violet.colour(), false };
        case 3:
            return { SkillID::rewind, "Rewind", "REW", juce::Colour (0xFFF9E353), false };
        case 4:
            return { SkillID::videoExtract, "Video Extract", "VID", juce::Colour (0xFFD2911E), false };
        case 5:
            return { SkillID::audioLab, "Audio Lab", "LAB", juce::Colour (0xFF7B68EE), false };
        case 6:
            return { SkillID::audioDoctor, "Audio Doctor", "DOC", juce::Colour (0xFF1F8F8A), false };
        default:
            break;
    }
    // The id reads as settings here, but fixed stays false, which sets this entry apart from the
    // real Settings.
    return { SkillID::settings, "Unknown", "???", juce::Colour (0xFF808080), false };
}
