/*
 * Formats a table block by block on the worker threads while one task writes the blocks finished
 * in the previous pass. Two sets of builders swap roles after each pass, so no builder is filled
 * and read at once. Rows reach the file in item order because a single task writes the slots from
 * first to last.
 */
#include "audio_doctor/export/CsvRowBlocks.h"

#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/export/CrLfFileWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    /** A block's builder on cache lines of its own: builders side by side would have the
        threads filling them take each other's line on every field written. */
    struct alignas (64) Block
    {
        CsvTextBuilder table;
    };
} // namespace

bool CsvRowBlocks::write (CrLfFileWriter& file, const char* header, size_t numItems, const AddRows& addRows) const
{
    file.write (header, std::strlen (header));
    file.write ("\n", 1);

    const auto perBlock = std::max<size_t> (1, itemsPerBlock);
    // Rounds up without overflowing near the top of size_t: 300 items at 128 per block give 3
    // blocks, the last holding items 256 to 299.
    const auto numBlocks = numItems / perBlock + (numItems % perBlock != 0 ? 1 : 0);

    size_t window = 1;
    if (blocksPerWindow > 0)
        window = (size_t) blocksPerWindow;
    else if (const auto* pool = WorkPool::active())
        window = 2 * (size_t) pool->getNumThreads();

    // Two sets of blocks: one being formatted while the other is written.
    std::vector<Block> formatting (window), writing (window);
    size_t numToWrite = 0;

    // Runs one pass beyond the last formatting pass to write what that one left: 3 blocks with a
    // window of 2 format blocks 0 and 1, then block 2 while writing those, then only write block
    // 2.
    for (size_t firstBlock = 0; file.isOk() && (firstBlock < numBlocks || numToWrite > 0); firstBlock += window)
    {
        const auto numToFormat = firstBlock < numBlocks ? std::min (window, numBlocks - firstBlock) : size_t { 0 };
        const int writerTasks = numToWrite > 0 ? 1 : 0;

        WorkPool::forEachOnActive ((int) numToFormat + writerTasks,
                                   [&] (int task)
                                   {
            if (task < writerTasks)
            {
                for (size_t i = 0; i < numToWrite; ++i)
                {
                    const auto text = writing[i].table.getText();
                    file.write (text.data(), text.size());
                }
                return;
            }

            // Task 0 is the writer when there is text to write, so the formatting tasks shift down
            // by one to start at slot 0.
            const auto slot = (size_t) (task - writerTasks);
            const auto first = (firstBlock + slot) * perBlock;
            auto& block = formatting[slot].table;
            block.clear();
            addRows (block, first, std::min (numItems, first + perBlock));
        });

        std::swap (formatting, writing);
        numToWrite = numToFormat;
    }

    return file.isOk();
}

} // namespace veldranix::audio_doctor
