/*
 * Reads the view and figure choices of a job into typed settings, with a default for what the job
 * leaves out. The job-level readers share one lookup over the root and the "export" object. Band
 * highlight, time direction and the layer-fit section are looked for in the request first and in
 * the job after that. Layer-fit settings, stems and bounce all start from the same section lookup,
 * so they come from one section and are not merged across levels. Texts are brought to a plain
 * form before they are compared, and an unknown word falls back to a default instead of failing.
 */
#include "audio_doctor/jobs/JobViewOptions.h"

#include "audio_doctor/engine/LayerFitAnalysis.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobJson.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Drops separators altogether, so "Auto Bounce", "auto_bounce" and "auto-bounce" all compare
    // as "autobounce".
    juce::String slotForm (const juce::String& text) { return text.trim().removeCharacters (" _-").toLowerCase(); }

    // Unlike jobOptionForm, this neither trims nor touches blanks: "Reverb-Space" becomes
    // "reverb_space", but "reverb space" keeps its blank.
    juce::String viewForm (const juce::String& text) { return text.toLowerCase().replaceCharacter ('-', '_'); }

    /** The option places of a job: the root, then "export" when it is an object. */
    juce::Array<juce::var> optionPlaces (const juce::var& job)
    {
        juce::Array<juce::var> places { job };
        const auto exportObject = jobJsonValue (job, "export");
        if (exportObject.isObject())
            places.add (exportObject);
        return places;
    }

    /** The last present value of the keys over the option places, or void. */
    juce::var lastPresent (const juce::var& job, std::initializer_list<const char*> keys)
    {
        // Each hit overwrites the one before, so the place counts more than the key. With keys {
        // "yaw", "cameraYaw" }, a root "cameraYaw" loses to an "export" "yaw", while inside one
        // object "cameraYaw" wins. The order of a caller's key list is therefore its priority,
        // lowest first.
        juce::var found;
        for (const auto& place : optionPlaces (job))
            for (auto* key : keys)
                if (jobJsonHas (place, key))
                    found = jobJsonValue (place, key);
        return found;
    }

    // Tells a value that was found from the void that lastPresent and the section lookup give when
    // no key matched.
    bool present (const juce::var& value) { return ! value.isVoid() && ! value.isUndefined(); }
} // namespace

juce::String jobOptionForm (const juce::String& text)
{
    return text.trim().toLowerCase().replaceCharacter ('-', '_').replaceCharacter (' ', '_');
}

// Accepts both the separated and the joined spelling: "Front High" and "front-high" become
// "front_high", while "FrontHigh" becomes "fronthigh". Every other text, misspellings included,
// gives the diagonal camera.
TerrainCamera parseJobTerrainCamera (const juce::String& text)
{
    const auto s = jobOptionForm (text);
    if (s == "front_high" || s == "fronthigh")
        return frontHigh;
    if (s == "front_low" || s == "frontlow")
        return frontLow;
    if (s == "side_low" || s == "sidelow")
        return sideLow;
    if (s == "side_high" || s == "sidehigh")
        return sideHigh;
    return diagonal;
}

// Synonyms share a window, such as "onset" with attack and "decay" with tail. A text that matches
// none of them selects the full length.
TimeWindow parseJobTimeWindow (const juce::String& text)
{
    const auto s = jobOptionForm (text);
    if (s == "attack" || s == "attack_window" || s == "onset")
        return attack;
    if (s == "body" || s == "body_window" || s == "middle")
        return body;
    if (s == "tail" || s == "tail_window" || s == "decay")
        return tail;
    return full;
}

// The tokens are words that parseJobTimeWindow reads back to the same window. It takes an int, so
// a number outside the enumeration is possible and comes out as "full".
juce::String timeWindowToken (int window)
{
    switch (window)
    {
        case attack:
            return "attack";
        case body:
            return "body";
        case tail:
            return "tail";
        default:
            return "full";
    }
}

TerrainCamera readJobTerrainCamera (const juce::var& job)
{
    const auto value = lastPresent (job, { "terrainView", "terrainCamera" });
    return parseJobTerrainCamera (present (value) ? value.toString() : juce::String ("diagonal"));
}

// A job that names no direction runs forward, whereas readJobSharedScale defaults to true.
bool readJobTimeReversed (const juce::var& job)
{
    const auto value = lastPresent (job, { "reverseTime", "timeReversed", "terrainTimeReversed" });
    return present (value) && jobVarToFlag (value);
}

