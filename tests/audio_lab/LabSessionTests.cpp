// The Audio Lab session without a window: import, the room-tone job, exports read back, and stale completions.
#include "tests/audio_lab/LabSessionTestSupport.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace veldranix::audio_lab;
using namespace veldranix::audio_lab::test;

namespace
{
/** The parts of a RIFF/WAVE file the exports promise, parsed here without any audio library. */
struct WavFacts
{
    // Set once, at the end of the parse, so a file given up on part way keeps valid at false even
    // if some other fields were filled in.
    bool valid = false;
    int formatTag = 0, channels = 0, bits = 0;
    juce::uint32 rate = 0;
    juce::MemoryBlock data;

    // Derived from the bytes collected, not from a header field. A 24-bit stereo frame takes 2 *
    // 24 / 8 = 6 bytes, so 8,640,000 bytes of data give 1,440,000 frames. Zero channels or bits
    // give 0 instead of a division by zero.
    juce::int64 frames() const
    {
        return channels > 0 && bits > 0 ? (juce::int64) data.getSize() / (channels * bits / 8) : 0;
    }
};

// Walks the RIFF chunks in file order and keeps what the format and data chunks hold. A file that
// cannot be loaded, is too short or has the wrong signature comes back as the default facts, so
// callers assert valid before trusting the rest.
WavFacts readWavFacts (const juce::File& file)
{
    WavFacts facts;
    juce::MemoryBlock bytes;
    // The signature check below reads bytes 0 to 11: "RIFF", a 32-bit size, then "WAVE".
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return facts;

    const auto* p = static_cast<const unsigned char*> (bytes.getData());
    auto u16 = [p] (size_t at) { return (int) (p[at] | (p[at + 1] << 8)); };
    auto u32 = [p] (size_t at)
    {
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
        // more would shift into the sign bit.
        return (juce::uint32) p[at] | ((juce::uint32) p[at + 1] << 8) | ((juce::uint32) p[at + 2] << 16)
               | ((juce::uint32) p[at + 3] << 24);
    };

    if (std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WAVE", 4) != 0)
        return facts;

    bool haveFormat = false, haveData = false;
    // Chunks start after the 12-byte RIFF header. Each has an 8-byte header, a four-letter name
    // and a size, which must fit before it is read.
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto size = (size_t) u32 (at + 4);
        if (std::memcmp (p + at, "fmt ", 4) == 0)
        {
            // The chunk's body begins at at + 8, so these offsets are 0 for the tag, 2 for the
            // channels, 4 for the rate and 14 for the bits per sample.
            facts.formatTag = u16 (at + 8);
            facts.channels = u16 (at + 10);
            facts.rate = u32 (at + 12);
            facts.bits = u16 (at + 22);
            haveFormat = true;
        }
        else if (std::memcmp (p + at, "data", 4) == 0 && at + 8 + size <= bytes.getSize())
        {
            // Reached only when the whole body lies within the file. A data chunk claiming more
            // than that is passed over, haveData stays false and the file does not count as valid.
            facts.data.append (p + at + 8, size);
            haveData = true;
        }
        // RIFF pads a chunk of odd size with one byte that its size field leaves out: a size of 5
        // moves on by 8 + 5 + 1 = 14 bytes. Without the padding the next chunk's name would be
        // read one byte early.
        at += 8 + size + (size & 1);
    }

    // Tag 1 is plain PCM and 0xFFFE is the extensible form of the format chunk; both are accepted
    // because a writer may use either for 24-bit audio.
    facts.valid = haveFormat && haveData && (facts.formatTag == 1 || facts.formatTag == 0xFFFE);
    return facts;
}

/** One channel of a 24-bit data chunk. */
juce::MemoryBlock channelOf24BitData (const WavFacts& facts, int channel)
{
    juce::MemoryBlock out;
    // Samples are interleaved, 3 bytes each. For channel 1 of a stereo file, frame 2 starts at
    // byte (2 * 2 + 1) * 3 = 15.
    for (juce::int64 i = 0; i < facts.frames(); ++i)
        out.append (static_cast<const char*> (facts.data.getData()) + (i * facts.channels + channel) * 3, 3);
    return out;
}

// Lists every file directly in the folder, whatever its extension, so a leftover temporary file
// makes the comparisons fail too. Sorting makes the result independent of the order in which the
// file system returns the entries.
juce::StringArray wavNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Gives each test its own folder, with the take in "source" and the exports in "recordings".
// Keeping the two apart lets a test tell an export that fell back to the take's folder from one
// that went where it was asked to go.
struct LabSessionFixture : public ::testing::Test
{
    void SetUp() override
    {
        folder = veldranix::test::createUniqueTempFolder ("audio_lab_session_");
        ASSERT_TRUE (folder.isDirectory());
        takeFile = folder.getChildFile ("source").getChildFile ("take.wav");
        ASSERT_TRUE (takeFile.getParentDirectory().createDirectory().wasOk());
        // One second of stereo. testTake gives the second channel half the gain of the first, so
        // an export of the wrong solo channel would not match.
        ASSERT_TRUE (writeTestWav (takeFile, testTake (2, 48000), 48000.0));
        exportFolder = folder.getChildFile ("recordings");
        ASSERT_TRUE (exportFolder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** Import, then a finished room-tone job of the given length. */
    void importAndProcess (AudioLabSession& session, float seconds = 30.0f)
    {
        juce::String error;
        ASSERT_TRUE (session.importFile (takeFile, error)) << error;
        // process only starts the job. Its completion arrives as a posted call, which runUntil
        // runs on this thread, so the result cannot become ready without that wait.
        ASSERT_TRUE (session.process (seconds));
        ASSERT_TRUE (calls.runUntil ([&] { return session.isResultReady(); }));
    }

    // Starts an export and runs posted calls until its callback has delivered the result. Failures
    // of the export itself are returned for the caller to judge; only a refused start or a
    // time-out fails here. The checks are EXPECT because gtest's ASSERT macros need a function
    // returning void.
    LabExportJob::Result exportAndWait (AudioLabSession& session, int mode, const juce::File& target)
    {
        LabExportJob::Result result;
        bool done = false;
        // Installed anew on each call, since it writes to this call's own locals.
        session.onExportDone = [&] (const LabExportJob::Result& r)
        {
            result = r;
            done = true;
        };
        juce::String error;
        EXPECT_TRUE (session.startExport (target, mode, 0.85f, error)) << error;
        EXPECT_TRUE (calls.runUntil ([&] { return done; }));
        return result;
    }

    // The posters given to sessions point at this queue. It belongs to the fixture, so it outlives
    // the sessions, which are locals of the test bodies.
    PostedCalls calls;
    juce::File folder, takeFile, exportFolder;
};
} // namespace

TEST_F (LabSessionFixture, ImportReadsTheWholeFileAndRefusesWhatItCannotRead)
{
    AudioLabSession session (nullptr, calls.poster());
    juce::String error;
    ASSERT_TRUE (session.importFile (takeFile, error)) << error;
    EXPECT_EQ (session.getNumChannels(), 2);
    EXPECT_EQ (session.getSampleRate(), 48000.0);
    EXPECT_EQ (session.getLengthInSamples(), 48000);
    EXPECT_EQ (session.getLoadedAudio().getNumSamples(), 48000);
    EXPECT_EQ (session.getLoadedPath(), takeFile.getFullPathName());

    // Not audio: refused with a message, the loaded file stays.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not a wave file"));
    EXPECT_FALSE (session.importFile (text, error));
    EXPECT_EQ (error, "Unsupported or unreadable audio file.");
    EXPECT_FALSE (session.importFile (folder.getChildFile ("missing.wav"), error));
    EXPECT_EQ (session.getLoadedPath(), takeFile.getFullPathName());

    // A header claiming more samples than the file holds (8-bit mono, 4 GB of data in 108 bytes) is refused
    // before reading, as a false header rather than a long file.
    juce::MemoryOutputStream header;
    // Built by hand because a normal writer would not produce a false size. JUCE's writeInt and
    // writeShort are little-endian, as RIFF requires.
    header.write ("RIFF", 4);
    header.writeInt ((int) 0xFFFFFFF0u);
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1); // PCM
    header.writeShort (1); // mono
    header.writeInt (8000);
    header.writeInt (8000);
    header.writeShort (1); // bytes per frame
    header.writeShort (8); // bits
    header.write ("data", 4);
    // 0xFFFFFFC0 is 4294967232, which at 1 byte per frame is the frame count in the expected
    // message. The file really holds 44 bytes of headers and 64 of samples, the 108 bytes named
    // there.
    header.writeInt ((int) 0xFFFFFFC0u);
    header.writeRepeatedByte (128, 64);
    const auto huge = folder.getChildFile ("huge.wav");
    ASSERT_TRUE (huge.replaceWithData (header.getData(), header.getDataSize()));
    EXPECT_FALSE (session.importFile (huge, error));
    EXPECT_EQ (error, "The audio file's header is damaged or false: it declares 4294967232 frames of 1 byte, more than "
                      "the file's 108 bytes hold.");
    EXPECT_EQ (session.getLengthInSamples(), 48000);
}

TEST_F (LabSessionFixture, RoomToneJobReportsItsStagesAndLength)
{
    AudioLabSession session (nullptr, calls.poster());
    // process must refuse to start before an import; the text is shown if it does not.
    EXPECT_FALSE (session.process (30.0f)) << "nothing loaded";

    int completions = 0;
    session.onRoomToneDone = [&] { ++completions; };
    // Length id 1 stands for 10 seconds, which at 48000 Hz gives the 480000 samples expected
    // below.
    importAndProcess (session, AudioLabSession::secondsForLengthId (1));

    EXPECT_EQ (completions, 1);
    EXPECT_EQ (session.getProgress(), 1.0f);
    EXPECT_EQ (session.getRoomToneAudio().getNumChannels(), 2);
    EXPECT_EQ (session.getRoomToneAudio().getNumSamples(), 480000);

    // Pairs a length id with its seconds. Ids 0 and 9 match none of the four lengths and must give
    // the 30-second default.
    struct Case
    {
        int id;
        float seconds;
    };
    for (auto c : { Case { 1, 10.0f }, Case { 2, 30.0f }, Case { 3, 60.0f }, Case { 4, 120.0f }, Case { 0, 30.0f },
                    Case { 9, 30.0f } })
        EXPECT_EQ (AudioLabSession::secondsForLengthId (c.id), c.seconds) << c.id;
}

TEST_F (LabSessionFixture, ExportBothWritesTheCleanTakeUnchangedAndThirtySecondsOfRoomTone)
{
    AudioLabSession session (nullptr, calls.poster());
    importAndProcess (session);

    const auto result = exportAndWait (session, LabExportJob::both, exportFolder);
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.folder, exportFolder);
    EXPECT_EQ (wavNamesIn (exportFolder), juce::StringArray ({ "take_clean.wav", "take_roomtone.wav" }));

