#include "mascot/FileLoudnessMeter.h"

#include "audio_files/CheckedAudioFile.h"

#include <algorithm>
#include <cmath>

namespace
{
/** One biquad stage in transposed direct form II, double precision. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    inline double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/** The BS.1770 pre-filter designed for the file's rate: the high shelf (+4 dB at high frequencies), then the
        high-pass (the revised low-frequency B curve). */
void designPreFilter (double sampleRate, Biquad& shelf, Biquad& highPass) noexcept
{
    const double pi = juce::MathConstants<double>::pi;

    {
        const double k = std::tan (pi * 1681.974450955533 / sampleRate);
        const double vh = 1.58489319246111;
        const double vb = std::sqrt (2.0 * vh);
        const double a0 = 1.0 + std::sqrt (2.0) * k + k * k;
        shelf.b0 = (vh + vb * k + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - std::sqrt (2.0) * k + k * k) / a0;
    }
    {
        const double k = std::tan (pi * 38.13547087602444 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        highPass.b0 = 1.0 / a0;
        highPass.b1 = -2.0 / a0;
        highPass.b2 = 1.0 / a0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }
}

struct ChannelState
{
    double weight = 1.0;
    Biquad shelf, highPass;
    double blockSum = 0.0;
};

/** Every channel's filters and block sum, set up for a file of this many channels at this rate: in a 5.1 file
        or wider the LFE (the fourth channel) weighs nothing and the surrounds (the fifth on) weigh 1.41. */
std::vector<ChannelState> makeChannelStates (int channels, double fs)
{
    std::vector<ChannelState> state ((size_t) channels);
    Biquad shelf, highPass;
    designPreFilter (fs, shelf, highPass);

    for (int c = 0; c < channels; ++c)
    {
        auto& s = state[(size_t) c];
        s.shelf = shelf;
        s.highPass = highPass;
        if (channels > 5)
            s.weight = c == 3 ? 0.0 : (c >= 4 ? 1.41253754 : 1.0);
    }
    return state;
}

/** Filters samples start .. start + run of the chunk in every weighted channel and adds their energy to the
        channels' block sums (the centre channel's to centreSum as well, when the file has one). */
void filterRun (std::vector<ChannelState>& state, const juce::AudioBuffer<float>& buffer, int start, int run,
                bool hasCentre, double& centreSum)
{
    const int channels = (int) state.size();
    for (int c = 0; c < channels; ++c)
    {
        auto& s = state[(size_t) c];
        if (! (s.weight > 0.0))
            continue;

        const float* x = buffer.getReadPointer (c, start);
        double sum = 0.0;
        for (int i = 0; i < run; ++i)
        {
            const double v = s.highPass.process (s.shelf.process ((double) x[i]));
            sum += v * v;
        }

        s.blockSum += sum;
        if (hasCentre && c == 2)
            centreSum += sum;
    }
}

/** Closes a full block: its weighted power (and the centre channel's) joins the list, and the sums start again. */
void closeBlock (std::vector<ChannelState>& state, int blockSize, bool hasCentre, double& centreSum,
                 std::vector<double>& blockPowers, std::vector<double>& centrePowers)
{
    double power = 0.0;
    for (auto& s : state)
    {
        power += s.weight * s.blockSum / blockSize;
        s.blockSum = 0.0;
    }
    blockPowers.push_back (power);

    if (hasCentre)
    {
        centrePowers.push_back (centreSum / blockSize);
        centreSum = 0.0;
    }
}

/** The peak sample and the powers of the 100 ms blocks of a file, as its chunks come in. */
struct BlockMeasurement
{
    BlockMeasurement (int channels, double fs, int samplesPerBlock, juce::int64 totalSamples)
        : state (makeChannelStates (channels, fs)), blockSize (samplesPerBlock), hasCentre (channels > 5)
    {
        blockPowers.reserve ((size_t) (totalSamples / blockSize) + 1);
        if (hasCentre)
            centrePowers.reserve ((size_t) (totalSamples / blockSize) + 1);
    }

    /** Takes the first n frames of the chunk: the peak of the weighted channels, then the chunk in runs that end
            at block boundaries: every channel filters a run, then a full block is closed. */
    void addChunk (const juce::AudioBuffer<float>& buffer, int n)
    {
        for (int c = 0; c < (int) state.size(); ++c)
            if (state[(size_t) c].weight > 0.0)
                peak = std::max (peak, buffer.getMagnitude (c, 0, n));

        for (int start = 0; start < n;)
        {
            const int run = std::min (n - start, blockSize - countInBlock);

            filterRun (state, buffer, start, run, hasCentre, centreSum);

            countInBlock += run;
            start += run;

            if (countInBlock == blockSize)
            {
                closeBlock (state, blockSize, hasCentre, centreSum, blockPowers, centrePowers);
                countInBlock = 0;
            }
        }
    }

    std::vector<ChannelState> state;
    const int blockSize;
    const bool hasCentre;
    std::vector<double> blockPowers, centrePowers;
    float peak = 0.0f;
    double centreSum = 0.0;
    int countInBlock = 0;
};

/** Why a file of this rate is not measured: the pre-filter's shelf at 1.7 kHz lies at or above half its rate. */
juce::String sampleRateTooLowProblem (double fs)
{
    return "The sample rate of " + juce::String (juce::roundToInt (fs))
           + " Hz is too low to measure loudness: the loudness filter needs at least "
           + juce::String (FileLoudnessResult::lowestSampleRate) + " Hz.";
}

/** The peak and the loudness values of the result, from the peak sample and the powers of the 100 ms blocks. */
void setLoudness (FileLoudnessResult& result, float peak, const std::vector<double>& blockPowers, bool hasCentre,
                  const std::vector<double>& centrePowers)
{
    using Meter = FileLoudnessMeter;
    if (peak > 0.0f)
        result.peakDbfs = std::max (-100.0f, 20.0f * std::log10 (peak));

    result.maxMomentaryLufs = (float) Meter::maxWindowLoudness (blockPowers, 4);
    result.maxShortTermLufs = (float) Meter::maxWindowLoudness (blockPowers, 30);
    result.integratedLufs = (float) Meter::gatedIntegratedLoudness (blockPowers);
    if (hasCentre && ! centrePowers.empty())
        result.centreChannelLufs = (float) Meter::gatedIntegratedLoudness (centrePowers);
}

FileLoudnessResult nothingMeasured() { return {}; }
} // namespace

bool FileLoudnessMeter::measureFile (const juce::File& file, FileLoudnessResult& result, const ShouldStop& shouldStop,
                                     std::atomic<float>* progress)
{
    // Only a regular file whose header declares nothing beyond what the file holds. Its audio is measured a block at
    // a time, so no length is too long to hold.
    juce::String problem;
    const auto reader = veldranix::audio_files::CheckedAudioFile::openReader (
        file, problem, veldranix::audio_files::CheckedAudioFile::Holds::blocks, { shouldStop, progress });
    if (shouldStop != nullptr && shouldStop())
        return false;
    if (reader == nullptr)
    {
        result = nothingMeasured();
        result.problem = problem;
        return true;
    }

    if (! measureReader (*reader, result, shouldStop))
        return false;

    // What lies beyond the part measured gets the checks that a reader of the whole file makes: a file damaged after
    // its first ten minutes is refused here as everywhere else.
    if (result.readable && result.truncated
        && ! veldranix::audio_files::CheckedAudioFile::checkTheRest (*reader, { shouldStop, nullptr }, problem))
    {
        if (shouldStop != nullptr && shouldStop())
            return false;
        result = nothingMeasured();
        result.problem = problem;
    }
    return true;
}

bool FileLoudnessMeter::measureReader (juce::AudioFormatReader& reader, FileLoudnessResult& result,
                                       const ShouldStop& shouldStop)
{
    result = nothingMeasured();

    // Filter states that decay through silence would otherwise turn denormal and slow every sample down.
    juce::ScopedNoDenormals noDenormals;

    const int channels = std::min ((int) reader.numChannels, FileLoudnessResult::maxChannels);
    const double fs = reader.sampleRate;
    if (channels < 1 || ! (fs > 0.0) || reader.lengthInSamples < 1)
    {
        result.problem = veldranix::audio_files::CheckedAudioFile::unreadableMessage;
        return true;
    }

    // The pre-filter's shelf lies at 1.7 kHz: at a rate that does not hold it, the filter cannot be built.
    if (! FileLoudnessResult::measurableRate (fs))
    {
        result.problem = sampleRateTooLowProblem (fs);
        return true;
    }

    const auto limit = (juce::int64) (fs * FileLoudnessResult::maxSeconds);
    const juce::int64 total = std::min (reader.lengthInSamples, limit);
    const int blockSize = (int) (fs * 0.1);
    if (total < 1 || blockSize < 1)
        return true;

    BlockMeasurement measured (channels, fs, blockSize, total);
    const int chunkSize = channels <= 8 ? 65536 : std::max (4096, 131072 / channels);
    juce::AudioBuffer<float> buffer (channels, chunkSize);

    for (juce::int64 position = 0; position < total;)
    {
        if (shouldStop && shouldStop())
            return false;

        const int n = (int) std::min ((juce::int64) chunkSize, total - position);
        buffer.clear();
        if (! reader.read (buffer.getArrayOfWritePointers(), channels, position, n))
        {
            result.problem = veldranix::audio_files::CheckedAudioFile::whyNotRead (reader);
            return true;
        }
        position += n;
        measured.addChunk (buffer, n);
    }

    if (shouldStop && shouldStop())
        return false;

    setLoudness (result, measured.peak, measured.blockPowers, measured.hasCentre, measured.centrePowers);

    result.channelCount = channels;
    result.readable = true;
    result.truncated = reader.lengthInSamples > total;
    result.measuredSeconds = (double) total / fs;
    return true;
}

double FileLoudnessMeter::loudnessOfPower (double power) noexcept
{
    return power > 0.0 ? 10.0 * std::log10 (power) - 0.691 : -100.0;
}

double FileLoudnessMeter::maxWindowLoudness (const std::vector<double>& blockPowers, int windowBlocks)
{
    double best = -100.0;
    const int count = (int) blockPowers.size();
    if (windowBlocks < 1 || count < windowBlocks)
        return best;

    for (int i = 0; i + windowBlocks <= count; ++i)
    {
        double sum = 0.0;
        for (int j = 0; j < windowBlocks; ++j)
            sum += blockPowers[(size_t) (i + j)];
        best = std::max (best, loudnessOfPower (sum / windowBlocks));
    }

    return best;
}

double FileLoudnessMeter::gatedIntegratedLoudness (const std::vector<double>& blockPowers)
{
    const int count = (int) blockPowers.size();
    if (count < 4)
        return -100.0;

    std::vector<double> windows;
    windows.reserve ((size_t) count);
    for (int i = 0; i + 4 <= count; ++i)
        windows.push_back ((blockPowers[(size_t) i] + blockPowers[(size_t) i + 1] + blockPowers[(size_t) i + 2]
                            + blockPowers[(size_t) i + 3])
                           / 4.0);

    double absoluteSum = 0.0;
    int absoluteCount = 0;
    for (auto p : windows)
        if (loudnessOfPower (p) > -70.0)
        {
            absoluteSum += p;
            ++absoluteCount;
        }

    if (absoluteCount == 0)
        return -100.0;

    const double relativeGate = loudnessOfPower (absoluteSum / absoluteCount) - 10.0;

    double sum = 0.0;
    int passed = 0;
    for (auto p : windows)
    {
        const double l = loudnessOfPower (p);
        if (l > -70.0 && l > relativeGate)
        {
            sum += p;
            ++passed;
        }
    }

    return passed > 0 ? loudnessOfPower (sum / passed) : -100.0;
}

const juce::StringArray& FileLoudnessMeter::readableExtensions()
{
    static const juce::StringArray extensions { ".wav", ".mp3", ".aiff", ".aif", ".flac", ".ogg" };
    return extensions;
}
