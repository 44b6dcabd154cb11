// The libraries depend on each other in one direction only: each folder's quoted includes are
// checked against the arrows of the tree's map.

#include "IncludeArrows.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace veldranix::architecture;

namespace
{
// A throwaway source tree in a temp folder of its own, deleted with everything in it when the
// object goes out of scope. The table tests build one for each case, so a file written for one
// case can't change the verdict on the next.
struct ScratchTree
{
    juce::File root;

    ScratchTree() : root (veldranix::test::createUniqueTempFolder ("veldranix_arrows_")) {}

    ~ScratchTree() { root.deleteRecursively(); }

    // The path is relative to the scratch root and may name folders that don't exist yet; they are
    // created before the file is written into them. A second write to the same path replaces the
    // text.
    void write (const char* path, const juce::String& text) const
    {
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }
};

// One line of text for each violation, in the form file:line: "include" (reason), so a failing
// expectation shows where to look. No violations give an empty string.
juce::String describe (const std::vector<IncludeViolation>& violations)
{
    juce::String text;
    for (const auto& v : violations)
        text << v.file << ":" << v.line << ": \"" << v.include << "\" (" << v.reason << ")\n";
    return text;
}
} // namespace

TEST (IncludeArrows, TheTreeFollowsItsArrows)
{
    const juce::File root (VELDRANIX_SOURCE_DIR);
    // A wrong root would hold no sources, the scan would find nothing to object to and the test
    // would pass without checking anything. A folder known to be in the tree rules that out first.
    ASSERT_TRUE (root.getChildFile ("audio_doctor/engine").isDirectory());

    const auto violations = findIncludeViolations (root, directArrows());
    EXPECT_TRUE (violations.empty()) << describe (violations);
}

TEST (IncludeArrows, EveryLibraryFolderOfTheBuildIsInTheTable)
{
    // A folder that joins the build adds its row to the table (and to the README's map).
    const juce::File root (VELDRANIX_SOURCE_DIR);
    const auto buildList = root.getChildFile ("CMakeLists.txt").loadFileAsString();
    const auto start = buildList.indexOf ("set(VELDRANIX_LIBRARY_FOLDERS");
    // A CMakeLists.txt that can't be read loads as an empty string, so a missing file and a
    // renamed variable both end here with -1.
    ASSERT_GE (start, 0);
    // The list runs from the set command to the first closing bracket after it, so a bracket
    // inside the list, even in a CMake comment, would cut it short.
    const auto list = buildList.substring (start, buildList.indexOf (start, ")"));

    juce::StringArray folders;
    folders.addTokens (list.fromFirstOccurrenceOf ("VELDRANIX_LIBRARY_FOLDERS", false, false), " \n\t", {});
    // Line breaks and indentation between the names leave empty tokens behind, which would
    // otherwise be looked up as folders.
    folders.removeEmptyStrings();
    ASSERT_FALSE (folders.isEmpty());

    // The check goes one way: a folder of the build without a row fails, while a row whose folder
    // isn't in the build goes unnoticed here.
    for (const auto& folder : folders)
        EXPECT_EQ (directArrows().count (folder.toStdString()), 1u) << folder;
}