TimeWindow readJobTimeWindow (const juce::var& job)
{
    const auto value = lastPresent (job, { "window", "timeWindow", "spatialWindow" });
    return parseJobTimeWindow (present (value) ? value.toString() : juce::String ("full"));
}

// Returns -1 when the job gives no position. The value is not clamped, so a job that gives -1
// itself cannot be told from one that gives none.
float readJobTimePosition (const juce::var& job)
{
    const auto value = lastPresent (
        job, { "timePosition", "timePositionSeconds", "spatialTimePosition", "spatialTimePositionSeconds" });
    return present (value) ? toJobFloat (jobVarToDouble (value)) : -1.0f;
}

// All four keys are read as the same unit without conversion, including those whose names end in
// "Radians". readJobPitch works the same way with its own default.
float readJobYaw (const juce::var& job)
{
    const auto value = lastPresent (job, { "yaw", "cameraYaw", "crystalYaw", "crystalYawRadians" });
    return present (value) ? toJobFloat (jobVarToDouble (value)) : -0.68f;
}

float readJobPitch (const juce::var& job)
{
    const auto value = lastPresent (job, { "pitch", "cameraPitch", "crystalPitch", "crystalPitchRadians" });
    return present (value) ? toJobFloat (jobVarToDouble (value)) : 0.54f;
}

bool readJobSharedScale (const juce::var& job)
{
    const auto value = lastPresent (job, { "sharedScale" });
    return present (value) ? jobVarToFlag (value) : true;
}

bool readRequestTimeReversed (const juce::var& job, const juce::var& request)
{
    juce::var value;
    // The first key found wins here, whereas lastPresent lets the last one win. The list is in the
    // opposite order to the one in readJobTimeReversed, so both levels rank "terrainTimeReversed"
    // above "timeReversed" above "reverseTime".
    for (auto* key : { "terrainTimeReversed", "timeReversed", "reverseTime" })
    {
        if (jobJsonHas (request, key))
        {
            value = jobJsonValue (request, key);
            break;
        }
    }

    if (! present (value))
        return readJobTimeReversed (job);

    // The words set the direction outright and do not invert the job's: "flip" on a job that is
    // already reversed still gives true. "auto" defers to the job, and a value that is none of
    // these words is read as an ordinary flag.
    const auto text = value.toString().trim().toLowerCase();
    if (text == "auto")
        return readJobTimeReversed (job);
    if (text == "flip" || text == "flipped" || text == "flip_time" || text == "reversed" || text == "reverse")
        return true;
    if (text == "normal" || text == "forward")
        return false;
    return jobVarToFlag (value);
}

juce::StringArray readViews (const juce::var& job)
{
    juce::StringArray views;
    // Looks at the root alone, not at "export". A value that is not an array, such as a single
    // text, counts as no views and leads to the default. Order and duplicates are kept.
    const auto value = jobJsonValue (job, "views");
    if (auto* array = value.getArray())
        for (const auto& element : *array)
            views.add (viewForm (element.toString()));

    if (views.isEmpty())
        views.add ("reverb_space");
    return views;
}

std::uint32_t parseArgbColour (const juce::String& text, std::uint32_t fallback)
{
    auto s = text.trim();
    if (s.startsWithChar ('#'))
        s = s.substring (1);
    // Six digits carry no alpha, so an opaque one is put in front: "#F3C64E" becomes "ffF3C64E"
    // and then 0xFFF3C64E. Eight digits keep their own alpha.
    if (s.length() == 6)
        s = "ff" + s;
    // The digit check has to come before the conversion, because JUCE's hex parsing skips
    // characters that are not hex digits and would turn a malformed text into some colour.
    if (s.length() != 8 || ! s.containsOnly ("0123456789abcdefABCDEF"))
        return fallback;
    return static_cast<std::uint32_t> (s.getHexValue64() & 0xFFFFFFFF);
}