    // Both files go through the same small parser, so the comparison below is between raw sample
    // bytes, with no conversion to float that could hide a changed bit.
    const auto source = readWavFacts (takeFile);
    const auto clean = readWavFacts (exportFolder.getChildFile ("take_clean.wav"));
    ASSERT_TRUE (clean.valid);
    EXPECT_EQ (clean.bits, 24);
    EXPECT_EQ (clean.channels, 2);
    EXPECT_EQ (clean.rate, 48000u);
    EXPECT_TRUE (clean.data == source.data) << "the clean file is the imported audio, bit for bit";

    const auto roomTone = readWavFacts (exportFolder.getChildFile ("take_roomtone.wav"));
    ASSERT_TRUE (roomTone.valid);
    EXPECT_EQ (roomTone.bits, 24);
    EXPECT_EQ (roomTone.channels, 2);
    // 30 seconds, the default of importAndProcess, at 48000 Hz.
    EXPECT_EQ (roomTone.frames(), 1440000);

    // And through the framework's reader: the room tone holds what the job made, to 24-bit precision.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (exportFolder.getChildFile ("take_roomtone.wav")));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> back (2, 1440000);
    ASSERT_TRUE (reader->read (&back, 0, 1440000, 0, true, true));
    // Checks every 997th sample to keep the loop short. One 24-bit step is 2^-23, about 1.2e-7, so
    // the tolerance of 1.5e-7 allows little more than a single step of rounding.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1440000; i += 997)
            ASSERT_NEAR (back.getSample (c, i), session.getRoomToneAudio().getSample (c, i), 1.5e-7) << c << " " << i;

