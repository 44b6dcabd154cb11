#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "metering/AudioHistoryBuffer.h"
#include "metering/AudioRecorder.h"
#include "metering/FrameQueue.h"
#include "metering/GatedLoudnessHistogram.h"
#include "metering/KWeightingFilter.h"
#include "metering/SpectrumTransform.h"
#include "metering/StereoFilterBank.h"
#include "metering/TruePeakMeter.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

/** The program's audio processor: analyses one stereo input on the audio thread, publishes its measurements in
    plain member values, hands spectrum frames and stereo blocks to the meters through four queues, feeds the
    recorder and the rewind ring, and outputs silence.

    Everything the analysis needs lives inside the object (about 12 MiB), so processing a block never allocates:
    always create the processor on the heap (createPluginFilter, std::make_unique). */
class VELDRANIXAudioProcessor : public juce::AudioProcessor
{
public:
    VELDRANIXAudioProcessor();
    ~VELDRANIXAudioProcessor() override;

    //==============================================================================
    // Published values: written once per block by the audio thread (loudnessRangeLu by updateLoudnessRange on the
    // message thread) and read without a lock.
    std::atomic<float> peakLeftDb { -90.0f };    ///< sample peak of the analysed left channel over the last block, dBFS
    std::atomic<float> peakRightDb { -90.0f };   ///< same for the right channel
    std::atomic<float> rmsLeftDb { -90.0f };     ///< RMS of the left channel over the last block, dB
    std::atomic<float> rmsRightDb { -90.0f };    ///< RMS of the right channel, dB
    std::atomic<float> momentaryLufs { -70.0f }; ///< 400 ms loudness, LUFS
    std::atomic<float> shortTermLufs { -70.0f }; ///< 3 s loudness, LUFS
    std::atomic<float> integratedLufs { -70.0f }; ///< gated integrated loudness since the last prepare, LUFS
    std::atomic<float> loudnessRangeLu { 0.0f };  ///< loudness range of loudnessHistory, LU
    std::atomic<float> correlation { 0.0f };      ///< phase correlation of the last block, -1 to +1
    std::atomic<float> midRmsDb { -90.0f };       ///< RMS of (L+R)/2, dB
    std::atomic<float> sideRmsDb { -90.0f };      ///< RMS of (L-R)/2, dB
    std::atomic<float> lowBandDb { -90.0f };      ///< RMS below 250 Hz, both channels, dB
    std::atomic<float> midBandDb { -90.0f };      ///< RMS from 250 Hz to 2000 Hz, dB
    std::atomic<float> highBandDb { -90.0f };     ///< RMS above 2000 Hz, dB
    std::atomic<float> truePeakLeftDb {
        -90.0f
    }; ///< true peak (4x oversampled) of the left channel over the last block, dBTP
    std::atomic<float> truePeakRightDb { -90.0f }; ///< same for the right channel
    std::atomic<float> maxTruePeakLeftDb {
        -90.0f
    }; ///< largest true peak of the left channel since the last prepare, dBTP
    std::atomic<float> maxTruePeakRightDb { -90.0f }; ///< same for the right channel

    /** The sample peaks of the analysed pair (dBFS) over every block since the last call, left and right, and a new
        hold from now on: a display that ticks less often than the device delivers blocks loses no peak. For one
        reader (the mascot's glow); from no block since the last call, the floor (-90 dBFS). */
    std::pair<float, float> takeHeldPeaksDb() noexcept;

    //==============================================================================
    AudioRecorder recorder;
    AudioHistoryBuffer rewindHistory;
    int rewindSeconds = 60;
    juce::AudioDeviceManager* deviceManager = nullptr; ///< the standalone holder's; never owned, never used here

    FrameQueue spectrumFrames; ///< left-channel spectra: 2048 magnitudes of a 4096-point transform every 1024 samples
    FrameQueue spectrogramFrames; ///< the same frames, for the spectrogram's thread
    FrameQueue stereoLeftFrames;  ///< 512-sample left blocks, decimated by 2
    FrameQueue stereoRightFrames; ///< 512-sample right blocks, decimated by 2

    /** Short-term loudness values appended by the editor (oldest first, at most maxLoudnessHistory values). */
    std::vector<float> loudnessHistory;
    std::mutex loudnessHistoryMutex;
    static constexpr int maxLoudnessHistory = 3000;

    /** Appends a value under the mutex, dropping the oldest when maxLoudnessHistory are held. */
    void appendLoudnessHistory (float shortTermValue);

    /** Recomputes loudnessRangeLu from loudnessHistory (message thread). */
    void updateLoudnessRange();

    /** The loudness range of a series of short-term values: absolute gate -70, relative gate -20 LU, then the
        spread between the 10th and 95th percentiles of what passes (0 with fewer than 2 values passing). */
    static float computeLoudnessRange (std::vector<float> values);

    /** Saves the newest seconds of the rewind ring as "Rewind_<local time %Y-%m-%d_%H%M%S>.wav" in folder (the
        desktop when folder is empty or missing), never replacing a file ("_2", "_3", ... when taken). Returns false
        when nothing was saved (nothing to save, or the file could not be created); onDone then is not called.
        On true, onDone receives the outcome on the message thread when the file has been written or failed. */
    bool saveRewind (int seconds, const juce::File& folder,
                     std::function<void (const AudioHistoryBuffer::SaveResult&)> onDone = {});

