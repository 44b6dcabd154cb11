/*
 * Fixes the values of the 64-bit content hash, its hex text, and the rules by which a path becomes
 * a source hash: the bytes of a file, the text of a generated path, or an empty result. File
 * hashes are checked against hashMemoryBlock over the same bytes, so both routes must agree. While
 * a SourceHashScope lives, file hashes are remembered and shared between threads;
 * getNumFilesHashed is a running count, so reads are measured as differences.
 */
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/SourceHashScope.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using namespace veldranix::audio_doctor;

TEST (ContentHash, WorkedValuesOfTheHash)
{
    // A length of 0 feeds in no bytes, so this text is the start value itself. The hex text is
    // lower case without leading zeros, as the ff and single 0 below show.
    EXPECT_EQ (hashToHexText (fnv1a64 ("", 0)), "14650fb0739d0383");
    EXPECT_EQ (hashToHexText (fnv1a64 ("abc", 3)), "e16801510db89efd");
    EXPECT_EQ (hashToHexText (0), "0");
    EXPECT_EQ (hashToHexText (0x00000000000000ffull), "ff");
    EXPECT_EQ (hashMemoryBlock (juce::MemoryBlock()), "fnv1a64:14650fb0739d0383");
    EXPECT_EQ (hashMemoryBlock (juce::MemoryBlock ("abc", 3)), "fnv1a64:e16801510db89efd");

    // Incremental hashing in blocks gives the one-pass value.
    const auto whole = fnv1a64 ("abcdef", 6);
    // The hash of "abc" goes back in as the state for "def". This works because the hash has no
    // closing step.
    EXPECT_EQ (fnv1a64Update (fnv1a64 ("abc", 3), "def", 3), whole);
}

TEST (ContentHash, FilesAreHashedByTheirBytes)
{
    engine_test::ScratchFolder scratch;
    const auto empty = scratch.file ("empty.bin");
    const auto abc = scratch.file ("abc.bin");
    const auto ff = scratch.file ("ff.bin");
    const auto sevenF = scratch.file ("7f.bin");
    ASSERT_TRUE (empty.create());
    ASSERT_TRUE (abc.replaceWithText ("abc"));
    const unsigned char byteFF = 0xFF, byte7F = 0x7F;
    ASSERT_TRUE (ff.replaceWithData (&byteFF, 1));
    ASSERT_TRUE (sevenF.replaceWithData (&byte7F, 1));

    // An existing file without bytes still gets a hash; only a path that names no file gives an
    // empty text.
    EXPECT_EQ (sourceHashForPath (empty.getFullPathName()), "fnv1a64:14650fb0739d0383");
    EXPECT_EQ (sourceHashForPath (abc.getFullPathName()), "fnv1a64:e16801510db89efd");
    // A byte above 127 is hashed as its unsigned value: (basis ^ 0xFF) * prime.
    const std::uint64_t expectedFF = (contentHashInitialValue ^ 0xFFull) * contentHashPrime;
    // A sign-extended 0xFF would flip all 64 bits of the state instead of the low eight and give
    // another hash.
    EXPECT_EQ (sourceHashForPath (ff.getFullPathName()), "fnv1a64:" + hashToHexText (expectedFF));
    EXPECT_NE (sourceHashForPath (ff.getFullPathName()), sourceHashForPath (sevenF.getFullPathName()));

    EXPECT_EQ (fileSizeBytes (abc.getFullPathName()), 3);
    EXPECT_EQ (fileSizeBytes (empty.getFullPathName()), 0);

    // A file larger than one 8192-byte read block.
    juce::MemoryBlock big;
    // Each pass appends one byte of i. The 20000 bytes make two full blocks and a last one of
    // 3616, so a short final read is covered too.
    for (int i = 0; i < 20000; ++i)
        big.append (&i, 1);
    const auto bigFile = scratch.file ("big.bin");
    ASSERT_TRUE (bigFile.replaceWithData (big.getData(), big.getSize()));
    EXPECT_EQ (sourceHashForPath (bigFile.getFullPathName()), hashMemoryBlock (big));
    EXPECT_EQ (fileSizeBytes (bigFile.getFullPathName()), 20000);
}