BandHighlightSettings readBandHighlight (const juce::var& job, const juce::var& request)
{
    auto settings = defaultBandHighlight();

    juce::var value;
    if (jobJsonHas (request, "bandHighlight"))
        value = jobJsonValue (request, "bandHighlight");
    else if (jobJsonHas (jobJsonValue (job, "export"), "bandHighlight"))
        value = jobJsonValue (jobJsonValue (job, "export"), "bandHighlight");
    else if (jobJsonHas (job, "bandHighlight"))
        value = jobJsonValue (job, "bandHighlight");
    else
        return settings;

    // A section that is merely present switches the highlight on, unless it says "enabled": false.
    // Without a section the defaults have already been returned untouched.
    settings.enabled = jobJsonFlag (value, "enabled", true);
    settings.dimInactiveBands = jobJsonFlag (value, "dimInactiveBands", true);
    settings.inactiveAlpha = toJobFloat (jobJsonDouble (value, "inactiveAlpha", 0.22));
    settings.overlayAlpha = toJobFloat (jobJsonDouble (value, "overlayAlpha", 0.55));

    if (auto* bands = jobJsonValue (value, "bands").getArray())
    {
        // A "bands" array replaces the default bands as a whole, even when it is empty. Without
        // one the defaults stay and the active names below select among them.
        settings.bands.clear();
        for (const auto& element : *bands)
        {
            BandHighlightBand band;
            // The id is put in lower case first because the label falls back to it and the active
            // names are compared in lower case.
            band.band = jobJsonString (element, "id", "band").trim().toLowerCase();
            band.label = jobJsonString (element, "label", band.band);
            band.minHz = toJobFloat (jobJsonDouble (element, "minHz", 20.0));
            band.maxHz = toJobFloat (jobJsonDouble (element, "maxHz", 20000.0));
            const auto colourText = jobJsonHas (element, "color") ? jobJsonString (element, "color", {})
                                                                  : jobJsonString (element, "colour", {});
            // A band without a readable colour is drawn in 0xFFF3C64E.
            band.colour = parseArgbColour (colourText, 0xFFF3C64E);
            band.active = true;
            settings.bands.push_back (band);
        }
    }

    juce::StringArray wanted;
    if (auto* active = jobJsonValue (value, "activeBands").getArray())
    {
        // An empty list of active names leaves the flags as they stand, so bands read from the
        // section all stay active.
        if (active->isEmpty())
            return settings;
        for (const auto& element : *active)
            wanted.add (element.toString().trim().toLowerCase());
    }
    else
    {
        // The single name is consulted only when "activeBands" is not an array; "activeBand" goes
        // before "band".
        const auto single = (jobJsonHas (value, "activeBand") ? jobJsonString (value, "activeBand", {})
                                                              : jobJsonString (value, "band", {}))
                                .trim()
                                .toLowerCase();
        if (single.isNotEmpty())
            wanted.add (single);
    }

    if (! wanted.isEmpty())
    {
        // Once a name is given, each band's flag is set again: "all" activates every band,
        // otherwise a band whose id is not listed becomes inactive. Naming "bass" alone thus turns
        // the others off.
        const bool all = wanted.contains ("all");
        for (auto& band : settings.bands)
            band.active = all || wanted.contains (band.band.toLowerCase());
    }

    return settings;
}

void bandHighlightToVar (juce::DynamicObject& target, const BandHighlightSettings& settings)
{
    // Disabled settings write nothing, so a "bandHighlight" already on the target stays as it was.
    if (! settings.enabled)
        return;

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("enabled", true);
    object->setProperty ("dimInactiveBands", settings.dimInactiveBands);
    object->setProperty ("inactiveAlpha", static_cast<double> (settings.inactiveAlpha));
    object->setProperty ("overlayAlpha", static_cast<double> (settings.overlayAlpha));

    juce::Array<juce::var> bands;
    juce::Array<juce::var> activeBands;
    for (const auto& band : settings.bands)
    {
        juce::DynamicObject::Ptr b (new juce::DynamicObject());
        b->setProperty ("id", band.band);
        b->setProperty ("label", band.label);
        b->setProperty ("minHz", static_cast<double> (band.minHz));
        b->setProperty ("maxHz", static_cast<double> (band.maxHz));
        // The colour is written as six digits without alpha. When parseArgbColour reads it back it
        // becomes opaque, so 0x80F3C64E returns as 0xFFF3C64E.
        b->setProperty ("color", juce::Colour (band.colour).toDisplayString (false));
        b->setProperty ("active", band.active);
        bands.add (juce::var (b.get()));
        if (band.active)
            activeBands.add (band.band);
    }

    object->setProperty ("bands", bands);
    object->setProperty ("activeBands", activeBands);
    target.setProperty ("bandHighlight", juce::var (object.get()));
}

