#pragma once

#include "tests/common/UniqueTempFolder.h"

namespace veldranix::test
{

/** A fresh folder of its own in the system's temporary folder (see createUniqueTempFolder),
    deleted with everything in it when the object goes. */
struct ScopedTempFolder
{
    explicit ScopedTempFolder (const juce::String& prefix = "veldranix_test_")
        : folder (createUniqueTempFolder (prefix))
    {
    }

    ~ScopedTempFolder() { folder.deleteRecursively(); }

    ScopedTempFolder (const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator= (const ScopedTempFolder&) = delete;

    juce::File folder;
};

} // namespace veldranix::test
