// The program settings file: its place under the XDG config folder, its XML layout, the reading rules (root
// attributes, first of duplicate keys, missing values), the loadout and number parsing, and the recording folder.
#include <gtest/gtest.h>

#include "app/state/ProgramSettings.h"
#include "app/state/RecordingFiles.h"

#include <juce_data_structures/juce_data_structures.h>
#include "tests/app/AppTestFolders.h"

namespace
{
void writeSettingsText (const juce::String& text)
{
    const auto file = settingsFilePath();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

juce::String valueXml (const juce::String& name, const juce::String& val)
{
    return "<VALUE name=\"" + name + "\" val=\"" + val + "\"/>";
}

void writeValues (const juce::StringArray& values)
{
    writeSettingsText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values.joinIntoString ("")
                       + "</PROPERTIES>");
}

std::vector<int> ids (const SkillLoadout& l)
{
    std::vector<int> out;
    for (auto id : l)
        out.push_back ((int) id);
    return out;
}
} // namespace

TEST (ProgramSettingsFile, LivesUnderTheXdgConfigFolderApartFromTheFrameworksProperties)
{
    apptest::ScopedUserFolders folders;
    EXPECT_EQ (settingsFilePath(),
               folders.config.getChildFile ("Application Support").getChildFile ("VELDRANIX.settings"));

    // The framework keeps its own "VELDRANIX.settings" in the config folder's "VELDRANIX" folder: never the same file.
    juce::PropertiesFile::Options options;
    options.applicationName = "VELDRANIX";
    options.filenameSuffix = ".settings";
    EXPECT_NE (options.getDefaultFile(), settingsFilePath());
}

TEST (ProgramSettingsFile, WritesThePropertiesLayoutWithCrLf)
{
    apptest::ScopedUserFolders folders;
    EXPECT_FALSE (settingsFilePath().exists());

    ASSERT_TRUE (setSetting ("rewindSeconds", "45"));
    ASSERT_TRUE (setSetting ("characterSkin", "Pibo"));

    const auto text = settingsFilePath().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("<PROPERTIES>\r\n"));
    EXPECT_TRUE (text.contains ("<VALUE name=\"rewindSeconds\" val=\"45\"/>\r\n"));
    EXPECT_TRUE (text.contains ("<VALUE name=\"characterSkin\" val=\"Pibo\"/>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n"));

    // Read back by the framework's own parser and its properties-file reader.
    auto xml = juce::parseXML (settingsFilePath());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile props (settingsFilePath(), options);
    EXPECT_EQ (props.getValue ("rewindSeconds"), "45");
    EXPECT_EQ (props.getValue ("characterSkin"), "Pibo");
}

TEST (ProgramSettingsFile, ReadingRules)
{
    apptest::ScopedUserFolders folders;

    // Missing file: defaults.
    EXPECT_EQ (getSetting ("characterSkin", "Tobik"), "Tobik");

    // A root attribute is read first.
    writeSettingsText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES characterSkin=\"Pibo\"/>");
    EXPECT_EQ (getSetting ("characterSkin", "Tobik"), "Pibo");

    // First of two children wins, for reads and for writes; a child without "val" gives the default; an empty
    // "val" is a value; names compare case-sensitively.
    writeSettingsText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + valueXml ("rewindSeconds", "30")
                       + valueXml ("rewindSeconds", "90") + "<VALUE name=\"audioLabExportMode\"/>"
                       + valueXml ("recordingDirectory", "") + "<OTHER name=\"skin\" val=\"x\"/></PROPERTIES>");
    EXPECT_EQ (getSetting ("rewindSeconds", "0"), "30");
    EXPECT_EQ (getSetting ("audioLabExportMode", "0"), "0");
    EXPECT_EQ (getSetting ("recordingDirectory", "default"), "");
    EXPECT_EQ (getSetting ("skin", "d"), "x");
    EXPECT_EQ (getSetting ("RewindSeconds", "none"), "none");

    ASSERT_TRUE (setSetting ("rewindSeconds", "120"));
    EXPECT_EQ (getSetting ("rewindSeconds", "0"), "120");
    const auto xml = juce::parseXML (settingsFilePath());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("val"), "90");

    // A file that is not XML reads as defaults, and a write replaces it with only the key written.
    writeSettingsText ("not xml at all");
    EXPECT_EQ (getSetting ("rewindSeconds", "0"), "0");
    ASSERT_TRUE (setSetting ("characterSkin", "Tobik"));
    EXPECT_EQ (getSetting ("characterSkin", ""), "Tobik");
    EXPECT_EQ (loadSettingsXml()->getNumChildElements(), 1);
}