// Both names are tried on the request before the job root is looked at, and "export" is not
// searched. The first section found is returned whole, so a request that sets one field hides the
// root's other fields. The value may be something other than an object; callers that need one
// check for it.
juce::var findLayerFitRequest (const juce::var& job, const juce::var& request)
{
    if (jobJsonHas (request, "layerFitFusion"))
        return jobJsonValue (request, "layerFitFusion");
    if (jobJsonHas (request, "maskingFusion"))
        return jobJsonValue (request, "maskingFusion");
    if (jobJsonHas (job, "layerFitFusion"))
        return jobJsonValue (job, "layerFitFusion");
    if (jobJsonHas (job, "maskingFusion"))
        return jobJsonValue (job, "maskingFusion");
    return {};
}

void applyLayerFitFigureType (LayerFitSettings& settings, const juce::String& figureType)
{
    // Normalised into a copy before settings.figureType is assigned, because
    // readJobLayerFitSettings passes that very field as figureType. The match is on part of the
    // text, and "dodecahedron" is tested first, so a text containing both names becomes the
    // dodecahedron.
    const auto s = jobOptionForm (figureType);
    if (s.contains ("dodecahedron"))
        settings.figureType = "dodecahedron_crystal";
    else if (s.contains ("critical_band_crystal"))
        settings.figureType = "critical_band_crystal";
    else
        return;

    applyFigureTypeBands (settings);
}

LayerFitSettings readJobLayerFitSettings (const juce::var& job, const juce::var& request)
{
    LayerFitSettings settings;
    const auto lf = findLayerFitRequest (job, request);

    if (! present (lf))
    {
        // When several views name a crystal figure, the last of them decides.
        for (const auto& view : readViews (job))
            applyLayerFitFigureType (settings, view);
        return settings;
    }

    // Each key that is present overwrites the field, so the last alias in a list wins. The current
    // field value is handed on as the fallback.
    auto text = [&lf] (std::initializer_list<const char*> keys, juce::String& field)
    {
        for (auto* key : keys)
            if (jobJsonHas (lf, key))
                field = jobJsonString (lf, key, field);
    };
    auto number = [&lf] (std::initializer_list<const char*> keys, float& field)
    {
        for (auto* key : keys)
            if (jobJsonHas (lf, key))
                field = toJobFloat (jobJsonDouble (lf, key, field));
    };
    auto flag = [&lf] (const char* key, bool& field)
    {
        if (jobJsonHas (lf, key))
            field = jobJsonFlag (lf, key, field);
    };

    text ({ "figureType" }, settings.figureType);
    for (auto* key : { "criticalBandCount", "bandCount", "preferredBandCount" })
        if (jobJsonHas (lf, key))
            settings.criticalBandCount = truncateToInt (jobJsonDouble (lf, key, 0.0));
    text ({ "criticalBandScale", "bandScale", "frequencyScale" }, settings.criticalBandScale);
    text ({ "criticalBandMode" }, settings.criticalBandMode);
    text ({ "maskingModel" }, settings.maskingModel);
    number ({ "integrationTimeMs" }, settings.integrationTimeMs);
    number ({ "dominanceThresholdDb" }, settings.dominanceThresholdDb);
    number ({ "gateDbBelowPeak" }, settings.gateDbBelowPeak);
    flag ("upwardSpread", settings.upwardSpread);
    number ({ "upwardSpreadWeight" }, settings.upwardSpreadWeight);
    number ({ "upwardSlopeDbPerBark", "upwardSpreadSlopeDbPerBark" }, settings.upwardSlopeDbPerBark);
    number ({ "downwardSlopeDbPerBark", "downwardSpreadSlopeDbPerBark" }, settings.downwardSlopeDbPerBark);
    number ({ "maskingRiskRangeDb" }, settings.maskingRiskRangeDb);
    number ({ "interauralCoherenceWeight" }, settings.interauralCoherenceWeight);
    flag ("estimatedMaskedThreshold", settings.estimatedMaskedThreshold);
    flag ("showPairwiseRisk", settings.showPairwiseRisk);
    flag ("showDominantSource", settings.showDominantSource);
    flag ("showFusionTendency", settings.showFusionTendency);

    // Runs after the keys are read, so a crystal figure's band setup has the last word over an
    // explicit band count or scale. Moved above them, those keys could undo it.
    applyLayerFitFigureType (settings, settings.figureType);
    return settings;
}

