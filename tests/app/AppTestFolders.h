#pragma once

#include <gtest/gtest.h>

#include "tests/common/UniqueTempFolder.h"

#include <stdlib.h>

namespace apptest
{
/** A home and a config folder of the test's own: HOME and XDG_CONFIG_HOME point into a fresh temporary folder for
    the life of the object, so the settings file and the desktop of the test never touch the user's. */
struct ScopedUserFolders
{
    ScopedUserFolders()
    {
        root = veldranix::test::createUniqueTempFolder ("veldranix_app_");
        home = root.getChildFile ("home");
        config = home.getChildFile (".config");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedUserFolders() { root.deleteRecursively(); }

    juce::File root, home, config;
};
} // namespace apptest
