#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::bench
{

/** The build folder of the running benchmark executable (build/bench/veldranix_bench). */
inline juce::File buildFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
}

/** The source folder the build was configured from. */
inline juce::File sourceFolder()
{
    const auto cache = buildFolder().getChildFile ("CMakeCache.txt").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (cache))
        if (line.startsWith ("CMAKE_HOME_DIRECTORY:INTERNAL="))
            return juce::File (line.fromFirstOccurrenceOf ("=", false, false));
    return {};
}

/** The VELDRANIX executable of the same build. */
inline juce::File veldranixExecutable()
{
    return buildFolder().getChildFile ("app/VELDRANIX_artefacts/Release/Standalone/VELDRANIX");
}

} // namespace veldranix::bench
