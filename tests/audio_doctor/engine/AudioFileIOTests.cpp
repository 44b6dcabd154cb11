/*
 * Checks reading audio files into an Asset, writing derived WAV files, and two small helpers for
 * cut points and var properties. Most inputs are made in a scratch folder by sox or lame, or byte
 * by byte where a header has to be false, and the loaded samples are compared with the tool's own
 * decoding, with a computed sine or with a second load. Refused files must give an exact message
 * and leave the caller's asset as it was. The writing tests read their output back, and check that
 * a failed write keeps the old file.
 */
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_files/Mp3Frames.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/engine/WorkPool.h"

#include "EngineTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

using namespace veldranix::audio_doctor;

namespace
{
// Returns the largest distance between one channel and a sine that starts at phase 0 on sample 0,
// so a shift in time counts as an error too: one sample at 48 kHz moves a 1 kHz sine of amplitude
// 0.5 by up to 0.065. An empty buffer gives 0.0, so the length has to be checked separately.
double maxErrorAgainstSine (const juce::AudioBuffer<float>& buffer, int channel, double rate, double hz,
                            double amplitude)
{
    double worst = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        worst =
            std::max (worst, std::abs (buffer.getSample (channel, i)
                                       - amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return worst;
}

// Picks the frequency of the highest entry in the asset's peak list, so the asset must have been
// analysed. The first entry wins a tie, and 0 Hz comes back when the list is empty.
float loudestPeakHz (const Asset& asset)
{
    float best = -1000.0f, hz = 0.0f;
    for (const auto& p : asset.spectrumPeaks)
        if (p.dB > best)
        {
            best = p.dB;
            hz = p.frequencyHz;
        }
    return hz;
}

} // namespace

TEST (AudioFileLoading, EveryFormatWrittenBySoxLoads)
{
    // Left: 1 kHz at -6 dBFS, right: 440 Hz at -6 dBFS, 1.5 s.
    engine_test::ScratchFolder scratch;
    struct Case
    {
        const char* name;
        int rate;
        juce::StringArray options;
        // Chooses between the two sets of checks below: sample by sample against sox, or length,
        // level and tone within tolerances.
        bool lossless;
        double tolerance;
    };
    const Case cases[] = {
        { "pcm16.wav", 48000, { "-b", "16" }, true, 1.0 / 16384.0 },
        { "pcm24.wav", 44100, { "-b", "24" }, true, 1.0e-5 },
        { "float.wav", 48000, { "-e", "floating-point", "-b", "32" }, true, 1.0e-6 },
        { "pcm24.aiff", 48000, { "-b", "24" }, true, 1.0e-5 },
        { "pcm16.flac", 44100, { "-b", "16" }, true, 1.0 / 16384.0 },
        { "pcm24.flac", 96000, { "-b", "24" }, true, 1.0e-5 },
        { "vorbis.ogg", 48000, {}, false, 0.0 },
        { "layer3.mp3", 44100, {}, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto file = scratch.file (c.name);
        juce::StringArray options { "-r", juce::String (c.rate), "-c", "2" };
        options.addArray (c.options);
        ASSERT_TRUE (
            engine_test::soxCreate (file, options, { "synth", "1.5", "sine", "1000", "sine", "440", "vol", "0.5" }))
            << c.name;

        Asset asset;
        juce::String error;
        ASSERT_TRUE (loadAudioFileAsset (file, asset, error)) << c.name << ": " << error;
        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (asset.name, c.name);
        EXPECT_EQ (asset.sourcePath, file.getFullPathName());
        EXPECT_EQ (asset.sampleRate, static_cast<double> (c.rate)) << c.name;
        ASSERT_EQ (asset.buffer.getNumChannels(), 2);
        EXPECT_EQ (asset.stats.sampleRate, asset.sampleRate);
        EXPECT_FALSE (asset.spectrum.empty());

        // The product is whole for these rates, for example 1.5 × 44100 = 66150, so the cast loses
        // nothing.
        const int expectedLength = static_cast<int> (1.5 * c.rate);
        bool ok = false;
        // soxi -s prints the number of samples per channel, the same unit as getNumSamples().
        const auto soxLength = engine_test::run ({ "soxi", "-s", file.getFullPathName() }, ok).trim().getIntValue();
        ASSERT_TRUE (ok);
        if (c.lossless)
        {
            // Sample for sample what sox decodes from the same file.
            EXPECT_EQ (asset.buffer.getNumSamples(), expectedLength) << c.name;
            EXPECT_EQ (soxLength, expectedLength) << c.name;
            // Raw output has no header, so the file is nothing but interleaved 32-bit floats.
            const auto raw = scratch.file (juce::String (c.name) + ".f32");
            engine_test::run ({ "sox", file.getFullPathName(), "-t", "raw", "-e", "floating-point", "-b", "32",
                                raw.getFullPathName() },
                              ok);
            ASSERT_TRUE (ok);
            juce::MemoryBlock decoded;
            ASSERT_TRUE (raw.loadFileAsData (decoded));
            // Guards the indexing below: sample i of channel ch sits at 2 * i + ch, and 72,000
            // frames of two 4-byte floats make 576,000 bytes.
            ASSERT_EQ (decoded.getSize(), static_cast<size_t> (expectedLength) * 2 * sizeof (float));
            const auto* samples = static_cast<const float*> (decoded.getData());
            double worst = 0.0;
            for (int i = 0; i < expectedLength; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    worst = std::max (
                        worst, static_cast<double> (std::abs (asset.buffer.getSample (ch, i) - samples[2 * i + ch])));
            EXPECT_LT (worst, 1.0e-6) << c.name;
            // Looser than the check against sox, since the sine was rounded when the file was
            // written, yet tight enough to catch a shift by one sample, which at 96 kHz already
            // gives an error of about 0.033.
            EXPECT_LT (maxErrorAgainstSine (asset.buffer, 0, c.rate, 1000.0, 0.5), 0.01) << c.name;
        }
        else
        {
            // Lossy decoders add encoder delay and padding; length, level and tone agree with sox.
            EXPECT_NEAR (asset.buffer.getNumSamples(), soxLength, 2 * 1152) << c.name;
            const auto stats = engine_test::run ({ "sox", file.getFullPathName(), "-n", "stats" }, ok);
            EXPECT_NEAR (asset.stats.rmsDb, engine_test::soxStatsValue (stats, "RMS lev dB"), 0.2) << c.name;
            EXPECT_NEAR (asset.stats.peakDb, engine_test::soxStatsValue (stats, "Pk lev dB"), 0.2) << c.name;
            // Both tones have the same level, so the peaks of the stereo asset could put either
            // first. Analysing the left channel by itself leaves 1 kHz as the one to find.
            Asset left;
            left.buffer.setSize (1, asset.buffer.getNumSamples());
            left.buffer.copyFrom (0, 0, asset.buffer, 0, 0, asset.buffer.getNumSamples());
            left.sampleRate = asset.sampleRate;
            left.analyse();
            EXPECT_NEAR (loudestPeakHz (left), 1000.0f, 6.0f) << c.name;
        }
    }
}

TEST (AudioFileLoading, GaplessMp3ReadsTheEncodedAudioAtItsTime)
{
    // WAV files of exactly 2.000 s of noise, encoded by lame (which records its delay and
    // padding in the first frame). The MP3 must read 2.000 s, and numpy's cross-correlation
    // with the WAV must peak at lag 0.
    const auto script = R"PY(
import sys, numpy as np
from scipy.io import wavfile
_, ref = wavfile.read(sys.argv[1])
ref = (ref if ref.ndim == 1 else ref[:, 0]).astype(np.float64)
dec = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
n = len(ref) + len(dec)
c = np.fft.irfft(np.fft.rfft(dec, n) * np.conj(np.fft.rfft(ref, n)), n)
lag = int(np.argmax(c))
print(lag if lag < n // 2 else lag - n)
)PY";

    engine_test::ScratchFolder scratch;
    struct Case
    {
        int rate;
        int channels;
        const char* bitrate;
    };
    // The three cases place the encoder's record differently: MPEG-1 stereo has 32 bytes of side
    // information before it, MPEG-1 mono 17, and 22,050 Hz is an MPEG-2 rate with 576 samples per
    // frame instead of 1152.
    for (const auto& c : { Case { 44100, 2, "192" }, Case { 48000, 1, "128" }, Case { 22050, 2, "64" } })
    {
        SCOPED_TRACE (c.rate);
        const auto wav = scratch.file ("noise.wav");
        const auto mp3 = scratch.file ("noise.mp3");
        // -R makes sox's random noise repeatable. Noise also suits the correlation, as it matches
        // itself at a single lag, while a sine would match again after each period.
        ASSERT_TRUE (engine_test::soxCreate (
            wav, { "-R", "-r", juce::String (c.rate), "-c", juce::String (c.channels), "-b", "16" },
            { "synth", "2.0", "pinknoise", "vol", "0.5" }));
        bool ok = false;
        const auto lameOutput =
            engine_test::run ({ "lame", "--quiet", "-b", c.bitrate, wav.getFullPathName(), mp3.getFullPathName() }, ok);
        ASSERT_TRUE (ok) << lameOutput;

        Asset asset;
        juce::String error;
        ASSERT_TRUE (loadAudioFileAsset (mp3, asset, error)) << error;
        // MP3 frames do not add up to this length: 88,200 / 1152 = 76.56 frames. The exact count
        // is reached only when the recorded delay and padding are cut off.
        EXPECT_EQ (asset.buffer.getNumSamples(), 2 * c.rate);
        EXPECT_DOUBLE_EQ (asset.stats.durationSeconds, 2.0);

        ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("decoded.f32"), asset.buffer));
        // The script pads both signals to the sum of their lengths, so that the circular
        // correlation does not wrap round. An index in the upper half stands for a negative lag: n
        // - 3 is printed as -3, meaning the decoded audio comes 3 samples early.
        const auto lag = engine_test::runPython (
            script, { wav.getFullPathName(), scratch.file ("decoded.f32").getFullPathName() }, ok);
        ASSERT_TRUE (ok) << lag;
        EXPECT_EQ (lag.trim(), "0");
    }
}

TEST (AudioFileLoading, Mp3GaplessRecordIsReadOnlyWhenConsistent)
{
    // A first frame built by hand: MPEG-1 Layer III, stereo, no CRC; "Info" after 32 bytes of
    // side information with the frame count; the LAME extension with delay 576, padding 1000.
    auto frame = [] (std::uint32_t frames, int delay, int padding, const char* encoder)
    {
        // The length of one frame of 128 kbit/s at 44.1 kHz without a padding byte: 144 × 128000 /
        // 44100 = 417.96, rounded down.
        std::vector<std::uint8_t> d (417, 0);
        d[0] = 0xFF;
        d[1] = 0xFB;
        d[2] = 0x90;
        d[3] = 0x00;
        // The 4 header bytes and 32 bytes of side information put the tag at 36. Its flags end at
        // byte 43, and as they announce nothing but the frame count, that count fills 44 to 47 and
        // the encoder's extension starts right behind it, at 48.
        std::memcpy (d.data() + 36, "Info", 4);
        d[43] = 1; // flags: frame count only
        // The count is stored with its highest byte first, so 100 becomes 0, 0, 0, 100.
        d[44] = (std::uint8_t) (frames >> 24);
        d[45] = (std::uint8_t) (frames >> 16);
        d[46] = (std::uint8_t) (frames >> 8);
        d[47] = (std::uint8_t) frames;
        std::memcpy (d.data() + 48, encoder, 4);
        // Delay and padding are 12 bits each, packed into three bytes. 576 is 0x240 and 1000 is
        // 0x3E8, which gives 0x24, 0x03, 0xE8: the middle byte holds the low 4 bits of the delay
        // and the high 4 bits of the padding.
        d[48 + 21] = (std::uint8_t) (delay >> 4);
        d[48 + 22] = (std::uint8_t) (((delay & 15) << 4) | (padding >> 8));
        d[48 + 23] = (std::uint8_t) (padding & 255);
        return d;
    };
    // The stream reads the vector's memory without copying it. A frame built inside the call lives
    // until the whole expression ends, so it outlasts the reading.
    auto read = [] (const std::vector<std::uint8_t>& bytes)
    {
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        return veldranix::audio_files::readMp3GaplessInfo (stream);
    };

    const auto good = read (frame (100, 576, 1000, "LAME"));
    ASSERT_TRUE (good.has_value());
    EXPECT_EQ (good->frames, 100);
    EXPECT_EQ (good->encoderDelay, 576);
    EXPECT_EQ (good->padding, 1000);
    // 100 frames of 1152 samples less 1576 leave 113,624 samples.
    EXPECT_EQ (good->audioSamples(), 100 * 1152 - 576 - 1000);

    // One frame holds 1152 samples, and 576 + 1000 = 1576 would leave a negative length, so the
    // record is dropped.
    EXPECT_FALSE (read (frame (1, 576, 1000, "LAME")).has_value()); // more delay and padding than audio
    EXPECT_FALSE (read (frame (0, 0, 0, "LAME")).has_value());
    EXPECT_FALSE (read (frame (100, 576, 1000, "ABCD")).has_value()); // no encoder extension
    EXPECT_FALSE (read ({ 0xFF, 0xFB, 0x90 }).has_value());           // truncated
    auto notLayer3 = frame (100, 576, 1000, "LAME");
    notLayer3[1] = 0xFD; // Layer II
    EXPECT_FALSE (read (notLayer3).has_value());
    auto id3Oversized = frame (100, 576, 1000, "LAME");
    // The four size bytes carry 7 bits each, so this tag claims 268,435,455 bytes in a stream of
    // 427.
    id3Oversized.insert (id3Oversized.begin(), { 'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F });
    EXPECT_FALSE (read (id3Oversized).has_value()); // tag claims more than the stream holds
}

TEST (AudioFileLoading, HeadersThatDeclareMoreThanTheFileHoldsAreRefused)
{
    engine_test::ScratchFolder scratch;

    // 108 bytes that declare 100 MB of 16-bit stereo (26 million frames, within every length limit).
    const auto lyingWav = engine_test::writeWavHeader (scratch.file ("lying.wav"), 2, 16, 100000000u);
    // A 44-byte header and 64 bytes of content. The declared 100,000,000 bytes at 4 bytes per
    // frame are the 25,000,000 frames named in the message below.
    ASSERT_EQ (lyingWav.getSize(), 108);

    // RF64: the real length sits in the ds64 chunk.
    const auto lyingRf64 = scratch.file ("lying_rf64.wav");
    {
        juce::MemoryOutputStream out;
        out.write ("RF64", 4);
        // In RF64 a 32-bit size of -1 (all bits set) refers the reader to the ds64 chunk. That
        // chunk's 28 bytes are three 64-bit numbers and one 32-bit table length.
        out.writeInt (-1);
        out.write ("WAVEds64", 8);
        out.writeInt (28);
        out.writeInt64 (100000100); // RIFF size
        out.writeInt64 (100000000); // data size
        out.writeInt64 (25000000);  // frames
        out.writeInt (0);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (48000);
        out.writeInt (48000 * 4);
        out.writeShort (4);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (-1);
        for (int i = 0; i < 64; ++i)
            out.writeByte (0);
        ASSERT_TRUE (lyingRf64.replaceWithData (out.getData(), out.getDataSize()));
    }

    // A real FLAC whose STREAMINFO total is raised to 200 million frames.
    const auto honestFlac = scratch.file ("honest.flac");
    ASSERT_TRUE (engine_test::soxCreate (honestFlac, { "-r", "48000", "-c", "2", "-b", "16" },
                                         { "synth", "0.1", "sine", "440" }));
    juce::MemoryBlock flac;
    ASSERT_TRUE (honestFlac.loadFileAsData (flac));
    // The total lies in bytes 21 to 25, so the file must be long enough before they are changed.
    ASSERT_GT (flac.getSize(), 26u);
    auto* bytes = static_cast<juce::uint8*> (flac.getData());
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "fLaC");
    const juce::uint32 total = 200000000u;
    // The total has 36 bits: the low half of byte 21 and the four bytes after it. The high half of
    // byte 21 belongs to the sample size and must be kept. 200,000,000 is 0x0BEBC200, written as
    // 0B EB C2 00.
    bytes[21] = (juce::uint8) (bytes[21] & 0xf0);
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = (juce::uint8) (total >> (8 * (3 - i)));
    const auto lyingFlac = scratch.file ("lying.flac");
    ASSERT_TRUE (lyingFlac.replaceWithData (flac.getData(), flac.getSize()));

    // The unchanged file loads with 0.1 × 48000 = 4800 samples, so the raised total alone is what
    // makes its altered twin fail.
    Asset honest;
    juce::String error;
    ASSERT_TRUE (loadAudioFileAsset (honestFlac, honest, error)) << error;
    EXPECT_EQ (honest.buffer.getNumSamples(), 4800);

    // Devices and named pipes are no audio files: refused at once, never read or waited on.
    const auto fifo = scratch.file ("pipe.wav");
    // Opening a pipe for reading normally waits for a writer. There is none here, so a loader that
    // opened it would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // A lying header is told as such (never as a long file).
    const juce::String lie ("The audio file's header is damaged or false: it declares ");
    const juce::String notRegular ("The audio file is not a regular file (a named pipe or a device is never read).");
    const struct
    {
        juce::File file;
        juce::String message;
    } cases[] = {
        { lyingWav, lie + "25000000 frames of 4 bytes, more than the file's 108 bytes hold." },
        { lyingRf64,
          "The audio file's header is damaged or false: its \"ds64\" chunk declares a RIFF size of 100000100, more "
          "than the file's "
              + juce::String (lyingRf64.getSize()) + " bytes hold." },
        { lyingFlac,
          lie + "200000000 samples, more than the file's " + juce::String (lyingFlac.getSize()) + " bytes can hold." },
        { fifo, notRegular },
        { juce::File ("/dev/zero"), notRegular },
        { juce::File ("/dev/urandom"), notRegular },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        Asset asset;
        // A name set beforehand shows whether a refused load has touched the asset.
        asset.name = "keep";
        EXPECT_FALSE (loadAudioFileAsset (c.file, asset, error));
        EXPECT_EQ (error, c.message);
        EXPECT_EQ (asset.name, "keep");
        EXPECT_EQ (asset.buffer.getNumSamples(), 0);
    }
}

TEST (AudioFileLoading, ChannelLayouts)
{
    engine_test::ScratchFolder scratch;

    const auto mono = scratch.file ("mono.wav");
    ASSERT_TRUE (
        engine_test::soxCreate (mono, { "-r", "48000", "-c", "1", "-b", "24" }, { "synth", "0.5", "sine", "300" }));
    Asset monoAsset;
    juce::String error;
    ASSERT_TRUE (loadAudioFileAsset (mono, monoAsset, error)) << error;
    ASSERT_EQ (monoAsset.buffer.getNumChannels(), 2);
    // One channel is copied to both sides, sample for sample.
    for (int i = 0; i < monoAsset.buffer.getNumSamples(); ++i)
        ASSERT_EQ (monoAsset.buffer.getSample (0, i), monoAsset.buffer.getSample (1, i));
    // The sine is written at full scale, so a peak above -1 dB shows the copy is not turned down;
    // halving it would give -6 dB.
    EXPECT_GT (monoAsset.stats.peakDb, -1.0f);

    const auto six = scratch.file ("six.wav");
    ASSERT_TRUE (engine_test::soxCreate (six, { "-r", "48000", "-c", "6", "-b", "24" },
                                         { "synth", "0.5", "sine", "100", "sine", "200", "sine", "300", "sine", "400",
                                           "sine", "500", "sine", "600", "vol", "0.5" }));
    Asset sixAsset;
    ASSERT_TRUE (loadAudioFileAsset (six, sixAsset, error)) << error;
    ASSERT_EQ (sixAsset.buffer.getNumChannels(), 2);
    // The first two channels are taken as they are. Mixing in the other four would add their 300
    // to 600 Hz tones and far exceed this limit, while a 24-bit step is only about 1.2e-7.
    EXPECT_LT (maxErrorAgainstSine (sixAsset.buffer, 0, 48000.0, 100.0, 0.5), 1.0e-5);
    EXPECT_LT (maxErrorAgainstSine (sixAsset.buffer, 1, 48000.0, 200.0, 0.5), 1.0e-5);
}

TEST (AudioFileLoading, ReadsOnAJobsWorkPoolEqualReadsOnOneThreadBitForBit)
{
    // Uncompressed files are read in ranges on the pool's threads, each through its own reader.
    // Lengths are not multiples of the range count; white noise sets every bit of the samples.
    engine_test::ScratchFolder scratch;
    struct Case
    {
        const char* name;
        juce::StringArray options;
        int channels;
        int frames;
        int threads;
    };
    const Case cases[] = {
        { "pcm8.wav", { "-b", "8" }, 2, 131075, 2 },
        { "pcm16.wav", { "-b", "16" }, 2, 5 * 65536 + 7, 4 },
        { "pcm24.wav", { "-b", "24" }, 2, 196613, 3 },
        { "pcm32.wav", { "-b", "32", "-e", "signed-integer" }, 6, 262147, 8 },
        { "float_mono.wav", { "-b", "32", "-e", "floating-point" }, 1, 200003, 4 },
        { "float_six.wav", { "-b", "32", "-e", "floating-point" }, 6, 140001, 5 },
        { "pcm16_mono.aif", { "-b", "16" }, 1, 300001, 7 },
        { "pcm24_six.aiff", { "-b", "24" }, 6, 150001, 2 },
        { "float.aif", { "-b", "32", "-e", "floating-point", "-t", "aifc" }, 2, 250007, 3 },
    };

    // White noise of the given frames at 48 kHz, written by sox with the given options.
    const auto makeNoise =
        [&scratch] (const char* name, const juce::StringArray& sampleOptions, int channels, int frames)
    {
        // Returns an empty File when sox fails, which the callers check with ASSERT_NE. The "s"
        // after the number makes sox count samples instead of seconds, so the file has exactly the
        // given frames.
        const auto file = scratch.file (name);
        juce::StringArray options { "-r", "48000", "-c", juce::String (channels) };
        options.addArray (sampleOptions);
        return engine_test::soxCreate (file, options, { "synth", juce::String (frames) + "s", "whitenoise" })
                   ? file
                   : juce::File();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = makeNoise (c.name, c.options, c.channels, c.frames);
        ASSERT_NE (file, juce::File());

        Asset oneThread, onPool;
        juce::String error;
        // Loaded with no pool active here, as the reference for the second load.
        ASSERT_TRUE (loadAudioFileAsset (file, oneThread, error)) << error;
        {
            // The loader takes no pool argument and finds it through the scope. The scope is
            // declared after the pool, so it ends first and does not outlive the pool it points
            // to.
            WorkPool pool (c.threads);
            const WorkPool::ActiveScope scope (&pool);
            ASSERT_TRUE (loadAudioFileAsset (file, onPool, error)) << error;
        }

        // Both lengths are asserted first, since memcmp reads c.frames floats from each buffer.
        ASSERT_EQ (oneThread.buffer.getNumSamples(), c.frames);
        ASSERT_EQ (onPool.buffer.getNumSamples(), c.frames);
        ASSERT_EQ (onPool.buffer.getNumChannels(), 2);
        EXPECT_EQ (onPool.sampleRate, oneThread.sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Comparing bytes is stricter than comparing floats: it also tells 0.0 from -0.0.
            EXPECT_EQ (std::memcmp (onPool.buffer.getReadPointer (ch), oneThread.buffer.getReadPointer (ch),
                                    sizeof (float) * (size_t) c.frames),
                       0)
                << "channel " << ch;
        }

        // The read is of the file's noise, not of silence, up to the cut.
        float peak = 0.0f;
        // Looks at the last 2000 frames, where a skipped final range would show up as silence. Two
        // equally silent buffers would pass the comparison above.
        for (int i = c.frames - 2000; i < c.frames - 1; ++i)
            peak = std::max (peak, std::abs (onPool.buffer.getSample (1, i)));
        EXPECT_GT (peak, 0.5f);
    }

    // Cut inside the last frame, or further: the header declares more than the file holds, and the file is
    // refused alike on one thread and on a pool (never read with the missing bytes as silence).
    const juce::String lie ("The audio file's header is damaged or false: it declares ");
    // The file keeps share of its size and then loses cutBytes more. In the first case 270,001
    // frames of 6 bytes lose 4 bytes, leaving 270,000 whole frames and 2 bytes. In the second,
    // 290,003 frames of 2 bytes lose 1 byte, leaving 290,002 whole ones.
    const struct
    {
        const char* name;
        juce::StringArray options;
        int channels;
        int frames;
        double share;
        int cutBytes;
        juce::String message;
    } cuts[] = {
        { "cut24.wav",
          { "-b", "24" },
          2,
          270001,
          1.0,
          4,
          lie + "270001 frames, but the file holds only 270000; it may have been cut short." },
        { "cut16_mono.aiff",
          { "-b", "16" },
          1,
          290003,
          1.0,
          1,
          lie + "290003 frames, but the file holds only 290002; it may have been cut short." },
        { "halved.wav", { "-b", "24" }, 2, 262147, 0.5, 0, {} },
    };
    for (const auto& c : cuts)
    {
        SCOPED_TRACE (c.name);
        const auto file = makeNoise (c.name, c.options, c.channels, c.frames);
        ASSERT_NE (file, juce::File());
        ASSERT_EQ (
            ::truncate (file.getFullPathName().toRawUTF8(), (off_t) ((double) file.getSize() * c.share) - c.cutBytes),
            0);
        // The halved file's message names its size in bytes, which is known only after the cut, so
        // the table leaves that text empty and it is put together here.
        const auto message = c.message.isNotEmpty() ? c.message
                                                    : lie + "262147 frames of 6 bytes, more than the file's "
                                                          + juce::String (file.getSize()) + " bytes hold.";
        // One thread and four must refuse with the same words, so the message does not depend on
        // how the reading is divided.
        for (const int threads : { 1, 4 })
        {
            WorkPool pool (threads);
            const WorkPool::ActiveScope scope (&pool);
            Asset asset;
            juce::String error;
            EXPECT_FALSE (loadAudioFileAsset (file, asset, error));
            EXPECT_EQ (error, message);
        }
    }
}

TEST (AudioFileLoading, UnreadableFilesLeaveTheAssetUntouched)
{
    engine_test::ScratchFolder scratch;
    // The .wav ending alone must not be enough: the content decides.
    const auto text = scratch.file ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("this is not audio"));
    const auto empty = scratch.file ("empty.wav");
    // Trimming to a length of zero leaves a valid header without a single sample, which is refused
    // like a file that cannot be read.
    ASSERT_TRUE (engine_test::soxCreate (empty, { "-r", "48000", "-c", "2", "-b", "16" }, { "trim", "0", "0" }));
    // Files as long as their headers say (sparse: no disk space is taken), too long for a first pass.
    const auto sparse = [] (const juce::File& file)
    {
        // Extending the file to 44 + 4,294,967,280 bytes makes the header true, so the case gets
        // past the check for false headers and reaches the limit on length. The cast to off_t
        // comes before the sum, as the total does not fit 32 bits.
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 44 + (off_t) 0xFFFFFFF0u), 0);
        return file;
    };
    // 4,294,967,280 bytes at 4 per frame are 1,073,741,820 frames. As two channels of 4-byte
    // floats they would need about 8.6 GB, against a limit of 2 GiB.
    const auto hugeStereo =
        sparse (engine_test::writeWavHeader (scratch.file ("huge.wav"), 2, 16, 0xFFFFFFF0u)); // 1.07e9 frames
    const auto tooLong =
        sparse (engine_test::writeWavHeader (scratch.file ("long.wav"), 1, 8, 0xFFFFFFF0u)); // 4.29e9 frames