    // Exporting again replaces both files in place and leaves no temporary file behind.
    const auto again = exportAndWait (session, LabExportJob::both, exportFolder);
    EXPECT_TRUE (again.ok) << again.error;
    EXPECT_EQ (wavNamesIn (exportFolder), juce::StringArray ({ "take_clean.wav", "take_roomtone.wav" }));
}

TEST_F (LabSessionFixture, ExportModesAndSoloChannelsChooseTheFiles)
{
    // One export: the mode and solo channel to set (-1 for no solo), then the files, channel count
    // and outcome expected.
    struct Case
    {
        int mode;
        int solo;
        juce::StringArray files;
        int channels;
        bool ok;
    };
    // Modes 0 and 7 choose no files. Their exports still start, then report failure through the
    // callback and leave the folder empty. The rows share one session, so each starts from the
    // solo channel the row before it left.
    const Case cases[] = {
        { LabExportJob::roomToneOnly, 0, { "take_ch1_roomtone.wav" }, 1, true },
        { LabExportJob::cleanOnly, 1, { "take_ch2_clean.wav" }, 1, true },
        { LabExportJob::both, 1, { "take_ch2_clean.wav", "take_ch2_roomtone.wav" }, 1, true },
        { LabExportJob::cleanOnly, -1, { "take_clean.wav" }, 2, true },
        { 0, -1, {}, 0, false },
        { 7, 0, {}, 0, false },
    };

    AudioLabSession session (nullptr, calls.poster());
    importAndProcess (session, 10.0f);
    const auto source = readWavFacts (takeFile);

    for (const auto& c : cases)
    {
        // A folder for each case, so that the listing shows the files of that export alone.
        const auto target =
            exportFolder.getChildFile ("mode" + juce::String (c.mode) + "_solo" + juce::String (c.solo));
        ASSERT_TRUE (target.createDirectory().wasOk());
        // Toggling the selected channel clears it, so nothing is toggled when the selection is
        // already right. To reach -1, the current channel is toggled off: going from solo 1 to -1
        // calls toggleSelectedChannel (1).
        if (session.getSelectedChannel() != c.solo)
            session.toggleSelectedChannel (c.solo >= 0 ? c.solo : session.getSelectedChannel());
        ASSERT_EQ (session.getSelectedChannel(), c.solo);

        const auto result = exportAndWait (session, c.mode, target);
        EXPECT_EQ (result.ok, c.ok) << c.mode << " " << result.error;
        EXPECT_EQ (wavNamesIn (target), c.files) << "mode " << c.mode << " solo " << c.solo;
        if (! c.ok)
        {
            EXPECT_TRUE (result.error.isNotEmpty());
        }

        for (const auto& name : c.files)
        {
            const auto facts = readWavFacts (target.getChildFile (name));
            ASSERT_TRUE (facts.valid) << name;
            EXPECT_EQ (facts.channels, c.channels) << name;
            EXPECT_EQ (facts.bits, 24) << name;
            if (name.contains ("_clean") && c.solo >= 0)
            {
                // A solo clean export must hold that channel's bytes from the take, unchanged.
                EXPECT_TRUE (facts.data == channelOf24BitData (source, c.solo)) << name;
            }
            if (name.contains ("_roomtone"))
            {
                EXPECT_EQ (facts.frames(), 480000) << name;
            }
        }
    }
}

