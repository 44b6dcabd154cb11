#pragma once

namespace veldranix::audio_doctor
{

/** The time window a spatial figure covers around a time position, as the export settings and
    manifests record it: display start and end, and the analysis end one 1024-sample frame later.
    Single precision throughout, as the figures use it. */
struct FigureTimeWindow
{
    float start = 0.0f;
    float end = 0.0f;
    float analysisEnd = 0.0f;
};

/** The window around position p (seconds, >= 0) over a timeline of timelineSeconds (at least
    1 ms is used): 8.5 % of the timeline, at least 0.08 s and at most 0.42 s, centred on p and
    kept inside the timeline; the analysis end adds 1024 / sampleRate (computed in double, then
    rounded to single precision). */
FigureTimeWindow computeFigureTimeWindow (float position, float timelineSeconds, double sampleRate);

/** Half the window a critical-band crystal integrates around its time position:
    max(0.08 s, 1.6 x the integration time) / 2. */
float layerFitCrystalHalfWindow (float integrationTimeMs);

} // namespace veldranix::audio_doctor
