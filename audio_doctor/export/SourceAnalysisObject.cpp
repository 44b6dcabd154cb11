/*
 * Turns one analysed source into the JSON tree a manifest stores for it. assetAnalysisToVar drives
 * the work: it writes provenance first, then the selection, the statistics, and the nested objects
 * built by the other functions here and by the section writers it includes. The reverb and
 * dynamics builders collect their values once and let a key list choose the order for the
 * requested ManifestForm, so they also serve callers that want the job's layout. Nothing is kept
 * between calls except those constant key lists. Building a file-based source reads its file from
 * disk, so the call can be slow and its result depends on the file as it is at that moment.
 */
#include "audio_doctor/export/SourceAnalysisObject.h"

#include "audio_doctor/engine/AssetJson.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/export/AnalysisJsonSections.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Widening to double keeps the float's exact value, so a reading such as 0.1f can show up in
    // the JSON as 0.10000000149 rather than 0.1.
    juce::var number (float value) { return juce::var ((double) value); }

    /** The text after the last path separator of a path ('/' or '\\'), the whole text when
        there is none. */
    juce::String lastPathComponent (const juce::String& path)
    {
        // lastIndexOfAnyOf gives the position of the last character that is either separator, or
        // -1. For "a/b\\c.wav" that is the backslash and the result is "c.wav"; for a path that
        // ends in a separator the result is empty, which assetAnalysisToVar replaces with the
        // asset's name.
        const int separator = path.lastIndexOfAnyOf ("/\\");
        return separator >= 0 ? path.substring (separator + 1) : path;
    }

    // Builds the "selection" object and also hands both ends back through the reference
    // parameters, so that assetAnalysisToVar can repeat the same numbers at the top level without
    // working them out again. Both outputs are set on every path.
    juce::var selectionToVar (const Asset& asset, double& startSeconds, double& endSeconds)
    {
        const auto& edit = asset.editMetadata;
        const double duration = asset.stats.durationSeconds;

        // Without a valid edit the selection is the whole analysed stretch, from 0 to the
        // duration.
        startSeconds = edit.valid ? edit.trimStartSeconds : 0.0;
        // The trim end counts only when it lies after the trim start; otherwise the analysed
        // duration stands in for it. With a valid edit, a start of 2.0, an end of 0.0 and a
        // duration of 5.0, the selection reads 2.0 to 5.0. The start is kept as given even then.
        endSeconds = (edit.valid && edit.trimEndSeconds > edit.trimStartSeconds) ? edit.trimEndSeconds : duration;

        // DynamicObject is reference-counted: the juce::var returned at the end takes the
        // reference that keeps it alive, so no delete is needed. The other builders in the
        // document rely on this too. Properties keep the order in which they are first set, so the
        // order of these calls is the order in the JSON.
        auto* object = new juce::DynamicObject();
        object->setProperty ("startSeconds", startSeconds);
        object->setProperty ("endSeconds", endSeconds);
        object->setProperty ("analysisDurationSeconds", duration);
        object->setProperty ("sourceDurationKnown", edit.valid || duration > 0.0);
        return juce::var (object);
    }

    // The second argument is the thinning budget that curveToVar divides by, not a hard limit on
    // the points written. The complete curves go to the CSV files instead.
    juce::var curvesToVar (const Asset& asset)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("spectrum", curveToVar (asset.spectrum, 800));
        object->setProperty ("envelope", curveToVar (asset.peakEnvelope, 600));
        object->setProperty ("groupDelay", curveToVar (asset.groupDelay, 600));
        object->setProperty ("energyDecay", curveToVar (asset.energyDecay, 600));
        object->setProperty ("dynamicsRms", curveToVar (asset.rmsEnvelope, 600));
        return juce::var (object);
    }
} // namespace

namespace
{
    /** Whether a decay time's fit was trusted, and if not why: {"valid", "reason"} ("" when valid), then the stretch
        of the decay curve (seconds after the onset, as the "energyDecay" curve and its CSV give them) whose
        least-squares slope the time is: {"fromSeconds", "toSeconds"}, both 0 when the time was not measured. */
    juce::var decayFitToVar (DecayFitProblem problem, float fromSeconds, float toSeconds)
    {
        auto* object = new juce::DynamicObject();
        // Validity and the reason text both come from the same problem value, so the two cannot
        // disagree. The two times are written as passed, whether or not the fit was accepted.
        object->setProperty ("valid", problem == DecayFitProblem::none);
        object->setProperty ("reason", juce::String (decayFitProblemText (problem)));
        object->setProperty ("fromSeconds", number (fromSeconds));
        object->setProperty ("toSeconds", number (toSeconds));
        return juce::var (object);
    }
} // namespace