TEST_F (LabSessionFixture, ExportFolderFallsBackToTheTakesFolderAndReportsFailures)
{
    AudioLabSession session (nullptr, calls.poster());
    importAndProcess (session, 10.0f);

    // The recording folder is gone: the files go next to the imported file.
    const auto gone = exportAndWait (session, LabExportJob::cleanOnly, folder.getChildFile ("deleted"));
    EXPECT_TRUE (gone.ok) << gone.error;
    EXPECT_EQ (gone.folder, takeFile.getParentDirectory());
    EXPECT_TRUE (takeFile.getSiblingFile ("take_clean.wav").existsAsFile());

    // Neither folder exists and a file stands where the take's folder would be made: nothing starts, and the
    // message says why.
    ASSERT_TRUE (takeFile.getParentDirectory().deleteRecursively());
    // With a plain file under the folder's name, creating the directory fails, even for a user
    // with full permissions.
    ASSERT_TRUE (takeFile.getParentDirectory().replaceWithText ("x"));
    juce::String error;
    EXPECT_FALSE (session.startExport (folder.getChildFile ("deleted"), LabExportJob::both, 0.85f, error));
    EXPECT_EQ (error, "Could not create export folder: " + takeFile.getParentDirectory().getFullPathName());
    EXPECT_FALSE (session.isExporting());

    // A folder in the target's place: the export fails and says so, and the folder is untouched.
    ASSERT_TRUE (exportFolder.getChildFile ("take_roomtone.wav").getChildFile ("keep").createDirectory().wasOk());
    // The take's file is gone by now, yet the export gets as far as replacing its target, because
    // it works from the audio held in memory.
    const auto failed = exportAndWait (session, LabExportJob::both, exportFolder);
    EXPECT_FALSE (failed.ok);
    EXPECT_TRUE (failed.error.startsWith ("Could not replace the file: ")) << failed.error;
    EXPECT_TRUE (exportFolder.getChildFile ("take_roomtone.wav").getChildFile ("keep").isDirectory());
}

