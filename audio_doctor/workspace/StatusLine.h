#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veldranix::audio_doctor
{

/** The workspace's status line: a label whose text is never cut at its end. A text too long for one line is
    wrapped onto two lines in a smaller font; when it is still too long, the file paths in it are shortened in
    their middle ("/home/ann/.../take.wav"), keeping the start of each path and its file name, then other long
    words (export names), and only then, as the last resort, the middle of the text itself. The sentence's end (what happened, and what to do) always
    shows. The text itself (getText) stays whole. */
class StatusLine : public juce::Label
{
public:
    StatusLine() = default;

    void paint (juce::Graphics& g) override;

    /** The lines a text is shown on: one line when it fits `width` at the full font, else up to `maxLines` lines
        of the text wrapped between words at the smaller font, with paths (then the text) shortened by their
        middle until the lines fit. `fits` answers whether a line fits at the font of that many lines. */
    static juce::StringArray layOut (const juce::String& text, int maxLines,
                                     const std::function<bool (const juce::String& line, int lines)>& fits);

    /** The word cut to `keep` characters around "..." when it is longer: a third of them from its start, two
        thirds from its end, so the file name at the end of a path stays. */
    static juce::String shortenInMiddle (const juce::String& word, int keep);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLine)
};

} // namespace veldranix::audio_doctor
