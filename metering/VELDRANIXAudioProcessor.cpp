/*
 * Analyses live stereo input and outputs silence. processBlock() picks a channel pair, cleans it
 * chunk by chunk, and passes each chunk to the recorder, the rewind history and analyseChunk(),
 * which accumulates levels, true peaks, band energies, loudness windows and display frames. After
 * the last chunk the block's sums and the loudness values are published as atomics for other
 * threads, while spectra and stereo blocks travel through queues. prepareToPlay() must run first,
 * because it designs the filters and sizes the windows. The loudness history sits apart behind a
 * mutex and is not touched by processBlock().
 */
#include "metering/VELDRANIXAudioProcessor.h"

#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Analysed samples: a value that is not finite (a faulty device) counts as silence; finite values are held
        within +-1e6 (+120 dBFS) so that no energy or filter state can overflow. */
inline float sanitise (float x) noexcept
{
    constexpr float limit = 1.0e6f;
    const auto magnitude = std::abs (x);

    // NaN fails both this comparison and the one below, and infinity fails both too, so either
    // becomes 0. A finite -3e7 fails only the first and becomes -1e6.
    if (magnitude <= limit)
        return x;

    return magnitude < std::numeric_limits<float>::infinity() ? std::copysign (limit, x) : 0.0f;
}

float loudnessOf (double sum, int windowSamples) noexcept
{
    // The energy is already summed over both channels, so a mean of 0.1 gives -10.691 LUFS. The
    // comparison also keeps zero, or a running sum that rounding has pushed slightly below zero,
    // away from the logarithm.
    const auto ms = sum / (double) windowSamples;
    return ms > 1.0e-10 ? (float) (10.0 * std::log10 (ms) - 0.691) : -70.0f;
}
} // namespace

//==============================================================================
VELDRANIXAudioProcessor::VELDRANIXAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Reserving the full length up front means appendLoudnessHistory() does not have to reallocate
    // while it holds the lock.
    loudnessHistory.reserve ((size_t) maxLoudnessHistory);
}

VELDRANIXAudioProcessor::~VELDRANIXAudioProcessor() = default;

const juce::String VELDRANIXAudioProcessor::getName() const { return "VELDRANIX"; }

