/*
 * Reads the thesis figure requests of a job from JSON and works out the sources, notes, file names
 * and export entries of the figures made from them. A request is read together with its job, whose
 * settings stand in for many of those the request omits. Its slot choices then decide the three
 * positions, repeated sources are blanked, and the notes explain what was left out. These
 * functions keep no state between calls: the figure index, the names already used and the growing
 * entry object are passed in by the caller.
 */
#include "audio_doctor/jobs/JobThesisFigures.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/FileNames.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobLayerFitSection.h"
#include "audio_doctor/jobs/JobThesisTemplates.h"
#include "audio_doctor/jobs/JobViewOptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    // Arrays are ruled out so that a list is never searched for keys as if it were an object.
    bool isPlainObject (const juce::var& value) { return value.isObject() && ! value.isArray(); }

    /** The value of the first key the object holds (not null), or void. */
    juce::var firstGiven (const juce::var& object, std::initializer_list<const char*> keys)
    {
        for (auto* key : keys)
            if (jobJsonHas (object, key))
                return jobJsonValue (object, key);
        return {};
    }

    /** Replaces the value by each key the object holds, in order: the last given key wins. */
    void lastGivenNumber (const juce::var& object, std::initializer_list<const char*> keys, float& value)
    {
        // The value stays as it was when none of the keys is given, so callers load the fallback
        // into it first. If a request holds yaw 0.2 and crystalYaw 0.5, the result is 0.5 because
        // crystalYaw is listed later.
        for (auto* key : keys)
            if (jobJsonHas (object, key))
                value = (float) jobVarToDouble (jobJsonValue (object, key));
    }

    juce::String variantNameForm (const juce::String& text)
    {
        // Trimming comes first, so outer spaces do not turn into underscores: " Early Part "
        // becomes "early_part".
        return text.trim().toLowerCase().replaceCharacter (' ', '_');
    }

} // namespace

//==============================================================================
juce::Array<juce::var> readThesisFigureRequests (const juce::var& job)
{
    juce::var value;
    // The first place that holds a value wins and the others are not merged in. An empty top-level
    // list therefore still hides the requests under "export".
    if (jobJsonHas (job, "thesisFigures"))
        value = jobJsonValue (job, "thesisFigures");
    else if (jobJsonHas (job, "thesisFigure"))
        value = jobJsonValue (job, "thesisFigure");
    else
    {
        const auto exportObject = jobJsonValue (job, "export");
        if (exportObject.isObject())
            value = firstGiven (exportObject, { "thesisFigures", "thesisFigure" });
    }

    juce::Array<juce::var> requests;
    // A single string or object counts as a list of one. Any other value, such as a number, gives
    // no requests.
    if (auto* array = value.getArray())
        requests.addArray (*array);
    else if (value.isString() || value.isObject())
        requests.add (value);
    return requests;
}

