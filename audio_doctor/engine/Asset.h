#pragma once

#include "audio_doctor/engine/AudioStats.h"
#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/DynamicsMetrics.h"
#include "audio_doctor/engine/EditMetadata.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/engine/ReverbSpaceMetrics.h"
#include "audio_doctor/engine/SourceOrigin.h"
#include "audio_doctor/engine/SpatialHeatmap.h"
#include "audio_doctor/engine/SpectrumPeak.h"
#include "audio_doctor/engine/StageMarker.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

class MonoSignal;

/** One audio source of the Audio Doctor and everything measured on it.

    A plain value type. Copies are deep for the audio, strings, records and curves, and
    shallow for the four images (three spectrograms and the heatmap image), whose pixel
    data is never drawn into after the analysis created it (an analysis may leave them null:
    see ImagelessScope). A moved-from asset keeps its
    numeric fields but has empty strings, buffer and vectors and null images.
*/
struct Asset
{
    juce::String name;               // display name
    juce::String sourcePath;         // file path, "generated:type:preset" or "mixed:..."
    juce::AudioBuffer<float> buffer; // the audio, 1.0 = full scale
    double sampleRate = 48000.0;
    AudioStats stats;
    ReverbSpaceMetrics reverbSpace;
    DynamicsMetrics dynamics;
    EditMetadata editMetadata;
    bool generated = false;
    GeneratedSignalSpec generatedSignalSpec;
    SourceOrigin origin; // what a project recorded about the source; dropped by an edit
    std::vector<StageMarker> stageMarkers;
    std::vector<CurvePoint> spectrum;                                   // (Hz, dB), 2200 log-spaced points
    std::array<float, 3> spectrumBandsDb { -120.0f, -120.0f, -120.0f }; // spectrumBandEnergies, low to high
    std::vector<SpectrumPeak> spectrumPeaks;
    std::vector<SpectrumPeak> harmonicPeaks;
    std::vector<CurvePoint> peakEnvelope;    // (s, dBFS)
    std::vector<CurvePoint> energyDecay;     // (s after onset, dB)
    std::vector<CurvePoint> rmsEnvelope;     // (s, dBFS), 50 ms window
    std::vector<CurvePoint> groupDelay;      // (Hz, ms) against the render reference
    std::array<juce::Image, 3> spectrograms; // blue, yellow, pink palettes
    juce::Point<int> spectrogramSize;        // columns x rows of the spectrograms, made or not; (0, 0): none
    SpatialHeatmap spatialHeatmap;
    /** The seconds of sound the spectrum reads its energy per (its power and band energies): 0 for the asset's own
        duration (mono::spectrumDurationSamples). A WET compared with a DRY is read per the DRY's (spectrumSeconds),
        so that WET minus DRY is its energy ratio (readSpectrumOnDryScale). */
    double spectrumReadPerSeconds = 0.0;
    /** The seconds the spectrum was read per (set by the analysis). */
    double spectrumSeconds = 0.0;
    /** Which audio this is: a number of this process's own, new at every analysis of the audio (analyse), kept by
        copies and moves (a copy holds the same audio); 0 for audio never analysed. */
    std::uint64_t audioId = 0;
    /** The audioIds of the reference and of this asset itself when it was last compared with a reference as a WET
        (compareWetWithReference); 0 when it never was. */
    std::uint64_t comparedReferenceId = 0, comparedOwnId = 0;

    Asset() = default;
    Asset (const Asset&) = default;
    Asset (Asset&&) noexcept = default;
    Asset& operator= (const Asset&) = default;
    Asset& operator= (Asset&&) noexcept = default;
    ~Asset() = default;

    /** Recomputes every per-asset analysis from buffer and sampleRate (groupDelay, the generator
        members and editMetadata are left as they are). Never fails. The span
        follows the steps as they finish; once it is cancelled the steps not yet begun are
        skipped, and the asset is then only fit to be thrown away. Within an ImagelessScope on
        the calling thread the spectrogram and heatmap images are left null; everything else,
        spectrogramSize and the heatmap's measures and cells included, is the same. */
    void analyse (ProgressSpan progress = {});

    /** Recomputes the spectrum, its band energies and its peaks alone (as analyse does), for a change of
        spectrumReadPerSeconds. */
    void analyseSpectrum();

    /** While one lives on a thread, analyse on that thread makes no spectrogram or heatmap
        images, for work that shows none (a job whose figures draw only curves): the images of a
        long file are the largest thing its analysis keeps beside the audio. Scopes nest; one
        made with imagesWanted true makes them again within it. */
    class ImagelessScope
    {
    public:
        explicit ImagelessScope (bool imagesWanted = false) noexcept;
        ~ImagelessScope();
        ImagelessScope (const ImagelessScope&) = delete;
        ImagelessScope& operator= (const ImagelessScope&) = delete;

    private:
        bool previous;
    };

    /** Trims and fades the audio in place, re-analyses it and records the edit.
        When derivedFolder is not the empty path the result is also written there as a
        24-bit WAV that becomes the asset's source. Returns false with a message in error
        when the edit leaves nothing or the derived WAV could not be written; the asset is
        then exactly as it was. */
    bool applyEdit (const juce::var& edit, const juce::File& derivedFolder, const juce::String& label,
                    juce::String& error);

    /** The edit of applyEdit made into a new asset, leaving this one as it is (so that a worker can edit a source
        the window still shows): the edited audio, analysed, with this asset's name + " edit", its generator
        members, markers and spectrum scale, the edit's record and, with a derived folder, the derived WAV as its
        source. Null with an empty error for an edit that is no object (nothing to do), null with the reason for an
        edit that leaves nothing or a WAV that could not be written; the span follows the writing and the analysis,
        and a cancelled result is only fit to be thrown away. */
    std::unique_ptr<Asset> makeEdited (const juce::var& edit, const juce::File& derivedFolder,
                                       const juce::String& label, juce::String& error,
                                       ProgressSpan progress = {}) const;

private:
    void analyseSpectrum (const MonoSignal& x);
};

} // namespace veldranix::audio_doctor