//==============================================================================
void VELDRANIXAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Written as a negated comparison so that NaN is replaced along with zero and negative rates.
    if (! (sampleRate > 0.0))
        sampleRate = 48000.0;

    // A recording keeps the rate it was started with: at a rate change it is finished and reported.
    recorder.finishForSampleRateChange (sampleRate);

    analysisSampleRate = sampleRate;

    kWeightingLeft.prepare (sampleRate);
    kWeightingRight.prepare (sampleRate);

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // Copies the values into the coefficient object the filter already owns instead of swapping
    // the pointer.
    const auto design = [] (juce::dsp::IIR::Filter<float>& filter, Coefficients::Ptr c) { *filter.coefficients = *c; };
    design (lowBandLeft, Coefficients::makeLowPass (sampleRate, 250.0f, 0.707f));
    design (lowBandRight, Coefficients::makeLowPass (sampleRate, 250.0f, 0.707f));
    design (midHighPassLeft, Coefficients::makeHighPass (sampleRate, 250.0f, 0.707f));
    design (midHighPassRight, Coefficients::makeHighPass (sampleRate, 250.0f, 0.707f));
    design (midLowPassLeft, Coefficients::makeLowPass (sampleRate, 2000.0f, 0.707f));
    design (midLowPassRight, Coefficients::makeLowPass (sampleRate, 2000.0f, 0.707f));
    design (highBandLeft, Coefficients::makeHighPass (sampleRate, 2000.0f, 0.707f));
    design (highBandRight, Coefficients::makeHighPass (sampleRate, 2000.0f, 0.707f));

    for (auto* f : { &lowBandLeft, &lowBandRight, &midHighPassLeft, &midHighPassRight, &midLowPassLeft,
                     &midLowPassRight, &highBandLeft, &highBandRight })
        f->reset();

    using S = StereoFilterBank;
    // analyseChunk() filters through filterBank, which keeps its own copies. Any redesign of the
    // filters above has to be followed by these calls to take effect there.
    filterBank.setCoefficients (S::kShelfL, *kWeightingLeft.shelf.coefficients);
    filterBank.setCoefficients (S::kShelfR, *kWeightingRight.shelf.coefficients);
    filterBank.setCoefficients (S::kHighPassL, *kWeightingLeft.highPass.coefficients);
    filterBank.setCoefficients (S::kHighPassR, *kWeightingRight.highPass.coefficients);
    filterBank.setCoefficients (S::lowBandL, *lowBandLeft.coefficients);
    filterBank.setCoefficients (S::lowBandR, *lowBandRight.coefficients);
    filterBank.setCoefficients (S::midHighPassL, *midHighPassLeft.coefficients);
    filterBank.setCoefficients (S::midHighPassR, *midHighPassRight.coefficients);
    filterBank.setCoefficients (S::midLowPassL, *midLowPassLeft.coefficients);
    filterBank.setCoefficients (S::midLowPassR, *midLowPassRight.coefficients);
    filterBank.setCoefficients (S::highBandL, *highBandLeft.coefficients);
    filterBank.setCoefficients (S::highBandR, *highBandRight.coefficients);
    // State left from an earlier run would leak into the first samples of the new one.
    filterBank.reset();

    truePeakLeft.reset();
    truePeakRight.reset();
    maxTruePeakLeft = maxTruePeakRight = 0.0f;
    maxTruePeakLeftDb.store (-90.0f, std::memory_order_relaxed);
    maxTruePeakRightDb.store (-90.0f, std::memory_order_relaxed);

    // Loudness windows: 400 ms and 3 s, exact up to 192 kHz.
    momentaryWindow = juce::jlimit (1, energyRingSize, (int) (0.4 * sampleRate));
    shortTermWindow = juce::jlimit (1, energyRingSize, (int) (3.0 * sampleRate));
    // At 48 kHz the windows are 19200 and 144000 samples and a sub-block is 4800. The lower limit
    // of 1 keeps later divisions by these lengths valid.
    samplesPer100ms = juce::jmax (1, juce::roundToInt (0.1 * sampleRate));

    // The ring and the sums must be cleared together: each running sum equals the ring's content
    // over its window, and addToLoudnessWindows() subtracts old ring values from it.
    energyRing.fill (0.0f);
    energyWritePos = 0;
    momentarySum = shortTermSum = 0.0;
    momentaryFresh = shortTermFresh = 0.0;
    momentaryFreshCount = shortTermFreshCount = 0;

    subBlockSum = 0.0;
    subBlockFill = 0;
    lastSubBlocks.fill (0.0);
    // Starting at zero holds back the first gating block until four new sub-blocks exist.
    subBlocksDone = 0;
    integratedDirty = false;
    gating.reset();

    {
        // Other methods append to and copy this vector under the same mutex; clear() keeps the
        // reserved capacity.
        const std::lock_guard<std::mutex> lock (loudnessHistoryMutex);
        loudnessHistory.clear();
    }

    // The zeroed ring lets the first spectrum frames, computed before 4096 samples have arrived,
    // see silence in place of the absent samples.
    rawLeft.fill (0.0f);
    rawWritePos = 0;
    samplesSinceFrame = 0;

    rewindHistory.prepare (sampleRate);
}

void VELDRANIXAudioProcessor::releaseResources() {}

bool VELDRANIXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only stereo in and stereo out is accepted.
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
float VELDRANIXAudioProcessor::levelDb (float amplitude) noexcept
{
    // Zero and NaN also take this branch, so the logarithm sees positive values only. An amplitude
    // of 0.5 gives about -6.02 dB.
    if (! (amplitude > 1.0e-8f))
        return -90.0f;

    return 20.0f * std::log10 (amplitude);
}

void VELDRANIXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    // The buffer may hold fewer channels than the processor declares, so the smaller number bounds
    // every read below.
    const auto numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());

    for (int ch = juce::jmax (0, numInputs); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // The analysed pair: channels 0 and 1 (one channel serves as both sides); with more inputs, the complete pair
    // with the highest block RMS, the first of equal ones.
    const float* left = nullptr;
    const float* right = nullptr;

    if (numInputs > 0)
    {
        const int best = loudestPair (buffer, numInputs, n);

        left = buffer.getReadPointer (best);
        // With a single input, best + 1 is limited to channel 0, so both sides read the same
        // channel.
        right = buffer.getReadPointer (juce::jmin (best + 1, numInputs - 1));
    }

    sums = {};
    // Read once per block, so that a change of the flag midway cannot make the recorder receive
    // only some of the block's chunks.
    const auto recording = recorder.isRecording.load();

    for (int offset = 0; offset < n; offset += chunkSize)
    {
        // The scratch arrays are filled one chunk at a time, so a host block of any length is
        // handled without allocation here; the last chunk may be shorter.
        const auto count = juce::jmin (chunkSize, n - offset);

        for (int i = 0; i < count; ++i)
        {
            scratchLeft[(size_t) i] = left != nullptr ? sanitise (left[offset + i]) : 0.0f;
            scratchRight[(size_t) i] = right != nullptr ? sanitise (right[offset + i]) : 0.0f;
        }

        // The recorder, the rewind history and the analysis all receive the cleaned samples, not
        // the raw input.
        const float* pair[] = { scratchLeft.data(), scratchRight.data() };

        if (recording)
            recorder.pushSamples (pair, count);

        rewindHistory.push (pair[0], pair[1], count);

        analyseChunk (pair[0], pair[1], count, offset);
    }

    // Needs the sums of all chunks, so it has to stay after the loop.
    publishBlockValues (n);

    publishLoudness();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);
}

void VELDRANIXAudioProcessor::analyseChunk (const float* l, const float* r, int n, int blockOffset) noexcept
{
    // Levels, correlation, mid and side.
    sumLevels (l, r, n);

    // The meters keep history across chunks and blocks; only the maximum in sums starts again with
    // each block.
    sums.truePeakL = std::max (sums.truePeakL, truePeakLeft.process (l, n));
    sums.truePeakR = std::max (sums.truePeakR, truePeakRight.process (r, n));

    // K-weighting and the three bands.
    filterBank.process (l, r, scratchEnergy.data(), n, sums.low2, sums.mid2, sums.high2);

    // Loudness windows and gating sub-blocks.
    addToLoudnessWindows (n);

    // Spectrum frames every 1024 samples and decimated stereo blocks.
    feedFrames (l, r, n, blockOffset);
}

int VELDRANIXAudioProcessor::loudestPair (const juce::AudioBuffer<float>& buffer, int numInputs, int n) noexcept
{
    int best = 0;

    // With one or two inputs there is nothing to choose, so the scan is skipped.
    if (numInputs > 2 && n > 0)
    {
        double bestRms = 0.0;

        // Steps through channels 0-1, 2-3 and so on. With five inputs the pairs start at 0 and 2,
        // and channel 4 is left out because it has no partner.
        for (int pair = 0; pair + 1 < numInputs; pair += 2)
        {
            double sum = 0.0;
            for (int ch = pair; ch < pair + 2; ++ch)
            {
                const auto* d = buffer.getReadPointer (ch);
                for (int i = 0; i < n; ++i)
                {
                    // Cleaned in the same way as the analysed signal, so a NaN or infinite sample
                    // cannot decide the choice.
                    const auto x = sanitise (d[i]);
                    sum += (double) x * x;
                }
            }

            const auto rms = std::sqrt (sum / (2.0 * n));
            // The strict comparison keeps the earlier pair on a tie and pair 0 when everything is
            // silent.
            if (rms > bestRms)
            {
                bestRms = rms;
                best = pair;
            }
        }
    }

    return best;
}

