#include "style/FontFolder.h"

#include <cstdlib>

juce::File programFontFolder() { return juce::File ("/usr/share/fonts/truetype/dejavu"); }

void useProgramFontFolder()
{
    const auto folder = programFontFolder();
    if (! folder.getChildFile ("DejaVuSans.ttf").existsAsFile())
        return;

    // The font engine reads this variable when it builds its list; one that is set already is kept.
    ::setenv ("JUCE_FONT_PATH", folder.getFullPathName().toRawUTF8(), 0);
}

juce::File programSansFontFile (bool bold)
{
    const auto folder = programFontFolder();
    const auto listed = juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {});

    if (listed != folder.getFullPathName())
        return {};

    const auto file = folder.getChildFile (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    return file.existsAsFile() ? file : juce::File();
}
