#pragma once

#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

struct WorkspacePalette;

/** The look of the Audio Doctor's combo boxes and popup menus: rounded, translucent bodies in the
    palette of the theme the workspace shows (WorkspacePalette::shown(), read at the moment of drawing, so a theme
    change shows at the next repaint or the next menu without re-creating this object). The two view
    toggles use it too, for a body that shows their state. Everything else is drawn by the program
    look and feel. No state of its own. */
class AudioDoctorPopupLookAndFeel : public VeldranixLookAndFeel
{
public:
    AudioDoctorPopupLookAndFeel() = default;

    /** The body of the workspace's view toggles ("2.5D", "Flip Time"): a rounded rectangle in the
        button's own on or off colour, so that the toggle's state shows. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label& labelToPosition) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** The progress of long work: track, fill, and the text in a colour that reads on each of them. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** Text colour of a menu item in the current theme. */
    static juce::Colour menuItemTextColour (bool active);

    /** The colours of a workspace combo box (body, text, outline, arrow) in a theme's palette. */
    static void setComboBoxColours (juce::ComboBox& box, const WorkspacePalette& palette);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDoctorPopupLookAndFeel)
};

} // namespace veldranix::audio_doctor