    struct Case
    {
        juce::File file;
        juce::String message;
    };
    const Case cases[] = {
        { text, "Unsupported or unreadable audio file." },
        { scratch.file ("missing.flac"), "The audio file does not exist." },
        { scratch.folder, "The audio file is a folder, not a file." },
        { empty, "Unsupported or unreadable audio file." },
        { tooLong, "Audio file is too long: its decoded audio would need more than 2 GiB of memory." },
        { hugeStereo, "Audio file is too long: its decoded audio would need more than 2 GiB of memory." },
    };
    for (const auto& c : cases)
    {
        // The values differ from an asset's defaults, 44100 instead of 48000 for example, so a
        // loader that reset the asset before failing would be noticed as well as one that filled
        // it.
        Asset asset;
        asset.name = "keep";
        asset.sourcePath = "/keep.wav";
        asset.sampleRate = 44100.0;
        asset.buffer = engine_test::noise (2, 100, 0.1f);
        juce::String error;
        EXPECT_FALSE (loadAudioFileAsset (c.file, asset, error)) << c.file.getFullPathName();
        EXPECT_EQ (error, c.message) << c.file.getFullPathName();
        EXPECT_EQ (asset.name, "keep");
        EXPECT_EQ (asset.sourcePath, "/keep.wav");
        EXPECT_EQ (asset.sampleRate, 44100.0);
        EXPECT_EQ (asset.buffer.getNumSamples(), 100);
    }
}