std::pair<float, float> VELDRANIXAudioProcessor::takeHeldPeaksDb() noexcept
{
    // Reading and clearing in one atomic step means a peak raised at the same moment is either
    // returned now or kept for the next call. Each call thus reports the highest sample peak since
    // the previous one, and a second reader would take peaks away from the first.
    return { levelDb (heldPeakLeft.exchange (0.0f, std::memory_order_relaxed)),
             levelDb (heldPeakRight.exchange (0.0f, std::memory_order_relaxed)) };
}

void VELDRANIXAudioProcessor::publishBlockValues (int n) noexcept
{
    // Block values.
    peakLeftDb.store (levelDb (sums.peakL), std::memory_order_relaxed);
    // Relaxed order is enough because each value stands alone; a reader may briefly see values
    // from two neighbouring blocks.
    peakRightDb.store (levelDb (sums.peakR), std::memory_order_relaxed);
    const auto raise = [] (std::atomic<float>& held, float peak) noexcept
    {
        auto current = held.load (std::memory_order_relaxed);
        // A failed exchange reloads current, so the loop ends either when peak is stored or when
        // the held value is already as high. A plain store could undo a reset by takeHeldPeaksDb()
        // or lower a higher peak.
        while (peak > current && ! held.compare_exchange_weak (current, peak, std::memory_order_relaxed))
        {
        }
    };
    raise (heldPeakLeft, sums.peakL);
    raise (heldPeakRight, sums.peakR);
    truePeakLeftDb.store (levelDb (sums.truePeakL), std::memory_order_relaxed);
    truePeakRightDb.store (levelDb (sums.truePeakR), std::memory_order_relaxed);
    // Unlike the block values, these maxima last until the next prepareToPlay().
    maxTruePeakLeft = std::max (maxTruePeakLeft, sums.truePeakL);
    maxTruePeakRight = std::max (maxTruePeakRight, sums.truePeakR);
    maxTruePeakLeftDb.store (levelDb (maxTruePeakLeft), std::memory_order_relaxed);
    maxTruePeakRightDb.store (levelDb (maxTruePeakRight), std::memory_order_relaxed);

    // An empty block gives 0, which levelDb() turns into -90 dB, instead of dividing by zero.
    const auto rmsOf = [n] (double sumOfSquares, int values)
    { return n > 0 ? (float) std::sqrt (sumOfSquares / values) : 0.0f; };

    rmsLeftDb.store (levelDb (rmsOf (sums.sumL2, n)), std::memory_order_relaxed);
    rmsRightDb.store (levelDb (rmsOf (sums.sumR2, n)), std::memory_order_relaxed);
    midRmsDb.store (levelDb (rmsOf (sums.sumMid2, n)), std::memory_order_relaxed);
    sideRmsDb.store (levelDb (rmsOf (sums.sumSide2, n)), std::memory_order_relaxed);
    // The band sums hold the squares of both channels, hence 2 * n values. If both channels have a
    // mean square of 0.5, the result is the root of 0.5, not of 1.
    lowBandDb.store (levelDb (rmsOf (sums.low2, 2 * n)), std::memory_order_relaxed);
    midBandDb.store (levelDb (rmsOf (sums.mid2, 2 * n)), std::memory_order_relaxed);
    highBandDb.store (levelDb (rmsOf (sums.high2, 2 * n)), std::memory_order_relaxed);

    // Identical channels give 1 and inverted ones -1. If either side is silent the norm is 0 and
    // the correlation is reported as 0; the clamp removes small overshoots from rounding.
    const auto norm = std::sqrt (sums.sumL2 * sums.sumR2);
    correlation.store (norm > 1.0e-8 ? (float) juce::jlimit (-1.0, 1.0, sums.sumLR / norm) : 0.0f,
                       std::memory_order_relaxed);
}

