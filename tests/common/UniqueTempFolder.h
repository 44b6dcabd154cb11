#pragma once

#include <juce_core/juce_core.h>

#include <stdlib.h>

namespace veldranix::test
{

/** Creates a new, empty folder in the system's temporary folder and returns it.
    The name is chosen and the folder made in one step (mkdtemp), so test
    processes that ctest runs side by side never share a folder. */
inline juce::File createUniqueTempFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}

} // namespace veldranix::test
