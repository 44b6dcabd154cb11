#include "audio_doctor/engine/AudioFileIO.h"

#include "audio_doctor/engine/WorkPool.h"
#include "audio_files/AudioFileKind.h"
#include "audio_files/CheckedAudioFile.h"
#include "platform/CheckedFileOutput.h"
#include "platform/FileAttributes.h"
#include "platform/LargePages.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace veldranix::audio_doctor
{

const char* const loadCancelledMessage = "Loading cancelled.";

namespace
{
    const char* const unreadableFileMessage = audio_files::CheckedAudioFile::unreadableMessage;

    constexpr int readBlockSize = 1 << 16;

    /** Sizes the buffer to two channels of length frames of silence, in memory that nothing has
        written yet, with large pages asked for: the decoder's first write into hundreds of
        megabytes of it then faults in 2 MiB pages rather than 4 KiB ones. */
    void makeStereoDecodeBuffer (juce::AudioBuffer<float>& out, int length)
    {
        out.setSize (2, length, false, true, false);
        if (length > 0)
        {
            auto* first = out.getWritePointer (0);
            auto* end = out.getWritePointer (1) + length;
            platform::adviseLargePages (first, (size_t) (end - first) * sizeof (float));
        }
    }

    /** Reads the frames [begin, end) of the two destination channels from position first + begin
        of the reader, up to two channels (a mono file's channel is copied into the second). False
        when a read fails. */
    bool readStereoRange (juce::AudioFormatReader& reader, std::int64_t first, int begin, int end,
                          float* const* channels, ProgressSpan progress = {})
    {
        const int channelsToRead = static_cast<int> (std::min<unsigned int> (reader.numChannels, 2u));
        for (int position = begin; position < end; position += readBlockSize)
        {
            if (progress.isCancelled())
                return false;
            progress.set (static_cast<float> (position - begin) / static_cast<float> (std::max (1, end - begin)));

            const int count = std::min (readBlockSize, end - position);
            float* destinations[2] = { channels[0] + position, channels[1] + position };
            if (! reader.read (destinations, channelsToRead, first + position, count))
                return false;
        }

        if (channelsToRead == 1 && end > begin)
            juce::FloatVectorOperations::copy (channels[1] + begin, channels[0] + begin, end - begin);
        return true;
    }

    /** Reads length samples of up to two channels of the reader into a two-channel buffer (a mono
        file is copied into both), from its start and in order (a decoder whose output depends on what
        came before, MP3, is never sought into); what lies beyond the reader's end is silence. False
        when a read fails. */
    bool readStereo (juce::AudioFormatReader& reader, int length, juce::AudioBuffer<float>& out,
                     ProgressSpan progress = {})
    {
        makeStereoDecodeBuffer (out, length);
        const int available = static_cast<int> (juce::jlimit<std::int64_t> (0, length, reader.lengthInSamples));
        float* const channels[2] = { out.getWritePointer (0), out.getWritePointer (1) };
        return readStereoRange (reader, 0, 0, available, channels, progress);
    }

    /** Fewest frames one of the ranges of a file read on several threads holds: opening a
        reader of its own costs a header parse, which such a range outweighs many times. */
    constexpr int minFramesPerParallelRange = 1 << 16;

    /** Whether the reader decodes an uncompressed file (WAV, AIFF), whose every frame sits at a
        fixed place and is converted on its own: a range of it reads the same through any reader
        of the file. */
    bool readsUncompressedFrames (const juce::AudioFormatReader& reader)
    {
        return audio_files::isUncompressed (audio_files::kindOf (reader));
    }

    /** Another reader of the uncompressed file that the model reads, opened as the model was (so a
        streamed file's length is found the same way), or null when the file can no longer be opened or
        no longer holds what the model read (replaced meanwhile). */
    std::unique_ptr<juce::AudioFormatReader> openReaderLike (const juce::File& file, std::int64_t fileBytes,
                                                             const juce::AudioFormatReader& model,
                                                             ProgressSpan progress)
    {
        std::int64_t bytes = 0;
        juce::String error;
        audio_files::ReadControl control;
        if (progress.progress != nullptr)
            control.shouldStop = [progress] { return progress.isCancelled(); };
        auto reader = audio_files::CheckedAudioFile::openReader (
            file, bytes, error, audio_files::CheckedAudioFile::Holds::twoChannels, control);
        if (reader == nullptr || bytes != fileBytes || audio_files::kindOf (*reader) != audio_files::kindOf (model)
            || reader->numChannels != model.numChannels || reader->bitsPerSample != model.bitsPerSample
            || reader->usesFloatingPointData != model.usesFloatingPointData
            || reader->lengthInSamples != model.lengthInSamples || reader->sampleRate != model.sampleRate)
            return {};
        return reader;
    }

    /** readStereo for an uncompressed file on the calling thread's active work pool: the frames
        are split into a few large ranges, each read straight into its place in the buffer by a
        task through a reader of its own (a reader is not shared between threads). A range whose
        task cannot open or read the file is read afterwards through the given reader, so the
        samples, and any failure, are those of a read on one thread. */
    bool readStereoInParallel (juce::AudioFormatReader& reader, const juce::File& file, std::int64_t fileBytes,
                               int length, juce::AudioBuffer<float>& out, ProgressSpan progress)
    {
        auto* pool = WorkPool::active();
        const int available = static_cast<int> (juce::jlimit<std::int64_t> (0, length, reader.lengthInSamples));
        const int ranges = pool == nullptr || ! readsUncompressedFrames (reader)
                               ? 1
                               : std::clamp (available / minFramesPerParallelRange, 1, pool->getNumThreads());
        if (ranges < 2)
            return readStereo (reader, length, out, progress);

        makeStereoDecodeBuffer (out, length);
        float* const channels[2] = { out.getWritePointer (0), out.getWritePointer (1) };
        auto rangeStart = [&] (int range)
        { return static_cast<int> (static_cast<std::int64_t> (available) * range / ranges); };

        std::vector<char> done (static_cast<size_t> (ranges), 0);
        WorkPool::forEachOnActive (ranges,
                                   [&] (int range)
                                   {
            try
            {
                if (auto own = openReaderLike (file, fileBytes, reader, progress))
                    done[(size_t) range] =
                        readStereoRange (*own, 0, rangeStart (range), rangeStart (range + 1), channels) ? 1 : 0;
            }
            catch (...)
            {
                // Read again below on the calling thread, which reports what goes wrong there.
            }
        });

        for (int range = 0; range < ranges; ++range)
            if (! done[(size_t) range]
                && ! readStereoRange (reader, 0, rangeStart (range), rangeStart (range + 1), channels))
                return false;
        return true;
    }

    /** Writes the buffer to a 24-bit writer, each sample rounded to the nearest of the 2^24
        steps of full scale (-1 .. 1 - 2^-23). A sample read from a 24-bit file is one of those
        steps exactly, so audio that an edit left untouched is written back bit for bit. (The
        framework's float path scales by 2^31 - 1 and truncates, which moves positive samples
        above half scale down by one step.) */
    /** False when a block could not be written or the span was cancelled before one. */
    bool writeTwentyFourBitSamples (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& buffer,
                                    ProgressSpan progress)
    {
        constexpr int blockSize = 8192;
        constexpr float steps = 8388608.0f; // 2^23
        const int channels = buffer.getNumChannels();
        const int length = buffer.getNumSamples();
        juce::HeapBlock<int> storage ((size_t) channels * blockSize);
        std::vector<const int*> pointers ((size_t) channels + 1, nullptr);
        for (int ch = 0; ch < channels; ++ch)
            pointers[(size_t) ch] = storage.get() + (size_t) ch * blockSize;

        for (int position = 0; position < length; position += blockSize)
        {
            if (progress.isCancelled())
                return false;
            progress.set ((float) position / (float) length);
            const int count = std::min (blockSize, length - position);
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* in = buffer.getReadPointer (ch, position);
                int* out = storage.get() + (size_t) ch * blockSize;
                for (int i = 0; i < count; ++i)
                {
                    // Scaling by a power of two is exact in float; NaN fails both limits and becomes 0.
                    float v = in[i] * steps;
                    v = v >= -steps ? (v <= steps - 1.0f ? v : steps - 1.0f) : (v < -steps ? -steps : 0.0f);
                    out[i] = static_cast<int> (static_cast<unsigned int> (juce::roundToInt (v))
                                               << 8); // left-justified 32-bit
                }
            }
            if (! writer.write (pointers.data(), count))
                return false;
        }
        return true;
    }

} // namespace

