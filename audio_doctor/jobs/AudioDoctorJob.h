#pragma once

#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureStyle.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/figures/TimeWindow.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace veldranix::audio_doctor
{

/** A crop of a source in seconds, as the job wrote it: a missing bound is the source's start or
    end, decided once the source is loaded. */
struct JobSourceSelection
{
    std::optional<double> start, end;
};

/** How the job asks for one DRY source: a file, a generated signal or nothing, then an optional
    crop and an optional edit. */
struct JobSource
{
    enum class Kind
    {
        none,
        file,
        signal
    };

    /** True when the job has an object for this source (one without a file or signal asks for
        nothing, but still names, crops and edits what the slot holds). */
    bool given = false;

    Kind kind = Kind::none;

    /** The file's path as the job wrote it (resolved against the job's folder when loaded). */
    juce::String path;

    GeneratedSignalSpec signal;

    std::optional<JobSourceSelection> selection;

    /** The edit object ("edits", else "edit"), handed to the asset's own edit reader, which the
        workspace's edit dialog shares. Void when the source has none. */
    juce::var edit;

    bool hasEdit() const noexcept { return edit.isObject(); }
};

/** The DRY sources of a job: the three slots of a "sources" job, or the single DRY A of a job
    written before slots existed (a "dry" file, else a generated signal). */
struct JobSources
{
    enum class Form
    {
        /** "sources" with a request per slot (each may be none). */
        slots,
        /** "dry" with a path: DRY A from that file. */
        legacyFile,
        /** "generateSignal" or "signal": DRY A generated. */
        legacySignal,
        /** None of these: the job cannot run. */
        missing
    };

    Form form = Form::missing;
    std::array<JobSource, 3> dry;
};

/** The state a plug-in slot names, as the job wrote it; read when the plug-in is loaded (a state
    file is found beside the job and read only then). An absent key has no value. */
struct JobPluginState
{
    std::optional<juce::String> statePath, presetPath, preset, stateName;
    juce::String pluginStateBase64;

    /** The slot's "path", "plugin" and "name", joined by blanks: they tell the preset files of one
        plug-in family, which hold no raw state, apart. */
    juce::String slotText;
};

/** One entry of a slot's "params": the parameter's id, else name, else index, as text (empty
    when the entry names none), and its value as written (limited to 0..1 when it is set). */
struct JobPluginParameter
{
    bool byId = false;
    juce::String key;
    double value = 0.0;
};

/** One plug-in slot of the job ("pluginA", "pluginB", "pluginC"). */
struct JobPluginSlot
{
    /** The bundle's path as the job wrote it ("path", else "plugin_id_or_path"); empty: the slot
        loads nothing. */
    juce::String path;

    JobPluginState state;

    /** In the job's order; an entry that names no parameter stops the slot when it is loaded. */
    std::vector<JobPluginParameter> params;
};

/** Where a WET slot's render input comes from. */
struct JobRoute
{
    /** The DRY slot keys mixed into the render input, in order ("dryA" when none is routed). */
    juce::StringArray inputs;

    /** The chain's name as reported ("chain", else "pluginChainA" ...). */
    juce::String chain;
};

/** How the plug-ins render: the routing and the render settings. */
struct JobRender
{
    /** False in controlled routing, where each WET renders from its first routed DRY only. */
    bool mixRouting = true;

    /** WET A, B and C. */
    std::array<JobRoute, 3> routes;

    /** "render.tailSeconds": 1 s unless given. */
    double tailSeconds = 1.0;

    /** Why the tail cannot be used; reported when the plug-ins load, before any slot. */
    juce::String tailError;

    /** Whether "render.slot" lets plug-in slot A, B, C render. */
    std::array<bool, 3> rendersSlot { true, true, true };
};

/** The stems a Layer Fit section chooses, over the display slots. */
struct JobLayerFitStems
{
    /** True when the section names its own stems: positions it leaves empty have no stem. */
    bool replacesDisplaySlots = false;

    /** The slot key chosen at each position; empty: none chosen. */
    std::array<juce::String, 3> chosen;

    /** The three stem slot keys over the display slots (empty text = no stem). */
    std::array<juce::String, 3> over (const std::array<juce::String, 3>& displaySlots) const
    {
        std::array<juce::String, 3> stems;
        for (size_t i = 0; i < stems.size(); ++i)
            stems[i] = chosen[i].isNotEmpty() ? chosen[i] : (replacesDisplaySlots ? juce::String() : displaySlots[i]);
        return stems;
    }
};

/** A Layer Fit section ("layerFitFusion", else "maskingFusion"). */
struct JobLayerFit
{
    LayerFitSettings settings;
    JobLayerFitStems stems;
    /** The bounce slot key; empty: the automatic bounce. */
    juce::String bounce;
};

/** The options a figure is drawn with: the job's for its views, a thesis request's (over the
    job's) for its figures. */
struct JobFigureOptions
{
    TerrainCamera terrainCamera = TerrainCamera::diagonal;
    bool timeReversed = false;
    TimeWindow timeWindow = TimeWindow::full;
    /** Seconds; below zero: none. */
    float timePosition = -1.0f;
    float yaw = -0.68f, pitch = 0.54f;
    bool sharedScale = true;

    /** The job's: "export"'s "bandHighlight", else the root's; disabled with the standard bands
        when none. A thesis request's: its own, else the job's. */
    BandHighlightSettings bandHighlight = defaultBandHighlight();
};

/** The views the job draws and the view options they share: root keys first, then the "export"
    object's, the last present key winning. */
struct JobViewSettings : JobFigureOptions
{
    /** In view form, never empty ("reverb_space" by default). */
    juce::StringArray views;

    /** The root's Layer Fit section; without one the settings follow the views' figure types. */
    JobLayerFit layerFit;
};

/** How the figures are exported ("export"). */
struct JobFigureSettings
{
    /** "preset", else "theme", in option form; "ui_dark" when empty. */
    juce::String preset { "ui_dark" };
    FigureStyle style = FigureStyle::dark;
    /** "theme" as written, else the preset. */
    juce::String theme { "ui_dark" };
    juce::String colormap;
    bool fixedDbScale = false;
    double floorDb = -80.0, ceilingDb = 0.0;
    /** Rounded and limited to 640..6000 and 420..6000. */
    int width = 1800, height = 900;
    /** The view figures' note: the root's "processingNote", else "export"'s. */
    juce::String processingNote;
};

/** One time direction of a thesis request; an unset variant keeps the snapshot's direction. */
struct ThesisTimeVariant
{
    bool isSet = false;
    bool isReversed = false;
};

/** One time window of a thesis request; an unset variant keeps the snapshot's window. */
struct ThesisWindowVariant
{
    bool isSet = false;
    juce::String variantName;
    int timeWindow = full;
    float timePositionSeconds = -1.0f;
    float windowStartSeconds = -1.0f;
    float windowEndSeconds = -1.0f;
};

/** One thesis-figure request: a template name or an object whose options stand over the job's.
    Each request draws one figure per camera, time direction and time window variant. */
struct JobThesisRequest : JobFigureOptions
{
    /** The name matched to a template ("template", or the request's own text). */
    juce::String name;

    /** "title" as written; none: the template's title (and no title in the file name). */
    std::optional<juce::String> title;

    /** The request's "processingNote", else the root's. */
    juce::String processingNote;

    /** Seconds; below zero: none. */
    float windowStart = -1.0f, windowEnd = -1.0f;

    /** The display slot keys the request chooses ("sources", else "slots", then "source1".."source3");
        empty where it chooses none. */
    std::array<juce::String, 3> displaySlots;

    /** The names it gives for display positions that are no source slot, as written. */
    juce::StringArray unknownSources;

    /** What a "sources" list names after its third element, as written: a figure has three positions. */
    juce::StringArray beyondThirdSources;

    /** The request's Layer Fit section, else the root's. */
    JobLayerFit layerFit;

    /** Never empty: a single empty text when the request names no camera. */
    juce::StringArray cameras;
    /** At least one each. */
    std::vector<ThesisTimeVariant> times;
    std::vector<ThesisWindowVariant> windows;
};

/** A job file read once into the values its steps use. Every value is converted the job's way
    (a number written as text is read as that number, a missing value takes its default). */
struct AudioDoctorJob
{
    /** Only reported back. */
    int schemaVersion = 1;

    /** "sessionId", else "sessionName"; none gives a time-stamped name when the job runs. */
    std::optional<juce::String> sessionId;

    /** "export.outDir" as written; empty: the default folder beside the job. */
    juce::String outputFolder;

    JobSources sources;

    /** Plug-in slots A, B and C. */
    std::array<JobPluginSlot, 3> plugins;

    JobRender render;

    JobViewSettings view;

    JobFigureSettings figures;

    /** The thesis-figure requests, in the job's order. */
    std::vector<JobThesisRequest> thesisRequests;

    /** The slot keys shown at the three display positions. */
    std::array<juce::String, 3> displaySlots { juce::String ("dryA"), juce::String ("wetA"), juce::String ("wetB") };
};

} // namespace veldranix::audio_doctor
