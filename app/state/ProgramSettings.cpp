/*
 * Reads and writes named text values in an XML settings file, and turns some of those texts into
 * checked numbers and a skill loadout. Reading and writing a value share one child lookup, so both
 * use the first child of a given name. A write loads the file, changes one entry and stores the
 * whole tree again. The loadout is read by its own loop, yet saved through the ordinary write
 * path.
 */
#include "app/state/ProgramSettings.h"

#include "app/state/SettingsFile.h"
#include "platform/SpecialFolders.h"

#include <climits>

juce::File settingsFilePath()
{
    return veldranix::platform::SpecialFolders::applicationData()
        .getChildFile ("Application Support")
        .getChildFile ("VELDRANIX.settings");
}

std::unique_ptr<juce::XmlElement> loadSettingsXml()
{
    if (auto xml = SettingsFile::read (settingsFilePath()))
        return xml;
    return std::make_unique<juce::XmlElement> ("PROPERTIES");
}

namespace
{
juce::XmlElement* firstChildNamed (juce::XmlElement& root, const juce::String& key)
{
    for (auto* child : root.getChildIterator())
        if (child->getStringAttribute ("name") == key)
            return child;
    return nullptr;
}

bool writeSettings (juce::XmlElement& root)
{
    const auto file = settingsFilePath();
    if (! file.getParentDirectory().createDirectory())
        return false;
    return root.writeTo (file);
}
} // namespace

juce::String getSetting (const juce::String& key, const juce::String& defaultValue)
{
    const auto root = loadSettingsXml();

    const auto rootValue = root->getStringAttribute (key);
    if (rootValue.isNotEmpty())
        return rootValue;

    if (auto* child = firstChildNamed (*root, key))
        return child->hasAttribute ("val") ? child->getStringAttribute ("val") : defaultValue;

    return defaultValue;
}

bool setSetting (const juce::String& key, const juce::String& value)
{
    // Starting from the file as it stands keeps the other entries, since the write below replaces
    // the file with this tree.
    auto root = loadSettingsXml();

    if (auto* child = firstChildNamed (*root, key))
    {
        child->setAttribute ("val", value);
    }
    else
    {
        auto* added = root->createNewChildElement ("VALUE");
        added->setAttribute ("name", key);
        added->setAttribute ("val", value);
    }

    return writeSettings (*root);
}

int parseSettingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    long long value = 0;
    while (! p.isEmpty() && juce::CharacterFunctions::isDigit (*p))
    {
        value = value * 10 + (long long) (*p - '0');
        // Capping at 2147483648, one above INT_MAX, keeps value * 10 from overflowing on long
        // digit runs and still lets "-2147483648" come out exactly; without a minus sign the final
        // clamp gives 2147483647.
        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;
        ++p;
    }

    if (negative)
        value = -value;
    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
}

// A child that is empty or has the wrong number of pieces is passed over, so a later one can still
// supply the loadout.
SkillLoadout loadSkillLoadout()
{
    const auto root = SettingsFile::read (settingsFilePath());
    if (root == nullptr)
        return defaultSkillLoadout;

    for (auto* child : root->getChildIterator())
    {
        if (child->getStringAttribute ("name") != "skillLoadout")
            continue;

        const auto value = child->getStringAttribute ("val");
        if (value.isEmpty())
            continue;

        // Every comma splits, so empty pieces count and nothing is trimmed.
        juce::StringArray pieces;
        pieces.addTokens (value, ",", {});
        if (pieces.size() != 5)
            continue;

        SkillLoadout loadout = defaultSkillLoadout;
        loadout[0] = SkillID::settings;
        for (int slot = 1; slot < 5; ++slot)
        {
            const auto id = parseSettingInt (pieces[slot]);
            // With "3,1,9,6,4" the 3 is ignored because slot 0 is fixed, and 9 is unknown, so slot
            // 2 falls back to Stow: the result is 0,1,2,6,4.
            loadout[(size_t) slot] = isKnownSkill (id) ? static_cast<SkillID> (id) : defaultSkillLoadout[(size_t) slot];
        }
        return loadout;
    }

    return defaultSkillLoadout;
}

// The enum's numbers are what gets stored, so renumbering SkillID would change the meaning of
// loadouts already saved.
bool saveSkillLoadout (const SkillLoadout& loadout)
{
    juce::StringArray ids;
    for (auto id : loadout)
        ids.add (juce::String ((int) id));
    return setSetting ("skillLoadout", ids.joinIntoString (","));
}

int characterSkinFromSetting (const juce::String& value) { return value.equalsIgnoreCase ("Pibo") ? 1 : 0; }

// Text without digits parses to 0 and so keeps currentSeconds, as does a negative number.
int rewindSecondsFromSetting (const juce::String& value, int currentSeconds)
{
    const auto seconds = parseSettingInt (value);
    return seconds > 0 ? seconds : currentSeconds;
}

int exportModeFromSetting (const juce::String& value, int currentMode)
{
    const auto mode = parseSettingInt (value);
    return (mode >= 1 && mode <= 3) ? mode : currentMode;
}
