#pragma once

// Building blocks of the analysis pass that read a mono signal: Asset::analyse hands every
// analysis the same view of its buffer, which mixes the channels block by block as each analysis
// reads them, so the file is never held a second time as its mono mix. The public buffer-based
// functions of LevelAnalysis.h, SpectrumAnalysis.h and SpectrogramAnalysis.h wrap these. Sample
// positions and every product of them are 64-bit.

#include "audio_doctor/engine/ChannelProducts.h"
#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/DecayReading.h"
#include "audio_doctor/engine/DynamicsMetrics.h"
#include "audio_doctor/engine/MonoSignal.h"
#include "audio_doctor/engine/ReverbEnergies.h"
#include "audio_doctor/engine/ReverbSpaceMetrics.h"
#include "audio_doctor/engine/SpatialHeatmap.h"
#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/engine/SpectrumBins.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace veldranix::audio_doctor::mono
{

/** Mean of all channels into out (resized to the buffer's length): the samples MonoSignal reads. */
void mixInto (const juce::AudioBuffer<float>& buffer, std::vector<float>& out);

/** The signal resampled by linear interpolation when both rates are positive and differ by more
    than 0.5 Hz (the samples of resampleLinear for a buffer of them); otherwise its samples unchanged. */
std::vector<float> resampleLinear (const MonoSignal& x, double fromRate, double toRate);

/** The first sample whose magnitude reaches the peak lowered by dbBelowPeak dB (0 when none). Over a long signal it
    looks at the stop request of progress (when given) every stretch of samples it reads; stopped, it returns 0 (a
    result only fit to be thrown away). */
std::int64_t onsetSample (const MonoSignal& x, float dbBelowPeak, ProgressSpan progress = {});

std::vector<CurvePoint> peakEnvelope (const MonoSignal& x, double sampleRate);

/** The Schroeder backward integral from the onset against its value there, of the samples' energy less floorPower
    per sample (the energy of a steady noise floor, taken out), over the samples before end (-1: all). Its points lie
    decayCurvePointStep (1 ms, ...) apart, the last on the last sample. */
std::vector<CurvePoint> energyDecayCurve (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                          double floorPower = 0.0, std::int64_t end = -1);

std::vector<CurvePoint> rmsEnvelope (const MonoSignal& x, double sampleRate, double windowMs);

/** The samples of an RMS envelope's window: at least 16. */
std::int64_t rmsWindowSamples (double sampleRate, double windowMs) noexcept;

/** Sample k of the count points of an RMS envelope over length samples: the centre of its window. */
inline std::int64_t rmsPointCentre (std::int64_t k, std::int64_t length, std::int64_t count) noexcept
{
    return count > 0 ? k * length / count : 0;
}

/** The sum of the squares of the samples [start, end), added in order; read a stretch of samples at a time, with a
    look at the stop request of progress (when given) before each (stopped: the sum so far, only fit to be thrown
    away). */
double sumOfSquares (const MonoSignal& x, std::int64_t start, std::int64_t end, ProgressSpan progress = {});

/** The sums over a buffer's first two channels that several analyses report, in one pass. */
ChannelProducts channelProducts (const juce::AudioBuffer<float>& buffer);

/** The sums the reverb metrics read from the whole signal (its parts side by side on a job's
    worker threads); the channel products are taken from products when given (those of buffer). */
ReverbEnergies reverbEnergies (const MonoSignal& x, const juce::AudioBuffer<float>& buffer, double sampleRate,
                               std::int64_t onset, const ChannelProducts* products = nullptr);

/** The reverb metrics of a signal of length samples from its energies and its decay curve. */
ReverbSpaceMetrics reverbMetrics (const ReverbEnergies& energies, std::int64_t length, double sampleRate,
                                  std::int64_t onset, const DecayReading& decay);

/** The same with the energies and the decay read from the signal. */
ReverbSpaceMetrics reverbMetrics (const MonoSignal& x, const juce::AudioBuffer<float>& buffer, double sampleRate,
                                  std::int64_t onset);

/** The dynamics metrics; the transient-to-sustain ratio only where both of its windows sound (otherwise 0, with
    sustainSilent and the reason). */
DynamicsMetrics dynamicsMetrics (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                 const std::vector<CurvePoint>& rmsEnvelope);

/** Why a transient-to-sustain ratio was not measured. */
inline constexpr const char* transientToSustainNoSustainWindow =
    "no sustain window: the audio ends within 50 ms of the onset";
inline constexpr const char* transientToSustainSilentSustain =
    "silent sustain: the sustain window lies more than 60 dB below the transient";

/** Samples at or below this magnitude (-120 dBFS) are silence to the spectrum's average. */
constexpr float silenceAmplitude = 1.0e-6f;

/** A signal is audible from its first sample within 60 dB of its peak on. */
constexpr float audibleRangeBelowPeak = 1.0e-3f;

/** The audible part of a signal ends with its last block of this many seconds (1024 samples at 48 kHz) whose mean
    power is within audibleSpanTailRange (15 dB) of its loudest block's: a decay below that adds its energy to the
    spectrum, not its duration. */
constexpr double audibleSpanBlockSeconds = 1024.0 / 48000.0;
constexpr double audibleSpanTailRange = 0.0316227766; // -15 dB

/** The part of a signal that sounds: from its first to just after its last sample above silenceAmplitude;
    the whole signal when no sample is. */
struct SoundingSpan
{
    std::int64_t start = 0, end = 0;
};
SoundingSpan soundingSpan (const MonoSignal& x);

/** From the first to just after the last sample within audibleRangeBelowPeak of the signal's peak (and above
    silenceAmplitude): where it starts and stops sounding. The whole signal when no sample is above silenceAmplitude. */
SoundingSpan withinAudibleRange (const MonoSignal& x);

/** The audible part of a signal, which its spectrum averages: from its first sample within audibleRangeBelowPeak
    of its peak (and above silenceAmplitude) to the end of its last block within audibleSpanTailRange of its loudest,
    at most to its last sample within audibleRangeBelowPeak of its peak. Silence, a tail far below the sound (a float
    tail, a noise floor) and the late part of a decay are not part of it; the whole signal when no sample is above
    silenceAmplitude. */
SoundingSpan audibleSpan (const MonoSignal& x, double sampleRate);

/** The bins behind the spectrum (empty when the file holds no sample), one rule for every
    source whether loaded, generated or rendered: the energy of all that sounds in each bin of a transform that lasts
    as long at every rate (spectrumTransformOrder), per the duration spectrumDurationSamples gives. A steady sound
    reads one level at any length from minimumSpectrumSeconds up and a shorter one its energy per that time, so no
    length reads a step; silence and inaudible tails change nothing. */
SpectrumBins averageSpectrumBins (const MonoSignal& x, double sampleRate, int fftOrder);

/** The same bins with the energy read per perSamples samples instead of the signal's own duration (when
    perSamples > 0): a WET read per the duration of the DRY it was rendered from reads, bin by bin and band by band,
    its energy ratio to that DRY, whatever its own length or level shape (a reverberation's tail, a response that
    builds up). */
SpectrumBins averageSpectrumBins (const MonoSignal& x, double sampleRate, int fftOrder, double perSamples);

/** The samples a signal's spectrum reads its energy per: its audible span (audibleSpan), at least
    minimumSpectrumSeconds. */
double spectrumDurationSamples (const MonoSignal& x, double sampleRate);

std::vector<CurvePoint> averageSpectrum (const MonoSignal& x, double sampleRate, int fftOrder);

/** Columns and rows of the spectrogram of a signal of this many samples whose onset is at this sample; (0, 0) when
    there is none (no sample, or a rate that is not positive). */
juce::Point<int> spectrogramSize (std::int64_t length, double sampleRate, std::int64_t onset) noexcept;

/** The spectrogram's cells (SpectrogramLevels), its frames on the grid through the onset. */
SpectrogramLevels spectrogramLevels (const MonoSignal& x, double sampleRate, std::int64_t onset);

/** The spectrogram in the palettes asked for (null images when there is none). */
std::array<juce::Image, 3> spectrogramImages (const MonoSignal& x, double sampleRate, std::int64_t onset,
                                              const std::array<bool, 3>& palettesWanted);

/** The stereo-width heatmap with its image, or without (a null image) when withImage is false: its measures,
    bins and cells are the same either way. The channel levels come from products when given (those of buffer). Each
    of its passes looks at the stop request of progress (when given) every few milliseconds of its work; stopped, the
    heatmap is invalid. */
SpatialHeatmap spatialHeatmap (const juce::AudioBuffer<float>& buffer, double sampleRate, int maxTimeBins,
                               std::int64_t onset, bool withImage, const ChannelProducts* products = nullptr,
                               ProgressSpan progress = {});

} // namespace veldranix::audio_doctor::mono
