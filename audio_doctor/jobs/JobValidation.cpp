/*
 * Goes through a job's JSON before its numbers are relied on and rejects the job at the first
 * value that should be numeric and is not. One checker is carried through the whole walk: its
 * helpers each know the numeric keys of one kind of object and extend a path as they descend, and
 * they all end in the same test. The first failure is remembered and later ones are ignored, so
 * the order of the calls decides which key is reported. A numeric key is only covered if its name
 * is listed in the helper for its object.
 */
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobJson.h"

namespace veldranix::audio_doctor
{

namespace
{
    /** Finds the first value that the job converts to a number but that holds none. */
    struct NumberCheck
    {
        // Full path of the first bad value; empty as long as none was found, which is also what
        // marks the check as passed.
        juce::String badKey;

        // The path must be empty or already end in a dot, because the name is appended directly:
        // "export." and "width" give "export.width".
        void keys (const juce::var& object, const juce::String& path, std::initializer_list<const char*> names)
        {
            for (auto* name : names)
                if (badKey.isEmpty() && ! isNumericJobValue (jobJsonValue (object, name)))
                    badKey = path + name;
        }

        // Hands each element to the function with its zero-based index in the path, closing
        // bracket and dot included, so the function can pass it straight to keys. A value that is
        // not an array has no elements and is passed over.
        template <typename Fn>
        void each (const juce::var& array, const juce::String& path, Fn&& fn)
        {
            if (auto* elements = array.getArray())
                for (int i = 0; i < elements->size(); ++i)
                    fn (elements->getReference (i), path + "[" + juce::String (i) + "].");
        }

        // Alternative spellings of one option are all listed, so a bad value is found under
        // whichever name the job uses.
        void viewOptions (const juce::var& object, const juce::String& path)
        {
            keys (object, path, { "timePosition", "timePositionSeconds", "spatialTimePosition", "spatialTimePositionSeconds",
                                  "yaw", "cameraYaw", "crystalYaw", "crystalYawRadians",
                                  "pitch", "cameraPitch", "crystalPitch", "crystalPitchRadians" });
        }

        // The path grows with the nesting: a bad upper limit in the second band of the export
        // object is reported as "export.bandHighlight.bands[1].maxHz".
        void bandHighlight (const juce::var& object, const juce::String& path)
        {
            const auto value = jobJsonValue (object, "bandHighlight");
            keys (value, path + "bandHighlight.", { "inactiveAlpha", "overlayAlpha" });
            each (jobJsonValue (value, "bands"), path + "bandHighlight.bands",
                  [this] (const juce::var& band, const juce::String& p) { keys (band, p, { "minHz", "maxHz" }); });
        }

        void layerFit (const juce::var& object, const juce::String& path)
        {
            for (auto* key : { "layerFitFusion", "maskingFusion" })
                keys (jobJsonValue (object, key), path + key + ".",
                      { "criticalBandCount", "bandCount", "preferredBandCount", "integrationTimeMs",
                        "dominanceThresholdDb", "gateDbBelowPeak", "upwardSpreadWeight", "upwardSlopeDbPerBark",
                        "upwardSpreadSlopeDbPerBark", "downwardSlopeDbPerBark", "downwardSpreadSlopeDbPerBark",
                        "maskingRiskRangeDb", "interauralCoherenceWeight" });
        }

        // Parameters may stand on the signal object itself or in its "params" object, so the same
        // list is applied to both. The named list keeps its elements alive until the function
        // ends, which the second use needs.
        void signal (const juce::var& object, const juce::String& path)
        {
            const std::initializer_list<const char*> names {
                "sampleRate", "channels", "seconds", "levelDb", "level", "frequencyHz", "frequency", "startHz",
                "startFrequencyHz", "endHz", "endFrequencyHz", "phaseDegrees", "phase", "harmonicCount", "harmonics",
                "harmonicRolloffDb", "rolloffDb", "seed", "noiseAmount", "modRateHz", "modDepth", "curve", "bodyHz",
                "bodyDecayMs", "crackHz", "crackAmount", "noiseBandLowHz", "noiseBandHighHz", "transientMs",
                "fundamentalHz", "decayMs", "tailBandLowHz", "tailBandHighHz", "damping", "earlyReflectionAmount",
                "stereoWidth", "chargeStartSec", "shotTimeSec", "tailStartSec", "stageBalance", "fundamentalAHz",
                "fundamentalBHz", "detuneCents", "overlapAmount" };
            keys (object, path, names);
            keys (jobJsonValue (object, "params"), path + "params.", names);
        }

