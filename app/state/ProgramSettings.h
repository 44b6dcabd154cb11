#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "app/state/SkillID.h"

/** The program's own settings file: character skin, rewind length, Audio Lab export mode, skill loadout and
    recording folder, kept apart from the framework's application properties (audio set-up, processor state).

    The file is "<config folder>/Application Support/VELDRANIX.settings"; on Linux the config folder is
    $XDG_CONFIG_HOME, else ~/.config (platform/SpecialFolders). It is XML in the framework's properties layout:
    root "PROPERTIES", one "VALUE" child per key with the attributes "name" and "val", CR LF line ends.

    Nothing is held in memory: every read parses the file anew (through SettingsFile, which sets aside a file that
    cannot be read safely) and every write rewrites it at once. Failures to read give the defaults; failures to
    write are returned but leave the file as it was. Message thread only. */

/** The program settings file. */
juce::File settingsFilePath();

/** The parsed file's root element (whatever its tag), or a new empty "PROPERTIES" element when the file is
    missing or was set aside. Never null. */
std::unique_ptr<juce::XmlElement> loadSettingsXml();

/** A non-empty root attribute named key, else the "val" of the first child whose "name" is key (even when empty),
    else the default. Later children with the same name are never read. */
juce::String getSetting (const juce::String& key, const juce::String& defaultValue);

/** Sets the first child named key (or appends a "VALUE" child) and rewrites the file. False when the file could
    not be written. */
bool setSetting (const juce::String& key, const juce::String& value);

/** The first "skillLoadout" child with exactly five comma-separated pieces: slot 0 is always Settings, pieces that
    are not ids 0..6 take the default loadout's entry of their place. The default loadout when none qualifies. */
SkillLoadout loadSkillLoadout();

/** Stores the loadout as "0,1,2,6,4" under "skillLoadout". False when the file could not be written. */
bool saveSkillLoadout (const SkillLoadout& loadout);

/** A decimal integer as the settings file stores it: leading white space skipped, an optional sign, digits up to
    the first other character; 0 when there are no digits (and at the int range's ends when out of range). */
int parseSettingInt (const juce::String& text);

/** "Pibo" in any letter case selects skin 1, any other text skin 0. */
int characterSkinFromSetting (const juce::String& value);

/** The processor's rewind length from a stored "rewindSeconds": the value when above 0, else currentSeconds. */
int rewindSecondsFromSetting (const juce::String& value, int currentSeconds);

/** The Audio Lab export mode from a stored "audioLabExportMode": 1..3 as stored, else currentMode. */
int exportModeFromSetting (const juce::String& value, int currentMode);