TEST (AudioFileLoading, PathTextsThatAreNoAbsolutePathsNeverReachTheFileSystem)
{
    engine_test::ScratchFolder scratch;
    const auto file = scratch.file ("tone.wav");
    ASSERT_TRUE (
        engine_test::soxCreate (file, { "-r", "48000", "-c", "2", "-b", "16" }, { "synth", "0.1", "sine", "500" }));

    Asset asset;
    juce::String error;
    // This overload takes the path as text. A full path works, which shows that the refusals below
    // come from the form of the text.
    ASSERT_TRUE (loadAudioFileAsset (file.getFullPathName(), asset, error)) << error;
    EXPECT_EQ (asset.buffer.getNumSamples(), 4800);

    // Labels of generated or mixed sounds, relative paths and the empty text are refused alike.
    // "tone.wav" is the name of a file that exists in the scratch folder, but without its folder
    // it is no absolute path.
    for (const char* text : { "generated:sine:thesis_default", "mixed:dryA+dryB", "tone.wav", "", "../tone.wav" })
    {
        Asset untouched;
        untouched.name = "keep";
        EXPECT_FALSE (loadAudioFileAsset (juce::String (text), untouched, error)) << text;
        EXPECT_EQ (error, "Unsupported or unreadable audio file.");
        EXPECT_EQ (untouched.name, "keep");
    }
}

