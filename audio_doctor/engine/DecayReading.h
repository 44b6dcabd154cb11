#pragma once

// The decay of a signal as ISO 3382 reads it, by the method its excitation calls for: the decay curve that the
// figures draw and the exports write, and the decay times fitted to that same curve. Every step reads levels
// against the signal's own (its peak, its total energy, its steady state), so a signal and the same signal times a
// gain read alike.

#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/MonoSignal.h"
#include "audio_doctor/engine/ReverbSpaceMetrics.h"

#include <cstdint>
#include <vector>

namespace veldranix::audio_doctor
{

/** A decay curve with the times fitted to it. */
struct DecayReading
{
    DecayMethod method = DecayMethod::integratedImpulse;
    std::vector<CurvePoint> curve; // (s after the onset, dB): points a time apart (decayCurvePointStep)
    float startSeconds = 0.0f;     // where the decay starts on the curve's axis: 0, or the stop
    float rt20Seconds = 0.0f, rt30Seconds = 0.0f;
    DecayFitProblem rt20Problem = DecayFitProblem::none, rt30Problem = DecayFitProblem::none;
    float rt20FitStartSeconds = 0.0f, rt20FitEndSeconds = 0.0f;
    float rt30FitStartSeconds = 0.0f, rt30FitEndSeconds = 0.0f;
};

/** Where an interrupted noise sounds, in samples of the signal: from its onset to its stop (the sample after its
    last). */
struct ExcitationSpan
{
    std::int64_t start = 0, stop = 0;
    std::int64_t holdEnd = -1; // the end of its last 10 ms block at its level (the stop lies in it or after it); -1
                               // where not found (a span given from outside)
};

/** The excitation a response was rendered from, in time with it (sample s of the response at s times the ratio of
    the rates): its samples, its rate and where it sounds. */
struct ExcitationSource
{
    const MonoSignal* signal = nullptr;
    double sampleRate = 0.0;
    ExcitationSpan span;
};

namespace mono
{
    /** The method a signal's own excitation calls for: interrupted noise when it holds one level from its onset
        (the thirds of its hold within 2 dB of each other in its top octaves, or within 1 dB whole, and not falling
        third by third by 1.5 dB in all; no 5 ms of it 30 dB under the rest) for two level blocks (20 ms, read from
        its energy) or more, and the integrated impulse response's -5 dB point lies before the hold's end (the
        integral would read the hold as decay); else the integrated impulse response. Every part of the choice
        reads times and the sound below 20 kHz, so one sound is read by one method at every rate. A response that
        decays from its onset, after any pre-delay or build-up, is read as an impulse response. Where the reading
        switches, the integral's fit starts at the hold's end and reads the free decay the interrupted noise
        reads. */
    DecayMethod excitationMethod (const MonoSignal& x, double sampleRate, std::int64_t onset);

    /** The decay of the signal from its onset by the given method, from the samples before end alone (-1: all). */
    DecayReading readDecay (const MonoSignal& x, double sampleRate, std::int64_t onset, DecayMethod method,
                            std::int64_t end = -1);

    /** The end of the steady noise floor the signal ends on (the sample after its last block), or -1 where it ends
        on none: digital silence after it is no part of it. */
    std::int64_t floorEnd (const MonoSignal& x, double sampleRate, std::int64_t onset);

    /** Where the signal sounds as an interrupted noise from its onset: its stop is the sample after the last one
        within 20 dB of the steady state (its mean power over the 200 ms before), found about the end of the last
        10 ms block within 1 dB of the level of its loudest stretch. */
    ExcitationSpan interruptedNoiseSpan (const MonoSignal& x, double sampleRate, std::int64_t onset);

    /** The decay of a response to an interrupted noise that sounded over the given span (in the response's
        samples), as ISO 3382 reads it: the level of 10 ms blocks from the excitation's stop against the response's
        mean power over the 200 ms before that stop (from the excitation's start when it sounded less). A time is
        read only where the excitation sounded half that decay time or more (the response's steady state). The
        signal's own interrupted-noise reading is this over its own span, so a response equal to its excitation
        times a gain reads the excitation's decay. Given the excitation's own samples (source), a time is read only
        where the excitation has stopped when the response's fit range begins: where the excitation's level (10 ms
        blocks against its own 200 ms before the stop) still lies within 20 dB of its steady state in the block after the
        response's first point 5 dB down, or in that point's own block where it also lies within 3 dB of the
        response's level there, its fade would be read, not the response's own decay (excitationFades); a response
        whose level follows its excitation's within 1 dB from the stop through the fit range (an identity, a gain, an
        equaliser) reads that fall as the excitation's own reading does. The samples from end on (-1: none) are no
        part of the sound: where its excitation ended on a steady floor, what follows that floor's end (a render tail)
        is the response to the floor's own end. */
    DecayReading readInterruptedNoiseDecay (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                            ExcitationSpan excitation, const ExcitationSource* source = nullptr,
                                            std::int64_t end = -1);

    /** The decay by the method the signal's own excitation calls for. */
    inline DecayReading readDecay (const MonoSignal& x, double sampleRate, std::int64_t onset)
    {
        return readDecay (x, sampleRate, onset, excitationMethod (x, sampleRate, onset));
    }
} // namespace mono

/** Copies the times, their problems and fit stretches, the method and the start into m, with the RT60 estimate
    and the tail's end (the first point of the curve at -60 dB or below, else the curve's last). */
void applyDecayReading (const DecayReading& reading, ReverbSpaceMetrics& m, double secondsAfterOnsetToEnd);

/** How far from where a decay curve's points are counted its points lie evenly apart. A least-squares line through
    the points weighs every stretch of the curve by how many points it holds: where they lie evenly, it is the line
    through the curve itself (every sample's level) that ISO 3382 fits, and that a reader of the exported curve
    fits. */
inline constexpr double decayCurveEvenSeconds = 20.0;

/** The distance from one point of a decay curve to the next at secondsFromOrigin from where its points are counted
    (the onset, or an interrupted noise's stop, on both sides): baseSeconds within decayCurveEvenSeconds, growing in
    proportion to the distance beyond. Every point lies where it lies in a file of any length. */
double decayCurvePointStep (double baseSeconds, double secondsFromOrigin);

/** Least-squares slope (dB per second) of the curve's points whose x lies in [fromSeconds, toSeconds]; 0 with fewer
    than two points. The decay time of a fall of d dB is -d over this slope. */
double decayCurveSlope (const std::vector<CurvePoint>& curve, double fromSeconds, double toSeconds);

} // namespace veldranix::audio_doctor