juce::var getVarProperty (const juce::var& value, const juce::String& name)
{
    if (auto* object = value.getDynamicObject())
        if (object->hasProperty (name))
            return object->getProperty (name);
    return {};
}

bool loadAudioFileAsset (const juce::File& file, Asset& asset, juce::String& error, ProgressSpan progress)
{
    // Reading takes about a quarter of a load, the analyses the rest; the opening (the walks that check the file
    // before it is decoded, which for a long or odd file may take a while) is the first half of the reading.
    const auto opening = progress.part (0.0f, 0.125f);
    const auto reading = progress.part (0.125f, 0.25f);
    const auto analysing = progress.part (0.25f, 1.0f);

    // Only regular files, and nothing its header declares beyond what the file holds, nor more than 2 GiB in the
    // two channels kept here. The opening answers the load's cancel and shows its progress.
    audio_files::ReadControl control;
    if (progress.progress != nullptr)
    {
        control.shouldStop = [progress] { return progress.isCancelled(); };
        control.showProgress = [opening] (float done) { opening.set (done); };
    }
    std::int64_t fileBytes = 0;
    auto reader = audio_files::CheckedAudioFile::openReader (
        file, fileBytes, error, audio_files::CheckedAudioFile::Holds::twoChannels, control);
    if (reader == nullptr)
    {
        if (progress.isCancelled())
            error = loadCancelledMessage;
        return false;
    }

    // The checked reader gives an MP3's encoded audio alone, as it does to every reader.
    const std::int64_t length = reader->lengthInSamples;
    if (length < 1)
    {
        error = unreadableFileMessage;
        return false;
    }
    // The reader's limit holds for the two channels kept here.
    if (! audio_files::CheckedAudioFile::fitsDecodeLimit (length, 2))
    {
        error = audio_files::CheckedAudioFile::tooLongMessage;
        return false;
    }

    juce::AudioBuffer<float> stereo;
    try
    {
        const bool read = readStereoInParallel (*reader, file, fileBytes, static_cast<int> (length), stereo, reading);
        if (progress.isCancelled())
        {
            error = loadCancelledMessage;
            return false;
        }
        if (! read)
        {
            error = audio_files::CheckedAudioFile::whyNotRead (*reader);
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        error = "Not enough memory to load this audio file.";
        return false;
    }

    asset.name = file.getFileName();
    asset.sourcePath = file.getFullPathName();
    asset.sampleRate = reader->sampleRate;
    asset.buffer = std::move (stereo);
    reader.reset();
    asset.analyse (analysing);
    if (progress.isCancelled())
    {
        error = loadCancelledMessage;
        return false;
    }
    return true;
}

const char* const writeCancelledMessage = "The write was cancelled.";

bool loadAudioFileAsset (const juce::String& path, Asset& asset, juce::String& error, ProgressSpan progress)
{
    if (! platform::FileAttributes::isAbsolutePath (path))
    {
        error = unreadableFileMessage;
        return false;
    }
    return loadAudioFileAsset (juce::File (path), asset, error, progress);
}

bool writeAssetWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                    juce::String& error, ProgressSpan progress)
{
    const auto path = file.getFullPathName();
    if (buffer.getNumChannels() < 1 || ! (sampleRate > 0.0))
    {
        error = "Could not create WAV writer: " + path;
        return false;
    }

    const auto parent = file.getParentDirectory();
    if (parent.getFullPathName().isNotEmpty() && ! parent.isDirectory())
        parent.createDirectory();

    // The audio goes to a temporary file beside the target, which replaces the target only when
    // every byte is checked on disk: a failed write leaves an existing file intact and no partial
    // file behind.
    platform::CheckedFileOutput out (file, 32768);
    if (! out.isOk())
    {
        error = out.describeFailure ("Could not create derived audio file: ");
        return false;
    }
    {
        juce::WavAudioFormat wav;
        auto stream = out.lend();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), sampleRate, static_cast<unsigned int> (std::max (buffer.getNumChannels(), 0)), 24, {}, 0));
        if (writer == nullptr)
        {
            error = "Could not create WAV writer: " + path;
            return false;
        }
        stream.release(); // owned by the writer from here on

        if (! writeTwentyFourBitSamples (*writer, buffer, progress) || ! writer->flush())
        {
            if (progress.isCancelled())
            {
                error = writeCancelledMessage;
                return false; // the temporary file goes with out; the target stays as it was
            }
            out.fail();
        }
    }

    // Check that the finished temporary file holds every sample before it replaces the target.
    if (out.isOk())
    {
        out.flush();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> check (
            wav.createReaderFor (out.getTemporaryFile().createInputStream().release(), true));
        if (check == nullptr || check->lengthInSamples != buffer.getNumSamples()
            || static_cast<int> (check->numChannels) != buffer.getNumChannels())
            out.fail();
    }

    if (! out.commit())
    {
        error = out.describeFailure ("Could not write derived WAV: ");
        return false;
    }
    return true;
}