void VELDRANIXAudioProcessor::sumLevels (const float* l, const float* r, int n) noexcept
{
    // Works on local copies and writes back once after the loop. The float sums cover a single
    // chunk, and the +-1e6 limit on samples keeps their squares far from overflow.
    float peakL = sums.peakL, peakR = sums.peakR;
    float sL2 = 0, sR2 = 0, sLR = 0, sMid = 0, sSide = 0;

    for (int i = 0; i < n; ++i)
    {
        const auto a = l[i], b = r[i];
        peakL = std::max (peakL, std::abs (a));
        peakR = std::max (peakR, std::abs (b));
        sL2 += a * a;
        sR2 += b * b;
        sLR += a * b;
        const auto mid = (a + b) * 0.5f, side = (a - b) * 0.5f;
        sMid += mid * mid;
        sSide += side * side;
    }

    sums.peakL = peakL;
    sums.peakR = peakR;
    sums.sumL2 += sL2;
    sums.sumR2 += sR2;
    sums.sumLR += sLR;
    sums.sumMid2 += sMid;
    sums.sumSide2 += sSide;
}

void VELDRANIXAudioProcessor::addToLoudnessWindows (int n) noexcept
{
    auto pos = energyWritePos;
    // Each tail points at the sample about to leave its window. With pos = 100 and a window of
    // 19200 the difference is negative, and adding the ring size wraps it to the right slot.
    auto mTail = pos - momentaryWindow;
    if (mTail < 0)
        mTail += energyRingSize;
    auto sTail = pos - shortTermWindow;
    if (sTail < 0)
        sTail += energyRingSize;

    for (int i = 0; i < n; ++i)
    {
        const auto e = (double) scratchEnergy[(size_t) i];

        // Both tails must be read before the slot at pos is overwritten: when a window is as long
        // as the ring, its tail is that very slot.
        momentarySum += e - (double) energyRing[(size_t) mTail];
        shortTermSum += e - (double) energyRing[(size_t) sTail];
        energyRing[(size_t) pos] = scratchEnergy[(size_t) i];

        if (++pos == energyRingSize)
            pos = 0;
        if (++mTail == energyRingSize)
            mTail = 0;
        if (++sTail == energyRingSize)
            sTail = 0;

        // A sum restarted every window length replaces the running one when it spans the window exactly,
        // so rounding never accumulates.
        momentaryFresh += e;
        // The running sum is replaced only here, when the fresh one covers exactly the last
        // momentaryWindow samples. Changing the window length without clearing the counter and the
        // sums would break that match.
        if (++momentaryFreshCount == momentaryWindow)
        {
            momentarySum = momentaryFresh;
            momentaryFresh = 0.0;
            momentaryFreshCount = 0;
        }

        shortTermFresh += e;
        if (++shortTermFreshCount == shortTermWindow)
        {
            shortTermSum = shortTermFresh;
            shortTermFresh = 0.0;
            shortTermFreshCount = 0;
        }

        subBlockSum += e;
        if (++subBlockFill == samplesPer100ms)
        {
            // The four slots are reused in turn. Their order does not matter, because the gating
            // block is the sum of all four.
            lastSubBlocks[(size_t) (subBlocksDone & 3)] = subBlockSum;
            ++subBlocksDone;
            subBlockSum = 0.0;
            subBlockFill = 0;

            // Every 100 ms the last four sub-blocks form a 400 ms gating block (75 % overlap).
            if (subBlocksDone >= 4)
            {
                if (subBlocksDone >= 8)
                    subBlocksDone -= 4; // keeps the count small; only >= 4 and & 3 matter
                const auto total = lastSubBlocks[0] + lastSubBlocks[1] + lastSubBlocks[2] + lastSubBlocks[3];
                // Turns the sum into mean energy per sample, which addBlock() expects; at 48 kHz
                // the divisor is 19200.
                gating.addBlock (total / (4.0 * samplesPer100ms));
                integratedDirty = true;
            }
        }
    }

    energyWritePos = pos;
}

