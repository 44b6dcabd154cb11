#pragma once

// Audio files whose headers lie, made byte by byte in a test's own folder, and a probe of what reading
// one costs. Every reader of outside audio (jobs, projects, the Audio Lab, the mascot) is tried with the
// same files.

#include <juce_core/juce_core.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace veldranix::test
{

/** The little-endian and big-endian pieces of a header. */
struct HeaderBytes
{
    juce::MemoryOutputStream out;

    HeaderBytes& text (const char* s)
    {
        out.write (s, std::strlen (s));
        return *this;
    }
    HeaderBytes& le16 (std::uint32_t v)
    {
        out.writeShort ((short) (std::uint16_t) v);
        return *this;
    }
    HeaderBytes& le32 (std::uint32_t v)
    {
        out.writeInt ((int) v);
        return *this;
    }
    HeaderBytes& be16 (std::uint32_t v)
    {
        out.writeShortBigEndian ((short) (std::uint16_t) v);
        return *this;
    }
    HeaderBytes& be32 (std::uint32_t v)
    {
        out.writeIntBigEndian ((int) v);
        return *this;
    }
    HeaderBytes& byte (int v)
    {
        out.writeByte ((char) v);
        return *this;
    }
    HeaderBytes& zeros (size_t n)
    {
        out.writeRepeatedByte (0, n);
        return *this;
    }

    juce::File writeTo (const juce::File& file) const
    {
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }
};

/** A PCM WAV: "fmt " of the given channels, bits and rate, then any extra chunk, then a "data" chunk that
    declares declaredDataBytes and holds dataBytes of silence. */
inline juce::File writeWav (const juce::File& file, int channels, int bits, int rate, std::uint32_t declaredDataBytes,
                            size_t dataBytes, const juce::MemoryBlock& extraChunk = {})
{
    HeaderBytes h;
    const auto blockAlign = (std::uint32_t) (channels * bits / 8);
    h.text ("RIFF").le32 ((std::uint32_t) (4 + 24 + extraChunk.getSize() + 8 + dataBytes)).text ("WAVE");
    h.text ("fmt ")
        .le32 (16)
        .le16 (1)
        .le16 ((std::uint32_t) channels)
        .le32 ((std::uint32_t) rate)
        .le32 ((std::uint32_t) rate * blockAlign)
        .le16 (blockAlign)
        .le16 ((std::uint32_t) bits);
    h.out.write (extraChunk.getData(), extraChunk.getSize());
    h.text ("data").le32 (declaredDataBytes).zeros (dataBytes);
    return h.writeTo (file);
}

/** An honest 16-bit WAV of frames frames of the given channels. */
inline juce::File writeHonestWav (const juce::File& file, int channels, int rate, int frames)
{
    const auto bytes = (size_t) frames * (size_t) channels * 2;
    return writeWav (file, channels, 16, rate, (std::uint32_t) bytes, bytes);
}

/** A chunk of the given name that declares declaredBytes and holds heldBytes. */
inline juce::MemoryBlock chunk (const char* name, std::uint32_t declaredBytes, size_t heldBytes)
{
    HeaderBytes h;
    h.text (name).le32 (declaredBytes).zeros (heldBytes);
    return h.out.getMemoryBlock();
}

/** An AIFF of the given channels and bits whose "COMM" declares frames and whose "SSND" declares
    declaredSoundBytes (plus its 8 bytes of offset and block size) and holds soundBytes. */
inline juce::File writeAiff (const juce::File& file, int channels, int bits, std::uint32_t frames,
                             std::uint32_t declaredSoundBytes, size_t soundBytes)
{
    HeaderBytes h;
    h.text ("FORM").be32 ((std::uint32_t) (4 + 26 + 16 + soundBytes)).text ("AIFF");
    // 44100 Hz as an 80-bit extended number.
    h.text ("COMM")
        .be32 (18)
        .be16 ((std::uint32_t) channels)
        .be32 (frames)
        .be16 ((std::uint32_t) bits)
        .byte (0x40)
        .byte (0x0e)
        .byte (0xac)
        .byte (0x44)
        .zeros (6);
    h.text ("SSND").be32 (declaredSoundBytes + 8).be32 (0).be32 (0).zeros (soundBytes);
    return h.writeTo (file);
}

/** A FLAC file of only its STREAMINFO block, which declares totalSamples of the given rate and channels;
    no audio frame follows. */
inline juce::File writeFlacStreamInfo (const juce::File& file, std::uint64_t totalSamples, int rate = 44100,
                                       int channels = 2, int bits = 16)
{
    HeaderBytes h;
    h.text ("fLaC").byte (0x80).byte (0).byte (0).byte (34); // last block, STREAMINFO, 34 bytes
    h.be16 (4096).be16 (4096);                               // block sizes
    h.byte (0).byte (0).byte (0).byte (0).byte (0).byte (0); // frame sizes unknown
    // 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits total samples.
    const std::uint64_t packed = ((std::uint64_t) rate << 44) | ((std::uint64_t) (channels - 1) << 41)
                                 | ((std::uint64_t) (bits - 1) << 36) | (totalSamples & 0xfffffffffull);
    for (int shift = 56; shift >= 0; shift -= 8)
        h.byte ((int) ((packed >> shift) & 0xff));
    h.zeros (16); // MD5
    return h.writeTo (file);
}

/** An MP3 of four silent frames (MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, 417 bytes each) whose first
    frame's Xing header claims the given number of frames. */
inline juce::File writeMp3Xing (const juce::File& file, std::uint32_t claimedFrames)
{
    HeaderBytes h;
    for (int frame = 0; frame < 4; ++frame)
    {
        h.byte (0xff).byte (0xfb).byte (0x90).byte (0x00).zeros (32);
        if (frame == 0)
            h.text ("Xing").be32 (1).be32 (claimedFrames).zeros (417 - 48);
        else
            h.zeros (417 - 36);
    }
    return h.writeTo (file);
}

/** Which size of an RF64 file's "ds64" chunk a case sets. */
enum class Ds64Field
{
    riffSize,
    dataSize,
    frameCount
};

/** A 144-byte RF64 file of 16 frames of 16-bit stereo silence: RIFF and data sizes 0xFFFFFFFF, the true
    sizes in its "ds64" chunk, but for the one field given its value. */
inline juce::File writeRf64 (const juce::File& file, Ds64Field field, std::uint64_t value)
{
    const std::uint64_t riffBytes = 144 - 8, dataBytes = 64, frames = 16;
    const auto le64 = [] (HeaderBytes& h, std::uint64_t v)
    { h.le32 ((std::uint32_t) v).le32 ((std::uint32_t) (v >> 32)); };
    HeaderBytes h;
    h.text ("RF64").le32 (0xffffffffu).text ("WAVE");
    h.text ("ds64").le32 (28);
    le64 (h, field == Ds64Field::riffSize ? value : riffBytes);
    le64 (h, field == Ds64Field::dataSize ? value : dataBytes);
    le64 (h, field == Ds64Field::frameCount ? value : frames);
    h.le32 (0); // no table
    h.text ("fmt ").le32 (16).le16 (1).le16 (2).le32 (48000).le32 (48000 * 4).le16 (4).le16 (16);
    h.text ("data").le32 (0xffffffffu).zeros ((size_t) dataBytes);
    return h.writeTo (file);
}

/** A 16-bit stereo WAV of 10 frames whose "data" chunk name has one damaged byte ("dbta"). */
inline juce::File writeWavWithDamagedDataName (const juce::File& file)
{
    writeHonestWav (file, 2, 48000, 10);
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    static_cast<char*> (data.getData())[37] = 'b';
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

/** A named pipe (no writer ever comes). */
inline juce::File makeNamedPipe (const juce::File& file)
{
    file.deleteFile();
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

/** A symbolic link to target. */
inline juce::File makeLink (const juce::File& link, const juce::String& target)
{
    link.deleteFile();
    [[maybe_unused]] const auto made = ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8());
    return link;
}

/** One hostile audio file and the reason every reader gives for refusing it. */
struct HostileAudioCase
{
    juce::String name;
    std::function<juce::File (const juce::File& folder)> make;
    juce::String message;
};

inline juce::String falseHeaderMessage (const juce::String& what)
{
    return "The audio file's header is damaged or false: " + what;
}

inline juce::String tooManyChannelsMessage (int channels)
{
    return "The audio file declares " + juce::String (channels) + " channels; at most 256 can be read.";
}

inline juce::String endsEarlyMessage (std::int64_t declared, std::int64_t held)
{
    return falseHeaderMessage ("it declares " + juce::String (declared) + " frames, but the file holds only "
                               + juce::String (held) + "; it may have been cut short.");
}

/** A file without audio is one that no reader can read. */
inline juce::String noAudioMessage() { return "Unsupported or unreadable audio file."; }

/** The RF64 files whose "ds64" sizes do not fit the file (2^63, 2^64 - 1, 2^64 - 8), one field at a time, with
    what every reader answers. A size of 0 is a streaming writer's unknown length: such a file is read. */
inline std::vector<HostileAudioCase> rf64SizeCases()
{
    std::vector<HostileAudioCase> cases;
    const struct
    {
        Ds64Field field;
        const char* name;
        const char* what;
        juce::String zero;
    } fields[] = {
        { Ds64Field::riffSize, "RIFF size", "a RIFF size", {} },
        { Ds64Field::dataSize, "data size", "an audio size", {} },
        { Ds64Field::frameCount, "frame count", "a frame count", {} },
    };
    for (const auto& f : fields)
    {
        for (const std::uint64_t value :
             { std::uint64_t (1) << 63, ~std::uint64_t (0), ~std::uint64_t (0) - 7, std::uint64_t (0) })
        {
            const auto name = juce::String ("RF64 whose ds64 ") + f.name + " is " + juce::String ((juce::uint64) value);
            const auto fileName =
                "rf64_" + juce::String ((int) f.field) + "_" + juce::String ((juce::uint64) value) + ".wav";
            const auto message = value != 0 ? falseHeaderMessage (juce::String ("its \"ds64\" chunk declares ") + f.what
                                                                  + " of " + juce::String ((juce::uint64) value)
                                                                  + ", more than the file's 144 bytes hold.")
                                            : f.zero;
            if (message.isEmpty())
                continue; // a size of 0 leaves the length to the file: it is read (see the readers' tests)
            cases.push_back ({ name,
                               [field = f.field, value, fileName] (const juce::File& folder)
                               { return writeRf64 (folder.getChildFile (fileName), field, value); },
                               message });
        }
    }
    return cases;
}

/** The hostile audio files: channel counts no reader serves, sizes beyond the file, and paths that are no
    regular file. */
inline std::vector<HostileAudioCase> hostileAudioCases()
{
    const juce::String notRegular ("The audio file is not a regular file (a named pipe or a device is never read).");
    std::vector<HostileAudioCase> cases {
        { "WAV of 65535 channels",
          [] (const juce::File& f)
          { return writeWav (f.getChildFile ("channels65535.wav"), 65535, 16, 48000, 64, 64); },
          tooManyChannelsMessage (65535) },
        { "WAV of 2881 channels (frames wider than the framework's read block)",
          [] (const juce::File& f) { return writeHonestWav (f.getChildFile ("channels2881.wav"), 2881, 48000, 10); },
          tooManyChannelsMessage (2881) },
        { "WAV of 1441 channels at 32 bits",
          [] (const juce::File& f)
          { return writeWav (f.getChildFile ("channels1441.wav"), 1441, 32, 48000, 57640, 57640); },
          tooManyChannelsMessage (1441) },
        { "112-byte WAV that declares 4 GB of data",
          [] (const juce::File& f) { return writeWav (f.getChildFile ("data4g.wav"), 2, 16, 48000, 0xffffffffu, 68); },
          falseHeaderMessage ("it declares 1073741823 frames of 4 bytes, more than the file's 112 bytes hold.") },
        { "858-byte WAV whose bext chunk declares 2 GiB",
          [] (const juce::File& f)
          { return writeWav (f.getChildFile ("bext2g.wav"), 2, 16, 48000, 4, 4, chunk ("bext", 0x80000000u, 802)); },
          falseHeaderMessage (
              "its \"bext\" chunk declares 2147483648 bytes, but only 814 bytes of the file follow it.") },
        { "AIFF of 65535 channels",
          [] (const juce::File& f) { return writeAiff (f.getChildFile ("channels65535.aiff"), 65535, 16, 1, 64, 64); },
          tooManyChannelsMessage (65535) },
        { "AIFF of 1441 channels at 32 bits",
          [] (const juce::File& f)
          { return writeAiff (f.getChildFile ("channels1441.aiff"), 1441, 32, 10, 57640, 57640); },
          tooManyChannelsMessage (1441) },
        { "AIFF whose sound chunk declares 4 GB",
          [] (const juce::File& f)
          { return writeAiff (f.getChildFile ("ssnd4g.aiff"), 2, 16, 0x7fffffffu, 0xfffffff0u, 64); },
          falseHeaderMessage ("it declares 1073741822 frames of 4 bytes, more than the file's 118 bytes hold.") },
        { "FLAC whose STREAMINFO claims 268435455 samples",
          [] (const juce::File& f) { return writeFlacStreamInfo (f.getChildFile ("streaminfo.flac"), 268435455u); },
          falseHeaderMessage ("it declares 268435455 samples, more than the file's 42 bytes can hold.") },
        { "MP3 whose Xing header claims 200,000 frames",
          [] (const juce::File& f) { return writeMp3Xing (f.getChildFile ("xing.mp3"), 200000u); },
          falseHeaderMessage ("it declares 230400000 samples, more than the file's 1668 bytes can hold.") },
        { "WAV whose data chunk name has a damaged byte",
          [] (const juce::File& f) { return writeWavWithDamagedDataName (f.getChildFile ("dbta.wav")); },
          noAudioMessage() },
        { "WAV of 0 frames",
          [] (const juce::File& f) { return writeHonestWav (f.getChildFile ("empty.wav"), 2, 48000, 0); },
          noAudioMessage() },
        { "WAV whose last frame is cut short",
          [] (const juce::File& f) { return writeWav (f.getChildFile ("cut.wav"), 2, 16, 48000, 4000, 3999); },
          endsEarlyMessage (1000, 999) },
        { "AIFF whose sound chunk is cut short",
          [] (const juce::File& f) { return writeAiff (f.getChildFile ("cut.aiff"), 2, 16, 1000, 4000, 3990); },
          endsEarlyMessage (1000, 997) },
        { "MP3 whose Xing header claims 0xFFFFFFFF frames",
          [] (const juce::File& f) { return writeMp3Xing (f.getChildFile ("xingffffffff.mp3"), 0xffffffffu); },
          falseHeaderMessage ("it declares 4947802323840 samples, more than the file's 1668 bytes can hold.") },
        { "MP3 whose Xing header claims 6 frames after it, and 3 follow (more than an encoder's slack)",
          [] (const juce::File& f) { return writeMp3Xing (f.getChildFile ("xing6.mp3"), 6); },
          endsEarlyMessage (6 * 1152, 3 * 1152) },
        { "named pipe", [] (const juce::File& f) { return makeNamedPipe (f.getChildFile ("pipe.wav")); }, notRegular },
        { "link to /dev/zero", [] (const juce::File& f) { return makeLink (f.getChildFile ("zero.wav"), "/dev/zero"); },
          notRegular },
        { "link to /dev/urandom",
          [] (const juce::File& f) { return makeLink (f.getChildFile ("random.wav"), "/dev/urandom"); }, notRegular },
    };
    for (auto& c : rf64SizeCases())
        cases.push_back (std::move (c));
    return cases;
}

/** Time and growth of the process's peak memory from construction on. Growth of the peak only shows
    what goes beyond the peak so far, which for these small tests is what a lying header would cost. */
struct CostProbe
{
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long startPeakKb = peakKb();

    static long peakKb()
    {
        rusage usage {};
        ::getrusage (RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    double seconds() const { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); }

    double peakGrowthMegabytes() const { return (double) (peakKb() - startPeakKb) / 1024.0; }
};

/** Bounds a hostile input must stay within: generous, so that a busy machine or an instrumented build
    never fails them, yet far below what a header lie costs (gigabytes, minutes or forever). */
constexpr double maxHostileSeconds = 5.0;
constexpr double maxHostileMegabytes = 100.0;

} // namespace veldranix::test
