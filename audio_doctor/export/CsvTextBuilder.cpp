#include "audio_doctor/export/CsvTextBuilder.h"

#include "audio_doctor/export/CrLfFileWriter.h"
#include "audio_doctor/export/CsvFormat.h"

#include <charconv>
#include <string_view>

namespace veldranix::audio_doctor
{

CsvTextBuilder::CsvTextBuilder() = default;

CsvTextBuilder::CsvTextBuilder (const char* header, CrLfFileWriter* streamTo) : sink (streamTo)
{
    buffer.reserve (sink != nullptr ? streamBlockBytes + 4096 : 4096);
    buffer += header;
    buffer += '\n';
}

void CsvTextBuilder::separate()
{
    if (rowStarted)
        buffer += ',';
    rowStarted = true;
}

CsvTextBuilder& CsvTextBuilder::real (double value)
{
    separate();
    char digits[maxCsvRealChars];
    buffer.append (digits, (size_t) (writeCsvReal (value, digits) - digits));
    return *this;
}

CsvTextBuilder& CsvTextBuilder::integer (juce::int64 value)
{
    separate();
    char digits[32];
    const auto result = std::to_chars (digits, digits + sizeof (digits), (long long) value);
    buffer.append (digits, (size_t) (result.ptr - digits));
    return *this;
}

CsvTextBuilder& CsvTextBuilder::flag (bool value)
{
    separate();
    buffer += value ? '1' : '0';
    return *this;
}

CsvTextBuilder& CsvTextBuilder::text (const juce::String& value)
{
    separate();
    buffer.append (value.toRawUTF8(), value.getNumBytesAsUTF8());
    return *this;
}

CsvTextBuilder& CsvTextBuilder::field (const juce::String& value)
{
    separate();

    // The characters that call for quotes are ASCII, so the UTF-8 bytes can be searched as they are.
    const auto* utf8 = value.toRawUTF8();
    const auto numBytes = value.getNumBytesAsUTF8();
    const std::string_view bytes (utf8, numBytes);

    if (bytes.find_first_of (",\"\r\n") == std::string_view::npos)
    {
        buffer.append (utf8, numBytes);
        return *this;
    }

    buffer += '"';
    for (const auto c : bytes)
    {
        if (c == '"')
            buffer += '"';
        buffer += c;
    }
    buffer += '"';
    return *this;
}

void CsvTextBuilder::endRow()
{
    buffer += '\n';
    rowStarted = false;
    ++numRows;

    if (sink != nullptr && buffer.size() >= streamBlockBytes)
        flush();
}

void CsvTextBuilder::clear() noexcept
{
    buffer.clear();
    rowStarted = false;
    numRows = 0;
}

void CsvTextBuilder::flush()
{
    if (sink == nullptr)
        return;

    sink->write (buffer.data(), buffer.size());
    buffer.clear();
}

} // namespace veldranix::audio_doctor
