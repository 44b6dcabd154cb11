#include "audio_doctor/engine/ContentHash.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (ContentHash, WorkedValuesOfTheHash)
{
    EXPECT_EQ (hashToHexText (fnv1a64 ("", 0)), "14650fb0739d0383");
    EXPECT_EQ (hashToHexText (fnv1a64 ("abc", 3)), "e16801510db89efd");
    EXPECT_EQ (hashToHexText (0), "0");
    EXPECT_EQ (hashToHexText (0x00000000000000ffull), "ff");
    EXPECT_EQ (hashMemoryBlock (juce::MemoryBlock()), "fnv1a64:14650fb0739d0383");
    EXPECT_EQ (hashMemoryBlock (juce::MemoryBlock ("abc", 3)), "fnv1a64:e16801510db89efd");

    // Incremental hashing in blocks gives the one-pass value.
    const auto whole = fnv1a64 ("abcdef", 6);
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

    EXPECT_EQ (sourceHashForPath (empty.getFullPathName()), "fnv1a64:14650fb0739d0383");
    EXPECT_EQ (sourceHashForPath (abc.getFullPathName()), "fnv1a64:e16801510db89efd");
    // A byte above 127 is hashed as its unsigned value: (basis ^ 0xFF) * prime.
    const std::uint64_t expectedFF = (contentHashInitialValue ^ 0xFFull) * contentHashPrime;
    EXPECT_EQ (sourceHashForPath (ff.getFullPathName()), "fnv1a64:" + hashToHexText (expectedFF));
    EXPECT_NE (sourceHashForPath (ff.getFullPathName()), sourceHashForPath (sevenF.getFullPathName()));

    EXPECT_EQ (fileSizeBytes (abc.getFullPathName()), 3);
    EXPECT_EQ (fileSizeBytes (empty.getFullPathName()), 0);

    // A file larger than one 8192-byte read block.
    juce::MemoryBlock big;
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
    ASSERT_EQ (generatedPath.getNumBytesAsUTF8(), 29u);
    EXPECT_EQ (sourceHashForPath (generatedPath), "generated-fnv1a64:" + hashToHexText (fnv1a64 (generatedPath.toRawUTF8(), 29)));

    struct Case { juce::String path; };
    const Case emptyIdCases[] = {
        { "Generated:sine:thesis_default" },  // case-sensitive prefix
        { "mixed:dryA+dryB" },
        { "relative/file.wav" },
        { "" },
        { scratch.file ("missing.wav").getFullPathName() },
        { scratch.folder.getFullPathName() },  // a folder
    };
    for (const auto& c : emptyIdCases)
    {
        EXPECT_EQ (sourceHashForPath (c.path), "") << c.path;
        EXPECT_EQ (fileSizeBytes (c.path), 0) << c.path;
    }
}