JobThesisRequest readThesisRequest (const juce::var& job, const juce::var& request)
{
    JobThesisRequest read;
    read.name = thesisRequestName (request);
    if (jobJsonHas (request, "title"))
        read.title = jobJsonString (request, "title", {});
    // The processing note falls back to the job's, whereas the title is taken from the request
    // alone.
    read.processingNote = jobJsonHas (request, "processingNote") ? jobJsonString (request, "processingNote", {})
                                                                 : jobJsonString (job, "processingNote", {});

    // For text settings the first key given wins, unlike the number settings below, where the last
    // one does. The job's camera is turned into its token so that both cases pass through the same
    // parser.
    const auto camera = firstGiven (request, { "terrainCamera", "terrainView" });
    read.terrainCamera =
        parseJobTerrainCamera (camera.isVoid() ? terrainCameraToken (readJobTerrainCamera (job)) : camera.toString());
    read.timeReversed = readRequestTimeReversed (job, request);

    read.yaw = readJobYaw (job);
    // The job's yaw is already in place and is replaced only if the request gives one of these
    // keys. Pitch and time position work the same way.
    lastGivenNumber (request, { "yaw", "cameraYaw", "crystalYaw", "crystalYawRadians" }, read.yaw);
    read.pitch = readJobPitch (job);
    lastGivenNumber (request, { "pitch", "cameraPitch", "crystalPitch", "crystalPitchRadians" }, read.pitch);

    const auto window = firstGiven (request, { "spatialWindow", "timeWindow", "window" });
    read.timeWindow =
        parseJobTimeWindow (window.isVoid() ? timeWindowToken (readJobTimeWindow (job)) : window.toString());

    read.timePosition = readJobTimePosition (job);
    lastGivenNumber (request,
                     { "timePosition", "timePositionSeconds", "spatialTimePosition", "spatialTimePositionSeconds" },
                     read.timePosition);
    // The window limits have no job-wide fallback here: without a key they keep the defaults of
    // JobThesisRequest.
    lastGivenNumber (request, { "startSeconds", "windowStartSeconds", "spatialWindowStartSeconds" }, read.windowStart);
    lastGivenNumber (request, { "endSeconds", "windowEndSeconds", "spatialWindowEndSeconds" }, read.windowEnd);

    read.sharedScale =
        jobJsonHas (request, "sharedScale") ? jobJsonFlag (request, "sharedScale", true) : readJobSharedScale (job);
    read.bandHighlight = readBandHighlight (job, request);
    read.layerFit = readJobLayerFit (job, request);
    // Names that cannot be used are collected in the two lists, from which thesisSourceNotes later
    // builds its messages.
    read.displaySlots = readThesisSlotChoices (request, &read.unknownSources, &read.beyondThirdSources);

    // Each of the three variant lists has at least one entry, even when the request names none, so
    // a loop over their combinations runs at least once.
    read.cameras = readCameraVariants (request);
    read.times = readTimeReversedVariants (request);
    read.windows = readWindowVariants (request);
    return read;
}

juce::String thesisRequestName (const juce::var& request)
{
    // An object is named by its "template" value, while a plain string is itself the name. A
    // missing request gives an empty name.
    if (request.isObject())
        return jobJsonString (request, "template", {});
    if (request.isVoid() || request.isUndefined())
        return {};
    return request.toString();
}

juce::StringArray readCameraVariants (const juce::var& request)
{
    // If "cameras" is given, "terrainCameras" is not consulted, even when the former turns out not
    // to be a list.
    const auto list =
        jobJsonHas (request, "cameras") ? jobJsonValue (request, "cameras") : jobJsonValue (request, "terrainCameras");
    juce::StringArray cameras;
    if (auto* array = list.getArray())
    {
        for (const auto& element : *array)
        {
            const auto text = element.toString().trim();
            // Blank entries and exact repeats are dropped. The comparison is case-sensitive, so
            // two spellings that differ only in case both stay.
            if (text.isNotEmpty() && ! cameras.contains (text))
                cameras.add (text);
        }
    }

    // One empty string stands for "no camera variant named" and keeps the list from being empty.
    if (cameras.isEmpty())
        cameras.add ({});
    return cameras;
}

void parseTimeReversedToken (std::vector<ThesisTimeVariant>& variants, const juce::var& value)
{
    const auto text = value.toString().trim().toLowerCase();
    // In the pairs below the second value is the direction, true for reversed. "auto" adds both
    // directions, normal first, so one token yields two variants.
    if (text == "auto")
    {
        variants.push_back ({ true, false });
        variants.push_back ({ true, true });
    }
    else if (text == "flip" || text == "flipped" || text == "flip_time" || text == "reversed" || text == "reverse")
        variants.push_back ({ true, true });
    else if (text == "normal" || text == "forward")
        variants.push_back ({ true, false });
    else
        variants.push_back ({ true, jobVarToFlag (value) });
}

std::vector<ThesisTimeVariant> readTimeReversedVariants (const juce::var& request)
{
    const auto list = jobJsonHas (request, "timeReversedVariants") ? jobJsonValue (request, "timeReversedVariants")
                                                                   : jobJsonValue (request, "reverseTimeVariants");
    std::vector<ThesisTimeVariant> variants;
    if (auto* array = list.getArray())
        for (const auto& element : *array)
            parseTimeReversedToken (variants, element);

    // Reached when the list is missing, empty or not an array. Only "auto" in the single direction
    // key expands to two variants; any other direction leaves one default entry, and
    // readThesisRequest stores the direction separately in timeReversed.
    if (variants.empty())
    {
        const auto direction = firstGiven (request, { "terrainTimeReversed", "timeReversed" });
        if (! direction.isVoid() && direction.toString().trim().equalsIgnoreCase ("auto"))
        {
            variants.push_back ({ true, false });
            variants.push_back ({ true, true });
        }
        else
        {
            variants.push_back ({});
        }
    }

    return variants;
}

