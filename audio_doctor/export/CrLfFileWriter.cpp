/*
 * Passes bytes through in runs, splitting them only at a line feed that needs a carriage return,
 * and carries one flag between calls so a pair cut across two pieces is still recognised.
 */
#include "audio_doctor/export/CrLfFileWriter.h"

#include <cstring>

namespace veldranix::audio_doctor
{

CrLfFileWriter::CrLfFileWriter (const juce::File& targetFile) : out (targetFile) {}

CrLfFileWriter::~CrLfFileWriter() = default;

void CrLfFileWriter::write (const char* utf8, size_t numBytes)
{
    if (! out.isOk() || numBytes == 0)
        return;

    const char* const end = utf8 + numBytes;
    const char* runStart = utf8;

    for (auto* lineFeed = static_cast<const char*> (std::memchr (utf8, '\n', numBytes)); lineFeed != nullptr;
         lineFeed = static_cast<const char*> (std::memchr (lineFeed + 1, '\n', (size_t) (end - lineFeed - 1))))
    {
        // The first byte's predecessor lies in the earlier piece: "a\r" followed by "\nb" gains no
        // second carriage return.
        const bool afterCarriageReturn = lineFeed > utf8 ? lineFeed[-1] == '\r' : lastWasCarriageReturn;
        if (afterCarriageReturn)
            continue;

        out.write (runStart, (size_t) (lineFeed - runStart));
        out.write ("\r\n", 2);
        runStart = lineFeed + 1;
    }

    out.write (runStart, (size_t) (end - runStart));
    lastWasCarriageReturn = utf8[numBytes - 1] == '\r';
}

} // namespace veldranix::audio_doctor
