#pragma once

#include "audio_doctor/engine/GeneratedSignalSpec.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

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

    /** The slot keys shown at the three display positions. */
    std::array<juce::String, 3> displaySlots { juce::String ("dryA"), juce::String ("wetA"), juce::String ("wetB") };
};

} // namespace veldranix::audio_doctor
