/*
 * Checks the platform layer against the running Linux system: real files, pipes, device nodes,
 * child processes, environment variables and the process's own memory figures. The file, folder
 * and launcher tests build what they need in a TempFolder and compare return values with what is
 * on disk. The large page tests allocate 64 MiB blocks and read /proc back through two helpers, to
 * see what the kernel did with the memory. DocumentsFolderFollowsUserDirsThenTheHomeFolder is one
 * sequence: it changes the same folders step by step, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/BoundedProcess.h"
#include "platform/FileAttributes.h"
#include "platform/FileRevealer.h"
#include "platform/HighResolutionClock.h"
#include "platform/LargePages.h"
#include "platform/SpecialFolders.h"

using namespace veldranix::platform;

namespace
{
// The member initialiser picks an unused name, then the constructor creates the folder. Removal
// sits in the destructor so that a test left early by a failed ASSERT still cleans up.
struct TempFolder
{
    juce::File dir = juce::File::createTempFile ("veldranix_platform");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};
} // namespace

TEST (FileAttributes, TagsAndRelativeTextsNeverReachTheFileSystem)
{
    // Texts the Audio Doctor stores as source paths that are not files.
    for (auto text : { "generated:sine:thesis_default", "mixed:dryA+dryB", "", "relative/file.wav", "file.wav" })
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (FileAttributes::isAbsolutePath (text));
        EXPECT_FALSE (FileAttributes::exists (text));
        EXPECT_FALSE (FileAttributes::isFile (text));
        // The size of something that is not a file is -1, which keeps it apart from an empty
        // file's 0.
        EXPECT_EQ (FileAttributes::fileSize (text), -1);
        EXPECT_FALSE (FileAttributes::readBlocks (text, 8192, [] (const std::uint8_t*, size_t) {}));
    }
}

TEST (FileAttributes, SizesKindsAndBlockReads)
{
    TempFolder temp;
    const auto file = temp.dir.getChildFile ("data.bin");

    // Appends the first byte of i, on a little-endian machine its low byte, so the content counts
    // 0 to 255 and starts again.
    juce::MemoryBlock bytes;
    for (int i = 0; i < 20000; ++i)
        bytes.append (&i, 1);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto path = file.getFullPathName();
    EXPECT_TRUE (FileAttributes::isFile (path));
    EXPECT_FALSE (FileAttributes::isDirectory (path));
    EXPECT_TRUE (FileAttributes::isDirectory (temp.dir.getFullPathName()));
    EXPECT_EQ (FileAttributes::fileSize (path), 20000);
    EXPECT_EQ (FileAttributes::fileSize (temp.dir.getFullPathName()), -1);

    std::vector<size_t> blockSizes;
    juce::MemoryBlock readBack;
    EXPECT_TRUE (FileAttributes::readBlocks (path, 8192,
                                             [&] (const std::uint8_t* d, size_t n)
                                             {
        blockSizes.push_back (n);
        readBack.append (d, n);
    }));
    // 20000 bytes in blocks of 8192: two full ones make 16384, and the last call gets the
    // remaining 3616 rather than a padded block.
    EXPECT_EQ (blockSizes, (std::vector<size_t> { 8192, 8192, 3616 }));
    EXPECT_TRUE (readBack == bytes);

    EXPECT_FALSE (FileAttributes::readBlocks (temp.dir.getChildFile ("missing").getFullPathName(), 8192,
                                              [] (const std::uint8_t*, size_t) {}));
}

TEST (FileAttributes, WholeFileReadsTakeOnlyRegularFilesOfBoundedSize)
{
    TempFolder temp;
    const auto file = temp.dir.getChildFile ("state.bin");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    const auto fifo = temp.dir.getChildFile ("pipe");
    // Opening a pipe for reading ordinarily blocks until a writer comes, and none does here, so a
    // reader that opened it plainly would hang the test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = temp.dir.getChildFile ("link.bin");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    juce::MemoryBlock data;
    // The limit is inclusive: ten bytes pass with a limit of 10, and the same file is refused
    // below with 9.
    EXPECT_TRUE (FileAttributes::readRegularFile (file.getFullPathName(), 10, data));
    EXPECT_EQ (data.toString(), "0123456789");
    EXPECT_TRUE (FileAttributes::readRegularFile (link.getFullPathName(), 10, data)); // a link to a file is that file
    EXPECT_EQ (data.getSize(), 10u);

    const auto empty = temp.dir.getChildFile ("empty.bin");
    ASSERT_TRUE (empty.create().wasOk());
    // An empty file is a success with no data. The block still held ten bytes from the read
    // before, so this also shows that the content is replaced, not appended to.
    EXPECT_TRUE (FileAttributes::readRegularFile (empty.getFullPathName(), 10, data));
    EXPECT_EQ (data.getSize(), 0u);

    // None of these may block, grow without end or read anything.
    const struct
    {
        juce::String path;
        std::int64_t limit;
    } refused[] = {
        { file.getFullPathName(), 9 },       // larger than the limit
        { fifo.getFullPathName(), 1 << 20 }, // a named pipe with no writer
        { "/dev/zero", 1 << 20 },
        { "/dev/urandom", 1 << 20 },
        { temp.dir.getFullPathName(), 1 << 20 },
        { temp.dir.getChildFile ("missing").getFullPathName(), 1 << 20 },
        { "state.bin", 1 << 20 },
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.path);
        // Five stale bytes go in first, so the size of 0 afterwards proves that a refusal empties
        // the block instead of leaving old data for the caller.
        data.setSize (5);
        EXPECT_FALSE (FileAttributes::readRegularFile (r.path, r.limit, data));
        EXPECT_EQ (data.getSize(), 0u);
        // The ordinary file is refused above for its size alone. readBlocks and openRegularFile
        // take no limit, so that entry is left out here.
        if (r.path != file.getFullPathName())
        {
            EXPECT_FALSE (FileAttributes::readBlocks (r.path, 4096, [] (const std::uint8_t*, size_t) {}));
            EXPECT_EQ (FileAttributes::openRegularFile (r.path), nullptr);
        }
    }

    // As a stream: the length found at opening, positions within it, reads that end at its end.
    auto stream = FileAttributes::openRegularFile (link.getFullPathName());
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), 10);
    char bytes[16] = {};
    EXPECT_EQ (stream->read (bytes, 4), 4);
    EXPECT_EQ (juce::String (bytes, 4), "0123");
    EXPECT_TRUE (stream->setPosition (8));
    // From position 8 of 10 there are two bytes left, so a request for 16 returns 2.
    EXPECT_EQ (stream->read (bytes, 16), 2);
    EXPECT_EQ (juce::String (bytes, 2), "89");
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_TRUE (stream->setPosition (1000));
    // A position past the end is accepted but clamped: 1000 becomes 10, and the next read returns
    // 0.
    EXPECT_EQ (stream->getPosition(), 10);
    EXPECT_EQ (stream->read (bytes, 16), 0);
}

TEST (BoundedProcess, ExitCodesOutputCrashesAndTimeOuts)
{
    // Arguments reach the program as they stand, with no shell in between.
    auto outcome = BoundedProcess::run (
        { "/bin/sh", "-c", "printf '%s|%s' \"$0\" \"$1\"; exit 3", "a b \"c\"", "$(touch x)" }, 10000);
    EXPECT_EQ (outcome.ending, BoundedProcess::Ending::exited);
    EXPECT_EQ (outcome.exitCode, 3);
    // With sh -c the first argument after the script is $0 and the next is $1. A second shell in
    // between would have run the $(touch x) and stripped the quotes.
    EXPECT_EQ (outcome.output, "a b \"c\"|$(touch x)");

    outcome = BoundedProcess::run ({ "/bin/sh", "-c", "kill -BUS $$" }, 10000);
    EXPECT_EQ (outcome.ending, BoundedProcess::Ending::signalled);
    EXPECT_EQ (outcome.signalNumber, SIGBUS);
    EXPECT_EQ (BoundedProcess::signalName (SIGBUS), "Bus error");

    // A child that hangs, with a grandchild holding its output open: both are killed at the time-out.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The background sleep inherits the output pipe. If the shell alone were killed, waiting for
    // the end of the output would take the full 30 seconds, far beyond the 5000 ms allowed below.
    outcome = BoundedProcess::run ({ "/bin/sh", "-c", "sleep 30 & sleep 30" }, 300);
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_EQ (outcome.ending, BoundedProcess::Ending::timedOut);
    EXPECT_LT (took, 5000.0);

    // Output beyond the limit is dropped, not waited on.
    outcome = BoundedProcess::run ({ "/bin/sh", "-c", "head -c 100000 /dev/zero | tr '\\0' x" }, 10000, 1000);
    // 100000 bytes are more than a Linux pipe holds by default, so a runner that stopped reading
    // at 1000 would leave the writer blocked and end in a time-out instead of an exit.
    EXPECT_EQ (outcome.ending, BoundedProcess::Ending::exited);
    EXPECT_EQ (outcome.output.length(), 1000);

    // A bare name is not looked up in PATH: "sh" fails to start just like a missing path or an
    // empty name.
    for (const auto& program : { juce::String ("sh"), juce::String ("/nonexistent/program"), juce::String() })
        EXPECT_EQ (BoundedProcess::run (juce::StringArray (program), 1000).ending, BoundedProcess::Ending::notStarted)
            << program;
}

TEST (SpecialFolders, UserDirsEntries)
{
    const juce::File home ("/home/someone");
    const juce::String text = "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"/data/music\"\n";
    // $HOME is replaced by the folder passed in, not by the environment's, so the expected path
    // need not exist. A key that is absent gives an empty text.
    EXPECT_EQ (SpecialFolders::parseUserDirsEntry (text, "XDG_DESKTOP_DIR", home), "/home/someone/Schreibtisch");
    EXPECT_EQ (SpecialFolders::parseUserDirsEntry (text, "XDG_MUSIC_DIR", home), "/data/music");
    EXPECT_EQ (SpecialFolders::parseUserDirsEntry (text, "XDG_VIDEOS_DIR", home), "");

    EXPECT_TRUE (SpecialFolders::desktop().isDirectory());
    EXPECT_TRUE (
        SpecialFolders::applicationData().isAbsolutePath (SpecialFolders::applicationData().getFullPathName()));
    EXPECT_EQ (SpecialFolders::vst3Folders().size(), 3);
}

// The answer has to change between calls as folders appear and the configuration is rewritten, so
// a result remembered from the first call would fail here.
TEST (SpecialFolders, DocumentsFolderFollowsUserDirsThenTheHomeFolder)
{
    TempFolder temp;
    const auto home = temp.dir.getChildFile ("home");
    const auto config = temp.dir.getChildFile ("config");
    ASSERT_TRUE (home.createDirectory().wasOk() && config.createDirectory().wasOk());
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    // No documents folder at all: the home folder.
    EXPECT_EQ (SpecialFolders::documents(), home);

    // The conventional folder once it exists.
    ASSERT_TRUE (home.getChildFile ("Documents").createDirectory().wasOk());
    EXPECT_EQ (SpecialFolders::documents(), home.getChildFile ("Documents"));

    // The user's own choice wins, but only when it names an existing folder.
    ASSERT_TRUE (config.getChildFile ("user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
    // The entry names Dokumente, which does not exist yet, so the conventional folder still wins.
    // Creating it on the next line is what turns the answer.
    EXPECT_EQ (SpecialFolders::documents(), home.getChildFile ("Documents"));
    ASSERT_TRUE (home.getChildFile ("Dokumente").createDirectory().wasOk());
    EXPECT_EQ (SpecialFolders::documents(), home.getChildFile ("Dokumente"));

    // A named pipe or a device in its place is never read or waited on: the conventional folder.
    const auto userDirs = config.getChildFile ("user-dirs.dirs");
    ASSERT_TRUE (userDirs.deleteFile());
    ASSERT_EQ (::mkfifo (userDirs.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (SpecialFolders::documents(), home.getChildFile ("Documents"));
    ASSERT_TRUE (userDirs.deleteFile());
    // Reading through this link would go on without end, whereas the pipe before it would block at
    // opening. They are two different ways to hang.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (userDirs, true));
    EXPECT_EQ (SpecialFolders::documents(), home.getChildFile ("Documents"));
}

TEST (FileRevealer, OpensTheFolderOfAFileAndPassesOddNamesAsOneArgument)
{
    TempFolder temp;
    const auto odd = temp.dir.getChildFile ("a name; with $(touch pwned) `quotes'\".wav");
    ASSERT_TRUE (odd.replaceWithText ("x"));
    EXPECT_EQ (FileRevealer::folderToOpen (odd), temp.dir);
    EXPECT_EQ (FileRevealer::folderToOpen (temp.dir), temp.dir);
    EXPECT_FALSE (FileRevealer::reveal (temp.dir.getChildFile ("missing.wav")));

    // The launcher runs the program directly: the file name arrives as one
    // argument, byte for byte, and nothing in it is executed.
    const auto echoed = temp.dir.getChildFile ("echoed.txt");
    // The fourth entry fills $0, so the odd path is $1 and the output file $2. Here "sh" is found
    // by its bare name, unlike with BoundedProcess.
    ASSERT_TRUE (FileRevealer::launchDetached (
        { "sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", odd.getFullPathName(), echoed.getFullPathName() }));
    // The launch does not wait for the program, so the test polls for up to 200 times 10 ms, about
    // two seconds.
    for (int i = 0; i < 200 && ! echoed.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    // The shell creates the output file before printf writes to it, so the file can exist while
    // still empty. The extra pause gives the text time to arrive.
    juce::Thread::sleep (20);
    EXPECT_EQ (echoed.loadFileAsString(), odd.getFullPathName());
    // A command substitution run from the name would have created this file in the working
    // directory.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (FileRevealer::launchDetached ({ "/nonexistent/program" }));
}

TEST (HighResolutionClock, IsMonotonic)
{
    const auto a = HighResolutionClock::nowSeconds();
    juce::Thread::sleep (2);
    const auto b = HighResolutionClock::nowSeconds();
    EXPECT_GT (b, a);
    EXPECT_EQ (HighResolutionClock::ticksPerSecond(), 1000000000);
}

namespace
{
/** The kilobytes of large pages that back the mapping holding the address (/proc/self/smaps). */
long largePageKilobytesAround (const void* address)
{
    const auto target = reinterpret_cast<std::uintptr_t> (address);
    bool inside = false;
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/smaps").loadFileAsString()))
    {
        const auto range = line.upToFirstOccurrenceOf (" ", false, false);
        // A mapping starts with a header such as "00400000-00452000 r-xp", followed by detail
        // lines such as "Rss: 8 kB". A first word of hex digits and a dash marks a header; the
        // detail names contain other characters.
        if (range.containsChar ('-') && range.containsOnly ("0123456789abcdef-"))
        {
            const auto low = (std::uintptr_t) range.upToFirstOccurrenceOf ("-", false, false).getHexValue64();
            const auto high = (std::uintptr_t) range.fromFirstOccurrenceOf ("-", false, false).getHexValue64();
            // The upper address is exclusive. The flag holds for the detail lines that follow,
            // until the next header sets it again.
            inside = low <= target && target < high;
        }
        else if (inside && line.startsWith ("AnonHugePages:"))
        {
            return line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
        }
    }
    // No mapping held the address, or it had no such line. That differs from 0, a mapping without
    // large pages.
    return -1;
}
} // namespace