TEST (DerivedWav, WrittenFilesReadBackAsTwentyFourBitPcm)
{
    engine_test::ScratchFolder scratch;
    const auto file = scratch.file ("nested/deeper/out.wav"); // missing parents are created
    const auto buffer = engine_test::sine (2, 12345, 44100.0, 1000.0, 0.7f);
    juce::String error;
    ASSERT_TRUE (writeAssetWav (file, buffer, 44100.0, error)) << error;

    juce::WavAudioFormat wav;
    // release() hands the stream to the format, and the true argument has it deleted even if no
    // reader can be made, so it must not be freed here.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 12345);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty());
    // The loop below allows one 24-bit step, 1 / 8388608, plus a tiny margin for rounding.
    juce::AudioBuffer<float> back (2, 12345);
    reader->read (&back, 0, 12345, 0, true, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 12345; ++i)
            ASSERT_NEAR (back.getSample (ch, i), buffer.getSample (ch, i), 1.0 / 8388608.0 + 1.0e-9);

    // sox reads it too: same length and rate.
    bool ok = false;
    const auto info = engine_test::run ({ "soxi", "-s", file.getFullPathName() }, ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (info.trim(), "12345");

    // Replacing an existing file, and a one-channel buffer.
    juce::AudioBuffer<float> mono (1, 10);
    mono.clear();
    ASSERT_TRUE (writeAssetWav (file, mono, 8000.0, error)) << error;
    Asset reloaded;
    ASSERT_TRUE (loadAudioFileAsset (file, reloaded, error)) << error;
    EXPECT_EQ (reloaded.buffer.getNumSamples(), 10);
    EXPECT_EQ (reloaded.sampleRate, 8000.0);
    // One visible entry means that no temporary file is left beside the result.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (
                   juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               1);
}