TEST (ContentHash, PathTextsThatAreNoFiles)
{
    engine_test::ScratchFolder scratch;

    const juce::String generatedPath = "generated:sine:thesis_default";
    // The expected hash below is given the length 29 by hand, so it is confirmed first. The prefix
    // "generated:" is part of the hashed text.
    ASSERT_EQ (generatedPath.getNumBytesAsUTF8(), 29u);
    EXPECT_EQ (sourceHashForPath (generatedPath),
               "generated-fnv1a64:" + hashToHexText (fnv1a64 (generatedPath.toRawUTF8(), 29)));

    struct Case
    {
        juce::String path;
    };
    const Case emptyIdCases[] = {
        { "Generated:sine:thesis_default" }, // case-sensitive prefix
        { "mixed:dryA+dryB" },
        { "relative/file.wav" },
        { "" },
        { scratch.file ("missing.wav").getFullPathName() },
        { scratch.folder.getFullPathName() }, // a folder
    };
    for (const auto& c : emptyIdCases)
    {
        // A size of 0 does not tell a missing file from an empty one; the empty hash does.
        EXPECT_EQ (sourceHashForPath (c.path), "") << c.path;
        EXPECT_EQ (fileSizeBytes (c.path), 0) << c.path;
    }
}

TEST (ContentHash, AScopeReadsEachFileOnceUntilItChanges)
{
    engine_test::ScratchFolder scratch;
    juce::MemoryBlock bytes;
    for (int i = 0; i < 200000; ++i) // several read blocks
        bytes.append (&i, 1);
    const auto file = scratch.file ("source.bin");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto path = file.getFullPathName();
    const auto expected = hashMemoryBlock (bytes);

    // Without a scope every call reads the file.
    auto reads = SourceHashScope::getNumFilesHashed();
    EXPECT_EQ (sourceHashForPath (path), expected);
    EXPECT_EQ (sourceHashForPath (path), expected);
    EXPECT_EQ (SourceHashScope::getNumFilesHashed() - reads, 2);

    {
        // The scope is not passed to anyone: its lifetime alone switches the remembering on, for
        // calls from other threads as well.
        const SourceHashScope scope;
        reads = SourceHashScope::getNumFilesHashed();

        // Several threads asking at once share one read.
        std::vector<std::thread> threads;
        std::array<juce::String, 6> results;
        // Each thread writes its own slot, and t is captured by value because the loop goes on
        // changing it. The results are read only after every join.
        for (size_t t = 0; t < results.size(); ++t)
            threads.emplace_back ([&, t] { results[t] = sourceHashForPath (path); });
        for (auto& thread : threads)
            thread.join();
        for (const auto& result : results)
            EXPECT_EQ (result, expected);
        EXPECT_EQ (SourceHashScope::getNumFilesHashed() - reads, 1);

        // A changed file (other size, later time) is read again.
        bytes.append ("x", 1);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // The rewrite may fall within the same tick of the file's time stamp as the first write,
        // so the time is moved ahead explicitly.
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5.0)));
        EXPECT_EQ (sourceHashForPath (path), hashMemoryBlock (bytes));
        EXPECT_EQ (sourceHashForPath (path), hashMemoryBlock (bytes));
        // Still counted from the start of the scope: one read of the old contents and one of the
        // new, with the second call answered from memory.
        EXPECT_EQ (SourceHashScope::getNumFilesHashed() - reads, 2);

        // Tags and missing files are never remembered as files.
        EXPECT_EQ (sourceHashForPath (scratch.file ("missing.bin").getFullPathName()), "");
    }

    // After the last scope the file is read again.
    reads = SourceHashScope::getNumFilesHashed();
    EXPECT_EQ (sourceHashForPath (path), hashMemoryBlock (bytes));
    EXPECT_EQ (SourceHashScope::getNumFilesHashed() - reads, 1);
}
