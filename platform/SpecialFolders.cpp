/*
 * Finds folders from environment variables, the user-dirs.dirs file and fixed paths, asking again
 * at each call and keeping nothing. The lookups build on each other: userDirectory takes the home
 * folder from userHome and the settings file from applicationData, which itself falls back to
 * userHome, and has parseUserDirsEntry pick the entry out of the text.
 */
#include "platform/SpecialFolders.h"

#include "platform/FileAttributes.h"

#include <cstdlib>

namespace veldranix::platform
{

namespace
{
    // An unset variable and one set to nothing both come back empty, so callers need a single
    // test.
    juce::String environment (const char* name)
    {
        if (const char* value = std::getenv (name))
            return juce::String::fromUTF8 (value);
        return {};
    }

    juce::File userDirectory (const char* key, const char* fallbackName)
    {
        const auto home = SpecialFolders::userHome();
        const auto userDirs = SpecialFolders::applicationData().getChildFile ("user-dirs.dirs");

        // A small regular file: a named pipe or a device there is never read or waited on.
        juce::MemoryBlock text;
        if (FileAttributes::readRegularFile (userDirs.getFullPathName(), 64 * 1024, text))
        {
            const auto path = SpecialFolders::parseUserDirsEntry (text.toString(), key, home);
            // An entry counts only if it names an existing directory; otherwise the fallback
            // folder is tried, then home, so the result may be the home folder itself.
            if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
                return juce::File (path);
        }

        const auto fallback = home.getChildFile (fallbackName);
        return fallback.isDirectory() ? fallback : home;
    }
} // namespace

juce::File SpecialFolders::userHome()
{
    const auto home = environment ("HOME");
    // A relative HOME is passed over, since juce::File expects an absolute path.
    if (home.isNotEmpty() && juce::File::isAbsolutePath (home))
        return juce::File (home);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File SpecialFolders::applicationData()
{
    const auto config = environment ("XDG_CONFIG_HOME");
    if (config.isNotEmpty() && juce::File::isAbsolutePath (config))
        return juce::File (config);
    return userHome().getChildFile (".config");
}

juce::File SpecialFolders::desktop() { return userDirectory ("XDG_DESKTOP_DIR", "Desktop"); }

juce::File SpecialFolders::music() { return userDirectory ("XDG_MUSIC_DIR", "Music"); }

juce::File SpecialFolders::documents() { return userDirectory ("XDG_DOCUMENTS_DIR", "Documents"); }

juce::Array<juce::File> SpecialFolders::vst3Folders()
{
    return { userHome().getChildFile (".vst3"), juce::File ("/usr/local/lib/vst3"), juce::File ("/usr/lib/vst3") };
}

juce::File SpecialFolders::defaultVst3Folder()
{
    // The order of vst3Folders decides: the user's folder wins over the system ones if it exists.
    for (const auto& folder : vst3Folders())
        if (folder.isDirectory())
            return folder;
    // Returned even when it does not exist, so callers must not take its presence for granted.
    return juce::File ("/usr/lib/vst3");
}

juce::String SpecialFolders::parseUserDirsEntry (const juce::String& userDirsText, const juce::String& key,
                                                 const juce::File& home)
{
    for (auto line : juce::StringArray::fromLines (userDirsText))
    {
        line = line.trim();
        // The "=" is part of the match, so a longer key that merely begins with this one is not
        // taken. The first matching line wins.
        if (line.startsWithChar ('#') || ! line.startsWith (key + "="))
            continue;

        auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
        // "$HOME" is 5 characters long: with home /home/user, the line XDG_MUSIC_DIR="$HOME/Audio"
        // loses its quotes, leaves "/Audio" after the cut and gives /home/user/Audio.
        if (value.startsWith ("$HOME"))
            value = home.getFullPathName() + value.substring (5);
        return value;
    }
    return {};
}

} // namespace veldranix::platform
