#include "IncludeArrows.h"

namespace veldranix::architecture
{

const ArrowTable& directArrows()
{
    // clang-format off
    static const ArrowTable table {
        { "platform",                  {} },
        { "audio_files",               { "platform" } },
        { "style",                     {} },
        { "signal_frames",             {} },
        { "metering",                  { "platform" } },
        { "metering/views",            { "metering", "style" } },
        { "mascot",                    { "metering", "style", "audio_files" } },
        { "audio_doctor/engine",       { "platform", "audio_files", "signal_frames" } },
        { "audio_doctor/figures",      { "audio_doctor/engine", "style" } },
        { "audio_doctor/export",       { "audio_doctor/engine", "audio_doctor/figures" } },
        { "audio_doctor/jobs",         { "audio_doctor/engine", "audio_doctor/figures", "audio_doctor/export" } },
        { "audio_doctor/workspace/state", { "audio_doctor/engine", "audio_doctor/figures", "audio_doctor/export",
                                            "platform" } },
        { "audio_doctor/workspace",    { "audio_doctor/workspace/state", "audio_doctor/engine", "audio_doctor/figures",
                                         "audio_doctor/export", "style", "platform" } },
        { "audio_lab",                 { "platform", "audio_files", "style", "signal_frames" } },
        { "app/state",                 { "platform", "style" } },
        { "app",                       { "app/state", "platform", "audio_files", "style", "metering", "metering/views", "mascot",
                                         "audio_doctor/engine", "audio_doctor/figures", "audio_doctor/export",
                                         "audio_doctor/jobs", "audio_doctor/workspace/state", "audio_doctor/workspace",
                                         "audio_lab" } },
    };
    // clang-format on
    return table;
}

ArrowTable allowedIncludes (const ArrowTable& direct)
{
    ArrowTable allowed;

    for (const auto& [folder, uses] : direct)
    {
        std::set<std::string> reached { folder };
        std::vector<std::string> pending (uses.begin(), uses.end());

        while (! pending.empty())
        {
            const auto next = pending.back();
            pending.pop_back();

            if (! reached.insert (next).second)
                continue;

            if (const auto found = direct.find (next); found != direct.end())
                pending.insert (pending.end(), found->second.begin(), found->second.end());
        }

        allowed[folder] = reached;
    }

    return allowed;
}

std::string libraryOfInclude (const std::string& includePath, const ArrowTable& table)
{
    const auto slash = includePath.find_last_of ('/');

    if (slash == std::string::npos)
        return {};

    const auto folder = includePath.substr (0, slash);
    std::string best;

    for (const auto& entry : table)
    {
        const auto& library = entry.first;
        const bool isPrefix = folder == library
                              || (folder.size() > library.size() && folder.compare (0, library.size(), library) == 0
                                  && folder[library.size()] == '/');

        if (isPrefix && library.size() > best.size())
            best = library;
    }

    return best;
}

namespace
{
    // What follows the directive of an #include line, trimmed ("<...>" or "\"...\""); empty for any other line.
    juce::String includeArgument (const juce::String& line)
    {
        const auto trimmed = line.trimStart();

        if (! trimmed.startsWith ("#"))
            return {};

        const auto directive = trimmed.substring (1).trimStart();

        if (! directive.startsWith ("include"))
            return {};

        return directive.substring (7).trimStart();
    }

    // The path between the delimiters of an #include line ("..." or <...>), or empty.
    std::string delimitedPath (const juce::String& rest, juce::juce_wchar open, juce::juce_wchar close)
    {
        if (! rest.startsWithChar (open))
            return {};

        const auto end = rest.indexOfChar (1, close);
        return end > 1 ? rest.substring (1, end).toStdString() : std::string();
    }

    // Whether a path starts with the first folder of a library of the tree ("audio_doctor/...").
    bool startsInTree (const std::string& path)
    {
        const auto first = path.substr (0, path.find ('/'));

        for (const auto& entry : directArrows())
            if (entry.first.substr (0, entry.first.find ('/')) == first)
                return true;

        return false;
    }