TEST (LargePages, AdvisedMemoryHoldsWhatIsWrittenAndIsBackedByLargePagesWhereTheSystemOffersThem)
{
    // Nothing to advise: no effect, no failure.
    adviseLargePages (nullptr, 1 << 30);
    char small[64] = {};
    adviseLargePages (small, sizeof (small));
    EXPECT_EQ (small[0], 0);

    // A block that nothing has written, advised from an address that is not on a page boundary.
    constexpr size_t bytes = size_t (64) << 20;
    // The advice has to come before the first write, because the kernel chooses the page size when
    // a page is first touched.
    auto* block = static_cast<float*> (std::calloc (bytes / sizeof (float), sizeof (float)));
    ASSERT_NE (block, nullptr);
    // Starts 12 bytes into the block and shortens the length by the same 12, so the range ends
    // exactly at the block's end.
    adviseLargePages (block + 3, bytes - 3 * sizeof (float));
    const auto count = bytes / sizeof (float);
    for (size_t i = 0; i < count; ++i)
        block[i] = (float) (i % 1000);
    // One flag collects the result, so a fault gives one failure instead of up to 16777216. Whole
    // numbers below 1000 are exact as floats, so == is fair.
    bool same = true;
    for (size_t i = 0; i < count; ++i)
        same = same && block[i] == (float) (i % 1000);
    EXPECT_TRUE (same);

    const auto mode = juce::File ("/sys/kernel/mm/transparent_hugepage/enabled").loadFileAsString();
    // The kernel puts brackets around the mode in force. With [never] no large pages can be
    // expected and the check is skipped.
    if (mode.contains ("[madvise]") || mode.contains ("[always]"))
    {
        // Asks at the middle of the block, since advice on part of a mapping can split it near the
        // edges.
        EXPECT_GT (largePageKilobytesAround (block + count / 2), 0) << mode;
    }
    std::free (block);
}