// Works in two steps: every value is first collected under its key, then jsonObjectInOrder lays
// them out by the key list of the form. A new metric therefore needs an entry in the members and
// one in each list that should show it, spelled the same way.
juce::var reverbMetricsToVar (const ReverbSpaceMetrics& r, ManifestForm form)
{
    // Some entries are derived here rather than copied: "rt60Estimated" is true just when the RT60
    // is above 0, since 0 stands for a time that was not measured, and the texts for the method
    // and its reference both come from decayMethod. The window lengths are constants of the
    // analysis, the same for each source.
    const std::vector<JsonMember> members {
        { "valid", r.valid },
        { "onsetSeconds", number (r.onsetSeconds) },
        { "tailEndSeconds", number (r.tailEndSeconds) },
        { "directEnergyDb", number (r.directEnergyDb) },
        { "earlyEnergyDb", number (r.earlyEnergyDb) },
        { "lateEnergyDb", number (r.lateEnergyDb) },
        { "drrDb", number (r.drrDb) },
        { "earlyLateDb", number (r.earlyLateDb) },
        { "rt20Seconds", number (r.rt20Seconds) },
        { "rt30Seconds", number (r.rt30Seconds) },
        { "rt60Seconds", number (r.rt60Seconds) },
        { "rt60Estimated", r.rt60Seconds > 0.0f },
        { "rt60DerivedFrom", rt60DerivedFrom (r) },
        { "rt20Fit", decayFitToVar (r.rt20Problem, r.rt20FitStartSeconds, r.rt20FitEndSeconds) },
        { "rt30Fit", decayFitToVar (r.rt30Problem, r.rt30FitStartSeconds, r.rt30FitEndSeconds) },
        { "decayMethod", decayMethodName (r.decayMethod) },
        { "decayReference", decayReferenceText (r.decayMethod) },
        { "decayStartSeconds", number (r.decayStartSeconds) },
        { "directWindowMs", reverbDirectWindowMs },
        { "earlyWindowMs", reverbEarlyWindowEndMs },
        { "stereoCorrelation", number (r.stereoCorrelation) },
        { "sideToMidDb", number (r.sideToMidDb) },
    };

    // The export gives every member, onset and window energies first; the job's form has no window
    // energies and gives the decay times first.
    static const std::vector<const char*> exportKeys { "valid",           "onsetSeconds",   "tailEndSeconds",
                                                       "directEnergyDb",  "earlyEnergyDb",  "lateEnergyDb",
                                                       "drrDb",           "earlyLateDb",    "rt20Seconds",
                                                       "rt30Seconds",     "rt60Seconds",    "rt60Estimated",
                                                       "rt60DerivedFrom", "rt20Fit",        "rt30Fit",
                                                       "decayMethod",     "decayReference", "decayStartSeconds",
                                                       "directWindowMs",  "earlyWindowMs",  "stereoCorrelation",
                                                       "sideToMidDb" };
    // Holds 19 of the 22 members; the three it lacks are "directEnergyDb", "earlyEnergyDb" and
    // "lateEnergyDb". The lists are static because they do not depend on the metrics and need
    // building only once.
    static const std::vector<const char*> jobKeys {
        "valid",          "tailEndSeconds",    "rt20Seconds",       "rt30Seconds",    "rt60Seconds",
        "rt60Estimated",  "rt60DerivedFrom",   "rt20Fit",           "rt30Fit",        "decayMethod",
        "decayReference", "decayStartSeconds", "onsetSeconds",      "directWindowMs", "earlyWindowMs",
        "drrDb",          "earlyLateDb",       "stereoCorrelation", "sideToMidDb"
    };
    // Only ManifestForm::job selects the job's list; any other form gets the export layout.
    return jsonObjectInOrder (members, form == ManifestForm::job ? jobKeys : exportKeys);
}

namespace
{
    /** Whether the transient-to-sustain ratio was measured, and if not why: {"valid", "reason"} ("" when valid). */
    juce::var transientToSustainToVar (const DynamicsMetrics& d)
    {
        auto* object = new juce::DynamicObject();
        // Two conditions have to hold: the dynamics as a whole were measured, and the sustain
        // window held some signal, since a ratio against silence has no meaningful value in dB.
        object->setProperty ("valid", d.valid && ! d.sustainSilent);
        object->setProperty ("reason", juce::String (d.transientToSustainReason));
        return juce::var (object);
    }
} // namespace

