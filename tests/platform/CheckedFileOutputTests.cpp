// The one writer that puts finished files in place, and the hidden working names whose owner can be
// told: a file is whole or absent on a disk that fills up, and only what a process that no longer
// runs left behind is ever tidied away.

#include "platform/CheckedFileOutput.h"
#include "platform/HiddenWorkNames.h"
#include "tests/common/ProcessTokens.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/common/SmallDisk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <set>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

using namespace veldranix::platform;
using veldranix::test::endedProcessToken;
using veldranix::test::ScopedTempFolder;
using veldranix::test::SleepingProcess;
using veldranix::test::SmallDisk;

namespace
{
juce::MemoryBlock patternBytes (size_t size, int seed)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);
    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) random.nextInt (256);
    return block;
}

bool writeWhole (const juce::File& target, const juce::MemoryBlock& bytes, juce::String& failure)
{
    CheckedFileOutput out (target, 4096);
    // In uneven pieces, as writers hand them over.
    for (size_t offset = 0; offset < bytes.getSize();)
    {
        const auto piece = juce::jmin ((size_t) 7919, bytes.getSize() - offset);
        out.write (static_cast<const char*> (bytes.getData()) + offset, piece);
        offset += piece;
    }
    if (out.commit())
        return true;
    failure = out.describeFailure();
    return false;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

} // namespace

TEST (CheckedFileOutput, WholeOrAbsentOnADiskThatFillsUp)
{
    SmallDisk disk (256 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.getReason();

    const auto target = disk.getFolder().getChildFile ("figure.png");
    const auto earlier = patternBytes (20000, 1);
    juce::String failure;
    ASSERT_TRUE (writeWhole (target, earlier, failure)) << failure;

    // Free space below, at and just above what the file needs: the target keeps the earlier bytes
    // unless the new ones fit whole, and nothing else is left on the disk.
    const auto wanted = patternBytes (60000, 2);
    for (const juce::int64 free : { (juce::int64) 0, (juce::int64) 4096, (juce::int64) 32768, (juce::int64) 57344 })
    {
        ASSERT_TRUE (disk.leaveFree (free)) << free;
        EXPECT_FALSE (writeWhole (target, wanted, failure)) << free;
        EXPECT_EQ (failure, "Could not write file: " + target.getFullPathName() + " (No space left on device)") << free;
        juce::MemoryBlock kept;
        ASSERT_TRUE (target.loadFileAsData (kept));
        EXPECT_TRUE (kept == earlier) << "the earlier file stays whole with " << free << " bytes free";
        EXPECT_EQ (namesIn (disk.getFolder()), juce::StringArray ({ "figure.png", "filler.bin" })) << free;
    }

    ASSERT_TRUE (disk.leaveFree (128 * 1024));
    ASSERT_TRUE (writeWhole (target, wanted, failure)) << failure;
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_TRUE (written == wanted);
    EXPECT_EQ (namesIn (disk.getFolder()), juce::StringArray ({ "figure.png", "filler.bin" }));
}

TEST (CheckedFileOutput, RewritesItsHeaderAndLeavesNothingWhenDropped)
{
    ScopedTempFolder temp;
    const auto target = temp.folder.getChildFile ("take.wav");
    target.replaceWithText ("old");

    {
        CheckedFileOutput out (target);
        out.writeString ("HEADxxxxbody");
        ASSERT_TRUE (out.setPosition (4));
        out.write ("1234", 4);
        // dropped without commit
    }
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (namesIn (temp.folder), juce::StringArray ({ "take.wav" }));

    {
        CheckedFileOutput out (target);
        out.write ("HEADxxxxbody", 12);
        ASSERT_TRUE (out.setPosition (4));
        out.write ("1234", 4);
        ASSERT_TRUE (out.commit());
    }
    EXPECT_EQ (target.loadFileAsString(), "HEAD1234body");

    // A folder in the target's place, or a target in a folder that does not exist, is refused.
    const auto folderInTheWay = temp.folder.getChildFile ("folder");
    folderInTheWay.createDirectory();
    CheckedFileOutput intoFolder (folderInTheWay);
    EXPECT_FALSE (intoFolder.isOk());
    EXPECT_FALSE (intoFolder.commit());
    CheckedFileOutput nowhere (temp.folder.getChildFile ("missing/x.csv"));
    EXPECT_FALSE (nowhere.commit());
    EXPECT_EQ (nowhere.describeFailure(),
               "Could not write file: " + temp.folder.getChildFile ("missing/x.csv").getFullPathName());
}

TEST (HiddenWorkNames, NamesSayWhichProcessOwnsThem)
{
    const auto name = HiddenWorkNames::make ("Mix.take-2.clz", "saving");
    const auto parts = HiddenWorkNames::parse (name);
    ASSERT_TRUE (parts.has_value()) << name;
    EXPECT_EQ (parts->stem, "Mix.take-2.clz");
    EXPECT_EQ (parts->purpose, "saving");
    EXPECT_EQ (parts->token, HiddenWorkNames::processToken());
    EXPECT_TRUE (HiddenWorkNames::isProcessRunning (parts->token));

    // A process that ended, and one that got the id of ours but started at another time.
    EXPECT_FALSE (HiddenWorkNames::isProcessRunning (endedProcessToken()));
    EXPECT_FALSE (HiddenWorkNames::isProcessRunning (juce::String ((int) ::getpid()) + ".1"));

    // A child killed but not yet waited for (a zombie) runs no more; a sleeping one does.
    juce::String childToken;
    {
        const SleepingProcess child;
        childToken = child.token();
        ASSERT_TRUE (childToken.isNotEmpty());
        EXPECT_TRUE (HiddenWorkNames::isProcessRunning (childToken));
        ::kill (child.pid, SIGKILL);
        ::usleep (100 * 1000);
        EXPECT_FALSE (HiddenWorkNames::isProcessRunning (childToken)) << "a zombie";
    }
    EXPECT_FALSE (HiddenWorkNames::isProcessRunning (childToken));

    // Names that are not ours.
    for (auto other : { ".Mix.clz.saving-1a2b3c4d", "Mix.clz.saving-1.2-0a1b2c3d", ".Mix.clz.saving-1.2-0A1B2C3D",
                        ".Mix.clz.saving-x.2-0a1b2c3d", ".Mix.clz.saving-1.2-0a1b2c3", ".Mix_temp5d3c.png", "" })
        EXPECT_FALSE (HiddenWorkNames::parse (other).has_value()) << other;

    // A long stem is cut so that the name stays within the file system's limit.
    const auto longName =
        HiddenWorkNames::make (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 200), "writing");
    EXPECT_LE (longName.getNumBytesAsUTF8(), (size_t) 200);
    EXPECT_TRUE (HiddenWorkNames::parse (longName).has_value());
}

