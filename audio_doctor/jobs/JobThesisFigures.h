#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/TimeWindow.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace veldranix::audio_doctor
{

/** The thesis-figure requests of a job: the root's "thesisFigures" / "thesisFigure", else the
    "export" object's; an array yields its elements, a text or object one request. */
juce::Array<juce::var> readThesisFigureRequests (const juce::var& job);

/** One request read into its value: its options over the job-level ones of the job. */
JobThesisRequest readThesisRequest (const juce::var& job, const juce::var& request);

/** The name a request is matched to a template by: its "template" text, or for a request
    without one its own text (an object without "template" has no name: empty text). */
juce::String thesisRequestName (const juce::var& request);

/** The camera variants of a request ("cameras", else "terrainCameras"): trimmed, non-empty,
    without exact repeats; a single empty text when there are none. */
juce::StringArray readCameraVariants (const juce::var& request);

/** Appends the time-direction variants of one element of a variants list. */
void parseTimeReversedToken (std::vector<ThesisTimeVariant>& variants, const juce::var& value);

/** The time-direction variants of a request; at least one. */
std::vector<ThesisTimeVariant> readTimeReversedVariants (const juce::var& request);

/** The time-window variants of a request ("windows", else "spatialWindows"); at least one. */
std::vector<ThesisWindowVariant> readWindowVariants (const juce::var& request);

/** The display slot tokens a request chooses ("sources", else "slots", then "source1".."source3");
    empty text where it chooses none. Names that are no source slot are added to unknownNames, and what a list
    names after its third element to beyondThirdNames, when given. */
std::array<juce::String, 3> readThesisSlotChoices (const juce::var& request, juce::StringArray* unknownNames = nullptr,
                                                   juce::StringArray* beyondThirdNames = nullptr);

/** The slot token of each position of a request's figure: a request that names a source shows the sources it
    names, each at its position, and leaves the positions it does not name empty; one that names none shows the
    job's display slots. */
std::array<juce::String, 3> thesisDisplaySlotsOver (const std::array<juce::String, 3>& choices,
                                                    const std::array<juce::String, 3>& displaySlots);

/** The positions' tokens as drawn: a source shown at more than one position is drawn once, at the first position
    the request names it, else at its first position; the other positions are left empty. */
std::array<juce::String, 3> thesisDrawnSlots (const std::array<juce::String, 3>& positions,
                                              const std::array<juce::String, 3>& choices);

/** Why a figure does not show every source its positions hold: names that are no slot, names after the third
    position, sources drawn once though shown at two positions, named slots that hold no audio. Empty when it shows
    them all. */
juce::String thesisSourceNotes (const std::array<juce::String, 3>& choices,
                                const std::array<juce::String, 3>& positions, const JobThesisRequest& request,
                                const FigureSnapshot& snapshot);

/** Whether a snapshot draws a window of its own (a start before its end) rather than a named one. */
bool isCustomThesisWindow (const FigureSnapshot& snapshot);

/** The value with exactly two decimals (rounded half up on the magnitude), the decimal point
    written as the letter p: 0.25 gives "0p25", 10 gives "10p00". */
juce::String secondsToken (float seconds);

/** File name (without ".png") of one thesis figure, already sanitised. */
juce::String thesisFigureFileName (const juce::String& sessionId, int figureIndex, const juce::var& request,
                                   const juce::String& templateKey, const FigureSnapshot& snapshot,
                                   const juce::String& preset);

/** The same, for a request whose "title" was read (empty: none). */
juce::String thesisFigureFileName (const juce::String& sessionId, int figureIndex, const juce::String& title,
                                   const juce::String& templateKey, const FigureSnapshot& snapshot,
                                   const juce::String& preset);

/** One object of a thesis entry's "sources". */
juce::var thesisSourceToVar (int position, const juce::String& slotToken, const Asset* asset);

/** The three "sources" objects of a figure: each position's slot token and the source drawn there (or null). */
juce::var thesisSourcesToVar (const std::array<juce::String, 3>& positions, const std::array<const Asset*, 3>& assets);

/** Widens the entry's "scaleMinDb" / "scaleMaxDb" by one display source's heatmap range (only
    with a valid heatmap and shared scaling on). */
void addThesisScaleRange (const FigureSnapshot& snapshot, juce::DynamicObject& entry, const Asset* asset);

/** The file name of a thesis figure that no earlier figure of the job uses: the index is raised
    until the name is new. When the name no longer depends on the index (a very long session id
    cut it off), the index is kept at the end of the name instead, so the search always ends. */
juce::String uniqueThesisFigureName (const juce::String& sessionId, int& figureIndex, const juce::var& request,
                                     const juce::String& templateKey, const FigureSnapshot& snapshot,
                                     const juce::String& preset, const juce::StringArray& usedNames);

/** The same, for a request whose "title" was read (empty: none). */
juce::String uniqueThesisFigureName (const juce::String& sessionId, int& figureIndex, const juce::String& title,
                                     const juce::String& templateKey, const FigureSnapshot& snapshot,
                                     const juce::String& preset, const juce::StringArray& usedNames);

} // namespace veldranix::audio_doctor