    // The path of an include of the tree, or empty: a quoted include, or an angled one that names a
    // folder of the tree (every library has the repository root on its include path, so
    // <audio_doctor/jobs/JobJson.h> reaches the same header as the quoted form).
    std::string treeInclude (const juce::String& line)
    {
        const auto rest = includeArgument (line);

        if (auto quoted = delimitedPath (rest, '"', '"'); ! quoted.empty())
            return quoted;

        if (auto angled = delimitedPath (rest, '<', '>');
            angled.find ('/') != std::string::npos && startsInTree (angled))
            return angled;

        return {};
    }
} // namespace

namespace
{
    // Every .h and .cpp file of a library: those in its folder and in any subfolder that is not a
    // library of its own (mascot/art, app/plugin_probe), in path order.
    juce::Array<juce::File> filesOfLibrary (const juce::File& root, const std::string& library, const ArrowTable& table)
    {
        juce::Array<juce::File> files;

        for (const auto& file : root.getChildFile (library).findChildFiles (juce::File::findFiles, true, "*.h;*.cpp"))
        {
            const auto folder = file.getParentDirectory().getRelativePathFrom (root).replaceCharacter ('\\', '/');

            if (libraryOfInclude (folder.toStdString() + "/x", table) == library)
                files.add (file);
        }

        files.sort();
        return files;
    }

    // An include that climbs with ".." is checked as the path it reaches, from the root; empty when
    // it leaves the tree.
    std::string reachedPath (const juce::File& root, const juce::File& includer, const std::string& include)
    {
        const auto reached = includer.getParentDirectory().getChildFile (juce::String (include));

        if (! reached.isAChildOf (root))
            return {};

        return reached.getRelativePathFrom (root).replaceCharacter ('\\', '/').toStdString();
    }

    // Calls visit (library, file, its path from the root, line number, line) for every line of every
    // file of the libraries that have a folder under the root, library by library in path order.
    template <typename Visit>
    void forEachLineOfLibraries (const juce::File& root, const std::vector<std::string>& libraries,
                                 const ArrowTable& table, Visit&& visit)
    {
        for (const auto& library : libraries)
        {
            if (! root.getChildFile (library).isDirectory())
                continue;

            for (const auto& file : filesOfLibrary (root, library, table))
            {
                juce::StringArray lines;
                lines.addLines (file.loadFileAsString());
                const auto relative = file.getRelativePathFrom (root).replaceCharacter ('\\', '/').toStdString();

                for (int i = 0; i < lines.size(); ++i)
                    visit (library, file, relative, i + 1, lines[i]);
            }
        }
    }
} // namespace

std::vector<IncludeViolation> findIncludeViolations (const juce::File& root, const ArrowTable& direct)
{
    const auto allowed = allowedIncludes (direct);
    std::vector<std::string> libraries;
    for (const auto& entry : allowed)
        libraries.push_back (entry.first);

    std::vector<IncludeViolation> violations;

    const auto checkLine = [&] (const std::string& library, const juce::File& file, const std::string& relative,
                                int lineNumber, const juce::String& line)
    {
        auto include = treeInclude (line);

        if (include.empty())
            return;

        const auto shown = include;

        if (include.find ("..") != std::string::npos)
        {
            include = reachedPath (root, file, include);

            if (include.empty())
            {
                violations.push_back ({ relative, lineNumber, shown, "leaves the source tree" });
                return;
            }

            if (! root.getChildFile (juce::String (include)).existsAsFile())
            {
                violations.push_back ({ relative, lineNumber, shown, "names no file" });
                return;
            }
        }

        const auto target = libraryOfInclude (include, direct);

        if (target.empty())
        {
            if (! file.getSiblingFile (include).existsAsFile())
                violations.push_back ({ relative, lineNumber, shown, "names no library folder" });
        }
        else if (allowed.at (library).count (target) == 0)
        {
            violations.push_back ({ relative, lineNumber, shown, library + " may not use " + target });
        }
    };

    forEachLineOfLibraries (root, libraries, direct, checkLine);

    return violations;
}

const std::set<std::string>& windowlessLibraries()
{
    static const std::set<std::string> folders {
        "metering",  "audio_doctor/engine", "audio_doctor/export", "audio_doctor/jobs", "audio_doctor/workspace/state",
        "app/state", "signal_frames"
    };
    return folders;
}

const std::set<std::string>& pluginModuleDoors()
{
    static const std::set<std::string> doors { "audio_doctor/engine/hosting/PluginModule.h",
                                               "metering/VELDRANIXAudioProcessor.h" };
    return doors;
}

namespace
{
    // The module of an #include <module/...> line, or empty.
    std::string angledModule (const juce::String& line)
    {
        const auto rest = includeArgument (line);

        if (! rest.startsWithChar ('<'))
            return {};

        return rest.substring (1).upToFirstOccurrenceOf ("/", false, false).toStdString();
    }

