/*
 * Converts bare LF line ends to CR LF, either in memory for a string or on the way to disk, where
 * the string overload hands its bytes to the other one and a CrLfFileWriter does the output.
 */
#include "audio_doctor/export/TextFileOutput.h"

#include "audio_doctor/export/CrLfFileWriter.h"

namespace veldranix::audio_doctor
{

namespace
{
    /** Appends the bytes with every LF that does not follow a CR written as CR LF. */
    void writeWithCrLf (juce::MemoryOutputStream& out, const char* utf8, size_t numBytes)
    {
        size_t runStart = 0;
        for (size_t i = 0; i < numBytes; ++i)
        {
            // The i == 0 test comes first so that utf8[-1] is never read.
            if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            {
                // For "a\nb\r\nc" this writes "a" at i = 1; the LF at i = 4 follows a CR, so
                // "b\r\nc" stays one run for the final write.
                out.write (utf8 + runStart, i - runStart);
                out.write ("\r\n", 2);
                runStart = i + 1;
            }
        }
        out.write (utf8 + runStart, numBytes - runStart);
    }
} // namespace

juce::String toCrLfLineEnds (const juce::String& text)
{
    juce::MemoryOutputStream out;
    writeWithCrLf (out, text.toRawUTF8(), text.getNumBytesAsUTF8());
    return out.toUTF8();
}

bool writeTextFileCrLf (const juce::File& file, const juce::String& text, juce::String* error,
                        const juce::String& failureLead)
{
    return writeTextFileCrLf (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), error, failureLead);
}

bool writeTextFileCrLf (const juce::File& file, const char* utf8, size_t numBytes, juce::String* error,
                        const juce::String& failureLead)
{
    CrLfFileWriter writer (file);
    writer.write (utf8, numBytes);

    if (writer.commit())
        return true;

    if (error != nullptr)
        *error = writer.describeFailure (failureLead);
    return false;
}

} // namespace veldranix::audio_doctor
