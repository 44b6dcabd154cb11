// Settings files that cannot be read safely (deep nesting, entities of a document type declaration, devices,
// named pipes, oversized or broken text) are set aside beside themselves, told once, and the defaults are used;
// the framework's parser never sees them.
#include <gtest/gtest.h>

#include "app/state/ProgramSettings.h"
#include "app/state/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include "tests/app/AppTestFolders.h"
#include "tests/common/HostileAudioFiles.h"

#include <sys/stat.h>

namespace
{
/** Drops what earlier tests of this process left to be told. */
void forgetEarlierNotices()
{
    // Setting a handler hands over the notices kept so far, so one that ignores its text empties
    // that store. The null handler then restores the state in which new notices are kept.
    SettingsFile::setNoticeHandler ([] (const juce::String&) {});
    SettingsFile::setNoticeHandler (nullptr);
}

/** Collects the notices told while it lives (and those kept for a handler until it is made). */
struct ToldNotices
{
    // Initialised before the constructor body runs, so it can already take the kept notices that
    // arrive while the handler is being set.
    juce::StringArray texts;
    ToldNotices()
    {
        SettingsFile::setNoticeHandler ([this] (const juce::String& t) { texts.add (t); });
    }
    // The handler holds a pointer to this object, so it is removed before texts is destroyed.
    ~ToldNotices() { SettingsFile::setNoticeHandler (nullptr); }
};

// Returns void because the ASSERT macros return from the function they stand in. A failure here is
// recorded but leaves only this helper, and the calling test runs on.
void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
}

// Puts inside into the file unescaped, so callers escape it themselves. The root element counts as
// one level of nesting.
juce::String properties (const juce::String& inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + inside + "</PROPERTIES>";
}

/** The entries beside the settings file that hold a set-aside file. */
juce::Array<juce::File> setAsideBeside (const juce::File& file)
{
    juce::Array<juce::File> found;
    // Folders are searched for as well as files, since one case plants a folder under the settings
    // file's name.
    for (const auto& entry :
         juce::RangedDirectoryIterator (file.getParentDirectory(), false, file.getFileName() + ".unreadable-*",
                                        juce::File::findFilesAndDirectories))
        found.add (entry.getFile());
    return found;
}

struct HostileSettings
{
    const char* name;
    // Makes the entry at the given path. The parent folder may not exist yet, so each case creates
    // it, directly or through writeText.
    std::function<void (const juce::File&)> plant;
    // The exact words expected between "could not be read safely: " and ". It was set aside as" in
    // the notice.
    juce::String problem;
};

std::vector<HostileSettings> hostileSettings()
{
    using namespace veldranix::test;
    // Each level takes seven characters, "<a>" and "</a>". Depth 100,000 gives 700,000 bytes, over
    // the limit of 262,144, so the size is the reason told. Depth 5,000 gives about 35,000 bytes,
    // which passes the size limit and reaches the nesting check.
    const auto nested = [] (int depth)
    { return properties (juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)); };
    const juce::String dtd ("it holds a document type declaration");

    // The lambdas capture by copy because they run after this function has returned, when nested
    // and dtd no longer exist.
    return {
        { "100,000 nested elements (700 kB)", [=] (const juce::File& f) { writeText (f, nested (100000)); },
          "it is larger than 256 KiB" },
        { "5,000 nested elements (35 kB)", [=] (const juce::File& f) { writeText (f, nested (5000)); },
          "its elements are nested more than 16 deep" },
        { "entity that refers to itself",
          [=] (const juce::File& f)
          {
        writeText (f, "<!DOCTYPE PROPERTIES [<!ENTITY a \"&a;\">]>"
                          + properties ("<VALUE name=\"rewindSeconds\" val=\"&a;\"/>"));
         },
          dtd },
        { "1,000-character entity referenced 5,000 times",
          [=] (const juce::File& f)
          {
        // The file stays near 16 kB, well under the size limit, yet expanding it would give 1,000
        // x 5,000 = 5,000,000 characters. The size check alone would let it through.
        writeText (f, "<!DOCTYPE PROPERTIES [<!ENTITY e \"" + juce::String::repeatedString ("x", 1000) + "\">]>"
                          + properties ("<VALUE name=\"rewindSeconds\" val=\""
                                        + juce::String::repeatedString ("&e;", 5000) + "\"/>"));
         },
          dtd },
        { "external entity of /dev/zero",
          [=] (const juce::File& f) {
        // The entity z is not declared in the file either, but the expected reason is the document
        // type declaration, so that one has to be told first.
        writeText (f, "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">" + properties ("<VALUE name=\"a\" val=\"&z;\"/>"));
         },
          dtd },
        { "entity reference without a declaration",
          [=] (const juce::File& f)
          { writeText (f, properties ("<VALUE name=\"rewindSeconds\" val=\"&undeclared;\"/>")); },
          "it holds an entity reference other than the predefined ones" },
        { "named pipe",
          [] (const juce::File& f)
          {
        f.getParentDirectory().createDirectory();
        // Opening a pipe for reading normally blocks until a writer appears, so a reader that does
        // not look at the entry's type first would hang here.
        makeNamedPipe (f);
         },
          "it is not a regular file" },
        { "link to /dev/zero",
          [] (const juce::File& f)
          {
        f.getParentDirectory().createDirectory();
        // Reading through this link would never reach an end, and the size of the target gives no
        // warning of it.
        makeLink (f, "/dev/zero");
         },
          "it is not a regular file" },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); }, "it is not a regular file" },
        { "not XML",
          [] (const juce::File& f) { writeText (f, "<PROPERTIES><VALUE name=\"a\" val=\"1\"></PROPERTIES"); },
          "it ends inside a tag" },
        { "unmatched tags", [] (const juce::File& f) { writeText (f, "<PROPERTIES><VALUE name=\"a\" val=\"1\">"); },
          "it is not XML" },
        };
}
} // namespace

