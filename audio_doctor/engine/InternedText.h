#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace veldranix::audio_doctor
{

/** A text held once for the whole process and referred to by a plain pointer. Copying one is a
    pointer copy: no allocation and no shared reference count, so the hundreds of thousands of
    Layer Fit cells that several threads fill at once, each with a few column texts, neither
    contend for a counter nor free anything when they go. Meant for the few texts such columns
    take ("None", "Stem 1", a band scale name): every distinct text made is kept until exit. */
class InternedText
{
public:
    /** The empty text. */
    InternedText();

    /** Looks the text up (under a lock): make the few texts a loop assigns before the loop. */
    InternedText (const juce::String& text);
    InternedText (const char* text) : InternedText (juce::String (text)) {}

    const juce::String& text() const noexcept { return *held; }
    operator const juce::String&() const noexcept { return *held; }

    bool operator== (const InternedText& other) const noexcept { return held == other.held; }
    bool operator!= (const InternedText& other) const noexcept { return held != other.held; }
    bool operator== (const juce::String& other) const noexcept { return *held == other; }
    bool operator!= (const juce::String& other) const noexcept { return *held != other; }
    bool operator== (const char* other) const noexcept { return *held == other; }
    bool operator!= (const char* other) const noexcept { return *held != other; }

    friend std::ostream& operator<< (std::ostream& stream, const InternedText& value)
    {
        return stream << value.text().toStdString();
    }

private:
    const juce::String* held;
};

} // namespace veldranix::audio_doctor
