#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace veldranix::architecture
{

/** The library folders and, for each, the folders whose headers it may include: itself, what it
    uses, and what those use in turn. The README's map of the tree shows the same arrows. */
using ArrowTable = std::map<std::string, std::set<std::string>>;

/** Every library folder and the folders it uses directly. */
const ArrowTable& directArrows();

/** The same with every arrow followed to its end (and each folder allowed to include itself). */
ArrowTable allowedIncludes (const ArrowTable& direct);

/** The library folder an include path belongs to: the longest library folder that is a prefix of
    its folder ("audio_doctor/engine/Asset.h" -> "audio_doctor/engine",
    "metering/views/VUMeterComponent.h" -> "metering/views"); empty when none is. */
std::string libraryOfInclude (const std::string& includePath, const ArrowTable& table);

struct IncludeViolation
{
    std::string file; // relative to the root
    int line = 0;
    std::string include; // the quoted path
    std::string reason;
};

/** Reads every .h and .cpp file of each library folder under root, its subfolders included (a
    subfolder that is a library of its own is checked as that library), and returns each include
    of the tree (quoted, or angled with a path that starts in a folder of the tree: every library
    has the root on its include path) that the table does not allow: a folder the file's library may not use, or a path that
    names no library folder and no file beside the including one. A path that climbs with ".." is
    checked as the path it reaches from the root, and refused when it leaves the tree. */
std::vector<IncludeViolation> findIncludeViolations (const juce::File& root, const ArrowTable& direct);

/** The library folders that hold no window: DSP, analysis, rules and state, tested without a display. */
const std::set<std::string>& windowlessLibraries();

/** The headers through which the windowless libraries reach the framework's plug-in module
    (juce_audio_processors): it declares the plug-in editors and brings the GUI modules with it, so
    a windowless library hosts, describes or is a plug-in through these headers only and opens no
    editor. Paths from the root. */
const std::set<std::string>& pluginModuleDoors();

/** Reads every .h and .cpp file of each windowless library under root and returns each include
    that brings in a window: a GUI module header (juce_gui_basics, juce_gui_extra, juce_audio_utils,
    juce_audio_plugin_client, and juce_audio_processors outside the plug-in doors), or a header of
    the tree (quoted, or angled with a path of the tree) that includes one itself, directly or
    through further headers of the tree (a component header of a window library, a look and feel). */
std::vector<IncludeViolation> findWindowIncludes (const juce::File& root, const ArrowTable& direct,
                                                  const std::set<std::string>& windowless);

} // namespace veldranix::architecture