TEST (DerivedWav, FailedWritesKeepTheOldFileAndLeaveNoPartialFile)
{
    engine_test::ScratchFolder scratch;
    const auto target = scratch.file ("keep.wav");
    ASSERT_TRUE (target.replaceWithText ("old content"));

    juce::String error;
    // A default buffer has no channels, so no WAV writer can be made for it. The failure must come
    // before the existing file is given up.
    const juce::AudioBuffer<float> noChannels;
    EXPECT_FALSE (writeAssetWav (target, noChannels, 48000.0, error));
    EXPECT_EQ (error, "Could not create WAV writer: " + target.getFullPathName());
    EXPECT_EQ (target.loadFileAsString(), "old content");
    // Hidden files are counted here too, so a temporary under a hidden name would be found.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // no temporary left

    // A parent "folder" that is a file: the output cannot be created.
    const auto blocker = scratch.file ("blocker");
    // The parent path is a plain file, so neither the folder nor the output can be created, and
    // the blocking file must keep its content.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto impossible = blocker.getChildFile ("out.wav");
    EXPECT_FALSE (writeAssetWav (impossible, engine_test::noise (2, 100, 0.1f), 48000.0, error));
    EXPECT_EQ (error, "Could not create derived audio file: " + impossible.getFullPathName());
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST (ZeroCrossing, SearchWindow)
{
    juce::AudioBuffer<float> single (1, 1);
    single.setSample (0, 0, 0.3f);
    // A single sample has no neighbour to change sign with, so the requested position comes back
    // as it is, even though 5 lies beyond the buffer.
    EXPECT_EQ (findZeroCrossing (single, 5, 10), 5);

    // A 1 kHz sine at 48 kHz crosses zero every 24 samples (at 0, 24, 48, ...).
    const auto sine = engine_test::sine (2, 48000, 48000.0, 1000.0, 0.5f);
    // Window 1000 - 192 .. 1000 + 192: the first crossing counted upward from 808 is at 816 (between 815 and 816)
    const int cut = findZeroCrossing (sine, 1000, 192);
    // Crossings are 24 samples apart, so one must lie in the first 24 of the window. A range is
    // checked instead of 816 exactly, because rounding can leave the sample at 816 slightly on
    // either side of zero.
    EXPECT_GE (cut, 808);
    EXPECT_LE (cut, 808 + 24);
    const float before = sine.getSample (0, cut - 1), at = sine.getSample (0, cut);
    EXPECT_TRUE ((before <= 0.0f && at >= 0.0f) || (before >= 0.0f && at <= 0.0f));

    // No sign change in the window: the smallest magnitude, the first on ties.
    juce::AudioBuffer<float> positive (1, 10);
    const float values[10] = { 0.9f, 0.8f, 0.5f, 0.2f, 0.3f, 0.2f, 0.6f, 0.7f, 0.8f, 0.9f };
    for (int i = 0; i < 10; ++i)
        positive.setSample (0, i, values[i]);
    // The window is 1 to 7, where 0.2 occurs at 3 and at 5, and the first is taken. With a radius
    // of 0 the window is the position itself.
    EXPECT_EQ (findZeroCrossing (positive, 4, 3), 3);
    EXPECT_EQ (findZeroCrossing (positive, 4, 0), 4);
    // Positions outside the buffer are clamped first: -50 becomes 0, with the window 0 to 2 and
    // its smallest value 0.5 at 2. In the next check 50 becomes 9, with the window 8 to 9 and its
    // smaller value 0.8 at 8.
    EXPECT_EQ (findZeroCrossing (positive, -50, 2), 2);
    EXPECT_EQ (findZeroCrossing (positive, 50, 1), 8);
}

TEST (VarProperty, ReadsOnlyObjects)
{
    // The var takes a counted reference to the object and frees it with the last one, so there is
    // no delete here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("start", 1.5);
    const juce::var edit (object);
    EXPECT_EQ (static_cast<double> (getVarProperty (edit, "start")), 1.5);
    // A missing key, a number and a void value all give a void result, so a caller can look up a
    // property without first checking what it was handed, but cannot tell these cases apart.
    EXPECT_TRUE (getVarProperty (edit, "end").isVoid());
    EXPECT_TRUE (getVarProperty (juce::var (3), "start").isVoid());
    EXPECT_TRUE (getVarProperty (juce::var(), "start").isVoid());
}