// Uses the same collect-then-order scheme as reverbMetricsToVar, with the same need to keep member
// keys and list keys in step.
juce::var dynamicsMetricsToVar (const DynamicsMetrics& d, ManifestForm form)
{
    // The warning is the one optional member. An empty text becomes an undefined var, which marks
    // the key to be left out, whereas an empty string would show up as a warning with no words.
    const std::vector<JsonMember> members {
        { "valid", d.valid },
        { "onsetSeconds", number (d.onsetSeconds) },
        { "rmsRangeDb", number (d.rmsRangeDb) },
        { "rmsP10Db", number (d.rmsP10Db) },
        { "rmsP50Db", number (d.rmsP50Db) },
        { "rmsP90Db", number (d.rmsP90Db) },
        // always a number (0 where there is no ratio against silence, as the decay times keep 0 beside their
        // reading): whether it was measured, and why not, is in transientToSustainReading
        { "transientToSustainDb", number (d.transientToSustainDb) },
        { "transientToSustainReading", transientToSustainToVar (d) },
        { "transientWindowStartSeconds", number (d.transientWindowStartSeconds) },
        { "transientWindowEndSeconds", number (d.transientWindowEndSeconds) },
        { "sustainWindowStartSeconds", number (d.sustainWindowStartSeconds) },
        { "sustainWindowEndSeconds", number (d.sustainWindowEndSeconds) },
        { "actualTransientWindowStartSeconds", number (d.actualTransientWindowStartSeconds) },
        { "actualTransientWindowEndSeconds", number (d.actualTransientWindowEndSeconds) },
        { "actualSustainWindowStartSeconds", number (d.actualSustainWindowStartSeconds) },
        { "actualSustainWindowEndSeconds", number (d.actualSustainWindowEndSeconds) },
        { "warning", d.warning.isNotEmpty() ? juce::var (d.warning) : juce::var::undefined() },
    };

    // Both forms have the same keys; the job's gives the onset after the transient-to-sustain ratio.
    static const std::vector<const char*> exportKeys {
        "valid",
        "onsetSeconds",
        "rmsRangeDb",
        "rmsP10Db",
        "rmsP50Db",
        "rmsP90Db",
        "transientToSustainDb",
        "transientWindowStartSeconds",
        "transientWindowEndSeconds",
        "sustainWindowStartSeconds",
        "sustainWindowEndSeconds",
        "actualTransientWindowStartSeconds",
        "actualTransientWindowEndSeconds",
        "actualSustainWindowStartSeconds",
        "actualSustainWindowEndSeconds",
        "transientToSustainReading",
        "warning",
    };
    // The same 17 keys as the export list, with "onsetSeconds" moved from second to seventh place.
    // A key added to one list belongs in the other as well.
    static const std::vector<const char*> jobKeys {
        "valid",
        "rmsRangeDb",
        "rmsP10Db",
        "rmsP50Db",
        "rmsP90Db",
        "transientToSustainDb",
        "onsetSeconds",
        "transientWindowStartSeconds",
        "transientWindowEndSeconds",
        "sustainWindowStartSeconds",
        "sustainWindowEndSeconds",
        "actualTransientWindowStartSeconds",
        "actualTransientWindowEndSeconds",
        "actualSustainWindowStartSeconds",
        "actualSustainWindowEndSeconds",
        "transientToSustainReading",
        "warning",
    };
    return jsonObjectInOrder (members, form == ManifestForm::job ? jobKeys : exportKeys);
}

// Readers have to look at "valid" before they ask for anything else, because an invalid edit gives
// an object with that single key.
juce::var editMetadataToVar (const EditMetadata& e)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("valid", e.valid);
    if (e.valid)
    {
        object->setProperty ("channelName", e.channelName);
        object->setProperty ("originalSourcePath", e.originalSourcePath);
        object->setProperty ("derivedSourcePath", e.derivedSourcePath);
        object->setProperty ("trimStartSeconds", e.trimStartSeconds);
        object->setProperty ("trimEndSeconds", e.trimEndSeconds);
        object->setProperty ("fadeInMs", e.fadeInMs);
        object->setProperty ("fadeOutMs", e.fadeOutMs);
        object->setProperty ("snapToZeroCrossing", e.snapToZeroCrossing);
        object->setProperty ("createdAt", e.createdAt);
    }
    return juce::var (object);
}

// Thins by taking points at a fixed stride, with no averaging or peak search, so a narrow peak
// between two chosen points does not appear in the result.
juce::var curveToVar (const std::vector<CurvePoint>& curve, int maxPoints)
{
    juce::Array<juce::var> array;

    // Only finite numbers: a point that could not be measured is left out.
    const auto points = finiteCurvePoints (curve);
    const auto n = points.size();
    // A curve with no finite points still gives an array, so the key's type does not change with
    // the data.
    if (n == 0)
        return juce::var (array);

    // Keeps the budget at 1 or more. A budget of 0 would divide by zero below, and a negative one
    // would turn into a huge number in the cast to size_t.
    const auto budget = (size_t) std::max (1, maxPoints);
    // Integer division rounds the stride down, so the result may hold more points than maxPoints,
    // up to almost twice as many. With a budget of 800, 1600 points give stride 2 and 800 entries,
    // while 1599 points give stride 1 and all 1599. Curves shorter than the budget would give 0,
    // which the max raises to 1 so that the loop below advances.
    const auto stride = std::max ((size_t) 1, n / budget);

    // The exact number of entries, n / stride rounded up: 2000 points at stride 2 give 2001 / 2 =
    // 1000.
    array.ensureStorageAllocated ((int) ((n + stride - 1) / stride));
    // The first point is always taken but the last one need not be: with 2000 points and stride 2
    // the loop ends at index 1998.
    for (size_t i = 0; i < n; i += stride)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("x", number (points[i].x));
        object->setProperty ("y", number (points[i].y));
        array.add (juce::var (object));
    }

    return juce::var (array);
}

