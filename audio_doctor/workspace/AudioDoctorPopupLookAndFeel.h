#pragma once

#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

/** The look of the Audio Doctor's combo boxes and popup menus: rounded, translucent bodies in the
    workspace's dark or light theme (read from lightThemeActive at the moment of drawing, so a theme
    change shows at the next repaint or the next menu without re-creating this object). Everything
    else is drawn by the program look and feel. No state of its own. */
class AudioDoctorPopupLookAndFeel : public VeldranixLookAndFeel
{
public:
    AudioDoctorPopupLookAndFeel() = default;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label& labelToPosition) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** Text colour of a menu item in the current theme. */
    static juce::Colour menuItemTextColour (bool active);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDoctorPopupLookAndFeel)
};

} // namespace veldranix::audio_doctor