int findZeroCrossing (const juce::AudioBuffer<float>& buffer, int sample, int radius)
{
    const std::int64_t length = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (length <= 1 || channels <= 0)
        return sample;

    const std::int64_t c = juce::jlimit<std::int64_t> (0, length - 1, sample);
    const std::int64_t r = std::max (radius, 0);
    const std::int64_t lo = juce::jlimit<std::int64_t> (0, length - 1, c - r);
    const std::int64_t hi = juce::jlimit<std::int64_t> (0, length - 1, c + r);

    auto meanAt = [&buffer, channels] (std::int64_t i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            sum += buffer.getSample (ch, static_cast<int> (i));
        return channels >= 2 ? sum / static_cast<float> (channels) : sum;
    };

    float previous = meanAt (lo);
    std::int64_t best = lo;
    float bestMagnitude = std::abs (previous);
    for (std::int64_t i = lo + 1; i <= hi; ++i)
    {
        const float a = meanAt (i);
        if ((previous <= 0.0f && 0.0f <= a) || (previous >= 0.0f && 0.0f >= a))
            return static_cast<int> (i);
        if (std::abs (a) < bestMagnitude)
        {
            bestMagnitude = std::abs (a);
            best = i;
        }
        previous = a;
    }
    return static_cast<int> (best);
}

juce::File uniqueDerivedWavFile (const juce::File& folder, const juce::String& label, const juce::Time& when)
{
    const auto base = label.replaceCharacter (' ', '_').replaceCharacter ('/', '_').toLowerCase() + "_derived_"
                      + when.formatted ("%Y%m%d_%H%M%S");
    auto candidate = folder.getChildFile (base).withFileExtension (".wav");
    // Two edits within the same second must not share (and so overwrite) one file.
    for (int suffix = 2; candidate.exists(); ++suffix)
        candidate = folder.getChildFile (base + "_" + juce::String (suffix)).withFileExtension (".wav");
    return candidate;
}

} // namespace veldranix::audio_doctor
