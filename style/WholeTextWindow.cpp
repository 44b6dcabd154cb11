/*
 * Builds an alert around a text editor, measures the wrapped text to size it, and shows it
 * modally. The editor is a member of the alert and is only lent to the base class, so the
 * destructor has to detach it.
 */
#include "style/WholeTextWindow.h"

#include "style/VeldranixLookAndFeel.h"

namespace veldranix
{

namespace
{
    /** The alert window with its text in a read-only editor of its own, sized to the text wrapped at the window's
        width (the framework's text block measures a path as one unbreakable word and then scrolls it away). */
    class WholeTextAlert final : public juce::AlertWindow
    {
    public:
        WholeTextAlert (juce::Component& owner, const juce::String& title, const juce::String& text)
            : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, &owner)
        {
            auto& lookAndFeel = owner.getLookAndFeel();
            setLookAndFeel (&lookAndFeel);

            textBox.setLookAndFeel (&lookAndFeel);
            textBox.setMultiLine (true, true);
            textBox.setReadOnly (true);
            textBox.setCaretVisible (false);
            textBox.setScrollbarsShown (true);
            // Font and colours are set before setText because the editor applies them to text
            // added afterwards.
            textBox.setFont (lookAndFeel.getAlertWindowMessageFont());
            for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                             juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
                textBox.setColour (id, juce::Colours::transparentBlack);
            textBox.setColour (juce::TextEditor::textColourId,
                               lookAndFeel.findColour (juce::AlertWindow::textColourId));
            textBox.setText (text, false);

            // Text 300 px wide gives 316; longer text stops at 560 and wraps.
            const auto width =
                juce::jlimit (240, textWidth, (int) std::ceil (textBox.getFont().getStringWidthFloat (text)) + 16);
            // The tall first size lets the text wrap at its final width before its height is read.
            // Beyond 360 px the editor scrolls.
            textBox.setSize (width, 2000);
            textBox.setSize (width, juce::jmin (maxTextHeight, textBox.getTextHeight() + 8));
            addCustomComponent (&textBox);
            addButton ("Close", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }

        ~WholeTextAlert() override
        {
            // The editor is destroyed before the base class, so the base must drop its pointer
            // first.
            removeCustomComponent (0);
            textBox.setLookAndFeel (nullptr);
            setLookAndFeel (nullptr);
        }

    private:
        static constexpr int textWidth = 560, maxTextHeight = 360;
        juce::TextEditor textBox;
    };
} // namespace

juce::AlertWindow* showWholeText (juce::Component& owner, const juce::String& title, const juce::String& text)
{
    auto* window = new WholeTextAlert (owner, title, text);
    // This must precede enterModalState, which makes the window visible.
    giveAlertOneWindowSize (*window);
    // The last argument deletes the window on dismissal, so the returned pointer is valid only
    // until then.
    window->enterModalState (true, nullptr, true);
    return window;
}

} // namespace veldranix