std::vector<ThesisWindowVariant> readWindowVariants (const juce::var& request)
{
    const auto list =
        jobJsonHas (request, "windows") ? jobJsonValue (request, "windows") : jobJsonValue (request, "spatialWindows");
    std::vector<ThesisWindowVariant> variants;
    if (auto* array = list.getArray())
    {
        for (const auto& element : *array)
        {
            ThesisWindowVariant variant;
            variant.isSet = true;

            if (isPlainObject (element))
            {
                const auto name = firstGiven (element, { "name", "token", "window" });
                // An object without a name is called "custom". Its own "window" text decides the
                // time window when given, otherwise the name is parsed for it.
                variant.variantName = variantNameForm (name.isVoid() ? juce::String ("custom") : name.toString());
                variant.timeWindow = parseJobTimeWindow (
                    jobJsonHas (element, "window") ? jobJsonString (element, "window", {}) : variant.variantName);
                // The last key given wins again, so "start" overrides "startSeconds" within the
                // same element.
                lastGivenNumber (element, { "spatialWindowStartSeconds", "startSeconds", "start" },
                                 variant.windowStartSeconds);
                lastGivenNumber (element, { "spatialWindowEndSeconds", "endSeconds", "end" }, variant.windowEndSeconds);
                lastGivenNumber (element, { "spatialTimePositionSeconds", "timePositionSeconds", "timePosition" },
                                 variant.timePositionSeconds);
            }
            else
            {
                variant.variantName = variantNameForm (element.toString());
                // A plain element serves as both name and window, so it is parsed in its
                // lower-case, underscored form.
                variant.timeWindow = parseJobTimeWindow (variant.variantName);
            }

            variants.push_back (variant);
        }
    }

    // A default entry is added without setting isSet, which tells it apart from the variants read
    // above.
    if (variants.empty())
        variants.push_back ({});
    return variants;
}

std::array<juce::String, 3> readThesisSlotChoices (const juce::var& request, juce::StringArray* unknownNames,
                                                   juce::StringArray* beyondThirdNames)
{
    std::array<juce::String, 3> slots;

    // A missing value leaves the position as it is. An unknown name is recorded but does not clear
    // a choice made earlier for that position.
    auto candidate = [&slots, unknownNames] (size_t position, const juce::var& value)
    {
        if (value.isVoid() || value.isUndefined())
            return;
        const auto token = normaliseSlotToken (value.toString());
        if (sourceSlotForKey (token) >= 0)
            slots[position] = token;
        else if (unknownNames != nullptr)
            unknownNames->addIfNotAlreadyThere (value.toString());
    };

    const auto sources =
        jobJsonHas (request, "sources") ? jobJsonValue (request, "sources") : jobJsonValue (request, "slots");
    if (auto* array = sources.getArray())
    {
        // Positions are kept, not closed up: if the second of three names is unknown, position 2
        // stays empty and the third name stays at position 3.
        for (int i = 0; i < juce::jmin (3, array->size()); ++i)
            candidate ((size_t) i, array->getReference (i));

        // a figure has three positions: what a list names after them is not drawn
        if (beyondThirdNames != nullptr)
            for (int i = 3; i < array->size(); ++i)
                if (const auto& value = array->getReference (i); ! value.isVoid() && ! value.isUndefined())
                    beyondThirdNames->add (value.toString());
        // A list settles the matter, so "source1" to "source3" on the request are not read after
        // it.
        return slots;
    }

    if (isPlainObject (sources))
    {
        candidate (0, firstGiven (sources, { "source1", "a" }));
        candidate (1, firstGiven (sources, { "source2", "b" }));
        candidate (2, firstGiven (sources, { "source3", "c" }));
    }

    // These run after the "sources" object, so a valid "source1" directly on the request replaces
    // the one inside that object.
    candidate (0, firstGiven (request, { "source1" }));
    candidate (1, firstGiven (request, { "source2" }));
    candidate (2, firstGiven (request, { "source3" }));
    return slots;
}