juce::var assetAnalysisToVar (const Asset* asset)
{
    auto* object = new juce::DynamicObject();
    // An empty slot gives an empty object rather than a void value, so the reader finds an object
    // either way.
    if (asset == nullptr)
        return juce::var (object);

    const auto& a = *asset;
    const auto& stats = a.stats;

    object->setProperty ("name", a.name);
    object->setProperty ("sourcePath", a.sourcePath);

    // A generated signal has no file behind it, so its identity is the hash of the specification
    // it was made from, its byte size is 0, and the specification itself is included.
    if (a.generated)
    {
        object->setProperty ("sourceFileName", a.name);
        object->setProperty ("sourceType", "generated");
        object->setProperty ("sourceHash", signalSpecHashId (a.generatedSignalSpec));
        // Names what the hash was formed over. Hashes are comparable only under the same label, so
        // a change to the way the input is prepared calls for a new one.
        object->setProperty ("hashInputVersion", "generatedSignalSpec.v1.normalizedJson.fnv1a64");
        object->setProperty ("sourceBytes", (juce::int64) 0);
        object->setProperty ("generatedSignalSpec", signalSpecToVar (a.generatedSignalSpec));
    }
    else
    {
        auto fileName = lastPathComponent (a.sourcePath);
        // The path may be empty or end in a separator; the asset's display name then fills in, as
        // it does for generated signals.
        if (fileName.isEmpty())
            fileName = a.name;

        object->setProperty ("sourceFileName", fileName);
        object->setProperty ("sourceType", "file");
        // The hash comes from the path, not from the samples in memory, so a file changed since
        // its analysis gives the hash of the new content beside the old metrics.
        object->setProperty ("sourceHash", sourceHashForPath (a.sourcePath));
        object->setProperty ("hashInputVersion", "sourceFileBytes.fnv1a64");
        object->setProperty ("sourceBytes", (juce::int64) fileSizeBytes (a.sourcePath));
    }

    // selectionToVar fills both variables, so it has to run before they are written below.
    double selectionStart = 0.0, selectionEnd = 0.0;
    const auto selection = selectionToVar (a, selectionStart, selectionEnd);

    object->setProperty ("sampleRate", stats.sampleRate);
    object->setProperty ("channels", stats.channels);
    object->setProperty ("durationSeconds", stats.durationSeconds);
    object->setProperty ("selection", selection);
    object->setProperty ("selectionStartSeconds", selectionStart);
    object->setProperty ("selectionEndSeconds", selectionEnd);
    // The one duration is written under several keys, here and inside "selection", so a change to
    // its meaning has to reach all of them.
    object->setProperty ("analysisDuration", stats.durationSeconds);
    object->setProperty ("analysisDurationSeconds", stats.durationSeconds);
    object->setProperty ("peakDb", number (stats.peakDb));
    object->setProperty ("rmsDb", number (stats.rmsDb));
    object->setProperty ("crestDb", number (stats.crestDb));
    object->setProperty ("reverbSpace", reverbMetricsToVar (a.reverbSpace, ManifestForm::workspaceExport));
    object->setProperty ("dynamics", dynamicsMetricsToVar (a.dynamics, ManifestForm::workspaceExport));
    // Takes the full curves, not the thinned ones written under "curves", so the budgets there do
    // not affect these metrics.
    object->setProperty ("groupDelayMetrics", groupDelayMetricsToVar (a.groupDelay, a.spectrum));
    object->setProperty ("spatialHeatmap", spatialHeatmapToVar (a.spatialHeatmap));
    object->setProperty ("curves", curvesToVar (a));
    object->setProperty ("spectrumPeaks", spectrumPeaksToVar (a.spectrumPeaks));
    object->setProperty ("harmonicPeaks", spectrumPeaksToVar (a.harmonicPeaks));
    object->setProperty ("stageMarkers", stageMarkersToVar (a.stageMarkers));
    object->setProperty ("analysisSummary", audioStatsToVar (stats));
    object->setProperty ("editMetadata", editMetadataToVar (a.editMetadata));
    return juce::var (object);
}

} // namespace veldranix::audio_doctor
