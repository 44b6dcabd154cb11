/*
 * Turns the parsed JSON of a job into an AudioDoctorJob, with one small reader per section that
 * returns its part by value. Conversion and checking are separate passes over the same JSON: the
 * readers fill the job first, then a NumberCheck walks the tree and keeps the path of the first
 * value that holds no number. The passes share no key list, so a numeric key added to a reader
 * must also be added to the check, or a bad value goes unreported. The source forms chosen here
 * decide which branch JobSourceStep later takes.
 */
#include "audio_doctor/jobs/JobReader.h"

#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/export/SignalSpecReader.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobPluginReader.h"
#include "audio_doctor/jobs/JobPlugins.h"
#include "audio_doctor/jobs/JobThesisFigures.h"
#include "audio_doctor/jobs/JobViewOptions.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    /** Finds the first value that the job converts to a number but that holds none. */
    struct NumberCheck
    {
        // Empty until the first failure and never overwritten afterwards, so the order of the
        // calls decides which key is reported.
        juce::String badKey;

        // path is put directly before the name, so it must be empty or end in its own dot:
        // "export." and "width" give "export.width". The lists hold many alternative spellings, so
        // this relies on isNumericJobValue accepting what jobJsonValue returns for an absent key.
        void keys (const juce::var& object, const juce::String& path, std::initializer_list<const char*> names)
        {
            for (auto* name : names)
                if (badKey.isEmpty() && ! isNumericJobValue (jobJsonValue (object, name)))
                    badKey = path + name;
        }

        // Calls fn with each element and its path prefix, counted from zero: the second entry of
        // "displaySlots" gets "displaySlots[1].". A value that is no array is passed over without
        // an error.
        template <typename Fn>
        void each (const juce::var& array, const juce::String& path, Fn&& fn)
        {
            if (auto* elements = array.getArray())
                for (int i = 0; i < elements->size(); ++i)
                    fn (elements->getReference (i), path + "[" + juce::String (i) + "].");
        }

        // Used for the job's root, for "export" and for each thesis request, since view options
        // can stand in all three places.
        void viewOptions (const juce::var& object, const juce::String& path)
        {
            keys (object, path,
                  { "timePosition", "timePositionSeconds", "spatialTimePosition", "spatialTimePositionSeconds", "yaw",
                    "cameraYaw", "crystalYaw", "crystalYawRadians", "pitch", "cameraPitch", "crystalPitch",
                    "crystalPitchRadians" });
        }

        // Covers the two alpha values and the bounds of each band, giving paths such as
        // "export.bandHighlight.bands[0].minHz".
        void bandHighlight (const juce::var& object, const juce::String& path)
        {
            const auto value = jobJsonValue (object, "bandHighlight");
            keys (value, path + "bandHighlight.", { "inactiveAlpha", "overlayAlpha" });
            each (jobJsonValue (value, "bands"), path + "bandHighlight.bands",
                  [this] (const juce::var& band, const juce::String& p) {
                keys (band, p, { "minHz", "maxHz" });
            });
        }

        // Both object names are checked, whichever of them the conversion takes, so a bad number
        // under either one fails the job.
        void layerFit (const juce::var& object, const juce::String& path)
        {
            for (auto* key : { "layerFitFusion", "maskingFusion" })
                keys (jobJsonValue (object, key), path + key + ".",
                      { "criticalBandCount", "bandCount", "preferredBandCount", "integrationTimeMs",
                        "dominanceThresholdDb", "gateDbBelowPeak", "upwardSpreadWeight", "upwardSlopeDbPerBark",
                        "upwardSpreadSlopeDbPerBark", "downwardSlopeDbPerBark", "downwardSpreadSlopeDbPerBark",
                        "maskingRiskRangeDb", "interauralCoherenceWeight" });
        }

        // Signal numbers can stand directly in the object or in a nested "params", so one list is
        // applied to both. The direct keys go first: when "seed" is bad in both places, the path
        // without "params." is reported.
        void signal (const juce::var& object, const juce::String& path)
        {
            const std::initializer_list<const char*> names { "sampleRate",
                                                             "channels",
                                                             "seconds",
                                                             "levelDb",
                                                             "level",
                                                             "frequencyHz",
                                                             "frequency",
                                                             "startHz",
                                                             "startFrequencyHz",
                                                             "endHz",
                                                             "endFrequencyHz",
                                                             "phaseDegrees",
                                                             "phase",
                                                             "harmonicCount",
                                                             "harmonics",
                                                             "harmonicRolloffDb",
                                                             "rolloffDb",
                                                             "seed",
                                                             "noiseAmount",
                                                             "modRateHz",
                                                             "modDepth",
                                                             "curve",
                                                             "bodyHz",
                                                             "bodyDecayMs",
                                                             "crackHz",
                                                             "crackAmount",
                                                             "noiseBandLowHz",
                                                             "noiseBandHighHz",
                                                             "transientMs",
                                                             "fundamentalHz",
                                                             "decayMs",
                                                             "tailBandLowHz",
                                                             "tailBandHighHz",
                                                             "damping",
                                                             "earlyReflectionAmount",
                                                             "stereoWidth",
                                                             "chargeStartSec",
                                                             "shotTimeSec",
                                                             "tailStartSec",
                                                             "stageBalance",
                                                             "fundamentalAHz",
                                                             "fundamentalBHz",
                                                             "detuneCents",
                                                             "overlapAmount" };
            keys (object, path, names);
            keys (jobJsonValue (object, "params"), path + "params.", names);
        }

        // Goes by the keys alone and not by the source kind that readSlotSource picks. A bad
        // number in "generateSignal" is therefore reported even when the slot also has a path and
        // would load that file.
        void source (const juce::var& object, const juce::String& path)
        {
            keys (jobJsonValue (object, "selection"), path + "selection.", { "start", "end" });
            for (auto* key : { "edits", "edit" })
                keys (jobJsonValue (object, key), path + key + ".",
                      { "start", "end", "trimStartS", "trimEndS", "fadeInMs", "fadeOutMs" });
            for (auto* key : { "generateSignal", "signal" })
                signal (jobJsonValue (object, key), path + key + ".");
        }

        // Checks one figure request, with path naming the request itself, so that a nested window
        // is reported as, for example, "thesisFigures[0].windows[1].start".
        void thesisRequest (const juce::var& request, const juce::String& path)
        {
            viewOptions (request, path);
            keys (request, path,
                  { "startSeconds", "windowStartSeconds", "spatialWindowStartSeconds", "endSeconds", "windowEndSeconds",
                    "spatialWindowEndSeconds" });
            bandHighlight (request, path);
            layerFit (request, path);
            for (auto* key : { "windows", "spatialWindows" })
                each (jobJsonValue (request, key), path + key,
                      [this] (const juce::var& w, const juce::String& p)
                      {
                    keys (w, p,
                          { "spatialWindowStartSeconds", "startSeconds", "start", "spatialWindowEndSeconds",
                            "endSeconds", "end", "spatialTimePositionSeconds", "timePositionSeconds", "timePosition" });
                });
        }
    };

    /** The path of the first value that the job converts to a number but that holds none; empty
        when there is none. */
    juce::String firstNonNumericKey (const juce::var& job)
    {
        // One check object serves all the calls below, which is what makes the first failure in
        // this order win over later ones. A bad "schemaVersion" hides a bad "dry.selection.start"
        // until it is corrected.
        NumberCheck check;
        const auto exportObject = jobJsonValue (job, "export");

        check.keys (job, {}, { "schemaVersion" });
        check.viewOptions (job, {});
        check.viewOptions (exportObject, "export.");
        check.keys (exportObject, "export.", { "width", "height", "floorDb", "ceilingDb" });
        check.bandHighlight (job, {});
        check.bandHighlight (exportObject, "export.");
        check.layerFit (job, {});

        // The tail may also be the word "auto", in any letter case and with spaces around it, so "
        // Auto " skips the number check. Any other text goes through it like the rest.
        const auto tail = jobJsonValue (jobJsonValue (job, "render"), "tailSeconds");
        if (! (tail.isString() && tail.toString().trim().equalsIgnoreCase ("auto")))
            check.keys (jobJsonValue (job, "render"), "render.", { "tailSeconds" });

        // The slots and the older "dry" and signal forms are all checked, although readSources
        // uses just one form. A bad number in an unused "dry" still fails a job that has
        // "sources".
        const auto sources = jobJsonValue (job, "sources");
        for (int slot = dryA; slot <= dryC; ++slot)
            check.source (jobJsonValue (sources, sourceSlotKey (slot)), "sources." + sourceSlotKey (slot) + ".");
        check.source (jobJsonValue (job, "dry"), "dry.");
        check.signal (jobJsonValue (job, "generateSignal"), "generateSignal.");
        check.signal (jobJsonValue (job, "signal"), "signal.");

        check.each (jobJsonValue (job, "displaySlots"), "displaySlots",
                    [&check] (const juce::var& entry, const juce::String& p) { check.keys (entry, p, { "slot" }); });

        // Pointers are kept so that the path can be chosen by address: only the root has no
        // "export." prefix. The root is searched before "export".
        const juce::var* const places[] = { &job, &exportObject };
        for (const auto* place : places)
            for (auto* key : { "thesisFigures", "thesisFigure" })
            {
                const auto value = jobJsonValue (*place, key);
                const juce::String path = (place == &job ? juce::String() : juce::String ("export.")) + key;
                // A request can be a single object or an array of them. The array form puts an
                // index in the path, as in "thesisFigures[2].startSeconds"; the single form gives
                // "thesisFigure.startSeconds".
                if (value.isArray())
                    check.each (value, path,
                                [&check] (const juce::var& r, const juce::String& p) { check.thesisRequest (r, p); });
                else
                    check.thesisRequest (value, path + ".");
            }

        return check.badKey;
    }

    /** The crop of a source: present when "selection" is an object (an array too, which has no
        bounds). */
    std::optional<JobSourceSelection> readSelection (const juce::var& source)
    {
        const auto selection = jobJsonValue (source, "selection");
        if (! selection.isObject())
            return std::nullopt;

        // A bound is assigned only when its key is present, so a missing start or end keeps the
        // default of JobSourceSelection and does not turn into 0.0.
        JobSourceSelection crop;
        if (jobJsonHas (selection, "start"))
            crop.start = jobJsonDouble (selection, "start", 0.0);
        if (jobJsonHas (selection, "end"))
            crop.end = jobJsonDouble (selection, "end", 0.0);
        return crop;
    }

    /** "edits", else "edit"; void when neither is an object. */
    juce::var readEdit (const juce::var& source)
    {
        // The fallback depends on the type and not on the key being there: an "edits" that holds
        // text or a number still lets "edit" be used.
        auto edit = jobJsonValue (source, "edits");
        if (! edit.isObject())
            edit = jobJsonValue (source, "edit");
        // An array passes this test and is handed on as it is; applySourceEdits replaces it with
        // an empty object before the edit is applied.
        return edit.isObject() ? edit : juce::var();
    }

    /** One slot of a "sources" job: a path first, else "generateSignal", else "signal". */
    JobSource readSlotSource (const juce::var& value)
    {
        // A value that is no object returns the untouched default, which JobSourceStep skips when
        // given is false.
        JobSource source;
        if (! value.isObject())
            return source;

        // Set before a path or signal is looked for, so an object with neither still counts as
        // given, with its kind left at the default.
        source.given = true;
        source.path = jobJsonString (value, "path", {});
        if (source.path.isNotEmpty())
        {
            source.kind = JobSource::Kind::file;
        }
        else
        {
            // Reached only with an empty path. "signal" is tried when "generateSignal" is missing
            // or is not an object.
            auto signal = jobJsonValue (value, "generateSignal");
            if (! signal.isObject())
                signal = jobJsonValue (value, "signal");
            if (signal.isObject())
            {
                source.kind = JobSource::Kind::signal;
                source.signal = readSignalSpec (signal);
            }
        }

        // Crop and edit are read for files and signals alike, because loadSource applies them to
        // whichever asset it ends up with.
        source.selection = readSelection (value);
        source.edit = readEdit (value);
        return source;
    }

    // Chooses exactly one form and returns at the first match: "sources", then "dry" with a path,
    // then a signal at the root. The forms are never merged. An empty "sources" object already
    // selects the slots form, so such a job fails for want of dryA even if "dry" holds a usable
    // path.
    JobSources readSources (const juce::var& job)
    {
        JobSources sources;

        if (const auto slots = jobJsonValue (job, "sources"); slots.isObject())
        {
            sources.form = JobSources::Form::slots;
            for (int slot = dryA; slot <= dryC; ++slot)
                sources.dry[(size_t) slot] = readSlotSource (jobJsonValue (slots, sourceSlotKey (slot)));
            return sources;
        }

        // "dry" must be an object with a non-empty path to be chosen. With an empty path the
        // search goes on to the root signals.
        const auto dry = jobJsonValue (job, "dry");
        if (const auto path = jobJsonString (dry, "path", {}); dry.isObject() && path.isNotEmpty())
        {
            sources.form = JobSources::Form::legacyFile;
            // The older forms know a single source, so only dryA is filled and the other DRY slots
            // keep their defaults.
            auto& source = sources.dry[dryA];
            source.given = true;
            source.kind = JobSource::Kind::file;
            source.path = path;
            source.selection = readSelection (dry);
            source.edit = readEdit (dry);
            return sources;
        }

        // Unlike a slot's signal, a root signal gets neither crop nor edit; JobSourceStep just
        // generates it.
        for (auto* key : { "generateSignal", "signal" })
            if (const auto signal = jobJsonValue (job, key); signal.isObject())
            {
                sources.form = JobSources::Form::legacySignal;
                sources.dry[dryA].given = true;
                sources.dry[dryA].kind = JobSource::Kind::signal;
                sources.dry[dryA].signal = readSignalSpec (signal);
                return sources;
            }

        // Nothing matched, so form keeps its default and the source step has to deal with it.
        return sources;
    }

    /** Up to three entries, each a slot key or {"slot": 1..3, "source": key}; an entry naming no
        source slot leaves its position as it was. */
    std::array<juce::String, 3> readDisplaySlots (const juce::var& job)
    {
        // The defaults stand for every position that no valid entry replaces. A single entry for
        // slot 2 that names "wetC" gives dryA, wetC, wetB.
        std::array<juce::String, 3> displaySlots { juce::String ("dryA"), juce::String ("wetA"),
                                                   juce::String ("wetB") };

        auto* entries = jobJsonValue (job, "displaySlots").getArray();
        if (entries == nullptr)
            return displaySlots;

        // Entries after the third are ignored, even if their "slot" names one of the first
        // positions.
        for (int position = 0; position < juce::jmin (3, entries->size()); ++position)
        {
            const auto& entry = entries->getReference (position);
            // A plain text entry fills the position it has in the array; only an object can choose
            // another one.
            int index = position;
            juce::String token;

            // Arrays also pass isObject, so they are excluded here and treated as text. For an
            // object, "slot" counts from one: 2.9 is cut to 2 and gives index 1, 0 gives -1 and is
            // limited to 0, and 7 gives 6 and is limited to 2. Without "slot", position + 1 is
            // used, which leads back to the entry's own position.
            if (entry.isObject() && ! entry.isArray())
            {
                // Cut toward zero, then limited to the three positions (before any integer conversion).
                index = clampToInt (std::trunc (jobJsonDouble (entry, "slot", position + 1)) - 1.0, 0, 2, position);
                token = normaliseSlotToken (jobJsonString (entry, "source", {}));
            }
            else
            {
                token = normaliseSlotToken (entry.toString());
            }

            // A negative result means that the token names no source slot. When two entries choose
            // the same position, the later valid one wins.
            if (sourceSlotForKey (token) >= 0)
                displaySlots[(size_t) index] = token;
        }

        return displaySlots;
    }

    // Only the path depends on the value being an object. The state and parameter readers are
    // called with whatever the key holds, so they must cope with a missing plug-in entry.
    JobPluginSlot readPluginSlot (const juce::var& job, int slot)
    {
        JobPluginSlot plugin;
        const auto object = jobJsonValue (job, pluginSlotKey (slot));
        if (object.isObject())
            plugin.path = jobPluginPathText (object);
        plugin.state = readJobPluginState (object);
        plugin.params = readJobPluginParameters (jobJsonValue (object, "params"));
        return plugin;
    }

    // Gathers the routing of the three plug-in slots. Inputs and chain are looked up by the WET
    // key, while the decision to render goes by the plug-in key, so the two must not be swapped.
    JobRender readRender (const juce::var& job)
    {
        JobRender render;
        render.mixRouting = isMixRoutingMode (job);

        for (int letter = 0; letter < 3; ++letter)
        {
            // Adding the letter to wetA requires the WET slots to be consecutive in the slot
            // numbering.
            const auto wetKey = sourceSlotKey (wetA + letter);
            auto& route = render.routes[(size_t) letter];
            route.inputs = routedInputsForPlugin (job, wetKey);

            const auto entry = jobJsonValue (jobJsonValue (job, "renderRouting"), wetKey);
            const auto chain = jobJsonValue (entry, "chain");
            // A chain name is taken from the job only when the routing entry is an object that has
            // one; an empty text counts as given. Otherwise the name is built from "pluginChain"
            // and the slot's letter.
            route.chain = (entry.isObject() && ! chain.isVoid() && ! chain.isUndefined())
                              ? chain.toString()
                              : "pluginChain" + pluginSlotLetter (letter);

            render.rendersSlot[(size_t) letter] = jobRendersPluginSlot (job, pluginSlotKey (letter));
        }

        // A bad tail leaves its message in tailError, inside the job. It is not returned from
        // here, and readAudioDoctorJob does not turn it into a failure of its own.
        readRenderTailSeconds (job, render.tailSeconds, render.tailError);
        return render;
    }

    // The readers get the job's root and not a section of it, so finding a value that may stand
    // elsewhere, such as in "export", is up to them.
    JobViewSettings readViewSettings (const juce::var& job)
    {
        JobViewSettings view;
        view.views = readViews (job);
        view.terrainCamera = readJobTerrainCamera (job);
        view.timeReversed = readJobTimeReversed (job);
        view.timeWindow = readJobTimeWindow (job);
        view.timePosition = readJobTimePosition (job);
        view.yaw = readJobYaw (job);
        view.pitch = readJobPitch (job);
        view.sharedScale = readJobSharedScale (job);
        view.bandHighlight = readBandHighlight (job, {});
        view.layerFit = readJobLayerFit (job, {});
        return view;
    }

    JobFigureSettings readFigureSettings (const juce::var& job)
    {
        const auto exportObject = jobJsonValue (job, "export");

        JobFigureSettings figures;
        figures.preset = exportPresetName (job);
        // The preset has to be read first: the style is derived from it, and it also stands in for
        // a missing theme.
        figures.style = exportFigureStyle (figures.preset);
        // The preset name is used only when the "theme" key is absent. A theme that is present is
        // taken as it is written, even when it is empty.
        figures.theme = jobJsonHas (exportObject, "theme") ? jobJsonString (exportObject, "theme", {}) : figures.preset;
        figures.colormap = jobJsonString (exportObject, "colormap", {});
        figures.fixedDbScale = jobJsonFlag (exportObject, "fixedDbScale", false);
        figures.floorDb = jobJsonDouble (exportObject, "floorDb", -80.0);
        figures.ceilingDb = jobJsonDouble (exportObject, "ceilingDb", 0.0);
        figures.width = exportFigureWidth (job);
        figures.height = exportFigureHeight (job);
        // A note at the root takes precedence over one in "export", and an empty root note still
        // counts, which lets a job blank out the other.
        figures.processingNote = jobJsonHas (job, "processingNote")
                                     ? jobJsonString (job, "processingNote", {})
                                     : jobJsonString (exportObject, "processingNote", {});
        return figures;
    }

    // "sessionId" wins over "sessionName". The optional keeps a job that names no session apart
    // from one that gives an empty name.
    std::optional<juce::String> readSessionId (const juce::var& job)
    {
        for (auto* key : { "sessionId", "sessionName" })
            if (jobJsonHas (job, key))
                return jobJsonString (job, key, {});

        return std::nullopt;
    }
} // namespace

