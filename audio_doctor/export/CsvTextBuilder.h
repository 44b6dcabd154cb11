#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace veldranix::audio_doctor
{

class CrLfFileWriter;

/** Builds the text of one CSV file row by row, with the number forms of CsvFormat.h, straight
    into one growing buffer (tables of tens of thousands of rows stay cheap). Lines end with LF;
    writing the file turns them into CR LF. With a file writer the rows go to it whenever the
    buffer holds more than streamBlockBytes, so a table of any size needs only that much. */
class CsvTextBuilder
{
public:
    /** Starts the text with the header line. */
    explicit CsvTextBuilder (const char* header, CrLfFileWriter* streamTo = nullptr);

    /** Rows only, no header line: one block of a table whose rows are formatted apart. */
    CsvTextBuilder();

    static constexpr size_t streamBlockBytes = 1 << 16;

    CsvTextBuilder& real (double value);
    CsvTextBuilder& integer (juce::int64 value);
    CsvTextBuilder& flag (bool value);

    /** A text field as it stands (callers quote it first where needed). */
    CsvTextBuilder& text (const juce::String& value);

    /** A text field made safe as csvField makes it (quoted only where needed). */
    CsvTextBuilder& field (const juce::String& value);

    /** Ends the current row. */
    void endRow();

    int getNumRows() const noexcept { return numRows; }

    /** The text built so far and not yet handed to the file writer, as UTF-8 with LF line ends. */
    std::string_view getText() const noexcept { return { buffer.data(), used }; }

    /** Hands the rest of the text to the file writer (when there is one). */
    void flush();

    /** Drops the text and the row count and keeps the buffer's memory, for the next block. */
    void clear() noexcept;

private:
    /** Room for numBytes more after the text; returns where the text ends. */
    char* room (size_t numBytes)
    {
        if (buffer.size() - used < numBytes)
            grow (numBytes);
        return buffer.data() + used;
    }

    /** Room for a separator and numBytes, with the separator written when the row has a field. */
    char* fieldStart (size_t numBytes)
    {
        auto* out = room (numBytes + 1);
        if (rowStarted)
            *out++ = ',';
        rowStarted = true;
        return out;
    }

    void grow (size_t numBytes);

    void append (const char* bytes, size_t numBytes);

    std::string buffer; // the text is its first `used` bytes
    size_t used = 0;
    CrLfFileWriter* sink = nullptr;
    bool rowStarted = false;
    int numRows = 0;
};

} // namespace veldranix::audio_doctor
