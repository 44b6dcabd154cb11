#include "audio_doctor/export/TextFileOutput.h"

namespace veldranix::audio_doctor
{

juce::String toCrLfLineEnds (const juce::String& text)
{
    juce::MemoryOutputStream out;
    const auto utf8 = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();

    size_t runStart = 0;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
        {
            out.write (utf8 + runStart, i - runStart);
            out.write ("\r\n", 2);
            runStart = i + 1;
        }
    }
    out.write (utf8 + runStart, numBytes - runStart);

    return out.toUTF8();
}

bool writeTextFileCrLf (const juce::File& file, const juce::String& text, juce::String* error)
{
    auto fail = [&]
    {
        if (error != nullptr)
            *error = "Could not write file: " + file.getFullPathName();
        return false;
    };

    const auto parent = file.getParentDirectory();
    if (! parent.isDirectory() || file.isDirectory())
        return fail();

    const auto converted = toCrLfLineEnds (text);

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return fail();

        if (! out.write (converted.toRawUTF8(), converted.getNumBytesAsUTF8()))
            return fail();

        out.flush();
        if (out.getStatus().failed())
            return fail();
    }

    if (temp.getFile().getSize() != (juce::int64) converted.getNumBytesAsUTF8())
        return fail();

    if (! temp.overwriteTargetFileWithTemporary())
        return fail();

    return true;
}

} // namespace veldranix::audio_doctor
