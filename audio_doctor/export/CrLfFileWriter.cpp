#include "audio_doctor/export/CrLfFileWriter.h"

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

    size_t runStart = 0;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (utf8[i] != '\n')
            continue;

        const bool afterCarriageReturn = i > 0 ? utf8[i - 1] == '\r' : lastWasCarriageReturn;
        if (afterCarriageReturn)
            continue;

        ok = ok && out->write (utf8 + runStart, i - runStart) && out->write ("\r\n", 2);
        bytesWritten += (juce::int64) (i - runStart) + 2;
        runStart = i + 1;
    }

    ok = ok && out->write (utf8 + runStart, numBytes - runStart);
    bytesWritten += (juce::int64) (numBytes - runStart);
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