std::array<juce::String, 3> thesisDisplaySlotsOver (const std::array<juce::String, 3>& choices,
                                                    const std::array<juce::String, 3>& displaySlots)
{
    // a figure draws what its request names and nothing beside it: a display slot the request does not name (an
    // unrelated source of the job) would stand in its legend and strip as if compared with the named ones
    const bool named =
        std::any_of (choices.begin(), choices.end(), [] (const juce::String& c) { return c.isNotEmpty(); });
    // One named position is enough to drop all display slots. Choices of X, empty, empty over
    // display slots P, Q, R give X, empty, empty.
    return named ? choices : displaySlots;
}

std::array<juce::String, 3> thesisDrawnSlots (const std::array<juce::String, 3>& positions,
                                              const std::array<juce::String, 3>& choices)
{
    // a source is drawn once: at a position the request names it, the first such, else at the first position
    // that shows it
    auto keeperOf = [&] (const juce::String& token)
    {
        // Positions A, B, A with only the third one named by the request keep the A at index 2, so
        // the result is empty, B, A. Without any named position the first A would stay.
        for (size_t i = 0; i < positions.size(); ++i)
            if (choices[i].isNotEmpty() && positions[i] == token)
                return i;
        for (size_t i = 0; i < positions.size(); ++i)
            if (positions[i] == token)
                return i;
        return positions.size();
    };

    auto drawn = positions;
    // Lookups go to the unchanged positions, not to the copy being blanked, so clearing one entry
    // cannot affect the decision for the next.
    for (size_t i = 0; i < drawn.size(); ++i)
        if (positions[i].isNotEmpty() && keeperOf (positions[i]) != i)
            drawn[i] = {};
    return drawn;
}

juce::String thesisSourceNotes (const std::array<juce::String, 3>& choices,
                                const std::array<juce::String, 3>& positions, const JobThesisRequest& request,
                                const FigureSnapshot& snapshot)
{
    juce::StringArray notes;

    if (! request.unknownSources.isEmpty())
        notes.add ("Not a source slot: " + request.unknownSources.joinIntoString (", ") + ".");

    if (! request.beyondThirdSources.isEmpty())
    {
        juce::StringArray names;
        for (const auto& name : request.beyondThirdSources)
        {
            const auto token = normaliseSlotToken (name);
            // A known slot is shown by its label, an unknown name exactly as it was written.
            names.add (sourceSlotForKey (token) >= 0 ? slotTokenLabel (token) : name);
        }
        notes.add ("A figure has three positions; not drawn: " + names.joinIntoString (", ") + ".");
    }

    const auto drawn = thesisDrawnSlots (positions, choices);
    juce::StringArray twice, displaced;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        // Only positions that had a source and lost it as a repeat go on from here.
        if (positions[i].isEmpty() || drawn[i].isNotEmpty())
            continue;
        // A lost position that the request named was asked for twice. Otherwise the source moved
        // to a named position: for A, B, A with only the third named, the note says A is drawn at
        // position 3 only and position 1 is left empty.
        if (choices[i].isNotEmpty())
            twice.addIfNotAlreadyThere (slotTokenLabel (positions[i]));
        else
            for (size_t j = 0; j < drawn.size(); ++j)
                if (drawn[j] == positions[i])
                    displaced.add (slotTokenLabel (positions[i]) + " is drawn at position " + juce::String ((int) j + 1)
                                   + " only; position " + juce::String ((int) i + 1) + " is left empty.");
    }
    if (! twice.isEmpty())
        notes.add ("Asked for twice, drawn once: " + twice.joinIntoString (", ") + ".");
    notes.addArray (displaced);

    // a position left empty for want of audio says so, whether the request named its slot or the job's display
    // slots gave it
    juce::StringArray empty, emptyDisplaySlots;
    // Blanked repeats are skipped, so a slot without audio is reported once, for the position that
    // would have drawn it.
    for (size_t i = 0; i < 3; ++i)
        if (drawn[i].isNotEmpty() && snapshot.displayAssets[i] == nullptr)
            (choices[i].isNotEmpty() ? empty : emptyDisplaySlots).add (slotTokenLabel (positions[i]));
    if (! empty.isEmpty())
        notes.add ("Not drawn, the slot holds no audio: " + empty.joinIntoString (", ") + ".");
    if (! emptyDisplaySlots.isEmpty())
        notes.add ("Not drawn, the job's display slot holds no audio: " + emptyDisplaySlots.joinIntoString (", ")
                   + ".");

    // Added only when names were given but none was a slot, which is the case in which
    // thesisDisplaySlotsOver falls back to the display slots.
    if (! request.unknownSources.isEmpty()
        && std::all_of (choices.begin(), choices.end(), [] (const juce::String& c) { return c.isEmpty(); }))
        notes.add ("The job's display slots are shown.");

    // The result is empty when there is nothing to report.
    return notes.joinIntoString (" ");
}

