#pragma once

#include "tests/app/AppTestFolders.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace shelltest
{
/** A fresh home, configuration and runtime folder for the programs a test starts (and this process). */
struct ProgramFolders : apptest::ScopedUserFolders
{
    ProgramFolders()
    {
        runtime = root.getChildFile ("run");
        runtime.createDirectory();
        runtime.setExecutePermission (true);
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        previousRuntime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
        work = root.getChildFile ("work");
        work.createDirectory();

        // A generated input for the sound system of the programs started here (silence, no hardware needed).
        home.getChildFile (".asoundrc")
            .replaceWithText ("pcm.veldranix_test_input {\n    type null\n"
                              "    hint { show on description \"Generated test input\" }\n}\n");
    }

    ~ProgramFolders() { ::setenv ("XDG_RUNTIME_DIR", previousRuntime.toRawUTF8(), 1); }

    juce::File runtime, work;
    juce::String previousRuntime;
};
} // namespace shelltest
