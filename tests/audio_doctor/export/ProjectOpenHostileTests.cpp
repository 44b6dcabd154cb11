// Opening a project whose manifest or audio is hostile: a named pipe, a device, an oversized or
// overlong manifest, and audio files whose headers lie. Each open ends at once with its reason,
// writes nothing and leaves the project folder as it was; a manifest with a byte-order mark opens.

#include "ExportTestSupport.h"

#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectWriter.h"
#include "tests/common/HostileAudioFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using namespace veldranix::audio_doctor;
using namespace veldranix::test;

namespace
{
// Saves a valid project with one source, which the tests then spoil by replacing either
// project.json or the DRY A audio file. expectRefused opens the spoiled project and checks the
// exact error, that no source was handed back, that time and memory stayed within the shared
// limits, and that the files on disk are unchanged. The spoiling must be finished before it is
// called, as its first listing is the state that must survive. The last test changes the manifest
// harmlessly and expects the open to succeed.
struct Project
{
    // Must stay the first member: the initialisers below run in declaration order and build on it,
    // and being destroyed last it outlives them.
    export_test::TempFolder temp;
    juce::File folder = temp.folder.getChildFile ("Mix.clz");
    juce::File manifest = folder.getChildFile ("project.json");
    juce::File dryAFile = folder.getChildFile ("audio files/DRYA_kick.wav");
    std::unique_ptr<Asset> kick;

    Project()
    {
        kick = std::make_unique<Asset> (
            export_test::makeAsset (12000, 48000.0, [] (int, int i) { return 0.25f * std::sin (0.05f * (float) i); }));
        kick->name = "kick.wav";
        kick->analyse();
        ProjectSaveInput input;
        input.sources[dryA] = kick.get();
        juce::String error;
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE (writeAudioDoctorProject (folder, input, error)) << error;
        EXPECT_TRUE (dryAFile.existsAsFile());
    }

    /** Every entry of the project folder with its size (or -1 for what is no regular file). */
    std::map<juce::String, juce::int64> listing() const
    {
        // The walk starts at the temporary folder, not at the project, so anything an open left
        // beside the project would show too. A symbolic link is entered as -2 instead of a size.
        std::map<juce::String, juce::int64> entries;
        for (const auto& entry :
             juce::RangedDirectoryIterator (temp.folder, true, "*", juce::File::findFilesAndDirectories))
            entries[entry.getFile().getRelativePathFrom (temp.folder)] =
                entry.getFile().isSymbolicLink() ? -2 : entry.getFileSize();
        return entries;
    }

    // rename moves the directory entry itself, whatever kind of file it is, and needs both paths
    // on one file system. A failed ASSERT here leaves only this function, not the calling test.
    void replace (const juce::File& target, const juce::File& with) const
    {
        target.deleteFile();
        ASSERT_EQ (std::rename (with.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
    }
};

void expectRefused (const Project& p, const juce::String& message)
{
    // Taken before the probe is made, so that walking the folder is not counted in the cost of the
    // open.
    const auto before = p.listing();
    const CostProbe cost;
    AudioDoctorProject project;
    juce::String error;
    EXPECT_FALSE (readAudioDoctorProject (p.folder, project, error));
    EXPECT_EQ (error, message);
    for (const auto& source : project.sources)
        EXPECT_EQ (source, nullptr);
    EXPECT_LT (cost.seconds(), maxHostileSeconds);
    EXPECT_LT (cost.peakGrowthMegabytes(), maxHostileMegabytes);
    EXPECT_EQ (p.listing(), before);
}
} // namespace

TEST (ProjectOpenHostile, ManifestsThatAreNoRegularFileOrTooLargeAreRefused)
{
    Project p;
    const auto path = p.manifest.getFullPathName();
    // Read before any case runs, as the first one already replaces the manifest and the sparse
    // case needs the valid text again.
    const auto valid = p.manifest.loadFileAsString();

    const struct
    {
        const char* name;
        std::function<void()> plant;
        juce::String message;
    } cases[] = {
        { "named pipe", [&] { makeNamedPipe (p.manifest); }, "Audio Doctor project manifest is not a regular file: " + path },
        { "link to /dev/zero", [&] { makeLink (p.manifest, "/dev/zero"); }, "Audio Doctor project manifest is not a regular file: " + path },
        { "link to /dev/urandom", [&] { makeLink (p.manifest, "/dev/urandom"); }, "Audio Doctor project manifest is not a regular file: " + path },
        { "a folder", [&] { p.manifest.deleteFile(); p.manifest.createDirectory(); }, "Audio Doctor project manifest not found: " + path },
        { "65 MiB (sparse)", [&] {
              // The case before left a folder under this name, and it has to go before a file can
              // be written there.
              p.manifest.deleteRecursively();
              ASSERT_TRUE (p.manifest.replaceWithText (valid));
              // Lengthens the file to 65 MiB without writing the added part, one MiB over the
              // limit. The valid JSON at its start must not get it accepted.
              ASSERT_EQ (::truncate (path.toRawUTF8(), 65 * 1024 * 1024), 0);
          }, "Audio Doctor project manifest is larger than 64 MiB: " + path },
        { "2000 audio files", [&] {
              p.manifest.deleteRecursively();
              juce::String entries;
              // 2000 short entries make about 126000 characters, far below the size limit, so the
              // number of entries is what gets refused.
              for (int i = 0; i < 2000; ++i)
                  entries << (i > 0 ? ", " : "") << R"({"slot": "dryA", "relativePath": "audio files/DRYA_kick.wav"})";
              ASSERT_TRUE (p.manifest.replaceWithText (R"({"audioFiles": [)" + entries + "]}"));
          }, "Audio Doctor project lists 2000 audio files; a project holds at most 6." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.plant();
        expectRefused (p, c.message);
    }
}

TEST (ProjectOpenHostile, AudioFilesWhoseHeadersLieAreRefusedWithTheirReason)
{
    Project p;
    // Lies inside the temporary folder, so replace can rename out of it.
    const auto made = p.temp.folder.getChildFile ("made");
    ASSERT_TRUE (made.createDirectory().wasOk());

    for (const auto& c : hostileAudioCases())
    {
        SCOPED_TRACE (c.name);
        p.replace (p.dryAFile, c.make (made));
        expectRefused (p, "Could not load DRY A from project: " + c.message);
    }
}

TEST (ProjectOpenHostile, AManifestWithAByteOrderMarkOpens)
{
    Project p;
    // Handled as raw bytes from here on, so that no text conversion can drop or alter the mark.
    juce::MemoryBlock text;
    ASSERT_TRUE (p.manifest.loadFileAsData (text));
    // The length of 3 keeps the literal's closing null byte out of the file.
    juce::MemoryBlock withMark ("\xef\xbb\xbf", 3);
    withMark.append (text.getData(), text.getSize());
    ASSERT_TRUE (p.manifest.replaceWithData (withMark.getData(), withMark.getSize()));

    AudioDoctorProject project;
    juce::String error;
    ASSERT_TRUE (readAudioDoctorProject (p.folder, project, error)) << error;
    ASSERT_NE (project.sources[dryA], nullptr);
    EXPECT_EQ (project.sources[dryA]->buffer.getNumSamples(), 12000);
}
