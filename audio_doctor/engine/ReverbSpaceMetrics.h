#pragma once

namespace veldranix::audio_doctor
{

/** The windows of the reverb analysis after the onset: the direct sound is the first 20 ms, the
    early reflections run from 20 to 80 ms and the late tail from 80 ms to the end. Constants of the
    analysis, not stored with its results; the manifests state them as "directWindowMs" and
    "earlyWindowMs" (where the early window ends). */
constexpr int reverbDirectWindowMs = 20;
constexpr int reverbEarlyWindowEndMs = 80;
constexpr double reverbDirectWindowSeconds = reverbDirectWindowMs / 1000.0;
constexpr double reverbEarlyWindowEndSeconds = reverbEarlyWindowEndMs / 1000.0;

/** Why a decay time was not measured (ISO 3382 asks for a free decay, after the sound source has stopped, that covers
    the fit range with at least 10 dB to spare above the noise floor). */
enum class DecayFitProblem
{
    none,         // measured
    sourceSounds, // the level does not fall all through the fit range: the source still sounds in it
    noiseFloor,   // the noise floor (or the end of the file) lies less than 10 dB below the fit range
    decayEnds,    // the decay ends (falls to digital silence, or the file ends) less than 10 dB below the fit range
    tooFewPoints, // the decay curve has fewer than four points in the fit range: no decay there (an impulse, silence)
    fallsAtOnce, // the decay curve falls past all but 15 dB of the fit range at once (a direct sound far above its decay)
    noSteadyState, // an interrupted noise that sounded less than half the decay time: its response had no steady state
    excitationFades, // a response's excitation still sounds (fades) where the response's fit range begins: the fade
                     // would be read, not the response's own decay
};

/** How a decay was read, as ISO 3382 reads the two excitations:
    - integratedImpulse: the excitation is an impulse (or the signal an impulse response, or a sound that decays from
      its onset): the decay curve is the backward integral of the signal's energy from its onset (Schroeder),
      referenced to its total energy, with the energy of a steady noise floor taken out of every sample.
    - interruptedNoise: the excitation sounds at a steady level and stops: the decay curve is the signal's level
      (blocks of 10 ms or more) referenced to the steady state before the stop; the decay starts at the stop. */
enum class DecayMethod
{
    integratedImpulse,
    interruptedNoise,
};

/** The method's name as the manifests give it. */
inline const char* decayMethodName (DecayMethod m) noexcept
{
    return m == DecayMethod::interruptedNoise ? "interrupted_noise" : "integrated_impulse";
}

/** What the decay curve of a method is referenced to, as the manifests say it. */
inline const char* decayReferenceText (DecayMethod m) noexcept
{
    return m == DecayMethod::interruptedNoise ? "level against the steady state before the stop"
                                              : "backward-integrated energy against the total energy from the onset";
}

/** The reason a decay time is missing, as the metric rows and the manifests say it; empty for none. */
inline const char* decayFitProblemText (DecayFitProblem p) noexcept
{
    switch (p)
    {
        case DecayFitProblem::sourceSounds:
            return "no free decay: the source sounds through the fit range";
        case DecayFitProblem::noiseFloor:
            return "the decay meets the noise floor less than 10 dB below the fit range";
        case DecayFitProblem::decayEnds:
            return "the decay ends less than 10 dB below the fit range";
        case DecayFitProblem::tooFewPoints:
            return "no decay to fit";
        case DecayFitProblem::fallsAtOnce:
            return "the decay falls past the fit range at once: less than 15 dB of it is decay";
        case DecayFitProblem::noSteadyState:
            return "the excitation sounded less than half the decay time: no steady state";
        case DecayFitProblem::excitationFades:
            return "the excitation still fades (within 20 dB of its level) where the decay passes -5 dB: its fade, "
                   "not the decay, would be read";
        case DecayFitProblem::none:
            break;
    }
    return "";
}

/** Decay and space metrics of an asset. A time of 0 means "not measured". The energies are those
    of the direct, early and late windows above. */
struct ReverbSpaceMetrics
{
    bool valid = false;
    float onsetSeconds = 0.0f;
    float tailEndSeconds = 0.0f;
    float directEnergyDb = -120.0f;
    float earlyEnergyDb = -120.0f;
    float lateEnergyDb = -120.0f;
    float drrDb = 0.0f; // direct-to-reverberant ratio
    float earlyLateDb = 0.0f;
    float rt20Seconds = 0.0f;
    float rt30Seconds = 0.0f;
    float rt60Seconds = 0.0f;
    DecayFitProblem rt20Problem = DecayFitProblem::none; // why rt20Seconds is 0 (none when it was measured)
    DecayFitProblem rt30Problem = DecayFitProblem::none;
    // How the decay was read, where it starts and the stretches of the decay curve (x of Asset::energyDecay, seconds
    // after the onset) whose least-squares slopes the times are; a stretch of a time not measured is 0 to 0.
    DecayMethod decayMethod = DecayMethod::integratedImpulse;
    float decayStartSeconds = 0.0f;
    float rt20FitStartSeconds = 0.0f, rt20FitEndSeconds = 0.0f;
    float rt30FitStartSeconds = 0.0f, rt30FitEndSeconds = 0.0f;
    float stereoCorrelation = 0.0f;
    float sideToMidDb = 0.0f;
};

/** RT60 as estimated from the measured decay: twice RT30 when RT30 was measured, else three
    times RT20 when RT20 was, else 0 (no estimate). */
inline float estimatedRt60Seconds (const ReverbSpaceMetrics& r) noexcept
{
    return r.rt30Seconds > 0.0f ? 2.0f * r.rt30Seconds : (r.rt20Seconds > 0.0f ? 3.0f * r.rt20Seconds : 0.0f);
}

/** The measured decay the RT60 estimate comes from, by the same rule: "RT30", "RT20", or empty
    when there is no estimate. */
inline const char* rt60DerivedFrom (const ReverbSpaceMetrics& r) noexcept
{
    return r.rt30Seconds > 0.0f ? "RT30" : (r.rt20Seconds > 0.0f ? "RT20" : "");
}

/** The decay times as ISO 3382 defines T20 and T30: the decay rate fitted from -5 to -25 dB (T20) or -35 dB (T30),
    extrapolated to a fall of 60 dB. The stored rt20Seconds and rt30Seconds are the times of the 20 and 30 dB falls
    themselves, so T20 is three times rt20Seconds and T30 twice rt30Seconds; 0 when not measured. */
inline float isoT20Seconds (const ReverbSpaceMetrics& r) noexcept { return 3.0f * r.rt20Seconds; }
inline float isoT30Seconds (const ReverbSpaceMetrics& r) noexcept { return 2.0f * r.rt30Seconds; }

/** The ISO name of the measure the RT60 estimate comes from: "T30", "T20", or empty when there is none. */
inline const char* rt60EstimatedFrom (const ReverbSpaceMetrics& r) noexcept
{
    return r.rt30Seconds > 0.0f ? "T30" : (r.rt20Seconds > 0.0f ? "T20" : "");
}

} // namespace veldranix::audio_doctor
