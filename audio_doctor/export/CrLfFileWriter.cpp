#include "audio_doctor/export/CrLfFileWriter.h"

#include <cstring>

namespace veldranix::audio_doctor
{

CrLfFileWriter::CrLfFileWriter (const juce::File& targetFile) : target (targetFile)
{
    if (! target.getParentDirectory().isDirectory() || target.isDirectory())
        return;

    temp = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    out = std::make_unique<juce::FileOutputStream> (temp->getFile(), 1 << 16);
    ok = out->openedOk();
}

CrLfFileWriter::~CrLfFileWriter()
{
    out.reset();    // closes the file before the temporary file deletes it
}

void CrLfFileWriter::write (const char* utf8, size_t numBytes)
{
    if (! ok || numBytes == 0)
        return;

    const char* const end = utf8 + numBytes;
    const char* runStart = utf8;

    for (auto* lineFeed = static_cast<const char*> (std::memchr (utf8, '\n', numBytes)); lineFeed != nullptr;
         lineFeed = static_cast<const char*> (std::memchr (lineFeed + 1, '\n', (size_t) (end - lineFeed - 1))))
    {
        const bool afterCarriageReturn = lineFeed > utf8 ? lineFeed[-1] == '\r' : lastWasCarriageReturn;
        if (afterCarriageReturn)
            continue;

        const auto runLength = (size_t) (lineFeed - runStart);
        ok = ok && out->write (runStart, runLength) && out->write ("\r\n", 2);
        bytesWritten += (juce::int64) runLength + 2;
        runStart = lineFeed + 1;
    }

    ok = ok && out->write (runStart, (size_t) (end - runStart));
    bytesWritten += (juce::int64) (end - runStart);
    lastWasCarriageReturn = utf8[numBytes - 1] == '\r';
}

bool CrLfFileWriter::commit()
{
    if (! ok)
        return false;

    out->flush();
    ok = out->getStatus().wasOk();
    out.reset();

    ok = ok && temp->getFile().getSize() == bytesWritten && temp->overwriteTargetFileWithTemporary();
    return ok;
}

} // namespace veldranix::audio_doctor
