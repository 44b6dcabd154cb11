#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

/** The workspace's status line: a label whose text is never cut inside what it says. A text too long for one line
    is wrapped onto two lines in a smaller font; when it is still too long, the file paths in it are shortened in
    their middle ("/home/ann/.../take.wav"), keeping the start of each path and its file name. A text that still
    does not fit shows its start word by word and ends with "...": a click on the line then shows the whole text
    (the pointer says so; the line takes clicks only then), and so does a tooltip while the pointer rests on it. The text itself (getText) stays whole. */
class StatusLine : public juce::Label
{
public:
    StatusLine() = default;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** False while the line shows its text shortened (as last painted): a click then opens it whole. */
    bool isShownWhole() const noexcept { return shownWhole; }
    /** The lines the text was last painted on. */
    const juce::StringArray& getShownLines() const noexcept { return shownLines; }
    /** Opens the whole text in a window of the program's look (what a click on a shortened line does). */
    void showWholeText();

    /** The lines a text is shown on: one line when it fits at the full font, else up to `maxLines` lines of the
        text wrapped between words at the smaller font, with paths shortened by their middle until the lines fit;
        when even that is not enough, the lines that fit, the last ending with "..." after a whole word. `fits`
        answers whether a line fits at the font of that many lines. shownWhole (when given) is set false when the
        lines do not give the text whole. */
    static juce::StringArray layOut (const juce::String& text, int maxLines,
                                     const std::function<bool (const juce::String& line, int lines)>& fits,
                                     bool* shownWhole = nullptr);

    /** The word cut to `keep` characters around "..." when it is longer: a third of them from its start, two
        thirds from its end, so the file name at the end of a path stays. */
    static juce::String shortenInMiddle (const juce::String& word, int keep);

    /** The space two lines keep from the top and bottom of the line's text area. */
    static constexpr float twoLineMargin = 2.0f;

private:
    bool shownWhole = true;
    juce::StringArray shownLines;
    // shows the whole text of a line shown shortened while the pointer rests on it (only while one is)
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLine)
};

} // namespace veldranix::audio_doctor