JobLayerFitStems readLayerFitStemChoices (const juce::var& job, const juce::var& request)
{
    JobLayerFitStems choices;
    const auto lf = findLayerFitRequest (job, request);
    if (! lf.isObject() || lf.isArray())
        return choices;

    // The presence of "sources" is enough, even if no entry names a usable slot. The numbered keys
    // count when they hold text; "sourceA", "mixSource" and the other aliases below choose stems
    // without setting this flag.
    choices.replacesDisplaySlots = jobJsonHas (lf, "sources");
    for (auto* key : { "source1", "source2", "source3", "stem1", "stem2", "stem3" })
        if (jobJsonString (lf, key, {}).isNotEmpty())
            choices.replacesDisplaySlots = true;

    auto& stems = choices.chosen;
    // A text that is no slot key is passed over, so the stem keeps whatever an earlier key chose
    // for it.
    auto take = [&stems] (int index, const juce::String& text)
    {
        if (isSourceSlotKey (text))
            stems[(size_t) index] = normaliseSlotToken (text);
    };

    if (auto* sources = jobJsonValue (lf, "sources").getArray())
    {
        // Entries go by position and those after the third are ignored. An unusable second entry
        // leaves the second stem alone and does not move the third one up.
        for (int i = 0; i < juce::jmin (3, sources->size()); ++i)
        {
            const auto& element = sources->getReference (i);
            juce::String text;
            if (element.isObject() && ! element.isArray())
                text = jobJsonHas (element, "source") ? jobJsonString (element, "source", {})
                       : jobJsonHas (element, "id")   ? jobJsonString (element, "id", {})
                                                      : jobJsonString (element, "slot", {});
            else
                text = element.toString();
            take (i, text);
        }
    }

    auto either = [&lf] (const char* first, const char* second) -> juce::var
    {
        if (jobJsonHas (lf, first))
            return jobJsonValue (lf, first);
        return jobJsonValue (lf, second);
    };

    // These pairs run after "sources" and override it. The index wraps at three, so the second
    // group names the same stems again and wins over the first: "sourceB" is pair 4, and 4 % 3 = 1
    // puts it on the second stem, over "source2".
    const char* const pairs[][2] = { { "source1", "stem1" }, { "source2", "stem2" }, { "source3", "stem3" },
                                     { "sourceA", "a" },     { "sourceB", "b" },     { "mixSource", "mix" } };
    for (int i = 0; i < 6; ++i)
    {
        const auto value = either (pairs[i][0], pairs[i][1]);
        if (present (value))
            take (i % 3, value.toString());
    }

    return choices;
}

JobLayerFit readJobLayerFit (const juce::var& job, const juce::var& request)
{
    JobLayerFit layerFit;
    layerFit.settings = readJobLayerFitSettings (job, request);
    layerFit.stems = readLayerFitStemChoices (job, request);
    layerFit.bounce = readLayerFitBounce (job, request);
    return layerFit;
}

juce::String readLayerFitBounce (const juce::var& job, const juce::var& request)
{
    const auto lf = findLayerFitRequest (job, request);
    if (! lf.isObject() || lf.isArray())
        return {};

    // The first key present decides, even if its text then means automatic. "mixSource" comes last
    // and serves twice, as readLayerFitStemChoices also takes it for the third stem.
    juce::String text;
    if (jobJsonHas (lf, "bounceSource"))
        text = jobJsonString (lf, "bounceSource", {});
    else if (jobJsonHas (lf, "bounce"))
        text = jobJsonString (lf, "bounce", {});
    else
        text = jobJsonString (lf, "mixSource", {});

    // The words for an automatic bounce are compared without separators, so "Linear Sum" matches
    // "linearsum". The original text is kept for the slot check below, where an unknown slot also
    // ends as automatic.
    const auto s = slotForm (text);
    if (s.isEmpty() || s == "auto" || s == "autobounce" || s == "autobounceselectedstems" || s == "linear"
        || s == "linearsum")
        return {};

    return isSourceSlotKey (text) ? normaliseSlotToken (text) : juce::String();
}

const Asset* AudioDoctorJobRunner::assetForSlot (const juce::String& slotText) const
{
    return figureSources().assetForSlot (slotText);
}

} // namespace veldranix::audio_doctor