void VELDRANIXAudioProcessor::feedFrames (const float* l, const float* r, int n, int blockOffset) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        rawLeft[(size_t) rawWritePos] = l[i];
        // The mask wraps the position at 4096, so after each write it points at the oldest sample
        // in the ring.
        rawWritePos = (rawWritePos + 1) & 4095;

        if (++samplesSinceFrame == 1024)
        {
            // A frame spans 4096 samples but starts every 1024, so neighbouring frames share three
            // quarters of their samples. The 2048 magnitudes fill one 8192-byte FrameQueue slot
            // exactly.
            computeSpectrumFrame();
            spectrumFrames.push (fftBuffer.data(), 2048 * sizeof (float));
            // The same frame goes into two queues because a FrameQueue supports one consumer, and
            // a second reader would take frames from the first.
            spectrogramFrames.push (fftBuffer.data(), 2048 * sizeof (float));
            samplesSinceFrame = 0;
        }
    }

    // Keeps the samples at even positions counted from the start of the block. A chunk that begins
    // at an odd offset therefore starts with its second sample, which keeps the spacing even
    // across chunks.
    for (int i = (blockOffset & 1); i < n; i += 2)
    {
        stereoBlockLeft[(size_t) stereoBlockFill] = l[i];
        stereoBlockRight[(size_t) stereoBlockFill] = r[i];

        // The fill count carries over between calls, so a stereo block may gather samples from
        // several chunks. Left and right are pushed together to keep the two queues paired.
        if (++stereoBlockFill == 512)
        {
            stereoLeftFrames.push (stereoBlockLeft.data(), sizeof (stereoBlockLeft));
            stereoRightFrames.push (stereoBlockRight.data(), sizeof (stereoBlockRight));
            stereoBlockFill = 0;
        }
    }
}

void VELDRANIXAudioProcessor::publishLoudness() noexcept
{
    // The sums always cover the full window length. After a reset the part not yet filled counts
    // as silence, and the reading climbs until the window is full.
    momentaryLufs.store (loudnessOf (momentarySum, momentaryWindow), std::memory_order_relaxed);
    shortTermLufs.store (loudnessOf (shortTermSum, shortTermWindow), std::memory_order_relaxed);

    // The histogram is evaluated only after a new gating block, since its result cannot change in
    // between. While no block passes the gates, the published value stays as it is.
    if (integratedDirty)
    {
        integratedDirty = false;
        double lufs = 0.0;

        if (gating.getIntegratedLoudness (lufs))
            integratedLufs.store ((float) lufs, std::memory_order_relaxed);
    }
}

void VELDRANIXAudioProcessor::computeSpectrumFrame() noexcept
{
    // Unrolls the ring from the oldest sample to the newest; the window and the transform need the
    // samples in time order.
    for (int k = 0; k < 4096; ++k)
        fftBuffer[(size_t) k] = rawLeft[(size_t) ((rawWritePos + k) & 4095)];

    window.multiplyWithWindowingTable (fftBuffer.data(), 4096);
    // Runs in place: the first 2048 entries become magnitudes, and the upper half still holds
    // windowed samples.
    fft.magnitudes (fftBuffer.data(), fftBuffer.data());
}

//==============================================================================
void VELDRANIXAudioProcessor::appendLoudnessHistory (float shortTermValue)
{
    const std::lock_guard<std::mutex> lock (loudnessHistoryMutex);

    // Dropping the oldest entry first keeps the size within the reserved capacity, at the cost of
    // moving the remaining entries down by one.
    if (loudnessHistory.size() >= (size_t) maxLoudnessHistory)
        loudnessHistory.erase (loudnessHistory.begin());

    loudnessHistory.push_back (shortTermValue);
}