TEST (IncludeArrows, ForbiddenIncludesAreFound)
{
    // One source file and the verdict on it: file is its path below the scratch root, text its
    // whole content, and allowed means that no violation may be reported.
    struct Case
    {
        const char* file;
        const char* text;
        bool allowed;
    };

    // The arrows are followed through: the jobs reach platform by way of the engine. Most included
    // headers don't exist in the scratch tree, so a path that starts with a library's folder is
    // judged by that folder. A path relative to the including file needs a real header:
    // "../engine/Asset.h" from audio_doctor/jobs leads to audio_doctor/engine/Asset.h and passes,
    // while "../engine/Missing.h" is reported although it points into the file's own library.
    const Case cases[] = {
        { "audio_doctor/engine/A.cpp", "#include \"audio_doctor/engine/B.h\"\n", true },
        { "audio_doctor/engine/A.cpp", "#include \"platform/FileAttributes.h\"\n", true },
        { "audio_doctor/engine/A.cpp", "#include \"audio_doctor/figures/ChartKit.h\"\n", false }, // upwards
        { "audio_doctor/engine/A.cpp", "  #  include \"audio_doctor/jobs/JobJson.h\"\n", false }, // spaced directive
        { "audio_doctor/jobs/A.cpp", "#include \"platform/SpecialFolders.h\"\n", true },          // through the engine
        { "audio_doctor/jobs/A.cpp", "#include \"audio_doctor/workspace/Content.h\"\n", false },  // sideways
        { "audio_doctor/export/A.cpp", "#include \"style/ThemeColours.h\"\n", true },             // through the figures
        { "audio_lab/A.cpp", "#include \"audio_doctor/engine/Asset.h\"\n", false },
        { "metering/A.cpp", "#include \"metering/views/VUMeterComponent.h\"\n", false }, // a sub-library above
        { "metering/views/A.cpp", "#include \"metering/FrameQueue.h\"\n", true },
        { "style/A.cpp", "#include \"metering/FrameQueue.h\"\n", false },
        { "mascot/A.cpp", "#include \"Beside.h\"\n", true }, // a file beside it
        { "mascot/A.cpp", "#include \"Missing.h\"\n", false },
        { "mascot/A.cpp", "#include <juce_core/juce_core.h>\n", true },
        { "mascot/A.cpp", "// #include \"audio_doctor/jobs/JobJson.h\"\n", true }, // a comment
        { "app/A.cpp", "#include \"audio_doctor/workspace/Content.h\"\n", true },
        { "mascot/art/A.cpp", "#include \"audio_doctor/jobs/JobJson.h\"\n", false }, // a subfolder is its library's
        { "mascot/art/A.cpp", "#include \"mascot/FacePath.h\"\n", true },
        { "audio_doctor/engine/hosting/A.cpp", "#include \"audio_doctor/jobs/JobJson.h\"\n", false },
        { "audio_doctor/engine/hosting/A.cpp", "#include \"audio_doctor/engine/Asset.h\"\n", true },
        { "app/plugin_probe/A.cpp", "#include \"audio_doctor/engine/Asset.h\"\n", true },
        { "audio_doctor/workspace/state/A.cpp", "#include \"audio_doctor/workspace/Content.h\"\n",
          false }, // a sub-library below its parent
        { "audio_doctor/workspace/A.cpp", "#include \"audio_doctor/workspace/state/State.h\"\n", true },
        { "app/state/A.cpp", "#include \"app/StandalonePiboEditor.h\"\n", false },
        { "app/state/A.cpp", "#include \"metering/FrameQueue.h\"\n", false },
        { "audio_doctor/jobs/A.cpp", "#include \"../engine/Asset.h\"\n", true },    // climbs to what it uses
        { "audio_doctor/engine/A.cpp", "#include \"../jobs/JobJson.h\"\n", false }, // climbs upwards
        { "audio_doctor/engine/A.cpp", "#include \"../engine/../jobs/JobJson.h\"\n", false },
        { "audio_doctor/engine/A.cpp", "#include \"../engine/Missing.h\"\n", false },
        { "mascot/A.cpp", "#include \"../../Outside.h\"\n", false }, // leaves the tree
        { "audio_doctor/engine/A.cpp", "#include <audio_doctor/jobs/JobJson.h>\n",
          false }, // angled, the root is on the path
        { "audio_doctor/jobs/A.cpp", "#include <audio_doctor/engine/Asset.h>\n", true },
        { "style/A.cpp", "#include <metering/FrameQueue.h>\n", false },
    };

    for (const auto& c : cases)
    {
        ScratchTree tree;
        // The targets of the relative includes in the table. They include nothing themselves, so
        // whatever the scan reports comes from the file of the case.
        tree.write ("mascot/Beside.h", "#pragma once\n");
        tree.write ("audio_doctor/engine/Asset.h", "#pragma once\n");
        tree.write ("audio_doctor/jobs/JobJson.h", "#pragma once\n");
        tree.write (c.file, c.text);

        const auto violations = findIncludeViolations (tree.root, directArrows());
        EXPECT_EQ (violations.empty(), c.allowed) << c.file << " " << c.text << describe (violations);

        // Taking front() of an empty vector is undefined, so the place is checked only when
        // something was reported.
        if (! violations.empty())
        {
            EXPECT_EQ (violations.front().file, c.file);
            // Lines count from 1, and each text of the table is a single line.
            EXPECT_EQ (violations.front().line, 1);
        }
    }
}

TEST (IncludeArrows, TheWindowlessLibrariesHoldNoWindow)
{
    const juce::File root (VELDRANIX_SOURCE_DIR);
    // As above, the folders must be there, or a scan that visits nothing would count as a pass.
    ASSERT_TRUE (root.getChildFile ("audio_doctor/workspace/state").isDirectory());
    ASSERT_TRUE (root.getChildFile ("app/state").isDirectory());

    // A library listed as windowless under a name without a row in the arrows, after a rename for
    // instance, fails here by name.
    for (const auto& library : windowlessLibraries())
        EXPECT_EQ (directArrows().count (library), 1u) << library;

    const auto violations = findWindowIncludes (root, directArrows(), windowlessLibraries());
    EXPECT_TRUE (violations.empty()) << describe (violations);
}