TEST (ProgramSettingsFile, AWriteThatCannotReachTheFileSaysSoAndChangesNothing)
{
    apptest::ScopedUserFolders folders;
    // The config folder is a plain file: no folder can be made below it.
    ASSERT_TRUE (folders.config.replaceWithText ("in the way"));
    EXPECT_FALSE (setSetting ("rewindSeconds", "30"));
    EXPECT_FALSE (saveSkillLoadout (defaultSkillLoadout));
    EXPECT_EQ (folders.config.loadFileAsString(), "in the way");
    EXPECT_EQ (getSetting ("rewindSeconds", "0"), "0");
}

TEST (ProgramSettingsFile, SkillLoadoutParsing)
{
    struct Case
    {
        juce::StringArray values; // "skillLoadout" entries in file order
        std::vector<int> expected;
    };
    const std::vector<Case> cases {
        { { "0,9,-1,3,4" }, { 0, 1, 2, 3, 4 } },          { { "0,1,2,6," }, { 0, 1, 2, 6, 0 } },
        { { "3,3,3,3,3" }, { 0, 3, 3, 3, 3 } },           { { "6,5,4,3,2" }, { 0, 5, 4, 3, 2 } },
        { { "5,1,2", "0,5,3,6,1" }, { 0, 5, 3, 6, 1 } },  // three pieces: the next entry is used
        { { "", "0,2,1,4,6" }, { 0, 2, 1, 4, 6 } },       // empty: skipped
        { { "0, 5,+3,6x,abc" }, { 0, 5, 3, 6, 0 } },      // leading blanks, signs, trailing text
        { { "0,1,2,3,4,5" }, { 0, 1, 2, 6, 4 } },         // six pieces: default
        { { "0,1,2,6,99999999999" }, { 0, 1, 2, 6, 4 } }, // out of range: the place's default
    };

    for (const auto& c : cases)
    {
        apptest::ScopedUserFolders folders;
        juce::StringArray xmlValues;
        for (const auto& v : c.values)
            xmlValues.add (valueXml ("skillLoadout", v));
        writeValues (xmlValues);
        EXPECT_EQ (ids (loadSkillLoadout()), c.expected) << c.values.joinIntoString (" | ");
    }

    {
        apptest::ScopedUserFolders folders;
        EXPECT_EQ (ids (loadSkillLoadout()), (std::vector<int> { 0, 1, 2, 6, 4 })); // no file
        writeSettingsText ("<PROPERTIES skillLoadout=\"0,5,5,5,5\"><");             // not XML
        EXPECT_EQ (ids (loadSkillLoadout()), (std::vector<int> { 0, 1, 2, 6, 4 }));
        writeSettingsText ("<PROPERTIES skillLoadout=\"0,5,5,5,5\"/>"); // root attributes are not read
        EXPECT_EQ (ids (loadSkillLoadout()), (std::vector<int> { 0, 1, 2, 6, 4 }));
    }
}

TEST (ProgramSettingsFile, SkillLoadoutRoundTrip)
{
    apptest::ScopedUserFolders folders;
    ASSERT_TRUE (setSetting ("rewindSeconds", "30"));
    const SkillLoadout loadout { SkillID::settings, SkillID::audioLab, SkillID::rewind, SkillID::audioDoctor,
                                 SkillID::record };
    ASSERT_TRUE (saveSkillLoadout (loadout));
    EXPECT_EQ (getSetting ("skillLoadout", ""), "0,5,3,6,1");
    EXPECT_EQ (loadSkillLoadout(), loadout);
    EXPECT_EQ (getSetting ("rewindSeconds", ""), "30"); // the other keys stay
}