    // The framework's plug-in hosting module declares the editor classes and brings the GUI
    // modules with it, so it counts as a window everywhere but in the doors named above.
    const std::string pluginModule = "juce_audio_processors";

    bool isWindowModule (const std::string& module)
    {
        return module == "juce_gui_basics" || module == "juce_gui_extra" || module == "juce_audio_utils"
               || module == "juce_audio_plugin_client" || module == pluginModule;
    }

    std::string pathFromRoot (const juce::File& root, const juce::File& file)
    {
        return file.getRelativePathFrom (root).replaceCharacter ('\\', '/').toStdString();
    }

    // Whether an include of a module brings a window into the file that holds it.
    bool bringsWindow (const std::string& module, const std::string& includerFromRoot)
    {
        return isWindowModule (module)
               && ! (module == pluginModule && pluginModuleDoors().count (includerFromRoot) > 0);
    }

    // The file a quoted include of includer names: its path from the root (also when it climbs with
    // ".."), else a file beside the includer; a file that does not exist when it names none.
    juce::File includedFile (const juce::File& root, const juce::File& includer, const std::string& include)
    {
        if (include.find ("..") != std::string::npos)
            return includer.getParentDirectory().getChildFile (juce::String (include));

        const auto fromRoot = root.getChildFile (juce::String (include));
        return fromRoot.existsAsFile() ? fromRoot : includer.getSiblingFile (juce::String (include));
    }

    // Whether a header of the tree brings in a GUI module, itself or through the headers it
    // includes; results are kept per file, and a cycle counts as windowless.
    class WindowReach
    {
    public:
        explicit WindowReach (const juce::File& rootToUse) : root (rootToUse) {}

        bool reachesWindow (const juce::File& header)
        {
            const auto key = header.getFullPathName().toStdString();

            if (const auto found = known.find (key); found != known.end())
                return found->second;

            known[key] = false;
            bool reaches = false;

            if (header.existsAsFile() && header.isAChildOf (root))
            {
                juce::StringArray lines;
                lines.addLines (header.loadFileAsString());

                for (const auto& line : lines)
                {
                    if (bringsWindow (angledModule (line), pathFromRoot (root, header)))
                        reaches = true;
                    else if (const auto include = treeInclude (line); ! include.empty())
                        reaches = reachesWindow (includedFile (root, header, include));

                    if (reaches)
                        break;
                }
            }

            known[key] = reaches;
            return reaches;
        }

    private:
        juce::File root;
        std::map<std::string, bool> known;
    };
} // namespace

std::vector<IncludeViolation> findWindowIncludes (const juce::File& root, const ArrowTable& direct,
                                                  const std::set<std::string>& windowless)
{
    std::vector<IncludeViolation> violations;
    WindowReach reach (root);

    const auto checkLine = [&] (const std::string& library, const juce::File& file, const std::string& relative,
                                int lineNumber, const juce::String& line)
    {
        if (const auto module = angledModule (line); bringsWindow (module, relative))
        {
            violations.push_back ({ relative, lineNumber, module, library + " holds no window" });
        }
        else if (const auto include = treeInclude (line);
                 ! include.empty() && reach.reachesWindow (includedFile (root, file, include)))
        {
            violations.push_back ({ relative, lineNumber, include, "brings a window into " + library });
        }
    };

    forEachLineOfLibraries (root, { windowless.begin(), windowless.end() }, direct, checkLine);

    return violations;
}

} // namespace veldranix::architecture
