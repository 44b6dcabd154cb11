/*
 * Appends CSV fields to a string used as raw storage, where only the first `used` bytes are text.
 * Each field method reserves its longest possible form through fieldStart, writes straight into
 * that room and then sets `used` from the end pointer. endRow closes the line and passes full
 * blocks to the sink, if there is one; a final flush is needed for the remainder, before the file
 * writer commits.
 */
#include "audio_doctor/export/CsvTextBuilder.h"

#include "audio_doctor/export/CrLfFileWriter.h"
#include "audio_doctor/export/CsvFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace veldranix::audio_doctor
{

CsvTextBuilder::CsvTextBuilder() = default;

CsvTextBuilder::CsvTextBuilder (const char* header, CrLfFileWriter* streamTo) : sink (streamTo)
{
    // The 4096 bytes above the block size let a row that crosses the threshold finish, in the
    // usual case, without the buffer growing.
    buffer.resize (sink != nullptr ? streamBlockBytes + 4096 : 4096);
    append (header, std::strlen (header));
    *room (1) = '\n';
    ++used;
}

// Doubling keeps repeated appends cheap, and the second term covers a single field larger than
// that. Pointers from an earlier room call are invalid afterwards.
void CsvTextBuilder::grow (size_t numBytes) { buffer.resize (std::max (2 * buffer.size(), used + numBytes + 4096)); }

void CsvTextBuilder::append (const char* bytes, size_t numBytes)
{
    std::memcpy (room (numBytes), bytes, numBytes);
    used += numBytes;
}

CsvTextBuilder& CsvTextBuilder::real (double value)
{
    auto* out = fieldStart (maxCsvRealChars);
    used = (size_t) (writeCsvReal (value, out) - buffer.data());
    return *this;
}

CsvTextBuilder& CsvTextBuilder::integer (juce::int64 value)
{
    // The longest 64-bit value is a minus and 19 digits, so 20 characters always suffice.
    auto* out = fieldStart (20);
    used = (size_t) (std::to_chars (out, out + 20, (long long) value).ptr - buffer.data());
    return *this;
}

CsvTextBuilder& CsvTextBuilder::flag (bool value)
{
    auto* out = fieldStart (1);
    *out++ = value ? '1' : '0';
    used = (size_t) (out - buffer.data());
    return *this;
}

CsvTextBuilder& CsvTextBuilder::text (const juce::String& value)
{
    const auto numBytes = value.getNumBytesAsUTF8();
    auto* out = fieldStart (numBytes);
    std::memcpy (out, value.toRawUTF8(), numBytes);
    used = (size_t) (out + numBytes - buffer.data());
    return *this;
}

CsvTextBuilder& CsvTextBuilder::field (const juce::String& value)
{
    // The characters that call for quotes are ASCII, so the UTF-8 bytes can be searched as they are.
    const std::string_view bytes (value.toRawUTF8(), value.getNumBytesAsUTF8());

    if (bytes.find_first_of (",\"\r\n") == std::string_view::npos)
        return text (value);

    // At worst every byte is a doubled quote, plus the enclosing pair.
    auto* out = fieldStart (2 * bytes.size() + 2);
    *out++ = '"';
    for (const auto c : bytes)
    {
        if (c == '"')
            *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    // Counts what was really written, not what was reserved: a"b reserves 8 bytes and becomes the
    // 6 bytes "a""b".
    used = (size_t) (out - buffer.data());
    return *this;
}

void CsvTextBuilder::endRow()
{
    *room (1) = '\n';
    ++used;
    rowStarted = false;
    ++numRows;

    if (sink != nullptr && used >= streamBlockBytes)
        flush();
}

void CsvTextBuilder::clear() noexcept
{
    // The buffer keeps its size, so a reused block formats into memory it already has.
    used = 0;
    rowStarted = false;
    numRows = 0;
}

void CsvTextBuilder::flush()
{
    if (sink == nullptr)
        return;

    sink->write (buffer.data(), used);
    used = 0;
}

} // namespace veldranix::audio_doctor
