#pragma once

// Audio files for the mascot's tests, written byte by byte so that any channel count works (the framework's WAV
// writer stops at fewer channels than the 72 a test needs) and so that long files can be sparse: the header
// announces the full length, only the given frames are written, and the rest of the data chunk is a hole of
// zeros that takes no disk space.

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace mascottest
{
/** Sample of channel c at frame i. */
using SampleFunction = std::function<float (int channel, juce::int64 frame)>;

/** Writes a 32-bit float WAV of totalFrames frames; the first writtenFrames come from sample, the rest are
    silence (a sparse hole when writtenFrames < totalFrames). A tail of frames written at tailStart is optional. */
inline bool writeFloatWav (const juce::File& file, int channels, double rate, juce::int64 totalFrames,
                           juce::int64 writtenFrames, const SampleFunction& sample, juce::int64 tailStart = -1,
                           juce::int64 tailFrames = 0)
{
    const juce::int64 dataBytes = totalFrames * channels * 4;
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    header.writeInt ((int) std::min<juce::int64> (dataBytes + 36, 0xffffffffLL));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (3); // IEEE float
    header.writeShort ((short) channels);
    header.writeInt ((int) rate);
    header.writeInt ((int) rate * channels * 4);
    header.writeShort ((short) (channels * 4));
    header.writeShort (32);
    header.write ("data", 4);
    header.writeInt ((int) dataBytes);

    std::FILE* f = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (f == nullptr)
        return false;

    bool ok = std::fwrite (header.getData(), 1, header.getDataSize(), f) == header.getDataSize();

    auto writeFrames = [&] (juce::int64 start, juce::int64 count)
    {
        std::vector<float> chunk;
        for (juce::int64 done = 0; done < count && ok;)
        {
            const auto n = std::min<juce::int64> (count - done, 8192);
            chunk.resize ((size_t) (n * channels));
            for (juce::int64 i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    chunk[(size_t) (i * channels + c)] = sample (c, start + done + i);
            ok = std::fwrite (chunk.data(), sizeof (float), chunk.size(), f) == chunk.size();
            done += n;
        }
    };

    writeFrames (0, writtenFrames);

    if (tailStart >= 0 && tailFrames > 0 && ok)
    {
        ok = std::fseek (f, (long) (44 + tailStart * channels * 4), SEEK_SET) == 0;
        writeFrames (tailStart, tailFrames);
    }

    ok = std::fflush (f) == 0 && ok;
    ok = ::ftruncate (::fileno (f), (off_t) (44 + dataBytes)) == 0 && ok;
    return std::fclose (f) == 0 && ok;
}

/** A sine of amplitude a and frequency hz at rate. */
inline float sine (juce::int64 frame, double hz, double rate, double a = 1.0)
{
    return (float) (a * std::sin (juce::MathConstants<double>::twoPi * hz * (double) frame / rate));
}
} // namespace mascottest
