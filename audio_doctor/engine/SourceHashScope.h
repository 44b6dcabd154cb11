#pragma once

namespace veldranix::audio_doctor
{

/** While at least one object of this class exists, sourceHashForPath reads each file once:
    the hash of a file is remembered under its path, size and modification time and handed
    out again as long as these three stay the same. A job keeps one for its whole run, so the
    source objects, summary and thesis figures of every slot that names the same file share
    one read. The remembered hashes are dropped when the last scope ends. Thread-safe. */
class SourceHashScope
{
public:
    SourceHashScope();
    ~SourceHashScope();

    SourceHashScope (const SourceHashScope&) = delete;
    SourceHashScope& operator= (const SourceHashScope&) = delete;

    /** How many files sourceHashForPath has read since the process started (for tests). */
    static int getNumFilesHashed();
};

} // namespace veldranix::audio_doctor