TEST (SettingsFile, UnsafeProgramSettingsAreSetAsideToldOnceAndTheDefaultsUsed)
{
    for (const auto& c : hostileSettings())
    {
        SCOPED_TRACE (c.name);
        // Made anew for each case, so the set-aside entry and the fresh file of one case are not
        // found by the next.
        apptest::ScopedUserFolders folders;
        forgetEarlierNotices();
        ToldNotices told;
        const auto file = settingsFilePath();
        c.plant (file);

        struct stat before
        {
        };
        // lstat describes the link itself, where stat would follow it to /dev/zero and the inode
        // comparison below would be about the wrong entry.
        ASSERT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &before), 0);

        // Started after planting, so the cost of building the hostile text is not counted against
        // the reads.
        const veldranix::test::CostProbe cost;
        // The first read meets the hostile entry. The two after it must also give defaults without
        // adding a second notice.
        EXPECT_EQ (getSetting ("rewindSeconds", "7"), "7");
        EXPECT_EQ (getSetting ("characterSkin", "Tobik"), "Tobik");
        EXPECT_EQ (loadSkillLoadout(), defaultSkillLoadout);
        EXPECT_LT (cost.seconds(), veldranix::test::maxHostileSeconds);
        EXPECT_LT (cost.peakGrowthMegabytes(), veldranix::test::maxHostileMegabytes);

        // Set aside beside itself, the same entry (a link stays a link, a pipe a pipe), and told once.
        const auto aside = setAsideBeside (file);
        ASSERT_EQ (aside.size(), 1);
        struct stat after
        {
        };
        ASSERT_EQ (::lstat (aside[0].getFullPathName().toRawUTF8(), &after), 0);
        // An equal inode number shows that the entry was renamed, not copied and deleted.
        EXPECT_EQ (after.st_ino, before.st_ino);
        // exists() follows links, so a link is asked for separately.
        EXPECT_FALSE (file.exists() || file.isSymbolicLink());
        ASSERT_EQ (told.texts.size(), 1);
        EXPECT_EQ (told.texts[0], "The settings file " + file.getFullPathName()
                                      + " could not be read safely: " + c.problem + ". It was set aside as "
                                      + aside[0].getFileName() + " and the default settings are used.");

        // A change writes a fresh file, read back as usual.
        ASSERT_TRUE (setSetting ("rewindSeconds", "45"));
        // The fallback "7" differs from the stored "45", so the answer can only come from the new
        // file.
        EXPECT_EQ (getSetting ("rewindSeconds", "7"), "45");
        EXPECT_EQ (told.texts.size(), 1);
    }
}

TEST (SettingsFile, NoticesBeforeTheWindowAreKeptForIt)
{
    apptest::ScopedUserFolders folders;
    forgetEarlierNotices();
    writeText (settingsFilePath(), "<!DOCTYPE x>" + properties ({}));
    // No handler is set at this point, so the notice has to wait for the one made below.
    EXPECT_EQ (getSetting ("rewindSeconds", "7"), "7");

    ToldNotices told;
    ASSERT_EQ (told.texts.size(), 1);
    EXPECT_TRUE (told.texts[0].contains ("it holds a document type declaration")) << told.texts[0];
}

