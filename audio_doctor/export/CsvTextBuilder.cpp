#include "audio_doctor/export/CsvTextBuilder.h"

#include "audio_doctor/export/CrLfFileWriter.h"
#include "audio_doctor/export/CsvFormat.h"

#include <charconv>
#include <cmath>

namespace veldranix::audio_doctor
{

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

    if (! std::isfinite (value))
    {
        buffer += formatCsvReal (value).toStdString();
        return *this;
    }

    char digits[400];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value, std::chars_format::fixed, 6);
    if (result.ec == std::errc())
        buffer.append (digits, (size_t) (result.ptr - digits));
    else
        buffer += formatCsvReal (value).toStdString();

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

void CsvTextBuilder::endRow()
{
    buffer += '\n';
    rowStarted = false;
    ++numRows;

    if (sink != nullptr && buffer.size() >= streamBlockBytes)
        flush();
}

void CsvTextBuilder::flush()
{
    if (sink == nullptr)
        return;

    sink->write (buffer.data(), buffer.size());
    buffer.clear();
}

} // namespace veldranix::audio_doctor
