#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <ostream>

namespace veldranix::audio_doctor
{

/** A text held once for the whole process and referred to by a 16-bit number. Copying one
    copies the number: no allocation and no shared reference count, so the hundreds of thousands
    of Layer Fit cells that several threads fill at once, each with a few column texts, neither
    contend for a counter nor free anything when they go, and each text costs a cell two bytes.
    Meant for the closed set of texts such columns take ("None", "Stem 1", a band scale name):
    every distinct text made is kept until exit, up to 65,535 of them. */
class InternedText
{
public:
    /** The empty text. */
    InternedText() noexcept = default;

    /** Looks the text up (under a lock): make the few texts a loop assigns before the loop.
        Throws std::length_error past 65,535 distinct texts (the columns' texts are a few). */
    InternedText (const juce::String& text);
    InternedText (const char* text) : InternedText (juce::String (text)) {}

    const juce::String& text() const noexcept { return textAt (index); }
    operator const juce::String&() const noexcept { return textAt (index); }

    bool operator== (const InternedText& other) const noexcept { return index == other.index; }
    bool operator!= (const InternedText& other) const noexcept { return index != other.index; }
    bool operator== (const juce::String& other) const noexcept { return text() == other; }
    bool operator!= (const juce::String& other) const noexcept { return text() != other; }
    bool operator== (const char* other) const noexcept { return text() == other; }
    bool operator!= (const char* other) const noexcept { return text() != other; }

    friend std::ostream& operator<< (std::ostream& stream, const InternedText& value)
    {
        return stream << value.text().toStdString();
    }

private:
    std::uint16_t index = 0; // 0 is the empty text

    static const juce::String& textAt (std::uint16_t index) noexcept;
};

} // namespace veldranix::audio_doctor