bool isCustomThesisWindow (const FigureSnapshot& snapshot)
{
    // The window needs a start of at least 0 and an end after it: 1.0 to 1.0 does not count, and
    // neither does a NaN limit.
    return snapshot.windowStartSeconds >= 0.0f && snapshot.windowStartSeconds < snapshot.windowEndSeconds;
}

juce::String secondsToken (float seconds)
{
    const double value = (double) seconds;
    const double magnitude = std::abs (value);

    juce::String text;
    // Below this limit the hundredths fit a 64-bit integer and a double still holds them as whole
    // numbers. Larger or non-finite values use JUCE's text instead.
    if (! std::isfinite (value) || magnitude * 100.0 >= 9.0e15)
        text = juce::String (value, 2);
    else
    {
        // Rounds the magnitude, so halves go away from zero, and adds the sign afterwards. 2.5
        // gives 250 and then "2.50", -0.25 gives "-0.25", and -0.001 rounds to 0 and loses its
        // sign.
        const auto hundredths = (juce::int64) std::floor (magnitude * 100.0 + 0.5);
        text = (value < 0.0 && hundredths != 0 ? "-" : "") + juce::String (hundredths / 100) + "."
               + juce::String (hundredths % 100).paddedLeft ('0', 2);
    }

    // The token carries no dot, so 2.5 seconds ends up as "2p50" in the file name.
    return text.replaceCharacter ('.', 'p');
}

juce::String thesisFigureFileName (const juce::String& sessionId, int figureIndex, const juce::var& request,
                                   const juce::String& templateKey, const FigureSnapshot& snapshot,
                                   const juce::String& preset)
{
    // Reads the title from the request's JSON and leaves the rest to the overload that takes it as
    // text.
    return thesisFigureFileName (sessionId, figureIndex, jobJsonString (request, "title", {}), templateKey, snapshot,
                                 preset);
}

juce::String thesisFigureFileName (const juce::String& sessionId, int figureIndex, const juce::String& title,
                                   const juce::String& templateKey, const FigureSnapshot& snapshot,
                                   const juce::String& preset)
{
    // The index has at least two digits: 3 becomes "03", while 100 stays "100".
    juce::StringArray parts { sessionId, "thesis", juce::String (figureIndex).paddedLeft ('0', 2), templateKey };

    if (snapshot.kind == spatialEnergyTerrain || snapshot.kind == spatialImpression)
        parts.add (terrainCameraToken (snapshot.terrainCamera));

    if (snapshot.kind == spatialEnergyTerrain)
        parts.add (snapshot.terrainTimeReversed ? "flip_time" : "normal");

    if (snapshot.kind == spatialImpression)
    {
        // A valid custom window takes precedence over a time position, and that over the named
        // window. A window from 0.5 to 1.25 s gives "window_0p50-1p25"; a negative time position
        // counts as not given.
        if (isCustomThesisWindow (snapshot))
            parts.add ("window_" + secondsToken (snapshot.windowStartSeconds) + "-"
                       + secondsToken (snapshot.windowEndSeconds));
        else if (snapshot.timePositionSeconds >= 0.0f)
            parts.add ("time_" + secondsToken (snapshot.timePositionSeconds));
        else
            parts.add (timeWindowToken (snapshot.timeWindow));
    }

    parts.add (preset);

    if (title.isNotEmpty())
        parts.add (sanitiseFileName (title, jobFileNameLength).substring (0, 48));

    return sanitiseFileName (parts.joinIntoString ("_"), jobFileNameLength);
}

