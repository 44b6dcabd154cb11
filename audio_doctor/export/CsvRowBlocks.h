#pragma once

#include "audio_doctor/export/CsvTextBuilder.h"

#include <cstddef>
#include <functional>

namespace veldranix::audio_doctor
{

class CrLfFileWriter;

/** Writes the rows of a large CSV table to a file in blocks of items that are formatted side by
    side on the job's worker threads (WorkPool::forEachOnActive; a plain loop without a pool).
    While one window of blocks is formatted, the window before it is written, in item order, so
    the file holds the bytes of one thread adding the rows one by one, and never more than two
    windows of text are held, whatever the size of the table. */
struct CsvRowBlocks
{
    /** Adds the rows of the items [first, end) to table; an item may add no row. It is called
        for separate ranges at the same time, so it only reads what the rows are made from. */
    using AddRows = std::function<void (CsvTextBuilder& table, size_t first, size_t end)>;

    /** Items a block formats: 128 Layer Fit cells make about 37 kB of text, so the two windows
        of a job on eight threads hold about 2 MB. */
    size_t itemsPerBlock = 128;

    /** Blocks formatted at a time; 0 gives twice the threads of the active pool (one block
        without a pool). */
    int blocksPerWindow = 0;

    /** Writes the header line and then the rows of the items [0, numItems). False when the file
        writer has failed (no more blocks are formatted after a failed write). */
    bool write (CrLfFileWriter& file, const char* header, size_t numItems, const AddRows& addRows) const;
};

} // namespace veldranix::audio_doctor