    /** Builds the editor; installed by the application (the editor lives above this library). While it is empty
        hasEditor returns false and createEditor returns nullptr. */
    inline static std::function<juce::AudioProcessorEditor*(VELDRANIXAudioProcessor&)> editorFactory;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Sample rate the analysis windows were sized for (48000 until the first prepare). */
    double getAnalysisSampleRate() const noexcept { return analysisSampleRate; }

    /** Samples in the momentary (400 ms) and short-term (3 s) windows at the current rate. */
    int getMomentaryWindowSamples() const noexcept { return momentaryWindow; }
    int getShortTermWindowSamples() const noexcept { return shortTermWindow; }

    /** Gating blocks (400 ms, every 100 ms) that passed the absolute gate since the last prepare. */
    std::uint64_t getNumGatedBlocks() const noexcept { return gating.getNumBlocks(); }

    /** Fills fftBuffer so that its first 2048 floats are the spectrum frame of the raw ring (oldest to newest). */
    void computeSpectrumFrame() noexcept;

    /** Largest supported analysis rate at which both windows are exact; above it they are capped. */
    static constexpr double maxExactSampleRate = 192000.0;
    static constexpr int energyRingSize = 576000; ///< 3 s at 192 kHz
    static constexpr int chunkSize = 1024;        ///< the block is analysed in pieces of at most this many frames

    // The loudness pre-filters and the crossover filters, designed in prepareToPlay. The audio path runs all
    // twelve in filterBank, which copies their coefficients and reproduces their arithmetic exactly.
    KWeightingFilter kWeightingLeft, kWeightingRight;
    juce::dsp::IIR::Filter<float> lowBandLeft, lowBandRight;
    juce::dsp::IIR::Filter<float> midHighPassLeft, midHighPassRight;
    juce::dsp::IIR::Filter<float> midLowPassLeft, midLowPassRight;
    juce::dsp::IIR::Filter<float> highBandLeft, highBandRight;

private:
    /** Sample peaks (linear) held since the last takeHeldPeaksDb: raised by the audio thread, taken by the reader. */
    std::atomic<float> heldPeakLeft { 0.0f }, heldPeakRight { 0.0f };

    void analyseChunk (const float* left, const float* right, int n, int blockOffset) noexcept;
    // The steps of a block and of its chunks.
    /** The first channel of the analysed pair: 0, or with more than two inputs the complete pair of the highest
        block RMS (the first of equal ones). */
    static int loudestPair (const juce::AudioBuffer<float>& buffer, int numInputs, int n) noexcept;
    /** Publishes the block's peaks, true peaks, RMS values, bands and correlation from sums. */
    void publishBlockValues (int n) noexcept;
    /** Adds the chunk's peaks and sums of squares (left, right, both, mid, side) to sums. */
    void sumLevels (const float* left, const float* right, int n) noexcept;
    /** Moves the momentary and short-term windows over the chunk's K-weighted energy and closes the gating
        sub-blocks it completes. */
    void addToLoudnessWindows (int n) noexcept;
    /** Feeds the spectrum frames (every 1024 samples) and the decimated stereo blocks (512 values). */
    void feedFrames (const float* left, const float* right, int n, int blockOffset) noexcept;
    void publishLoudness() noexcept;

    static float levelDb (float amplitude) noexcept;

    StereoFilterBank filterBank;
    TruePeakMeter truePeakLeft, truePeakRight;
    float maxTruePeakLeft = 0.0f, maxTruePeakRight = 0.0f; // linear, since the last prepare
    GatedLoudnessHistogram gating;

    double analysisSampleRate = 48000.0;
    int momentaryWindow = 19200;
    int shortTermWindow = 144000;
    int samplesPer100ms = 4800;

    // K-weighted energy (left squared plus right squared) of every sample, newest at energyWritePos - 1.
    std::array<float, energyRingSize> energyRing {};
    int energyWritePos = 0;
    double momentarySum = 0.0, shortTermSum = 0.0;     // running sums over the two windows
    double momentaryFresh = 0.0, shortTermFresh = 0.0; // sums restarted every window length, to drop drift
    int momentaryFreshCount = 0, shortTermFreshCount = 0;

    // 100 ms gating sub-blocks: four consecutive ones make a 400 ms gating block.
    double subBlockSum = 0.0;
    int subBlockFill = 0;
    std::array<double, 4> lastSubBlocks {};
    int subBlocksDone = 0;
    bool integratedDirty = false;

    // Spectrum source and work memory.
    std::array<float, 4096> rawLeft {};
    int rawWritePos = 0;
    int samplesSinceFrame = 0;
    alignas (16) std::array<float, 8192> fftBuffer {};
    SpectrumTransform fft; // magnitudes of the 4096-point real transform
    juce::dsp::WindowingFunction<float> window { 4096, juce::dsp::WindowingFunction<float>::hann, true };

    // Stereo-image blocks.
    std::array<float, 512> stereoBlockLeft {}, stereoBlockRight {};
    int stereoBlockFill = 0;

    // Per-chunk scratch (sanitised input and K-weighted energy).
    alignas (16) std::array<float, chunkSize> scratchLeft {}, scratchRight {}, scratchEnergy {};

    // Per-block accumulators.
    struct BlockSums
    {
        float peakL = 0, peakR = 0;
        double sumL2 = 0, sumR2 = 0, sumLR = 0, sumMid2 = 0, sumSide2 = 0;
        double low2 = 0, mid2 = 0, high2 = 0;
        float truePeakL = 0, truePeakR = 0;
    } sums;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VELDRANIXAudioProcessor)
};

/** The plug-in factory the standalone holder calls once at start-up. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
