// Large CSV tables whose rows are formatted in blocks side by side on worker threads: the file
// holds the bytes of one thread writing the whole table, around the edges of blocks and windows
// and for an empty table, and a write that fails is reported as a failure.

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/export/CrLfFileWriter.h"
#include "audio_doctor/export/CsvRowBlocks.h"
#include "audio_doctor/export/SourceDataFiles.h"
#include "audio_doctor/export/TextFileOutput.h"

#include <algorithm>
#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace veldranix::audio_doctor;

namespace
{
const char* const header = "value,index,name";

/** Items that give no row, one row or two; reals, integers and quoted text with line breaks. */
void addTestRows (CsvTextBuilder& table, size_t first, size_t end)
{
    for (auto i = first; i < end; ++i)
    {
        if (i % 5 == 3)
            continue;

        table.real ((double) i * 0.001 - 3.0)
            .integer ((juce::int64) i)
            .field (i % 7 == 0 ? "two\nlines, \"quoted\"" : "plain");
        table.endRow();

        if (i % 11 == 0)
        {
            table.real (-(double) i / 3.0);
            table.endRow();
        }
    }
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

/** The bytes of the whole table built by one thread, with its line ends made CR LF apart
        from the file writer. */
std::string wholeTableFile (size_t numItems)
{
    CsvTextBuilder table (header);
    addTestRows (table, 0, numItems);
    const auto text = table.getText();
    return toCrLfLineEnds (juce::String::fromUTF8 (text.data(), (int) text.size())).toStdString();
}

/** The ranges addRows was called with, in any order. */
struct RangeLog
{
    std::mutex lock;
    std::vector<std::pair<size_t, size_t>> ranges;

    CsvRowBlocks::AddRows adder()
    {
        return [this] (CsvTextBuilder& table, size_t first, size_t end)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                ranges.emplace_back (first, end);
            }
            addTestRows (table, first, end);
            };
    }

    /** True when the ranges cover [0, numItems) once each, in blocks of at most itemsPerBlock. */
    bool tiles (size_t numItems, size_t itemsPerBlock)
    {
        std::sort (ranges.begin(), ranges.end());
        size_t next = 0;
        for (const auto& [first, end] : ranges)
        {
            if (first != next || end <= first || end - first > itemsPerBlock)
                return false;
            next = end;
        }
        return next == numItems;
    }
};

/** Makes writes past a file size fail (EFBIG instead of the signal) for the object's lifetime. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST (CsvRowBlocks, FilesAreThoseOfOneThreadAroundBlockAndWindowEdges)
{
    export_test::TempFolder temp;
    WorkPool pool (4);
    constexpr size_t itemsPerBlock = 4;

    // One block, one window (3 blocks) and several, each -1, exact and +1.
    for (const size_t numItems : { 1, 3, 4, 5, 11, 12, 13, 23, 24, 25, 1001 })
    {
        const auto expected = wholeTableFile (numItems);

        for (const bool onPool : { false, true })
            for (const int blocksPerWindow : { 1, 3, 0 })
            {
                SCOPED_TRACE (testing::Message()
                              << numItems << " items, pool " << onPool << ", window " << blocksPerWindow);
                const WorkPool::ActiveScope scope (onPool ? &pool : nullptr);

                const auto file = temp.folder.getChildFile ("blocks.csv");
                RangeLog log;
                CrLfFileWriter writer (file);
                const CsvRowBlocks layout { itemsPerBlock, blocksPerWindow };
                ASSERT_TRUE (layout.write (writer, header, numItems, log.adder()));
                ASSERT_TRUE (writer.commit());

                EXPECT_EQ (bytesOf (file), expected);
                EXPECT_TRUE (log.tiles (numItems, itemsPerBlock));
            }
    }
}

TEST (CsvRowBlocks, StreamedDataFilesOfNoRowsAndOfManyWindowsAreTheWholeTable)
{
    export_test::TempFolder temp;
    WorkPool pool (3);
    const WorkPool::ActiveScope scope (&pool);

    // The default layout: an empty table, and more windows than one with a last block that is
    // not full.
    const CsvRowBlocks layout;
    EXPECT_EQ (wholeTableFile (0), std::string (header) + "\r\n");

    for (const auto numItems : { size_t { 0 }, layout.itemsPerBlock * 6 * 5 + 17 })
    {
        SCOPED_TRACE (numItems);
        RangeLog log;
        juce::Array<juce::var> dataFiles;
        juce::String error;
        const auto file = temp.folder.getChildFile ("table.csv");
        ASSERT_TRUE (writeStreamedCsvFile (temp.folder, "table.csv", header, numItems, log.adder(), dataFiles, &error));

        EXPECT_EQ (bytesOf (file), wholeTableFile (numItems));
        EXPECT_TRUE (log.tiles (numItems, layout.itemsPerBlock));
        EXPECT_TRUE (error.isEmpty());
        ASSERT_EQ (dataFiles.size(), 1);
        EXPECT_EQ (dataFiles[0].toString(), file.getFullPathName());
    }
}

TEST (CsvRowBlocks, AFailedWriteIsReportedAndStopsTheFormatting)
{
    export_test::TempFolder temp;
    WorkPool pool (4);
    const WorkPool::ActiveScope scope (&pool);

    // A folder that is not there: nothing is formatted.
    {
        RangeLog log;
        juce::Array<juce::var> dataFiles;
        juce::String error;
        const auto missing = temp.folder.getChildFile ("missing");
        EXPECT_FALSE (writeStreamedCsvFile (missing, "a.csv", header, 100, log.adder(), dataFiles, &error));
        EXPECT_EQ (error, "Could not write data file: " + missing.getChildFile ("a.csv").getFullPathName());
        EXPECT_EQ (dataFiles.size(), 1);
        EXPECT_TRUE (log.ranges.empty());
    }

    // The disk refuses the file part way: the error gives the system's reason, the target keeps
    // its old text, no temporary file is left, and the blocks after the failure are not formatted.
    const auto target = temp.folder.getChildFile ("big.csv");
    ASSERT_TRUE (target.replaceWithText ("old"));
    const size_t numItems = 400000; // about 10 MB of rows

    RangeLog log;
    juce::Array<juce::var> dataFiles;
    juce::String error;
    bool written = true;
    {
        const FileSizeLimit limit (256 * 1024);
        written = writeStreamedCsvFile (temp.folder, "big.csv", header, numItems, log.adder(), dataFiles, &error);
    }

    EXPECT_FALSE (written);
    EXPECT_EQ (error, "Could not write data file: " + target.getFullPathName() + " (File too large)");
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_LT (log.ranges.size() * CsvRowBlocks().itemsPerBlock, numItems / 4);
}
