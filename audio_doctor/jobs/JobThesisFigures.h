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
    empty text where it chooses none. Names that are no source slot are added to unknownNames, when given. */
std::array<juce::String, 3> readThesisSlotChoices (const juce::var& request, juce::StringArray* unknownNames = nullptr);

/** The slots a request's figure shows: exactly the chosen ones (a position not chosen stays empty, a slot chosen
    twice is kept at its first position) when it chooses any, else the job's display slots. */
std::array<juce::String, 3> thesisDisplaySlotsOver (const std::array<juce::String, 3>& choices,
                                                    const std::array<juce::String, 3>& displaySlots);

/** Why a figure does not show every source its request names: names that are no slot, slots named twice, named
    slots that hold no audio. Empty when it shows them all (and for the job's display slots, which it does not name). */
juce::String thesisSourceNotes (const std::array<juce::String, 3>& choices, const juce::StringArray& unknownNames,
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

/** The three "sources" objects of a snapshot, in display order. */
juce::var thesisSourcesToVar (const FigureSnapshot& snapshot);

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