TEST (ProgramSettingsFile, NumbersAndChoices)
{
    struct IntCase
    {
        const char* text;
        int value;
    };
    for (const auto& c : std::vector<IntCase> { { "42", 42 },
                                                { "  -5", -5 },
                                                { "+7x", 7 },
                                                { "abc", 0 },
                                                { "", 0 },
                                                { "- 3", 0 },
                                                { "12 34", 12 },
                                                { "99999999999", 2147483647 },
                                                { "-99999999999", -2147483647 - 1 } })
        EXPECT_EQ (parseSettingInt (c.text), c.value) << c.text;

    EXPECT_EQ (rewindSecondsFromSetting ("-5", 60), 60);
    EXPECT_EQ (rewindSecondsFromSetting ("0", 60), 60);
    EXPECT_EQ (rewindSecondsFromSetting ("abc", 60), 60);
    EXPECT_EQ (rewindSecondsFromSetting ("90", 60), 90);

    EXPECT_EQ (exportModeFromSetting ("4", 1), 1);
    EXPECT_EQ (exportModeFromSetting ("abc", 1), 1);
    EXPECT_EQ (exportModeFromSetting ("0", 1), 1);
    EXPECT_EQ (exportModeFromSetting ("3", 1), 3);

    for (const char* pibo : { "pibo", "Pibo", "PIBO", "pIbO" })
        EXPECT_EQ (characterSkinFromSetting (pibo), 1) << pibo;
    for (const char* other : { "Tobik", "", "Pibo ", "Pib", "Piboo" })
        EXPECT_EQ (characterSkinFromSetting (other), 0) << other;
}

TEST (ProgramSettingsFile, RecordingFolder)
{
    apptest::ScopedUserFolders folders;
    const auto desktop = folders.home.getChildFile ("Desktop");
    ASSERT_TRUE (desktop.createDirectory());

    EXPECT_EQ (recordingFolder(), desktop);

    const auto chosen = folders.root.getChildFile ("takes");
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (setSetting ("recordingDirectory", chosen.getFullPathName()));
    EXPECT_EQ (recordingFolder(), chosen);

    // A chosen folder that is gone gives the desktop, as for a recording, and is not made again: when its drive
    // comes back, it is used again.
    ASSERT_TRUE (chosen.deleteRecursively());
    EXPECT_EQ (recordingFolder(), desktop);
    EXPECT_FALSE (chosen.exists());
    EXPECT_EQ (getSetting ("recordingDirectory", ""), chosen.getFullPathName()); // the stored value stays
    ASSERT_TRUE (chosen.createDirectory());
    EXPECT_EQ (recordingFolder(), chosen);
}

// Every output (recordings, the Audio Doctor's exports and projects, the Audio Lab's exports) goes where a
// recording goes: without a desktop folder one is made, never the home folder itself; when it cannot be made,
// the music folder.
TEST (ProgramSettingsFile, OutputsGoWhereRecordingsGoWithoutADesktopFolder)
{
    apptest::ScopedUserFolders folders;
    const auto desktop = folders.home.getChildFile ("Desktop");
    ASSERT_FALSE (desktop.exists());

    EXPECT_EQ (recordingFolder(), desktop) << "the home folder is no output folder";
    EXPECT_TRUE (desktop.isDirectory());
    EXPECT_EQ (recordingFolder(), RecordingFiles::resolveFolder().folder);

    // A file where the desktop folder should be: the music folder, made as well.
    ASSERT_TRUE (desktop.deleteRecursively());
    ASSERT_TRUE (desktop.replaceWithText ("not a folder"));
    const auto music = folders.home.getChildFile ("Music");
    EXPECT_EQ (recordingFolder(), music);
    EXPECT_TRUE (music.isDirectory());
    EXPECT_EQ (recordingFolder(), RecordingFiles::resolveFolder().folder);
}