TEST (HiddenWorkNames, OnlyWhatAnEndedProcessLeftIsRemoved)
{
    ScopedTempFolder temp;
    const auto dead = endedProcessToken();
    const auto make = [&] (const juce::String& name, bool folder)
    {
        const auto file = temp.folder.getChildFile (name);
        folder ? (void) file.getChildFile ("inside.wav").create() : (void) file.create();
        return file;
    };

    const auto stale = make (".Mix.clz.saving-" + dead + "-0a1b2c3d", true);
    const auto staleAside = make (".Mix.clz.replaced-" + dead + "-00000001", true);
    const auto staleTemp = make (".manifest.json.writing-" + dead + "-00000002", false);
    const auto live = make (HiddenWorkNames::make ("Mix.clz", "saving"), true);
    const std::vector<juce::File> kept {
        live,
        make (".Other.clz.saving-" + dead + "-0a1b2c3d", true), // another project
        make (".Mix.clz.backup-" + dead + "-0a1b2c3d", true),   // another purpose
        make (".Mix.clz.saving-1a2b3c4d", true),                // no owner in the name
        make ("Mix.clz", true),
        make (".hidden", false),
    };

    // A link with our name is removed as a link; what it leads to stays.
    const auto outside = make ("outside", true);
    const auto link = temp.folder.getChildFile (".Mix.clz.saving-" + dead + "-0000abcd");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    const auto removed = HiddenWorkNames::removeAbandoned (temp.folder, { "saving", "replaced" }, "Mix.clz");
    EXPECT_EQ (removed.size(), 3);
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleAside.exists());
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_TRUE (outside.getChildFile ("inside.wav").existsAsFile());
    EXPECT_TRUE (staleTemp.existsAsFile()) << "not a purpose asked for";
    for (const auto& file : kept)
        EXPECT_TRUE (file.exists()) << file.getFileName();

    // Any stem, when none is given.
    HiddenWorkNames::removeAbandoned (temp.folder, { "writing" });
    EXPECT_FALSE (staleTemp.exists());
}

// Figures and data files are written side by side on a job's workers, each asking for a working name at the same
// moment: the names are drawn independently on every thread (a shared generator stepped by several threads at once
// hands several of them the same draw). Two equal names among thousands of 32-bit draws are possible by chance
// (about 1 in 500 runs here), never the dozens that threads stepping one generator in lockstep produce.
TEST (HiddenWorkNames, NamesDrawnOnManyThreadsAtOnceAreIndependent)
{
    constexpr int threadCount = 8, namesPerThread = 500;
    std::vector<std::vector<juce::String>> names ((size_t) threadCount);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back (
            [&, t]
            {
            ++ready;
            while (ready.load() < threadCount)
                std::this_thread::yield();
            for (int i = 0; i < namesPerThread; ++i)
                names[(size_t) t].push_back (HiddenWorkNames::make ("figure.png", "writing"));
        });
    for (auto& thread : threads)
        thread.join();

    std::set<juce::String> distinct;
    for (const auto& perThread : names)
        for (const auto& name : perThread)
        {
            EXPECT_TRUE (HiddenWorkNames::parse (name).has_value()) << name;
            distinct.insert (name);
        }
    EXPECT_GE (distinct.size(), (size_t) (threadCount * namesPerThread - 1));
}