TEST_F (LabSessionFixture, AFailedWriteLeavesThePreviousExportAsItWas)
{
    AudioLabSession session (nullptr, calls.poster());
    importAndProcess (session, 10.0f);
    ASSERT_TRUE (exportAndWait (session, LabExportJob::both, exportFolder).ok);

    juce::MemoryBlock cleanBefore, roomToneBefore;
    ASSERT_TRUE (exportFolder.getChildFile ("take_clean.wav").loadFileAsData (cleanBefore));
    ASSERT_TRUE (exportFolder.getChildFile ("take_roomtone.wav").loadFileAsData (roomToneBefore));

    // A disk that fills up: files may not grow beyond 64 kB, so every write fails part way.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process, so it also reaches the thread that writes the export.
    // SIGXFSZ is ignored because its default action would end the process; ignored, the write
    // returns an error instead.
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard limit
    // again. Both files exceed 65536 bytes: the clean take alone has 48000 * 6 = 288000 bytes of
    // samples.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto failed = exportAndWait (session, LabExportJob::both, exportFolder);

    // Restored before any check that could leave the test early, or later tests would run under
    // the small limit. The limit goes back before the signal handler, so no write can meet the
    // limit with the default action in force.
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &previous), 0);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (failed.ok);
    EXPECT_TRUE (failed.error.startsWith ("Could not write the file: ")) << failed.error;

    juce::MemoryBlock cleanAfter, roomToneAfter;
    ASSERT_TRUE (exportFolder.getChildFile ("take_clean.wav").loadFileAsData (cleanAfter));
    ASSERT_TRUE (exportFolder.getChildFile ("take_roomtone.wav").loadFileAsData (roomToneAfter));
    EXPECT_TRUE (cleanAfter == cleanBefore);
    EXPECT_TRUE (roomToneAfter == roomToneBefore);
    EXPECT_EQ (wavNamesIn (exportFolder), juce::StringArray ({ "take_clean.wav", "take_roomtone.wav" }))
        << "no temporary file is left behind";
}