        // Also descends into a signal described inside the source, which gives paths such as
        // "dry.signal.params.seed".
        void source (const juce::var& object, const juce::String& path)
        {
            keys (jobJsonValue (object, "selection"), path + "selection.", { "start", "end" });
            for (auto* key : { "edits", "edit" })
                keys (jobJsonValue (object, key), path + key + ".",
                      { "start", "end", "trimStartS", "trimEndS", "fadeInMs", "fadeOutMs" });
            for (auto* key : { "generateSignal", "signal" })
                signal (jobJsonValue (object, key), path + key + ".");
        }

        // A request can carry its own view, highlight and Layer Fit options, so the helpers used
        // for the job's root run again here under the request's path.
        void thesisRequest (const juce::var& request, const juce::String& path)
        {
            viewOptions (request, path);
            keys (request, path, { "startSeconds", "windowStartSeconds", "spatialWindowStartSeconds", "endSeconds",
                                   "windowEndSeconds", "spatialWindowEndSeconds" });
            bandHighlight (request, path);
            layerFit (request, path);
            // Window elements accept shorter names such as "start" and "end" that are not checked
            // on the request itself. A bad one is reported like
            // "thesisFigures[0].windows[2].start".
            for (auto* key : { "windows", "spatialWindows" })
                each (jobJsonValue (request, key), path + key, [this] (const juce::var& w, const juce::String& p)
                      {
                          keys (w, p, { "spatialWindowStartSeconds", "startSeconds", "start", "spatialWindowEndSeconds",
                                        "endSeconds", "end", "spatialTimePositionSeconds", "timePositionSeconds",
                                        "timePosition" });
                      });
        }
    };
} // namespace

// Returns true when no bad value was found; otherwise it sets the job's error with the path of the
// first one and returns false.
bool AudioDoctorJobRunner::validateJobNumbers()
{
    NumberCheck check;
    const auto exportObject = jobJsonValue (job, "export");

    // The empty path stands for the root, so root keys are reported by their bare name.
    check.keys (job, {}, { "schemaVersion" });
    check.viewOptions (job, {});
    check.viewOptions (exportObject, "export.");
    check.keys (exportObject, "export.", { "width", "height", "floorDb", "ceilingDb" });
    check.bandHighlight (job, {});
    check.bandHighlight (exportObject, "export.");
    check.layerFit (job, {});

    // The tail length may be the word "auto" instead of a number, in any letter case and with
    // spaces around it; every other value goes through the ordinary check.
    const auto tail = jobJsonValue (jobJsonValue (job, "render"), "tailSeconds");
    if (! (tail.isString() && tail.toString().trim().equalsIgnoreCase ("auto")))
        check.keys (jobJsonValue (job, "render"), "render.", { "tailSeconds" });

    const auto sources = jobJsonValue (job, "sources");
    // Steps through the slots as integers, both ends included, so it relies on the slot values
    // from dryA to dryC being consecutive.
    for (int slot = dryA; slot <= dryC; ++slot)
        check.source (jobJsonValue (sources, sourceSlotKey (slot)), "sources." + sourceSlotKey (slot) + ".");
    check.source (jobJsonValue (job, "dry"), "dry.");
    check.signal (jobJsonValue (job, "generateSignal"), "generateSignal.");
    check.signal (jobJsonValue (job, "signal"), "signal.");

    check.each (jobJsonValue (job, "displaySlots"), "displaySlots",
                [&check] (const juce::var& entry, const juce::String& p) { check.keys (entry, p, { "slot" }); });

    const juce::var* const places[] = { &job, &exportObject };
    // All four combinations of place and key are checked, although the requests are read from the
    // export object only when the root has none. A bad number in requests that would not be drawn
    // can therefore still fail the job.
    for (const auto* place : places)
        for (auto* key : { "thesisFigures", "thesisFigure" })
        {
            const auto value = jobJsonValue (*place, key);
            // The root is recognised by its address, not by its content, and gets no prefix. An
            // array element is then reported like "export.thesisFigures[0].yaw", a single object
            // like "thesisFigure.yaw".
            const juce::String path = (place == &job ? juce::String() : juce::String ("export.")) + key;
            if (value.isArray())
                check.each (value, path, [&check] (const juce::var& r, const juce::String& p) { check.thesisRequest (r, p); });
            else
                check.thesisRequest (value, path + ".");
        }

    if (check.badKey.isEmpty())
        return true;

    setError ("Job value is not a number: " + check.badKey);
    return false;
}

} // namespace veldranix::audio_doctor
