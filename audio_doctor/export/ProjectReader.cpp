#include "audio_doctor/export/ProjectReader.h"

#include "audio_doctor/engine/AnalysisViewChoice.h"
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/export/JsonTextReader.h"
#include "audio_doctor/export/JsonValues.h"
#include "audio_doctor/export/ProjectPaths.h"
#include "audio_doctor/export/ProjectSaveLeftovers.h"
#include "audio_doctor/export/SignalSpecReader.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "platform/FileAttributes.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr juce::int64 maxManifestBytes = 64 * 1024 * 1024;

    /** The slot a project text names: trimmed, blanks, '_' and '-' removed, lower-cased, then
        exactly "drya" ... "wetc"; -1 for anything else. */
    int projectSlotForToken (const juce::String& text)
    {
        const auto token = text.trim().removeCharacters (" _-").toLowerCase();
        static const char* const tokens[] = { "drya", "dryb", "dryc", "weta", "wetb", "wetc" };
        for (int slot = 0; slot < numSourceSlots; ++slot)
            if (token == tokens[slot])
                return slot;
        return -1;
    }

    bool readManifest (const juce::File& manifest, juce::var& root, juce::String& error)
    {
        const auto path = manifest.getFullPathName();
        if (! manifest.existsAsFile())
        {
            error = "Audio Doctor project manifest not found: " + path;
            return false;
        }

        // Only a regular file (a named pipe or a device is never read or waited for), and only as
        // large as a manifest can sensibly be.
        const auto size = platform::FileAttributes::fileSize (path);
        if (size < 0)
        {
            error = "Audio Doctor project manifest is not a regular file: " + path;
            return false;
        }
        if (size > maxManifestBytes)
        {
            error = "Audio Doctor project manifest is larger than " + juce::String (maxManifestBytes / (1024 * 1024))
                    + " MiB: " + path;
            return false;
        }

        juce::MemoryBlock bytes;
        if (! platform::FileAttributes::readRegularFile (path, maxManifestBytes, bytes))
        {
            error = "Audio Doctor project manifest could not be read: " + path;
            return false;
        }

        // Text past one of the reader's limits is named by the limit it passed, not called invalid.
        const JsonTextReader::Limits limits;
        const auto parsed =
            JsonTextReader::parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), root, limits);
        if (parsed.failed() && parsed.getErrorMessage().contains ("Too many distinct property names"))
        {
            error = "Audio Doctor project manifest has more than " + juce::String (limits.maxDistinctNames)
                    + " distinct member names, more than a project holds: " + path;
            return false;
        }
        if (parsed.failed() && parsed.getErrorMessage().contains ("Nesting too deep"))
        {
            error = "Audio Doctor project manifest nests more than " + juce::String (limits.maxDepth)
                    + " levels deep, deeper than a project goes: " + path;
            return false;
        }
        if (parsed.failed() || ! root.isObject() || root.isArray())
        {
            error = "Audio Doctor project manifest is not valid JSON: " + path;
            return false;
        }
        return true;
    }

    bool anySource (const AudioDoctorProject& project)
    {
        for (const auto& source : project.sources)
            if (source != nullptr)
                return true;
        return false;
    }

    /** What the entry recorded about where the source first came from (see SourceOrigin). Texts
        longer than any path or hash this program writes are not kept. */
    void readSourceOrigin (const juce::var& entry, Asset& asset)
    {
        if (! jsonValue (entry, "sourcePathAtSaveTime").isString())
            return;

        const auto path = jsonString (entry, "sourcePathAtSaveTime", {});
        const auto hash = jsonString (entry, "sourceHash", {});
        if (path.length() > 4096 || hash.length() > 256)
            return;

        auto& origin = asset.origin;
        origin.recorded = true;
        origin.path = path;
        origin.hash = hash;

        const auto spec = jsonValue (entry, "generatedSignalSpec");
        origin.generated = jsonString (entry, "sourceType", {}) == "generated" && spec.isObject() && ! spec.isArray();
        if (origin.generated)
            origin.spec = normaliseSignalSpec (readSignalSpec (spec));
    }

    /** The slot an "audioFiles" entry names by its "slot" text (or "label" without one); -1 for an entry
        that is no object or whose slot is no text naming a slot (a number names none). */
    int entrySlot (const juce::var& entry)
    {
        const auto token = jsonHas (entry, "slot") ? jsonValue (entry, "slot") : jsonValue (entry, "label");
        return entry.isObject() && ! entry.isArray() && token.isString() ? projectSlotForToken (token.toString()) : -1;
    }

    /** What an entry left out is called in its message: its saved name, else its file's name; bounded. */
    juce::String entryName (const juce::var& entry)
    {
        for (const auto* key : { "name", "relativePath" })
            if (const auto value = jsonValue (entry, key); value.isString() && value.toString().trim().isNotEmpty())
            {
                const auto text = value.toString().trim().fromLastOccurrenceOf ("/", false, false);
                return text.length() > 120 ? text.substring (0, 117) + "..." : text;
            }
        return {};
    }

    bool loadAudioFiles (const juce::var& root, AudioDoctorProject& project, juce::String& error, ProgressSpan progress)
    {
        const auto entries = jsonValue (root, "audioFiles");
        if (! entries.isArray())
        {
            error = "Audio Doctor project has no audioFiles array.";
            return false;
        }

        // One entry a slot: a longer list is not a project this program wrote, and each entry costs a decode.
        if (entries.size() > numSourceSlots)
        {
            error = "Audio Doctor project lists " + juce::String (entries.size())
                    + " audio files; a project holds at most " + juce::String (numSourceSlots) + ".";
            return false;
        }

        const auto count = entries.getArray()->size();
        for (int index = 0; index < count; ++index)
        {
            const auto& entry = entries.getArray()->getReference (index);
            const auto entryProgress =
                progress.part ((float) index / (float) count, (float) (index + 1) / (float) count);
            const auto slot = entrySlot (entry);
            if (slot < 0)
            {
                // Left out, and said so: the rest of the project opens without it.
                const auto name = entryName (entry);
                project.warnings.add ("Audio file entry " + juce::String (index + 1)
                                      + (name.isNotEmpty() ? " (" + name + ")" : juce::String())
                                      + " names no source slot: left out");
                continue;
            }

            const auto label = sourceSlotLabel (slot);
            const auto relativePath = jsonString (entry, "relativePath", {});
            const auto projectAudioPath = jsonString (entry, "projectAudioPath", {});
            const auto file = resolveProjectAudioFile (project.folder, relativePath, projectAudioPath);
            if (file == juce::File())
            {
                // The message names the file the entry leads to first, where it names one.
                const auto lookedFor = projectAudioFileLookedFor (project.folder, relativePath, projectAudioPath);
                error = "Saved project audio file is missing for " + label
                        + (lookedFor != juce::File() ? ": " + lookedFor.getFullPathName() : juce::String ("."));
                return false;
            }

            auto asset = std::make_unique<Asset>();
            juce::String message;
            if (! loadAudioFileAsset (file, *asset, message, entryProgress))
            {
                error = progress.isCancelled() ? juce::String (loadCancelledMessage)
                                               : "Could not load " + label + " from project: " + message;
                return false;
            }

            const auto name = jsonString (entry, "name", {});
            if (name.isNotEmpty())
                asset->name = name;

            readSourceOrigin (entry, *asset);

            // A project moved without its audio still opens from the paths it was saved with,
            // but the user is told which source came from elsewhere; the next save copies it in.
            // Links are followed first: an audio folder that is a link to another place is elsewhere too.
            if (! platform::FileAttributes::isWithin (file.getFullPathName(), project.folder.getFullPathName()))
                project.warnings.add (label + " was read from outside the project folder: " + file.getFullPathName()
                                      + " (saving the project copies it in)");

            project.sources[(size_t) slot] = std::move (asset);
        }

        if (anySource (project))
            return true;

        error = "Audio Doctor project did not contain any loadable audio files.";
        return false;
    }

    /** "pluginA" to "pluginC": an entry that is no object, or whose "fileOrIdentifier" is no text, is left out and
        said so; the WET rendered by it is kept, as for a bundle that is missing. An absent or null entry is an empty
        slot. */
    void readPluginEntries (const juce::var& root, AudioDoctorProject& project)
    {
        for (int slot = 0; slot < numPluginSlots; ++slot)
        {
            const auto entry = jsonValue (root, pluginSlotKey (slot));
            if (! jsonHas (root, pluginSlotKey (slot)))
                continue;

            juce::String problem;
            if (! entry.isObject() || entry.isArray())
                problem = "entry is not an object";
            else if (jsonHas (entry, "fileOrIdentifier") && ! jsonValue (entry, "fileOrIdentifier").isString())
                problem = "entry's fileOrIdentifier is not text";

            if (problem.isEmpty())
            {
                project.plugins[(size_t) slot] = entry;
                continue;
            }

            // The WET stays, as for a plug-in whose bundle is missing: its audio is what the project saved, and a
            // later save keeps it.
            auto warning = "Plugin " + pluginSlotLetter (slot) + " " + problem + ": left out";
            if (project.sources[(size_t) (wetA + slot)] != nullptr)
                warning << "; " << sourceSlotLabel (wetA + slot) << " is kept";
            project.warnings.add (warning);
        }
    }

    /** Each plug-in slot's render record; a WET whose record does not hold is not kept. */
    void readRenderRecords (AudioDoctorProject& project)
    {
        for (int slot = 0; slot < numPluginSlots; ++slot)
        {
            const auto& plugin = project.plugins[(size_t) slot];
            if (jsonString (plugin, "fileOrIdentifier", {}).trim().isEmpty())
                continue;

            auto& wet = project.sources[(size_t) (wetA + slot)];
            juce::StringArray problems;
            const auto record = readProjectRenderRecord (plugin, wet.get(), problems);
            project.renderRecords[(size_t) slot] = record;
            if (problems.isEmpty())
                continue;

            auto warning = "Plugin " + pluginSlotLetter (slot) + " " + problems.joinIntoString (", ");
            if (jsonFlag (plugin, "rendered", false) && ! record.rendered && wet != nullptr)
            {
                warning << "; " << sourceSlotLabel (wetA + slot) << " was not restored: render it again";
                wet.reset();
            }
            project.warnings.add (warning);
        }
    }

    void readDisplaySlots (const juce::var& root, AudioDoctorProject& project)
    {
        const auto entries = jsonValue (root, "displaySlots");
        project.displaySlotsGiven = entries.isArray();
        if (! project.displaySlotsGiven)
            return;

        for (int position = 0; position < juce::jmin (3, entries.size()); ++position)
        {
            const auto& entry = entries[position];
            const auto slot = projectSlotForToken (jsonHas (entry, "slot") ? jsonString (entry, "slot", {})
                                                                           : jsonString (entry, "source", {}));
            if (slot >= 0)
                project.displaySlots[(size_t) position] = slot;
        }
    }

    void readRouting (const juce::var& root, AudioDoctorProject& project)
    {
        const auto routing = jsonValue (root, "renderRouting");
        project.routing.mixMode = jsonValue (routing, "mode").isString() && jsonString (routing, "mode", {}) == "mix";

        const auto routes = jsonValue (routing, "routes");
        if (! routes.isArray())
            return;

        for (const auto& route : *routes.getArray())
        {
            const auto slot = juce::jmax (0, pluginSlotForLetter (jsonString (route, "pluginSlot", {})));

            std::vector<SourceSlot> listed;
            const auto inputs = jsonValue (route, "inputs");
            if (inputs.isArray())
                for (const auto& input : *inputs.getArray())
                    if (const auto dry = projectSlotForToken (input.toString()); isDrySlot (dry))
                        listed.push_back ((SourceSlot) dry);

            // The routed DRYs in DRY order, as the workspace holds them, then the routing rule.
            auto& routes = project.routing;
            routes.setRoutedInputs (slot, listed);
            routes.setRoutedInputs (slot, RenderRouting::ruledInputs (routes.getRoutedInputs (slot), routes.mixMode));
        }
    }

    void readLayerFitSelection (const juce::var& root, AudioDoctorProject& project)
    {
        const auto selection = jsonValue (root, "layerFitFusion");
        project.hasLayerFitSelection = selection.isObject() && ! selection.isArray();
        if (! project.hasLayerFitSelection)
            return;

        auto& view = project.view;
        view.stemTexts = { jsonString (selection, "stem1", "Auto"), jsonString (selection, "stem2", "Auto"),
                           jsonString (selection, "stem3", "Off") };
        view.bounceText = jsonString (selection, "bounce", "Auto");
        view.figureText = jsonString (selection, "figure", "Critical Band Terrain");
    }

    float finiteOr (double value, float fallback)
    {
        return std::isfinite (value) && std::abs (value) < 1.0e9 ? (float) value : fallback;
    }

    void readViewState (const juce::var& root, AudioDoctorProject& project)
    {
        auto& view = project.view;
        view.viewToken = jsonString (root, "view", {});
        view.themeText = jsonString (root, "theme", "Dark");
        view.bandText = jsonString (root, "bandMode", "Bands Off");
        view.terrainCamera = (int) parseTerrainCamera (jsonString (root, "terrainCamera", "diagonal"));
        view.terrainTimeReversed = jsonFlag (root, "terrainTimeReversed", false);
        view.terrainProjectionEnabled =
            jsonFlag (root, "terrainProjectionEnabled", analysisViewForToken (view.viewToken).projection);
        view.spatialTimePositionSeconds =
            juce::jmax (0.0f, finiteOr (jsonDouble (root, "spatialTimePositionSeconds", 0.0), 0.0f));

        const auto yaw = jsonDouble (root, "dodecahedronCrystalYawRadians", std::nan (""));
        const auto pitch = jsonDouble (root, "dodecahedronCrystalPitchRadians", std::nan (""));
        project.hasCrystalYaw = std::isfinite (yaw) && std::abs (yaw) < 1.0e6;
        project.hasCrystalPitch = std::isfinite (pitch) && std::abs (pitch) < 1.0e6;
        if (project.hasCrystalYaw)
            view.crystalYawRadians = (float) yaw;
        if (project.hasCrystalPitch)
            view.crystalPitchRadians = (float) pitch;
    }
} // namespace

