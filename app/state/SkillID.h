#pragma once

#include <array>

/** The skills the editor's ring can carry. Stored as plain ints in the settings file. */
enum class SkillID : int
{
    settings = 0,
    record = 1,
    stow = 2,
    rewind = 3,
    videoExtract = 4,
    audioLab = 5,
    audioDoctor = 6
};

/** The five skills of the ring, slot 0 first. Slot 0 holds Settings in every loadout the program loads or builds. */
using SkillLoadout = std::array<SkillID, 5>;

/** Settings, Record, Stow, Audio Doctor, Video Extract. */
inline constexpr SkillLoadout defaultSkillLoadout { SkillID::settings, SkillID::record, SkillID::stow,
                                                    SkillID::audioDoctor, SkillID::videoExtract };

inline constexpr int numSkills = 7;

/** True for the ids 0..6. */
inline constexpr bool isKnownSkill (int id) noexcept { return id >= 0 && id < numSkills; }