void VELDRANIXAudioProcessor::updateLoudnessRange()
{
    // Only the copy is made under the lock; the filtering and sorting work on it afterwards, so
    // appendLoudnessHistory() is not held up by them.
    std::vector<float> copy;
    {
        const std::lock_guard<std::mutex> lock (loudnessHistoryMutex);
        copy = loudnessHistory;
    }

    loudnessRangeLu.store (computeLoudnessRange (std::move (copy)), std::memory_order_relaxed);
}

float VELDRANIXAudioProcessor::computeLoudnessRange (std::vector<float> values)
{
    if (values.size() < 2)
        return 0.0f;

    // Absolute gate. The negated comparison removes NaN as well as values at or below -70, which
    // would otherwise disturb the mean and the sort.
    values.erase (std::remove_if (values.begin(), values.end(), [] (float v) { return ! (v > -70.0f); }), values.end());

    if (values.size() < 2)
        return 0.0f;

    double energy = 0.0;
    // Averages energies rather than decibels. The -0.691 offset can be left out here, because it
    // would cancel when the mean is converted back.
    for (auto v : values)
        energy += std::pow (10.0, v / 10.0);

    // Relative gate, 20 LU under the mean. For -20 and -50 the mean is about -23 and the gate
    // about -43, so -50 is dropped; one value is left and the range is 0.
    const auto gate = (float) (10.0 * std::log10 (energy / (double) values.size())) - 20.0f;
    values.erase (std::remove_if (values.begin(), values.end(), [gate] (float v) { return ! (v > gate); }),
                  values.end());

    if (values.size() < 2)
        return 0.0f;

    std::sort (values.begin(), values.end());
    const auto count = values.size();
    // The range runs from the 10th to the 95th percentile, which keeps brief extremes out of it.
    // With ten sorted values the indices are 1 and 9.
    const auto lo = (size_t) std::floor (0.10 * (double) count);
    const auto hi = std::min ((size_t) std::floor (0.95 * (double) count), count - 1);
    return std::max (values[hi] - values[lo], 0.0f);
}

//==============================================================================
bool VELDRANIXAudioProcessor::saveRewind (int seconds, const juce::File& folder,
                                          std::function<void (const AudioHistoryBuffer::SaveResult&)> onDone)
{
    // An empty path or a folder that does not exist falls back to the desktop.
    auto target = (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
                      ? folder
                      : veldranix::platform::SpecialFolders::desktop();

    if (! target.isDirectory())
        target.createDirectory();

    // The name carries the time to the second, with no colons, which some file systems reject.
    const auto name = "Rewind_" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H%M%S") + ".wav";
    // The return value comes straight from saveLastSeconds(), and onDone is handed over to it.
    return rewindHistory.saveLastSeconds (seconds, target.getChildFile (name), std::move (onDone));
}

//==============================================================================
double VELDRANIXAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VELDRANIXAudioProcessor::acceptsMidi() const { return false; }
bool VELDRANIXAudioProcessor::producesMidi() const { return false; }
bool VELDRANIXAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VELDRANIXAudioProcessor::createEditor()
{
    // Without a factory there is no editor, and hasEditor() reports the same condition, so the two
    // answers agree.
    return editorFactory ? editorFactory (*this) : nullptr;
}

bool VELDRANIXAudioProcessor::hasEditor() const { return static_cast<bool> (editorFactory); }

int VELDRANIXAudioProcessor::getNumPrograms() { return 1; }
int VELDRANIXAudioProcessor::getCurrentProgram() { return 0; }
void VELDRANIXAudioProcessor::setCurrentProgram (int) {}
const juce::String VELDRANIXAudioProcessor::getProgramName (int) { return {}; }
void VELDRANIXAudioProcessor::changeProgramName (int, const juce::String&) {}

// No settings are stored with the host's session, and any data handed back is ignored.
void VELDRANIXAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void VELDRANIXAudioProcessor::setStateInformation (const void*, int) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VELDRANIXAudioProcessor(); }