namespace
{
/** The resident memory of this process in bytes (from /proc/self/statm). */
std::int64_t residentBytes()
{
    // The second field counts resident pages, so 2500 pages of 4096 bytes give 10240000.
    // Unreadable text gives -1.
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), true);
    return fields.size() > 1 ? fields[1].getLargeIntValue() * (std::int64_t)::sysconf (_SC_PAGESIZE) : -1;
}
} // namespace

TEST (LargePages, PagesReleasedBeforeAFreeLeaveTheProcessAndOnlyWholePagesInsideTheRangeAreTouched)
{
    // Nothing whole to release: no effect, no failure.
    releasePagesBeforeFree (nullptr, 1 << 30);
    char small[64];
    std::fill (std::begin (small), std::end (small), 'x');
    // 62 bytes cannot contain a whole page, so all 64 characters must survive.
    releasePagesBeforeFree (small + 1, sizeof (small) - 2);
    EXPECT_EQ (std::count (std::begin (small), std::end (small), 'x'), (long) sizeof (small));

    constexpr size_t bytes = size_t (64) << 20;
    const auto count = bytes / sizeof (float);
    auto* block = static_cast<float*> (std::malloc (bytes));
    ASSERT_NE (block, nullptr);
    // Writing to the block makes its pages resident. Untouched memory would not count in the
    // figure taken next, and there would be nothing to see released.
    std::fill (block, block + count, 1.0f);
    const auto before = residentBytes();

    // From and to addresses off page boundaries: the partial pages at both ends keep what they hold.
    releasePagesBeforeFree (block + 3, bytes - 6 * sizeof (float));
    // Measured before the block is read again, because touching released pages can bring them
    // back.
    const auto after = residentBytes();
    const auto page = (size_t)::sysconf (_SC_PAGESIZE) / sizeof (float);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (block[i], 1.0f) << i;
        EXPECT_EQ (block[count - 1 - i], 1.0f) << i;
    }
    // Every element was 1, so a zero shows that the page was dropped and replaced by a fresh one.
    EXPECT_EQ (block[count / 2], 0.0f) << "a whole page inside was given back";
    // With 4096-byte pages this is element 1031. The range starts at element 3 and the first page
    // boundary comes at most 1023 elements later, at 1026, so the element lies in a whole page
    // wherever the block begins.
    EXPECT_EQ (block[page + 7], 0.0f);
    if (before > 0 && after > 0)
    {
        // At least 62 of the 64 MiB must have left. The 2 MiB of slack cover the partial pages and
        // other memory the process touches meanwhile.
        EXPECT_GT (before - after, (std::int64_t) (bytes - (size_t (2) << 20))) << before << " -> " << after;
    }
    std::free (block);
}