TEST (SettingsFile, SafeFilesAreReadAsTheFrameworkReadsThem)
{
    apptest::ScopedUserFolders folders;
    forgetEarlierNotices();
    ToldNotices told;
    writeText (settingsFilePath(),
               "<?xml version=\"1.0\"?>\n<!-- written by hand -->\n"
                   + properties ("<VALUE name=\"recordingDirectory\" val=\"/tmp/a&amp;b &lt;c&gt; &#233;&#x4e2d;\"/>"
                                 "<![CDATA[<not><an><element>]]><VALUE name=\"rewindSeconds\" val=\"30\"/>"));
    EXPECT_EQ (getSetting ("rewindSeconds", "7"), "30");
    // The predefined entities and both forms of character reference are decoded: &#233; is U+00E9,
    // bytes c3 a9 in UTF-8, and &#x4e2d; is U+4E2D, bytes e4 b8 ad. The unclosed tags inside the
    // CDATA section are text and must not count as nesting.
    EXPECT_EQ (getSetting ("recordingDirectory", {}),
               juce::String (juce::CharPointer_UTF8 ("/tmp/a&b <c> \xc3\xa9\xe4\xb8\xad")));
    EXPECT_TRUE (told.texts.isEmpty());
    EXPECT_TRUE (settingsFilePath().existsAsFile());

    // Sixteen levels are read; a blank file is no file.
    writeText (settingsFilePath(),
               properties (juce::String::repeatedString ("<a>", 15) + juce::String::repeatedString ("</a>", 15)));
    // Fifteen nested elements plus the root make sixteen, the deepest nesting still accepted.
    EXPECT_NE (SettingsFile::read (settingsFilePath()), nullptr);
    writeText (settingsFilePath(), {});
    EXPECT_EQ (SettingsFile::read (settingsFilePath()), nullptr);
    EXPECT_TRUE (told.texts.isEmpty());
}

TEST (SettingsFile, TheFrameworksFileIsCheckedWithTheXmlTextOfItsValues)
{
    apptest::ScopedUserFolders folders;
    forgetEarlierNotices();
    ToldNotices told;
    juce::PropertiesFile::Options options;
    options.applicationName = "VELDRANIX";
    options.filenameSuffix = ".settings";
    // An absolute path, so the framework's file lands in this test's own folders and not in the
    // user's.
    options.folderName = folders.config.getChildFile ("VELDRANIX").getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    const auto file = options.getDefaultFile();

    // A good file stays and reads.
    {
        juce::PropertiesFile props (options);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        // The element is stored as XML text inside the value, so this good file also passes
        // through the check of values.
        props.setValue ("audioSetup", &setup);
        props.setValue ("shouldMuteInput", false);
        ASSERT_TRUE (props.saveIfNeeded());
    }
    SettingsFile::setAsideIfUnsafe (file);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (told.texts.isEmpty());
    {
        // A new object reads the file from disk, which shows that the check left its content
        // intact.
        juce::PropertiesFile props (options);
        const auto setup = props.getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("deviceType"), "ALSA");
    }

    // XML text in a value is parsed again by the framework: an entity bomb there is set aside as well.
    writeText (file, properties ("<VALUE name=\"audioSetup\" val=\"&lt;!DOCTYPE d [&lt;!ENTITY a "
                                 "&quot;&amp;a;&quot;&gt;]&gt;&lt;d x=&quot;&amp;a;&quot;/&gt;\"/>"));
    // The outer file uses predefined entities only and passes by itself. Decoded once, the value
    // reads <!DOCTYPE d [<!ENTITY a "&a;">]><d x="&a;"/>, which only the check of the value's own
    // text can find.
    SettingsFile::setAsideIfUnsafe (file);
    EXPECT_FALSE (file.exists());
    ASSERT_EQ (told.texts.size(), 1);
    EXPECT_TRUE (told.texts[0].contains (
        "its value \"audioSetup\" is XML text that fails the same check (it holds a document type "
        "declaration)"))
        << told.texts[0];
    // Made after the file was moved away, so it starts empty and has no text to parse.
    juce::PropertiesFile props (options);
    EXPECT_EQ (props.getXmlValue ("audioSetup"), nullptr);
}