juce::String uniqueThesisFigureName (const juce::String& sessionId, int& figureIndex, const juce::var& request,
                                     const juce::String& templateKey, const FigureSnapshot& snapshot,
                                     const juce::String& preset, const juce::StringArray& usedNames)
{
    return uniqueThesisFigureName (sessionId, figureIndex, jobJsonString (request, "title", {}), templateKey, snapshot,
                                   preset, usedNames);
}

juce::String uniqueThesisFigureName (const juce::String& sessionId, int& figureIndex, const juce::String& title,
                                     const juce::String& templateKey, const FigureSnapshot& snapshot,
                                     const juce::String& preset, const juce::StringArray& usedNames)
{
    auto nameFor = [&] (int index)
    {
        auto name = thesisFigureFileName (sessionId, index, title, templateKey, snapshot, preset);
        // If the next index would give the same name, the index does not show in it, and counting
        // up could never produce a new name.
        if (name == thesisFigureFileName (sessionId, index + 1, title, templateKey, snapshot, preset))
        {
            // The index was cut off the name: keep it at the end instead.
            const auto suffix = "_" + juce::String (index).paddedLeft ('0', 2);
            // The name is shortened by the length of the suffix first, so that index 7 still has
            // room for "_07" within the limit.
            name =
                sanitiseFileName (name.substring (0, jobFileNameLength - suffix.length()) + suffix, jobFileNameLength);
        }
        return name;
    };

    auto name = nameFor (figureIndex);
    // The index is the caller's own variable and ends at the number actually used. Stopping one
    // below the largest int keeps both the increment and the index + 1 in nameFor from
    // overflowing. The chosen name is not added to usedNames here, so the caller must do that
    // before asking for the next one.
    while (usedNames.contains (name) && figureIndex < std::numeric_limits<int>::max() - 1)
        name = nameFor (++figureIndex);
    return name;
}

juce::var thesisSourceToVar (int position, const juce::String& slotToken, const Asset* asset)
{
    // The var returned at the end takes shared ownership of this object, so it is not deleted
    // here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("slot", position);
    object->setProperty ("source", slotToken);
    object->setProperty ("label", slotTokenLabel (slotToken));
    object->setProperty ("hasAsset", asset != nullptr);

    // Without an asset these properties are absent rather than empty, and "hasAsset" tells the two
    // cases apart.
    if (asset != nullptr)
    {
        object->setProperty ("assetName", asset->name);
        object->setProperty ("sourceType", asset->generated ? "generated" : "file");
        object->setProperty ("sourcePath", asset->sourcePath);
        object->setProperty ("sourceHash", asset->generated ? signalSpecHashId (asset->generatedSignalSpec)
                                                            : sourceHashForPath (asset->sourcePath));
    }

    return juce::var (object);
}

juce::var thesisSourcesToVar (const std::array<juce::String, 3>& positions, const std::array<const Asset*, 3>& assets)
{
    juce::Array<juce::var> sources;
    // All three positions are written, empty ones included, and "slot" counts from 1, so an entry
    // always matches its place in the figure.
    for (size_t i = 0; i < 3; ++i)
        sources.add (thesisSourceToVar ((int) i + 1, positions[i], assets[i]));
    return sources;
}

void addThesisScaleRange (const FigureSnapshot& snapshot, juce::DynamicObject& entry, const Asset* asset)
{
    // Without a shared scale there is no common range to state, so the entry gets neither limit.
    if (asset == nullptr || ! asset->spatialHeatmap.valid || ! snapshot.sharedScale)
        return;

    const auto floorDb = (double) asset->spatialHeatmap.floorDb;
    const auto ceilingDb = (double) asset->spatialHeatmap.ceilingDb;

    // Called once per asset on the same entry, this widens the range step by step. The first asset
    // sets it, say -60 to 0 dB; a second one with -72 to -6 dB then makes it -72 to 0 dB.
    entry.setProperty ("scaleMinDb", entry.hasProperty ("scaleMinDb")
                                         ? juce::jmin ((double) entry.getProperty ("scaleMinDb"), floorDb)
                                         : floorDb);
    entry.setProperty ("scaleMaxDb", entry.hasProperty ("scaleMaxDb")
                                         ? juce::jmax ((double) entry.getProperty ("scaleMaxDb"), ceilingDb)
                                         : ceilingDb);
}

} // namespace veldranix::audio_doctor