TEST_F (LabSessionFixture, ALateResultNeverLandsOnAnotherFile)
{
    AudioLabSession session (nullptr, calls.poster());
    juce::String error;
    ASSERT_TRUE (session.importFile (takeFile, error));
    ASSERT_TRUE (session.process (10.0f));

    // Import waits for the running job; its completion, still queued, belongs to the replaced audio.
    const auto second = folder.getChildFile ("second.wav");
    ASSERT_TRUE (writeTestWav (second, testTake (1, 24000), 44100.0));
    ASSERT_TRUE (session.importFile (second, error)) << error;
    // Runs the first take's completion, which must notice that its audio has been replaced and
    // change nothing.
    calls.runPending();

    EXPECT_FALSE (session.isResultReady());
    EXPECT_FALSE (session.isProcessing());
    EXPECT_EQ (session.getProgress(), 0.0f);
    EXPECT_EQ (session.getRoomToneAudio().getNumSamples(), 0);
    juce::String exportError;
    // With no room tone for the new file, an export of both must be refused at the start.
    EXPECT_FALSE (session.startExport (exportFolder, LabExportJob::both, 0.85f, exportError));

    // Reset drops a running job's result the same way.
    ASSERT_TRUE (session.process (10.0f));
    session.reset();
    calls.runPending();
    EXPECT_FALSE (session.isResultReady());
    EXPECT_FALSE (session.hasFile());
}

// The session's end cancels a running job (LabCancel shows it on a job long enough to be cut short) and has joined
// its thread when it is gone: whatever the job posted before does nothing.
TEST_F (LabSessionFixture, ClosingDuringAJobEndsItAndDropsTheResult)
{
    // Declared outside the session's block because the callback refers to it and the count is read
    // after the session has gone.
    int completions = 0;
    {
        AudioLabSession session (nullptr, calls.poster());
        session.onRoomToneDone = [&] { ++completions; };
        juce::String error;
        ASSERT_TRUE (session.importFile (takeFile, error));
        ASSERT_TRUE (session.process (30.0f));
    }
    // The job may have posted its completion before the session closed, or been cancelled first,
    // so either one call or none is right. Running it must not touch the destroyed session or
    // reach the callback.
    EXPECT_LE (calls.runPending(), 1);
    EXPECT_EQ (completions, 0);
}

TEST_F (LabSessionFixture, SoloNeedsTwoChannelsAndTogglesOff)
{
    AudioLabSession session (nullptr, calls.poster());
    juce::String error;
    ASSERT_TRUE (session.importFile (takeFile, error));
    session.toggleSelectedChannel (1);
    EXPECT_EQ (session.getSelectedChannel(), 1);
    session.toggleSelectedChannel (1);
    EXPECT_EQ (session.getSelectedChannel(), -1);
    // A stereo take has no channel 5, so the request is ignored and no solo is set.
    session.toggleSelectedChannel (5);
    EXPECT_EQ (session.getSelectedChannel(), -1);

    const auto mono = folder.getChildFile ("mono.wav");
    ASSERT_TRUE (writeTestWav (mono, testTake (1, 9000), 48000.0));
    ASSERT_TRUE (session.importFile (mono, error));
    // Channel 0 exists in a mono file, but a solo would change nothing there, so the selection
    // stays at -1.
    session.toggleSelectedChannel (0);
    EXPECT_EQ (session.getSelectedChannel(), -1);
}