// Success and failure differ only in the result and the error text: the conversion has finished
// before the check begins. On success error is left as it was, so a caller must go by the result
// and not by whether error is empty.
bool readAudioDoctorJob (const juce::var& root, AudioDoctorJob& job, juce::String& error)
{
    // Clears whatever a reused job held. Without this, the thesis requests appended below would
    // pile up on those of an earlier read.
    job = {};
    // A job without a version counts as version 1.
    job.schemaVersion = truncateToInt (jobJsonDouble (root, "schemaVersion", 1.0));
    job.sessionId = readSessionId (root);
    job.outputFolder = jobJsonString (jobJsonValue (root, "export"), "outDir", {});
    job.sources = readSources (root);
    job.displaySlots = readDisplaySlots (root);
    for (int slot = 0; slot < 3; ++slot)
        job.plugins[(size_t) slot] = readPluginSlot (root, slot);
    job.render = readRender (root);
    job.view = readViewSettings (root);
    job.figures = readFigureSettings (root);
    // Each request is read together with the root, so readThesisRequest can see the job's own
    // settings as well as those of the request.
    for (const auto& request : readThesisFigureRequests (root))
        job.thesisRequests.push_back (readThesisRequest (root, request));

    // Works on the raw JSON because the typed job can no longer show whether a number was written
    // there or came from a default.
    const auto badKey = firstNonNumericKey (root);
    if (badKey.isEmpty())
        return true;

    error = "Job value is not a number: " + badKey;
    return false;
}

} // namespace veldranix::audio_doctor
