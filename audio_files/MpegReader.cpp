/*
 * Serves random reads from a decoder that can only go forward, one frame at a time. A read maps
 * its position into the decoder's output, calls nextFrame until the frame in left and right covers
 * it, and copies from there; going back means restarting at the first span. Once whyNot is set it
 * is never cleared, so each later read gives silence and fails. Checking without synthesis shares
 * the same position and decoder, which is why walkedOver forces the next read to start again.
 */
#include "audio_files/MpegReader.h"

#include <algorithm>
#include <cstring>

namespace veldranix::audio_files
{

MpegReader::MpegReader (std::unique_ptr<juce::InputStream> stream, const MpegStreamLayout& layout,
                        std::int64_t firstSample, std::int64_t length)
    : juce::AudioFormatReader (nullptr, "MP3 file"),
      input (std::make_unique<juce::BufferedInputStream> (stream.release(), 1 << 16, true)), spans (layout.spans),
      left ((size_t) MpegFrameDecoder::maxSamplesPerFrame), right ((size_t) MpegFrameDecoder::maxSamplesPerFrame),
      first (std::max<std::int64_t> (0, firstSample))
{
    sampleRate = layout.first ? layout.first->sampleRate : 44100;
    numChannels = layout.first ? (unsigned int) layout.first->channels : 2;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    lengthInSamples = std::max<std::int64_t> (0, length);
    restart();
}

// Leaves whyNot as it is: starting again does not make a damaged stream readable.
void MpegReader::restart()
{
    decoder.reset();
    span = 0;
    next = spans.empty() ? 0 : spans.front().first;
    decodedStart = 0;
    decoded = 0;
    walkedOver = false;
}

bool MpegReader::nextFrame (bool synthesise)
{
    // Steps to the next span when the current one is used up; a loop, so that an empty span is
    // passed over too.
    while (span < spans.size() && next >= spans[span].first + spans[span].second)
        if (++span < spans.size())
            next = spans[span].first;
    if (span >= spans.size())
        return false;

    const auto end = spans[span].first + spans[span].second;
    std::uint8_t h[4] {};
    const auto header = input->setPosition (next) && input->read (h, 4) == 4 ? parseMpegFrameHeader (h) : std::nullopt;
    const auto bytes = header ? header->bytes : 0;
    juce::String damage = "its header cannot be read";
    int samples = 0;
    bool ok = false;
    // A frame may not run past its span, where bytes that belong to no frame begin. A header that
    // cannot be parsed, or one of a free bit rate, has 0 bytes here and counts as damage.
    if (bytes >= 4 && next + bytes <= end)
    {
        frameBytes.resize ((size_t) bytes);
        ok = input->setPosition (next) && input->read (frameBytes.data(), bytes) == bytes
             && decoder.decode (frameBytes.data(), bytes, left.data(), right.data(), samples, damage, synthesise);
    }

    // The position moves past the frame before even when this one fails, so that the message names
    // the end of the good audio: after 10 frames of 1152 samples and a delay of 1105, that is
    // 10415 samples, or 0.236 s at 44100 Hz.
    decodedStart += decoded;
    decoded = 0;
    if (! ok)
    {
        const auto at = std::max<std::int64_t> (0, decodedStart - first);
        whyNot = "The audio file is damaged: its audio cannot be decoded after "
                 + juce::String ((double) at / sampleRate, 3) + " s (an MPEG audio frame there is damaged: " + damage
                 + ").";
        return false;
    }
    next += bytes;
    decoded = samples;
    // The decoder writes a mono frame into left alone, while readSamples takes a second
    // destination channel from right.
    if (numChannels == 1)
        std::copy (left.begin(), left.begin() + samples, right.begin());
    return true;
}

bool MpegReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples)
{
    // This also cuts numSamples down to what lies before the end, so a read wholly past the end
    // leaves nothing to do below.
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);
    const auto clearFrom = [&] (int done)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destSamples[ch] != nullptr)
                std::fill_n (destSamples[ch] + startOffsetInDestBuffer + done, numSamples - done, 0);
    };
    if (numSamples <= 0)
        return true;
    if (whyNot.isNotEmpty())
    {
        clearFrom (0);
        return false;
    }

    auto position = first + startSampleInFile;
    // A decoder that has only checked frames lacks the filter state that later samples depend on,
    // so its position cannot be used even for a read further on.
    if (walkedOver || position < decodedStart)
        restart();

    int done = 0;
    while (done < numSamples)
    {
        // Frames before the position are synthesised as well and not merely checked, because their
        // output overlaps into the frames that follow.
        if (position >= decodedStart + decoded)
        {
            if (! nextFrame (true))
            {
                clearFrom (done);
                return whyNot.isEmpty(); // past the last frame: silence
            }
            continue;
        }
        // With a delay of 1105, a read from sample 0 starts at 1105 in the first frame of 1152 and
        // takes at most 47 samples from it; the loop then asks for the next frame.
        const auto from = (int) (position - decodedStart);
        const auto count = std::min (decoded - from, numSamples - done);
        const float* sources[2] = { left.data() + from, right.data() + from };
        // The buffers are declared as int but hold floats, as usesFloatingPointData tells the
        // caller. Channels after the second repeat the right one.
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destSamples[ch] != nullptr)
                std::memcpy (reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer + done,
                             sources[std::min (ch, 1)], (size_t) count * sizeof (float));
        done += count;
        position += count;
    }

    // A read that reaches the end checks the frames after it (the encoder's padding), as checkTheRest would.
    if (startSampleInFile + numSamples >= lengthInSamples)
    {
        bool stopped = false;
        if (! checkTheRest ({}, stopped))
            return false;
    }
    return true;
}

bool MpegReader::checkTheRest (const ReadControl& control, bool& stopped)
{
    stopped = false;
    if (whyNot.isNotEmpty())
        return false;
    ReadWatch watch (control, input->getTotalLength());
    // Set before the walk, so that one stopped halfway also makes the next read start again.
    walkedOver = true;
    for (;;)
    {
        if (! watch.carryOn (next))
        {
            stopped = true;
            return false;
        }
        // False from nextFrame means either the end or damage; an empty whyNot tells that it was
        // the end.
        if (! nextFrame (false))
            return whyNot.isEmpty();
    }
}

} // namespace veldranix::audio_files