bool readAudioDoctorProject (const juce::File& path, AudioDoctorProject& project, juce::String& error,
                             ProgressSpan progress)
{
    project = {};

    // What killed saves of this project left beside it goes first (a project stopped in the middle
    // of its swap comes back).
    const auto named = path.getFileName().equalsIgnoreCase (projectManifestName) ? path.getParentDirectory() : path;
    const auto putBack = isProjectPath (named) ? tidyInterruptedProjectSaves (named) : juce::File();

    const auto manifest = findProjectManifest (path);

    // A project that could not be put back (its folder cannot be changed) is still whole where it was set aside.
    if (const auto aside = isProjectPath (named) ? projectSetAside (named) : juce::File(); aside != juce::File())
    {
        error = "Audio Doctor project " + named.getFileName() + " could not be put back in "
                + named.getParentDirectory().getFullPathName() + ", which cannot be changed. A save that did not "
                + "finish had moved it aside: it is kept whole, unchanged, in " + aside.getFullPathName();
        return false;
    }

    juce::var root;
    if (! readManifest (manifest, root, error))
        return false;

    if (jsonHas (root, "projectType"))
    {
        const auto type = jsonString (root, "projectType", {});
        if (type.isNotEmpty() && type != projectTypeName)
        {
            error = "This is not an Audio Doctor project: " + manifest.getFullPathName();
            return false;
        }
    }

    project.folder = manifest.getParentDirectory();
    if (! loadAudioFiles (root, project, error, progress))
    {
        project.sources = {};
        return false;
    }

    readPluginEntries (root, project);
    readRenderRecords (project);
    if (! anySource (project))
    {
        project = {};
        error = "Audio Doctor project did not contain any loadable audio files.";
        return false;
    }

    readDisplaySlots (root, project);
    readRouting (root, project);
    readLayerFitSelection (root, project);
    readViewState (root, project);

    // The user hears that the project had been hidden, and where from.
    if (putBack != juce::File())
        project.warnings.insert (0, named.getFileName() + " was put back from " + putBack.getFileName()
                                        + ", where a save that did not finish had moved it");

    error = {};
    return true;
}

} // namespace veldranix::audio_doctor