TEST (IncludeArrows, WindowIncludesAreFound)
{
    // The same shape as in the test of the arrows, but allowed now means that the file brings in
    // no window module, neither directly nor through the headers it includes.
    struct Case
    {
        const char* file;
        const char* text;
        bool allowed;
    };

    // Quoted and angled headers of the tree are followed. For "Beside.h" the way is
    // app/state/Beside.h, then style/Look.h, then juce_gui_extra, and A.cpp is reported. Cycle.h
    // and Loop.h include each other, so the search must remember where it has been or it would not
    // end.
    const Case cases[] = {
        { "app/state/A.cpp", "#include <juce_gui_basics/juce_gui_basics.h>\n", false },
        { "app/state/A.h", "  #  include <juce_gui_extra/juce_gui_extra.h>\n", false },
        { "audio_doctor/jobs/A.cpp", "#include <juce_audio_utils/juce_audio_utils.h>\n", false },
        { "app/state/A.cpp", "#include <juce_graphics/juce_graphics.h>\n", true },
        { "audio_doctor/workspace/state/A.cpp", "#include \"style/Look.h\"\n", false }, // a header that brings one
        { "app/state/A.cpp", "#include \"Beside.h\"\n", false },                        // two headers deep
        { "audio_doctor/workspace/state/A.cpp", "#include \"audio_doctor/engine/Asset.h\"\n", true },
        { "app/state/A.cpp", "#include \"app/state/Cycle.h\"\n", true },                  // a cycle ends
        { "app/state/A.cpp", "// #include <juce_gui_basics/juce_gui_basics.h>\n", true }, // a comment
        { "app/A.cpp", "#include <juce_gui_basics/juce_gui_basics.h>\n", true },          // a window library
        { "audio_doctor/workspace/A.cpp", "#include \"style/Look.h\"\n", true },
        { "app/state/A.cpp", "#include <style/Look.h>\n", false }, // angled, of the tree
        { "audio_doctor/jobs/A.h", "#include <juce_audio_processors/juce_audio_processors.h>\n",
          false }, // brings the GUI modules
        { "audio_doctor/export/A.h", "#include \"audio_doctor/engine/Hosting.h\"\n",
          false }, // a header that includes it
        { "audio_doctor/export/A.h", "#include \"audio_doctor/engine/hosting/PluginModule.h\"\n",
          true }, // through the door
        { "metering/A.cpp", "#include \"metering/VELDRANIXAudioProcessor.h\"\n", true },
        { "audio_doctor/engine/hosting/A.cpp", "#include <juce_gui_basics/juce_gui_basics.h>\n",
          false }, // the hosting subfolder is the engine's, windowless too
        { "audio_doctor/engine/hosting/A.h", "#include <juce_audio_processors/juce_audio_processors.h>\n",
          false }, // only the door itself may
        { "audio_doctor/engine/PluginModule.h", "#include <juce_audio_processors/juce_audio_processors.h>\n",
          false }, // the door's old place is none
    };

    for (const auto& c : cases)
    {
        ScratchTree tree;
        tree.write ("style/Look.h", "#pragma once\n#include <juce_gui_extra/juce_gui_extra.h>\n");
        tree.write ("app/state/Beside.h", "#pragma once\n#include \"style/Look.h\"\n");
        tree.write ("app/state/Cycle.h", "#pragma once\n#include \"app/state/Loop.h\"\n");
        tree.write ("app/state/Loop.h", "#pragma once\n#include \"app/state/Cycle.h\"\n");
        tree.write ("audio_doctor/engine/Asset.h", "#pragma once\n#include <juce_audio_basics/juce_audio_basics.h>\n");
        tree.write ("audio_doctor/engine/hosting/PluginModule.h",
                    "#pragma once\n#include <juce_audio_processors/juce_audio_processors.h>\n");
        tree.write ("audio_doctor/engine/Hosting.h",
                    "#pragma once\n#include <juce_audio_processors/juce_audio_processors.h>\n");
        tree.write ("metering/VELDRANIXAudioProcessor.h",
                    "#pragma once\n#include <juce_audio_processors/juce_audio_processors.h>\n");
        tree.write (c.file, c.text);

        auto violations = findWindowIncludes (tree.root, directArrows(), windowlessLibraries());
        const auto relative = std::string (c.file);
        // Some of the fixed headers are violations in their own right: Beside.h lies in a
        // windowless library and reaches a window through Look.h. Without this filter no case
        // could come out empty. The order of the remaining entries is kept.
        violations.erase (std::remove_if (violations.begin(), violations.end(),
                                          [&] (const IncludeViolation& v) { return v.file != relative; }),
                          violations.end());

        EXPECT_EQ (violations.empty(), c.allowed) << c.file << " " << c.text << describe (violations);

        if (! violations.empty())
        {
            EXPECT_EQ (violations.front().line, 1);
        }
    }
}

// The longest matching folder wins, so metering/views is found before metering. Only whole folder
// names match: meteringx is not metering. A path below none of the folders gives an empty string.
TEST (IncludeArrows, LibraryOfAnInclude)
{
    const auto& table = directArrows();
    EXPECT_EQ (libraryOfInclude ("audio_doctor/engine/Asset.h", table), "audio_doctor/engine");
    EXPECT_EQ (libraryOfInclude ("metering/views/VUMeterComponent.h", table), "metering/views");
    EXPECT_EQ (libraryOfInclude ("metering/FrameQueue.h", table), "metering");
    EXPECT_EQ (libraryOfInclude ("meteringx/FrameQueue.h", table), "");
    EXPECT_EQ (libraryOfInclude ("Local.h", table), "");
}
