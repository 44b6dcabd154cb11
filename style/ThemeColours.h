#pragma once

#include "style/ThemeColour.h"

#include <array>

/** The program palette: every drawing part of the program takes its colours from these entries
    instead of writing colour literals. All entries are opaque and constant-initialised.

    Card accents in card order: LEVELS red, VU METER yellow, 3-BAND violet, SPECTRUM green,
    PHASE cyan, STEREO pink, SPECTROGRAM yellow, PSR teal.
*/
namespace ThemeColours
{
inline constexpr ThemeColour white { 0xFFFFFFFFu };
inline constexpr ThemeColour violet { 0xFF8C52FFu };
inline constexpr ThemeColour slate { 0xFF2A3545u };
inline constexpr ThemeColour orange { 0xFFFF7B3Au }; // PSR meter
inline constexpr ThemeColour cyan { 0xFF22D3EEu };
inline constexpr ThemeColour orangeAlt { 0xFFFF7B3Au }; // mascot; same value as orange, kept separate on purpose
inline constexpr ThemeColour green { 0xFF06D6A0u };
inline constexpr ThemeColour emerald { 0xFF00D084u };
inline constexpr ThemeColour ink { 0xFF2A2A35u }; // text, outlines and strokes
inline constexpr ThemeColour teal { 0xFF20C997u };
inline constexpr ThemeColour cream { 0xFFE8E4DDu }; // window and dialog background
inline constexpr ThemeColour silver { 0xFFD0D0D8u };
inline constexpr ThemeColour night { 0xFF0E0E1Eu };
inline constexpr ThemeColour hotPink { 0xFFFF2A7Fu };
inline constexpr ThemeColour mutedText { 0xFF8A8A9Du }; // secondary text
inline constexpr ThemeColour yellow { 0xFFFFD166u };
inline constexpr ThemeColour red { 0xFFE6335Fu };
inline constexpr ThemeColour lemon { 0xFFF9E353u };
inline constexpr ThemeColour pink { 0xFFF0A5C2u };
inline constexpr ThemeColour navy { 0xFF1A2332u };
inline constexpr ThemeColour azure { 0xFF00AAFFu };
inline constexpr ThemeColour steel { 0xFFB0B8C0u };
inline constexpr ThemeColour paper { 0xFFF4F4F6u }; // scroll bar track

/** Every entry, in declaration order. */
inline constexpr std::array<ThemeColour, 23> all { white, violet, slate, orange, cyan,  orangeAlt, green,     emerald,
                                                   ink,   teal,   cream, silver, night, hotPink,   mutedText, yellow,
                                                   red,   lemon,  pink,  navy,   azure, steel,     paper };
} // namespace ThemeColours
