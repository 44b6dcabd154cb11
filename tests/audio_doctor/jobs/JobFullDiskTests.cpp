// A job's export on a disk that fills up: every file whole or absent, an earlier export of the same
// session left exactly as it was, its response answering the failed run (or gone where not even that
// fits, never the earlier success), and the error naming the file that failed and the full disk.

#include "JobTestSupport.h"
#include "tests/common/FileTree.h"
#include "tests/common/SmallDisk.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;
using veldranix::test::fileTree;
using veldranix::test::isWholePng;
using veldranix::test::sameTree;
using veldranix::test::SmallDisk;
using veldranix::test::treeNames;

namespace
{
juce::String diskJob (const juce::File& outDir, const juce::String& session)
{
    return "{\"sessionId\": \"" + session
           + "\", \"export\": {\"outDir\": " + juce::JSON::toString (outDir.getFullPathName())
           + "}, \"views\": [\"spectrum\", \"reverb_space\"], \"generateSignal\": " + quickSignal ("pink_noise", 0.5)
           + "}";
}

/** The export's files, without the response (which answers the latest run). */
std::map<juce::String, juce::MemoryBlock> exportTree (const juce::File& session)
{
    auto tree = fileTree (session);
    tree.erase ("response.json");
    return tree;
}

juce::int64 treeBytes (const std::map<juce::String, juce::MemoryBlock>& tree)
{
    juce::int64 total = 0;
    for (const auto& entry : tree)
        total += (juce::int64) entry.second.getSize();
    return total;
}
} // namespace

TEST (JobFullDisk, AFailedExportLeavesTheEarlierExportAsItWas)
{
    SmallDisk disk (32 * 1024 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.getReason();

    const auto jobs = freshFolder ("full_disk");
    const auto outDir = disk.getFolder().getChildFile ("out");
    const auto session = outDir.getChildFile ("s");

    auto run = runJobText (jobs, diskJob (outDir, "s"));
    ASSERT_TRUE (run.ok) << run.text;
    const auto earlier = exportTree (session);
    const auto exportSize = treeBytes (earlier);
    ASSERT_GT (earlier.size(), 10u) << treeNames (earlier);

    // From nothing free up to just short of what the export needs.
    for (const auto free :
         { (juce::int64) 0, (juce::int64) 16384, (juce::int64) 163840, exportSize / 2, exportSize - 65536 })
    {
        ASSERT_TRUE (disk.leaveFree (free)) << free;
        run = runJobText (jobs, diskJob (outDir, "s"));
        const auto error = run.get ("error");
        EXPECT_FALSE (run.ok) << free;
        EXPECT_TRUE (error.startsWith ("Could not write output file: " + session.getFullPathName() + "/")
                     || error.startsWith ("Could not write data file: " + session.getFullPathName() + "/data/"))
            << free << ": " << error;
        EXPECT_TRUE (error.endsWith (" (No space left on device)")) << error;
        EXPECT_FALSE (error.contains ("exporting")) << "the error names the file's own place: " << error;

        const auto after = exportTree (session);
        EXPECT_TRUE (sameTree (after, earlier)) << free << " bytes free; before:\n"
                                                << treeNames (earlier) << "\nafter:\n"
                                                << treeNames (after);
        const auto response = session.getChildFile ("response.json");
        EXPECT_TRUE (! response.exists() || response.loadFileAsString() == run.text)
            << free << " bytes free: " << response.loadFileAsString();

        // A session with no earlier export gets no files at all but (where it fits) the failed run's response.
        const auto fresh = outDir.getChildFile ("t");
        runJobText (jobs, diskJob (outDir, "t"));
        const auto freshTree = exportTree (fresh);
        for (const auto& [name, bytes] : freshTree)
            EXPECT_TRUE (name.endsWithChar ('/') || name == "response.json") << free << " bytes free left " << name;
    }

    // Every figure of the earlier export is whole, and with room again the export goes through.
    for (const auto& [name, bytes] : earlier)
        if (name.endsWith (".png"))
        {
            EXPECT_TRUE (isWholePng (session.getChildFile (name))) << name;
        }

    disk.releaseFiller();
    run = runJobText (jobs, diskJob (outDir, "s"));
    EXPECT_TRUE (run.ok) << run.text;
    EXPECT_EQ (exportTree (session).size(), earlier.size());
}
